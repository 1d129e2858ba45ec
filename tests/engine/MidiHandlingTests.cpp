// Pitch bend, controllers, panic, the page's keyboard notes and the arpeggiator's held notes, through processBlock.

#include "ParameterCatalogue.h"
#include "ProcessorDriver.h"

TEST (MidiPitchBend, FourteenBitValuesMapOntoMinusOneToPlusOne)
{
    struct Case { int value14; float bend; };
    const Case cases[] = { { 0, -1.0f }, { 4096, -0.5f }, { 8192, 0.0f }, { 12288, 4096.0f / 8191.0f }, { 16383, 1.0f } };

    ProcessorDriver d;
    for (const auto& c : cases)
    {
        d.pitchBend (c.value14);
        d.block();
        EXPECT_FLOAT_EQ (d.processor.midiPitchBend.load(), c.bend) << c.value14;
    }

    // Only the last bend of a block counts, and the page's wheel parameter is a separate value.
    d.pitchBend (0);
    d.pitchBend (16383);
    d.block();
    EXPECT_FLOAT_EQ (d.processor.midiPitchBend.load(), 1.0f);
    EXPECT_FLOAT_EQ (d.processor.parameters.getRawParameterValue ("pitchWheel")->load(), 0.0f);
}

TEST (MidiPitchBend, BendsASoundingNoteByTheBendRange)
{
    // Pitch of a held triangle measured from the output, bent by the full range of 2 semitones either way.
    auto crossingsPerSecond = [] (int bend14)
    {
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (kMono);
        d.set ("osc2On", 0.0f);
        d.set ("subNoiseOn", 0.0f);
        d.set ("osc1Wave", 2.0f); // triangle
        d.set ("pitchBendRange", 2.0f);
        d.pitchBend (bend14);
        d.noteOn (57);
        d.run (0.1);
        // Rising zero crossings, interpolated between samples: frequency = cycles / time between first and last.
        int crossings = 0;
        double first = 0.0, last = 0.0, t = 0.0;
        float previous = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            d.block();
            for (int i = 0; i < d.buffer.getNumSamples(); ++i, t += 1.0)
            {
                const auto x = d.buffer.getSample (0, i);
                if (previous <= 0.0f && x > 0.0f)
                {
                    last = t - 1.0 + (double) (-previous / (x - previous));
                    if (crossings++ == 0)
                        first = last;
                }
                previous = x;
            }
        }
        return (crossings - 1) * ProcessorDriver::kRate / (last - first);
    };

    const auto centre = crossingsPerSecond (8192);
    EXPECT_NEAR (centre, 220.0, 0.5);
    EXPECT_NEAR (crossingsPerSecond (16383) / centre, std::pow (2.0, 2.0 / 12.0), 0.002);
    EXPECT_NEAR (crossingsPerSecond (0) / centre, std::pow (2.0, -2.0 / 12.0), 0.002);
}

TEST (MidiControllers, AllNotesOffLetsVoicesRingOutWhileAllSoundOffSilencesThemAtOnce)
{
    for (const int mode : { kPoly, kUnison, kMono })
    {
        SCOPED_TRACE (mode);
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (mode);

        d.noteOn (60);
        d.noteOn (67);
        d.block();
        d.controller (123, 0);
        EXPECT_GT (d.block(), kAudible);
        EXPECT_GT (d.countActive(), 0);
        for (auto& v : d.processor.voices)
            EXPECT_FALSE (v.gate);
        EXPECT_TRUE (d.processor.noteStack.empty());
        EXPECT_GT (d.block(), kAudible); // still ringing in the release

        d.controller (120, 0);
        EXPECT_EQ (d.block(), 0.0f);
        for (auto& v : d.processor.voices)
        {
            EXPECT_FALSE (v.active);
            EXPECT_FALSE (v.gate);
            EXPECT_EQ (v.note, -1);
        }

        // Sound Off on a held stack empties it, so the next key starts the voices afresh.
        d.noteOn (62);
        d.block();
        d.controller (120, 0);
        d.block();
        EXPECT_TRUE (d.processor.noteStack.empty());
        d.noteOn (64);
        EXPECT_GT (d.block(), kAudible);
    }
}

TEST (MidiControllers, TheSustainPedalModWheelAndOtherMessagesChangeNothing)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    d.controller (64, 127);
    d.controller (1, 127);
    d.noteOn (60);
    d.block();

    d.controller (64, 127);
    d.midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 100), 0);
    d.midi.addEvent (juce::MidiMessage::channelPressureChange (1, 100), 0);
    d.midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    d.midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 0);
    d.noteOff (60);
    d.block();

    // The pedal held the whole time, yet the note off releases the voice.
    EXPECT_TRUE (d.voice (0).active);
    EXPECT_FALSE (d.voice (0).gate);
    EXPECT_EQ (d.countActive(), 1);
    EXPECT_FLOAT_EQ (d.processor.midiPitchBend.load(), 0.0f);
    EXPECT_FLOAT_EQ (d.processor.parameters.getRawParameterValue ("modWheel")->load(),
                     vant::findParameterSpec ("modWheel")->defaultValue);
}

TEST (MidiChannels, EveryChannelPlaysTheSameVoices)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    d.midi.addEvent (juce::MidiMessage::noteOn (10, 60, (juce::uint8) 100), 0);
    d.midi.addEvent (juce::MidiMessage::noteOn (16, 62, (juce::uint8) 100), 0);
    d.block();
    EXPECT_EQ (d.voice (0).note, 60);
    EXPECT_EQ (d.voice (1).note, 62);
    d.midi.addEvent (juce::MidiMessage::noteOff (3, 60), 0);
    d.block();
    EXPECT_FALSE (d.voice (0).gate);
}

TEST (Panic, SilencesEveryVoiceAtTheNextBlockAndNotesOfThatBlockStillSound)
{
    ProcessorDriver d;
    d.dryOutput();
    d.voiceMode (kUnison);
    d.noteOn (60);
    d.noteOn (64);
    d.block();
    ASSERT_EQ (d.processor.noteStack.size(), 2u);

    d.processor.resetRequested.store (true);
    d.pitchBend (16383);
    d.block();
    // Nothing from before the request survives...
    EXPECT_EQ (d.countActive(), 0);
    EXPECT_TRUE (d.processor.noteStack.empty());
    EXPECT_FALSE (d.processor.resetRequested.load());
    EXPECT_FLOAT_EQ (d.processor.midiPitchBend.load(), 1.0f);
    EXPECT_EQ (d.peak(), 0.0f);

    // ...while a note arriving with the request is handled after it and sounds, starting the voices afresh.
    d.processor.resetRequested.store (true);
    d.noteOn (67);
    EXPECT_GT (d.block(), kAudible);
    EXPECT_EQ (d.processor.noteStack, (std::vector<int> { 67 }));
    EXPECT_EQ (d.voice (0).note, 67);

    // The request is consumed once.
    d.block();
    EXPECT_TRUE (d.voice (0).active);
}

TEST (Panic, ClearsTheArpeggiatorsHeldNotes)
{
    ProcessorDriver d;
    d.set ("arpOn", 1.0f);
    d.noteOn (60);
    d.noteOn (64);
    d.block();
    ASSERT_FALSE (d.processor.arpeggiator.heldNotes.empty());
    d.processor.resetRequested.store (true);
    d.block();
    EXPECT_TRUE (d.processor.arpeggiator.heldNotes.empty());
    EXPECT_FALSE (d.processor.arpWasActive);
    EXPECT_EQ (d.countActive(), 0);
}

// While the arpeggiator is on, struck keys join only its held notes; a key let go leaves the note stack as well.
TEST (ArpeggiatorInput, HeldKeysGoToTheHeldNotesOnceEachAndOnlyLetGoKeysLeaveTheNoteStack)
{
    ProcessorDriver d;
    d.voiceMode (kMono);
    d.noteOn (50);
    d.block();
    d.set ("arpOn", 1.0f);

    d.noteOn (64);
    d.noteOn (60);
    d.noteOn (64);
    d.block();
    EXPECT_EQ (d.processor.arpeggiator.heldNotes, (std::vector<int> { 64, 60 }));
    EXPECT_EQ (d.processor.noteStack, (std::vector<int> { 50 }));

    d.noteOff (64);
    d.block();
    EXPECT_EQ (d.processor.arpeggiator.heldNotes, (std::vector<int> { 60 }));
    EXPECT_EQ (d.processor.noteStack, (std::vector<int> { 50 }));
    d.noteOff (50);
    d.block();
    EXPECT_EQ (d.processor.arpeggiator.heldNotes, (std::vector<int> { 60 }));
    EXPECT_TRUE (d.processor.noteStack.empty());

    d.controller (123, 0);
    d.block();
    EXPECT_TRUE (d.processor.arpeggiator.heldNotes.empty());

    // Off again: the arpeggiator's flag falls and the keys play voices as before.
    d.set ("arpOn", 0.0f);
    d.block();
    EXPECT_FALSE (d.processor.arpWasActive);
}

// Switching the arpeggiator off releases the note it left on voice 0; a key pressed in that same block is not
// caught by that release.
TEST (ArpeggiatorInput, AKeyPressedInTheBlockThatSwitchesTheArpeggiatorOffSounds)
{
    for (const int mode : { kPoly, kUnison, kMono })
    {
        SCOPED_TRACE (mode);
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (mode);
        d.set ("arpOn", 1.0f);
        d.set ("arpGate", 100.0f);
        d.noteOn (48);
        d.block();
        ASSERT_TRUE (d.voice (0).gate); // the arpeggiator plays its note on voice 0
        ASSERT_TRUE (d.processor.arpWasActive);

        d.set ("arpOn", 0.0f);
        d.noteOn (64);
        d.block();
        EXPECT_FALSE (d.processor.arpWasActive);
        int sounding = 0;
        for (auto& v : d.processor.voices)
            sounding += (v.active && v.gate && v.note == 64) ? 1 : 0;
        EXPECT_EQ (sounding, mode == kUnison ? VantaroAudioProcessor::kUnisonVoices : 1);
        if (mode != kPoly)
        {
            EXPECT_EQ (d.voice (0).note, 64);
        }
        else
        {
            EXPECT_FALSE (d.voice (0).gate); // the arpeggiator's own note was released
        }
        EXPECT_GT (d.run (0.2), kAudible);
    }
}

TEST (KeyboardInput, NotesFromThePageAreMergedIntoTheBlock)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    d.processor.keyboardState.noteOn (1, 62, 0.5f);
    d.noteOn (70); // a host note in the same block
    EXPECT_GT (d.block(), kAudible);
    EXPECT_EQ (d.countActive(), 2);
    std::vector<int> notes { d.voice (0).note, d.voice (1).note };
    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (std::vector<int> { 62, 70 }));

    d.processor.keyboardState.noteOff (1, 62, 0.0f);
    d.block();
    for (auto& v : d.processor.voices)
        EXPECT_TRUE (v.note != 62 || ! v.gate);
}
