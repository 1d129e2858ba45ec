// The arpeggiator's steps and the LFOs allocate nothing inside processBlock once it is prepared.

#include <gtest/gtest.h>

#include "CountingHost.h"

#include <cstdlib>
#include <new>

TEST (ArpLfoRealtime, StepsOverEveryModeAndTheLargestSequenceAllocateNothing)
{
    CountingHost host (16384);
    host.setRaw ("arpOn", 1.0f);
    host.setRaw ("arpRate", 20.0f);
    host.setRaw ("arpGate", 40.0f);
    host.setRaw ("arpSwing", 30.0f);
    host.setRaw ("arpOctaves", 2.0f);
    host.setRaw ("lfo1Shape", 3.0f);
    host.setRaw ("lfo2Shape", 2.0f);
    host.setRaw ("lfo1Rate", 40.0f);
    host.setRaw ("lfo2ModWheelLink", 1.0f);

    const int blockLengths[] = { 512, 1, 64, 333, 7, 256, 511 };
    long total = 0;
    int round = 0;
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            total += host.countedBlock (blockLengths[(size_t) (round++) % std::size (blockLengths)]);
    };

    for (int mode = 0; mode < 4; ++mode)
    {
        host.setRaw ("arpMode", (float) mode);
        host.setRaw ("modSync", (float) (mode % 2));
        host.setRaw ("arpSync", (float) (mode / 2));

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

        host.setRaw ("arpOn", 0.0f); // switched off while it sounds
        play (3);
        host.setRaw ("arpOn", 1.0f);
        play (10);

        host.processor.resetRequested = true;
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
