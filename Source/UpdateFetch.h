#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// Fetching the latest version from the update service: the request, its redirects and its limits.
namespace vant
{
    inline constexpr int kUpdateTimeoutMs = 15000;           // bounds the whole request, body included
    inline constexpr int kMaxUpdateAnswerBytes = 64 * 1024;  // a longer answer counts as a failure
    inline constexpr int kMaxUpdateRedirects = 5;

    // Lets another thread end a fetch at once, in whatever state its connection is: a name lookup, a
    // handshake, a request waiting for its answer or an answer under way. The fetch then returns empty text.
    class FetchStop
    {
    public:
        void stop();
        bool isStopped() const;

    private:
        friend class FetchTransfer;
        mutable std::mutex lock;
        bool stopped = false;
        void* waiting = nullptr; // the fetch's curl multi handle while it may wait on the network
    };

    // The latest version the service at the given base address ("https://host/api") names, or empty
    // text on any failure, within timeoutMs; with a FetchStop, also empty text as soon as it is stopped.
    juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs);
    juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop);
}
