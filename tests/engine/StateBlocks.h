#pragma once

// Building, saving and restoring state blocks in tests, with a watchdog for calls that must return.

#include "PluginProcessor.h"

#include "ParameterCatalogue.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stateblocks
{
inline juce::MemoryBlock saveState (VantaroAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A block in the processor's format around raw bytes, which need not be UTF-8.
inline juce::MemoryBlock blockFromBytes (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// A block in the processor's format around the given XML text.
inline juce::MemoryBlock blockFromXml (const juce::String& xml) { return blockFromBytes (xml.toStdString()); }

inline void restore (VantaroAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline float rawValue (VantaroAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

inline void setPlain (VantaroAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Attributes with distinct names and empty values: " a0=\"\" a1=\"\" ...".
inline std::string distinctAttributes (int count)
{
    std::string names;
    for (int i = 0; i < count; ++i)
        names += " a" + std::to_string (i) + "=\"\"";
    return names;
}

// Runs calls on the calling thread while a watchdog waits: a call that has not returned within the bound
// ends the whole test program at once, naming it, so a hang fails instead of stalling CTest.
class Deadline
{
public:
    explicit Deadline (std::chrono::milliseconds limit) : bound (limit), watchdog ([this] { watch(); }) {}

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
        watchdog.join();
    }

    template <typename Call>
    void run (const juce::String& what, Call&& call)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = what;
            running = true;
            ++started;
        }
        changed.notify_all();

        call();

        {
            const std::lock_guard<std::mutex> lock (mutex);
            running = false;
        }
        changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! finished)
        {
            if (! running)
            {
                changed.wait (lock);
                continue;
            }

            const auto call = started;
            if (! changed.wait_for (lock, bound, [&] { return finished || ! running || started != call; }))
            {
                std::fprintf (stderr, "Not returned after %lld ms: %s\n", (long long) bound.count(), current.toRawUTF8());
                std::fflush (stderr);
                std::_Exit (EXIT_FAILURE);
            }
        }
    }

    const std::chrono::milliseconds bound;
    std::mutex mutex;
    std::condition_variable changed;
    juce::String current;
    bool running = false, finished = false;
    long long started = 0;
    std::thread watchdog;
};

// Far above what restoring or saving any block up to 1 MB takes even in a debug build on a busy machine:
// only a hang exceeds it.
inline constexpr std::chrono::milliseconds kCallBound { 10000 };

// Every parameter's played value, in catalogue order.
inline std::vector<float> playedValues (VantaroAudioProcessor& p)
{
    std::vector<float> values;
    for (int i = 0; i < vant::kNumParameters; ++i)
        values.push_back (rawValue (p, vant::kParameterCatalogue[i].id));
    return values;
}

// Every parameter's played value as the bits of its float, in catalogue order: equal only when equal to the bit.
inline std::vector<std::uint32_t> playedBits (VantaroAudioProcessor& p)
{
    std::vector<std::uint32_t> bits;
    for (const float value : playedValues (p))
    {
        std::uint32_t b = 0;
        std::memcpy (&b, &value, sizeof b);
        bits.push_back (b);
    }
    return bits;
}

// A state block the processor saved, with what it plays once restored.
struct SavedState
{
    juce::String name;
    std::string xml;                  // the block's text: everything after the eight-byte header but the final 0
    std::uint64_t mask = 0;
    bool updateCheck = true;
    std::vector<std::uint32_t> plays; // playedBits after restoring it

    juce::MemoryBlock block() const { return blockFromBytes (xml); }
};

// The states of the fixture file beside the tests (see its header).
inline std::vector<SavedState> savedStates()
{
    std::vector<SavedState> states;
    juce::StringArray lines;
    juce::File (VANTARO_SAVED_STATES).readLines (lines);

    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("state ") || i + 3 >= lines.size())
            continue;

        SavedState s;
        s.name = lines[i].substring (6);
        s.xml = lines[i + 1].toStdString();
        const auto settings = juce::StringArray::fromTokens (lines[i + 2], false);
        s.mask = (std::uint64_t) std::stoull (settings[1].toStdString());
        s.updateCheck = settings[3] == "1";
        const auto plays = juce::StringArray::fromTokens (lines[i + 3], false);
        for (int k = 1; k < plays.size(); ++k)
            s.plays.push_back ((std::uint32_t) plays[k].getHexValue64());
        states.push_back (std::move (s));
        i += 3;
    }
    return states;
}

// The growth of the process's peak resident memory while a call runs, in bytes, or -1 where Linux does not
// let the peak be reset.
template <typename Call>
long long peakMemoryGrowth (Call&& call)
{
    const auto statusValue = [] (const char* field)
    {
        juce::StringArray status;
        juce::File ("/proc/self/status").readLines (status);
        for (auto& line : status)
            if (line.startsWith (field))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
        return (juce::int64) -1;
    };

    const auto before = statusValue ("VmRSS");
    std::FILE* clearRefs = std::fopen ("/proc/self/clear_refs", "w");
    const bool reset = clearRefs != nullptr && std::fputs ("5", clearRefs) >= 0;
    if (clearRefs != nullptr)
        std::fclose (clearRefs);
    call();
    const auto peak = statusValue ("VmHWM");
    return reset && before >= 0 && peak >= 0 ? (long long) (peak - before) : -1;
}
} // namespace stateblocks
