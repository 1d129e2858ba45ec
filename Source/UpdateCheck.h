#pragma once

#include "UpdateFetch.h"
#include "VersionText.h"

#include <juce_core/juce_core.h>

class VantaroAudioProcessor;

// The update check: one request to the maker's service for the latest released version, run on a
// short-lived thread of its own (VantaroAudioProcessor::startUpdateCheck). The check's lifetime is in
// UpdateCheckLifetime.cpp, the request in UpdateFetch.cpp, the answer's reading in UpdateAnswer.cpp.
namespace vant
{
    // Lets the processor end its running check early; defined in UpdateCheckLifetime.cpp.
    class CheckCancellation;

    // The check's work on its thread: fetch, keep the version when it is newer than the build's own,
    // then clear updateCheckRunning as the last access to the processor. Once cancelled, it stores nothing.
    void updateCheckJob (VantaroAudioProcessor& processor, CheckCancellation& cancellation);

    // For the processor's destructor: cancels the running check, if any, so that it no longer touches
    // the processor, and clears updateCheckRunning for it unless it is storing its result just now. It
    // waits for no network.
    void releaseUpdateCheck (VantaroAudioProcessor& processor);
}
