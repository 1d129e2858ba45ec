// The arpeggiator's steps and the LFOs allocate nothing inside processBlock once it is prepared.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PluginProcessor.h"

#include <cstdlib>
#include <new>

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
        long allocations = 0;
        {
            vant::test::ScopedAllocationCounter counter;
            synth.processBlock (buffer, midi);
            allocations = counter.count();
        }
        midi.clear();
        return allocations;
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
    long seen = 0;
    std::vector<int> sequence;
    {
        vant::test::ScopedAllocationCounter counter;
        sequence = vant::Arpeggiator::buildSequence (held, vant::arpUpDown, 3);
        seen = counter.count();
    }
    EXPECT_EQ (sequence.size(), 16u);
    EXPECT_GE (seen, 1);
}
