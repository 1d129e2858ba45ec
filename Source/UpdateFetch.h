#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>

// Fetching the latest version from the update service: the request, its redirects and its limits.
namespace vant
{
    inline constexpr int kUpdateTimeoutMs = 15000;           // bounds the whole request, body included
    inline constexpr int kMaxUpdateAnswerBytes = 64 * 1024;  // a longer answer counts as a failure
    inline constexpr int kMaxUpdateRedirects = 5;

    // Lets another thread end a fetch early: once stopped, the fetch gives up and returns empty text.
    class FetchStop
    {
    public:
        void stop();
        bool isStopped() const;

    private:
        friend class FetchWatch;
        mutable std::mutex lock;
        std::condition_variable wake;
        bool stopped = false;
    };

    // The latest version the service at the given base address ("https://host/api") names, or empty
    // text on any failure, within timeoutMs; with a FetchStop, also empty text as soon as it is stopped.
    juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs);
    juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop);
}
