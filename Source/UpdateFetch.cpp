#include "UpdateFetch.h"

#include "ServiceAddress.h"
#include "UpdateAnswer.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vant
{
void FetchStop::stop()
{
    const std::lock_guard<std::mutex> guard (lock);
    stopped = true;
    wake.notify_all();
}

bool FetchStop::isStopped() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return stopped;
}

// Cancels the stream from a thread of its own when the time is up or the fetch is stopped, whichever
// comes first: JUCE's own time-out covers only the connection and a stalled transfer, not a slow answer
// that never ends.
class FetchWatch
{
public:
    FetchWatch (FetchStop& fetchStop, juce::WebInputStream& streamToCancel, int milliseconds)
        : stop (fetchStop),
          stream (streamToCancel),
          watcher ([this, milliseconds]
                   {
                       std::unique_lock<std::mutex> guard (stop.lock);
                       stop.wake.wait_for (guard, std::chrono::milliseconds (milliseconds),
                                           [this] { return finished || stop.stopped; });
                       if (! finished)
                       {
                           stopped.store (true);
                           guard.unlock();
                           stream.cancel();
                       }
                   })
    {
    }

    ~FetchWatch()
    {
        {
            const std::lock_guard<std::mutex> guard (stop.lock);
            finished = true;
        }
        stop.wake.notify_all();
        watcher.join();
    }

    // The time ran out or the fetch was stopped: whatever the stream gave is not the answer.
    bool hasStopped() const noexcept { return stopped.load(); }

private:
    FetchStop& stop;
    juce::WebInputStream& stream;
    bool finished = false; // guarded by stop.lock
    std::atomic<bool> stopped { false };
    std::thread watcher; // last: it starts once everything it uses exists
};

namespace
{
    constexpr const char* kProductIdentifier = "Vantaro";

    bool isRedirectStatus (int status) noexcept
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // The whole body, or no value when it is longer than the cap, the read failed or the watch stopped it.
    std::optional<juce::MemoryBlock> readBody (juce::WebInputStream& stream, const FetchWatch& watch)
    {
        juce::MemoryOutputStream body;
        char chunk[4096];

        for (;;)
        {
            const auto numRead = stream.read (chunk, (int) sizeof (chunk));
            if (numRead <= 0)
                break;

            body.write (chunk, (size_t) numRead);

            if (body.getDataSize() > (size_t) kMaxUpdateAnswerBytes || watch.hasStopped())
                return std::nullopt;
        }

        if (watch.hasStopped() || stream.isError())
            return std::nullopt;

        return body.getMemoryBlock();
    }

    juce::String fetchFrom (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop)
    {
        if (serviceUrl.isEmpty() || timeoutMs <= 0)
            return {};

        const auto escapedProduct = juce::URL::addEscapeChars (kProductIdentifier, false, false);
        auto address = serviceUrl + "/version.php?product=" + escapedProduct;

        const auto start = juce::Time::getMillisecondCounterHiRes();

        // Redirects are followed here, one by one, so that none leaves HTTPS.
        for (int hop = 0; hop <= kMaxUpdateRedirects; ++hop)
        {
            const auto target = parseServiceAddress (address);
            if (! target || ! isPermittedServiceAddress (*target))
                return {};

            const auto remainingMs = (int) ((double) timeoutMs - (juce::Time::getMillisecondCounterHiRes() - start));
            if (remainingMs <= 0 || stop.isStopped())
                return {};

            juce::WebInputStream stream (juce::URL (address), false);
            stream.withConnectionTimeout (remainingMs).withNumRedirectsToFollow (0);

            const FetchWatch watch (stop, stream, remainingMs);

            if (! stream.connect (nullptr) || watch.hasStopped())
                return {};

            const auto status = stream.getStatusCode();

            if (isRedirectStatus (status))
            {
                address = redirectTarget (address, stream.getResponseHeaders()["Location"]);
                if (address.isEmpty())
                    return {};
                continue;
            }

            if (status != 200)
                return {};

            const auto body = readBody (stream, watch);
            return body ? versionFromAnswer (static_cast<const char*> (body->getData()), body->getSize()) : juce::String();
        }

        return {};
    }

    juce::String fetchOrNothing (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop)
    {
        try
        {
            return fetchFrom (serviceUrl, timeoutMs, stop);
        }
        catch (const std::exception&)
        {
            return {}; // a thread for the watch could not start
        }
    }
}

juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs)
{
    FetchStop never;
    return fetchLatestVersion (serviceUrl, timeoutMs, never);
}

juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop)
{
    return fetchOrNothing (serviceUrl, timeoutMs, stop);
}
}
