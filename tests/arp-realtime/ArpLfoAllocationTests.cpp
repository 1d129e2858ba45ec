// The arpeggiator's steps and the LFOs allocate nothing inside processBlock once it is prepared.
//
// Every allocation on this thread is counted while countAllocations is set: the global operator new is replaced
// and malloc, calloc and realloc are interposed, so JUCE's own heap blocks are seen as well.

#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (countAllocations)
        ++allocationCount;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
struct CountingHost
{
    CountingHost()
    {
        synth.setRateAndBufferSizeDetails (48000.0, 512);
        synth.prepareToPlay (48000.0, 512);
        buffer.setSize (2, 512);
        midi.ensureSize (16384);
    }

    void set (const char* id, float raw) { synth.parameters.getRawParameterValue (id)->store (raw); }

    long block (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);
        allocationCount = 0;
        countAllocations = true;
        synth.processBlock (buffer, midi);
        countAllocations = false;
        midi.clear();
        return allocationCount;
    }

    VantaroAudioProcessor synth;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

TEST (ArpLfoRealtime, StepsOverEveryModeAndTheLargestSequenceAllocateNothing)
{
    CountingHost host;
    host.set ("arpOn", 1.0f);
    host.set ("arpRate", 20.0f);
    host.set ("arpGate", 40.0f);
    host.set ("arpSwing", 30.0f);
    host.set ("arpOctaves", 2.0f);
    host.set ("lfo1Shape", 3.0f);
    host.set ("lfo2Shape", 2.0f);
    host.set ("lfo1Rate", 40.0f);
    host.set ("lfo2ModWheelLink", 1.0f);

    const int blockLengths[] = { 512, 1, 64, 333, 7, 256, 511 };
    long total = 0;
    int round = 0;
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            total += host.block (blockLengths[(size_t) (round++) % std::size (blockLengths)]);
    };

    for (int mode = 0; mode < 4; ++mode)
    {
        host.set ("arpMode", (float) mode);
        host.set ("modSync", (float) (mode % 2));
        host.set ("arpSync", (float) (mode / 2));

        // Every MIDI note held at once: the longest sequence there is, three octaves up and down again.
        for (int note = 0; note < 128; ++note)
            host.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        play (40);

        for (int note = 0; note < 128; note += 3)
            host.midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        play (20);

        for (int note = 0; note < 128; ++note)
            host.midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        play (5);

        host.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        host.midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        play (20);

        host.set ("arpOn", 0.0f); // switched off while it sounds
        play (3);
        host.set ("arpOn", 1.0f);
        play (10);

        host.synth.resetRequested = true;
        play (3);
    }

    EXPECT_EQ (total, 0);
}

TEST (ArpLfoRealtime, TheCountingSeesAFreshSequenceVector)
{
    // Guards the harness: the vector-returning form allocates, and that must be counted.
    const std::vector<int> held { 60, 64, 67 };
    allocationCount = 0;
    countAllocations = true;
    const auto sequence = vant::Arpeggiator::buildSequence (held, vant::arpUpDown, 3);
    countAllocations = false;
    EXPECT_EQ (sequence.size(), 16u);
    EXPECT_GE (allocationCount, 1);
}
