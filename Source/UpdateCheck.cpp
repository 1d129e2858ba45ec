#include "UpdateCheck.h"

#include "PluginProcessor.h"
#include "ServiceAddress.h"
#include "UpdateAnswer.h"
#include "Settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vant
{
// Shared by a running check and the processor it works for. The processor's destructor cancels the check
// and does not wait for the network: the check's stream is stopped by its watcher (stopping a stream can
// itself wait on the network), and the check, however long the network still keeps it, stores nothing.
class CheckCancellation
{
public:
    // True when the check had not begun to store its result: it never touches the processor again.
    bool cancel()
    {
        const std::lock_guard<std::mutex> guard (lock);
        cancelled = true;
        wake.notify_all();
        return ! storing;
    }

    bool isCancelled() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return cancelled;
    }

    // False once cancelled. Otherwise the check goes on to store its result, and cancel() says so.
    bool beginStore()
    {
        const std::lock_guard<std::mutex> guard (lock);
        storing = ! cancelled;
        return storing;
    }

    // Cancels the stream from a thread of its own when the time is up or the check is cancelled, whichever
    // comes first: JUCE's own time-out covers only the connection and a stalled transfer, not a slow answer
    // that never ends.
    class StreamWatch
    {
    public:
        StreamWatch (CheckCancellation& checkCancellation, juce::WebInputStream& streamToCancel, int milliseconds)
            : cancellation (checkCancellation),
              stream (streamToCancel),
              watcher ([this, milliseconds]
                       {
                           std::unique_lock<std::mutex> guard (cancellation.lock);
                           cancellation.wake.wait_for (guard, std::chrono::milliseconds (milliseconds),
                                                       [this] { return finished || cancellation.cancelled; });
                           if (! finished)
                           {
                               stopped.store (true);
                               guard.unlock();
                               stream.cancel();
                           }
                       })
        {
        }

        ~StreamWatch()
        {
            {
                const std::lock_guard<std::mutex> guard (cancellation.lock);
                finished = true;
            }
            cancellation.wake.notify_all();
            watcher.join();
        }

        // The time ran out or the check was cancelled: whatever the stream gave is not the answer.
        bool hasStopped() const noexcept { return stopped.load(); }

    private:
        CheckCancellation& cancellation;
        juce::WebInputStream& stream;
        bool finished = false; // guarded by cancellation.lock
        std::atomic<bool> stopped { false };
        std::thread watcher; // last: it starts once everything it uses exists
    };

private:
    mutable std::mutex lock;
    std::condition_variable wake;
    bool cancelled = false;
    bool storing = false;
};

namespace
{
    constexpr const char* kProductIdentifier = "Vantaro";

    // Every check thread is joined: the next start joins those that have finished, and JUCE's shutdown
    // joins the rest, so no check code runs once the module is gone, nor once the statics that JUCE's
    // network code uses are destroyed (a released check may still be waiting on the network then).
    class CheckThreads : private juce::DeletedAtShutdown
    {
    public:
        ~CheckThreads() override
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                for (auto& entry : entries)
                    entry.thread.join();
            }
            clearSingletonInstance();
        }

        JUCE_DECLARE_SINGLETON_INLINE (CheckThreads, false)

        bool launch (VantaroAudioProcessor& owner, std::function<void (CheckCancellation&)> job)
        {
            const std::lock_guard<std::mutex> guard (lock);
            joinFinished();

            try
            {
                entries.reserve (entries.size() + 1);
                auto done = std::make_shared<std::atomic<bool>> (false);
                auto cancellation = std::make_shared<CheckCancellation>();
                std::thread thread ([job = std::move (job), done, cancellation]
                                    {
                                        job (*cancellation);
                                        done->store (true);
                                    });
                entries.push_back ({ std::move (thread), std::move (done), &owner, std::move (cancellation) });
                return true;
            }
            catch (const std::exception&)
            {
                return false;
            }
        }

        // Cancels the owner's running check. One that had not begun to store its result is no longer
        // running for the owner: its flag is cleared here, as the check itself will not touch it again.
        void release (VantaroAudioProcessor& owner)
        {
            std::vector<std::shared_ptr<CheckCancellation>> running;
            {
                const std::lock_guard<std::mutex> guard (lock);
                for (const auto& entry : entries)
                    if (entry.owner == &owner && ! entry.done->load())
                        running.push_back (entry.cancellation);
            }

            for (const auto& cancellation : running)
                if (cancellation->cancel())
                    owner.updateCheckRunning.store (false);
        }

    private:
        struct Entry
        {
            std::thread thread;
            std::shared_ptr<std::atomic<bool>> done;
            const VantaroAudioProcessor* owner; // compared only: the check may outlive it
            std::shared_ptr<CheckCancellation> cancellation;
        };

        void joinFinished()
        {
            for (auto it = entries.begin(); it != entries.end();)
            {
                if (it->done->load())
                {
                    it->thread.join();
                    it = entries.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }

        std::mutex lock;
        std::vector<Entry> entries;
    };

    CheckThreads& checkThreads()
    {
        return *CheckThreads::getInstance();
    }

    bool isRedirectStatus (int status) noexcept
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // The whole body, or no value when it is longer than the cap, the read failed or the watch stopped it.
    std::optional<juce::MemoryBlock> readBody (juce::WebInputStream& stream, const CheckCancellation::StreamWatch& watch)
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

    juce::String fetchFrom (const juce::String& serviceUrl, int timeoutMs, CheckCancellation& cancellation)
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
            if (remainingMs <= 0 || cancellation.isCancelled())
                return {};

            juce::WebInputStream stream (juce::URL (address), false);
            stream.withConnectionTimeout (remainingMs).withNumRedirectsToFollow (0);

            const CheckCancellation::StreamWatch watch (cancellation, stream, remainingMs);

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

    juce::String fetchOrNothing (const juce::String& serviceUrl, int timeoutMs, CheckCancellation& cancellation)
    {
        try
        {
            return fetchFrom (serviceUrl, timeoutMs, cancellation);
        }
        catch (const std::exception&)
        {
            return {}; // a thread for the watch could not start
        }
    }

    // C's atoi, saturating at int's range instead of overflowing.
    int readVersionPart (const juce::String& part)
    {
        auto text = part.getCharPointer();

        while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
            ++text;

        const bool negative = *text == '-';
        if (*text == '-' || *text == '+')
            ++text;

        juce::int64 value = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            value = juce::jmin (value * 10 + (juce::int64) (*text - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

        if (negative)
            value = -value;

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
    }
}

void updateCheckJob (VantaroAudioProcessor& processor, CheckCancellation& cancellation)
{
    const auto latest = fetchOrNothing (settings::updateServiceUrl(), kUpdateTimeoutMs, cancellation);
    const bool newer = isDottedVersion (latest) && isNewerVersion (latest, JucePlugin_VersionString);

    if (! cancellation.beginStore())
        return; // released: the processor may be gone

    {
        const juce::ScopedLock lock (processor.updateLock);
        processor.availableUpdate = newer ? latest : juce::String();
    }

    processor.updateCheckRunning.store (false); // last access to the processor
}

void releaseUpdateCheck (VantaroAudioProcessor& processor)
{
    checkThreads().release (processor);
}

juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs)
{
    CheckCancellation never;
    return fetchOrNothing (serviceUrl, timeoutMs, never);
}

juce::StringArray splitVersion (const juce::String& version)
{
    const auto dash = version.indexOfChar ('-');
    const auto numeric = dash >= 0 ? version.substring (0, dash) : version;

    juce::StringArray parts;
    if (numeric.isNotEmpty())
        parts.addTokens (numeric, ".", "");
    return parts;
}

bool isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (candidate.isEmpty())
        return false;

    const auto a = splitVersion (candidate);
    const auto b = splitVersion (current);

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto partA = i < a.size() ? readVersionPart (a[i]) : 0;
        const auto partB = i < b.size() ? readVersionPart (b[i]) : 0;

        if (partA != partB)
            return partA > partB;
    }

    return false;
}

bool isDottedVersion (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto rest = text.startsWithChar ('v') ? text.substring (1) : text;

    const auto dash = rest.indexOfChar ('-');
    if (dash >= 0)
    {
        const auto suffix = rest.substring (dash + 1);
        if (suffix.isEmpty() || suffix.length() > 32
            || ! suffix.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."))
            return false;
        rest = rest.substring (0, dash);
    }

    juce::StringArray groups;
    groups.addTokens (rest, ".", "");

    if (groups.isEmpty() || groups.size() > 16)
        return false;

    for (const auto& group : groups)
        if (group.isEmpty() || group.length() > 9 || ! group.containsOnly ("0123456789"))
            return false;

    return true;
}
}

void VantaroAudioProcessor::startUpdateCheck()
{
    if (! updateCheckEnabled.load())
        return;

    if (updateCheckRunning.exchange (true))
        return;

    if (! vant::checkThreads().launch (*this, [this] (vant::CheckCancellation& cancellation) { vant::updateCheckJob (*this, cancellation); }))
        updateCheckRunning.store (false); // no claim outlives a job that never ran
}

juce::String VantaroAudioProcessor::getAvailableUpdate() const
{
    const juce::ScopedLock lock (updateLock);
    return availableUpdate;
}
