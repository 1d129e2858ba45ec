#include "UpdateCheck.h"

#include "PluginProcessor.h"
#include "Settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vant
{
// Shared by a running check and the processor it works for. The processor's destructor cancels the check
// and does not wait for the network: the check's fetch is stopped, and the check stores nothing.
class CheckCancellation
{
public:
    // True when the check had not begun to store its result: it never touches the processor again.
    bool cancel()
    {
        fetch.stop();
        const std::lock_guard<std::mutex> guard (lock);
        cancelled = true;
        return ! storing;
    }

    // False once cancelled. Otherwise the check goes on to store its result, and cancel() says so.
    bool beginStore()
    {
        const std::lock_guard<std::mutex> guard (lock);
        storing = ! cancelled;
        return storing;
    }

    FetchStop fetch;

private:
    std::mutex lock;
    bool cancelled = false;
    bool storing = false;
};

namespace
{
    // Every check thread is joined: the next start joins those that have finished, and JUCE's shutdown
    // joins the rest, so no check code runs once the module is gone. A released check's fetch is stopped
    // at once in any state of its connection, so that join waits for no network.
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
}

void updateCheckJob (VantaroAudioProcessor& processor, CheckCancellation& cancellation)
{
    const auto latest = fetchLatestVersion (settings::updateServiceUrl(), kUpdateTimeoutMs, cancellation.fetch);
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
