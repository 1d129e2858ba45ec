#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reading the update service's answer: a JSON object whose member "version" names the latest release.
namespace vant
{
    // Arrays and objects nested deeper than this make the whole answer unreadable.
    inline constexpr int kMaxUpdateAnswerNesting = 32;

    // The answer's "version" as text, trimmed, or empty text when the bytes are not one JSON object
    // (strict JSON, UTF-8, nothing after it) nested within the limit. Text is taken as it stands; a number
    // or a boolean reads as juce::var converts it (1 gives "1", true gives "1"), anything else as empty
    // text. With the member given twice, the last counts. Time and memory grow linearly with the size,
    // and the stack does not grow with the nesting.
    juce::String versionFromAnswer (const char* bytes, size_t size);
}
