#pragma once

#include <juce_core/juce_core.h>

// Version texts as the update check compares and shows them.
namespace vant
{
    // The parts of a version text before its first "-", split at every "." (empty parts kept).
    juce::StringArray splitVersion (const juce::String& version);

    // Part by part, each read as C's atoi reads it (but saturating instead of overflowing), missing parts 0.
    bool isNewerVersion (const juce::String& candidate, const juce::String& current);

    // A version text that may be shown on the page: an optional "v", 1 to 16 dot-separated groups of
    // 1 to 9 digits, an optional suffix of "-" and up to 32 letters, digits or dots; 64 characters at most.
    bool isDottedVersion (const juce::String& text);
}
