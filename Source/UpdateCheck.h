#pragma once

#include <juce_core/juce_core.h>

class VantaroAudioProcessor;

// The update check: one request to the maker's service for the latest released version, run on a
// short-lived thread of its own (VantaroAudioProcessor::startUpdateCheck).
namespace vant
{
    inline constexpr int kUpdateTimeoutMs = 15000;           // bounds the whole request, body included
    inline constexpr int kMaxUpdateAnswerBytes = 64 * 1024;  // a longer answer counts as a failure
    inline constexpr int kMaxUpdateRedirects = 5;

    // Lets the processor end its running check early; defined in UpdateCheck.cpp.
    class CheckCancellation;

    // The check's work on its thread: fetch, keep the version when it is newer than the build's own,
    // then clear updateCheckRunning as the last access to the processor. Once cancelled, it stores nothing.
    void updateCheckJob (VantaroAudioProcessor& processor, CheckCancellation& cancellation);

    // For the processor's destructor: cancels the running check, if any, so that it no longer touches
    // the processor, and clears updateCheckRunning for it unless it is storing its result just now. It
    // waits for no network: the check's thread ends by itself once its stream gives up.
    void releaseUpdateCheck (VantaroAudioProcessor& processor);

    // The latest version the service at the given base address ("https://host/api") names, or empty
    // text on any failure, within timeoutMs. The check itself asks the configured address and ends
    // at once, with empty text, when it is cancelled.
    juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs);

    // The parts of a version text before its first "-", split at every "." (empty parts kept).
    juce::StringArray splitVersion (const juce::String& version);

    // Part by part, each read as C's atoi reads it (but saturating instead of overflowing), missing parts 0.
    bool isNewerVersion (const juce::String& candidate, const juce::String& current);

    // A version text that may be shown on the page: an optional "v", 1 to 16 dot-separated groups of
    // 1 to 9 digits, an optional suffix of "-" and up to 32 letters, digits or dots; 64 characters at most.
    bool isDottedVersion (const juce::String& text);
}
