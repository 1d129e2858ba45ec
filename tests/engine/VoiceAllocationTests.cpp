// Which voices a note starts, glides and releases in Poly, Unison and Mono, through processBlock.

#include "ProcessorDriver.h"

#include <cmath>

namespace
{
std::vector<int> activeNotes (ProcessorDriver& d)
{
    std::vector<int> notes;
    for (auto& v : d.processor.voices)
        notes.push_back (v.active ? v.note : -1);
    return notes;
}
} // namespace

TEST (PolyAllocation, ARepeatedNoteRestartsItsVoiceAndOneNoteOffReleasesEveryVoiceOfThatNote)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);

    d.noteOn (60);
    d.noteOn (64);
    EXPECT_GT (d.block(), kAudible);
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 60, 64, -1, -1, -1, -1, -1, -1 }));

    // Released but still ringing, then struck again: the same voice restarts, no second voice is taken.
    d.noteOff (60);
    d.block();
    EXPECT_TRUE (d.voice (0).active);
    EXPECT_FALSE (d.voice (0).gate);
    d.noteOn (60);
    d.block();
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 60, 64, -1, -1, -1, -1, -1, -1 }));
    EXPECT_TRUE (d.voice (0).gate);

    // A unison note leaves six voices on one note; after a switch to Poly one note off releases all six.
    d.controller (120, 0);
    d.voiceMode (kUnison);
    d.noteOn (67);
    d.block();
    d.voiceMode (kPoly);
    d.noteOff (67);
    d.block();
    for (int i = 0; i < VantaroAudioProcessor::kUnisonVoices; ++i)
    {
        EXPECT_TRUE (d.voice (i).active) << i;
        EXPECT_FALSE (d.voice (i).gate) << i;
    }
}

TEST (PolyAllocation, NewNotesTakeTheLowestIdleVoiceThenTheLowestReleasedOneThenVoiceZero)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);

    for (int i = 0; i < 8; ++i)
        d.noteOn (60 + i);
    d.block();
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 60, 61, 62, 63, 64, 65, 66, 67 }));

    // Voices 5 and 3 release (and keep ringing); the next notes take 3, then 5.
    d.noteOff (65);
    d.noteOff (63);
    d.block();
    EXPECT_EQ (d.countActive(), 8);
    d.noteOn (72);
    d.block();
    EXPECT_EQ (d.voice (3).note, 72);
    EXPECT_EQ (d.voice (5).note, 65);
    d.noteOn (73);
    d.block();
    EXPECT_EQ (d.voice (5).note, 73);

    // Every voice held: voice 0 is taken.
    d.noteOn (74);
    d.block();
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 74, 61, 62, 72, 64, 73, 66, 67 }));

    // A stopped voice is idle again and comes first.
    d.noteOff (62);
    d.controller (120, 0);
    d.noteOn (50);
    d.block();
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 50, -1, -1, -1, -1, -1, -1, -1 }));
}

TEST (UnisonAllocation, SixVoicesSpreadFromMinus15ToPlus15CentsAndGlideTogether)
{
    ProcessorDriver d;
    d.voiceMode (kUnison);
    d.set ("glide", 5.0f); // (5/10)^2 x 1.5 = 0.375 s

    d.noteOn (60);
    EXPECT_GT (d.block(), kAudible);

    const float expectedCents[] = { -15.0f, -9.0f, -3.0f, 3.0f, 9.0f, 15.0f };
    for (int j = 0; j < VantaroAudioProcessor::kUnisonVoices; ++j)
    {
        EXPECT_FLOAT_EQ (VantaroAudioProcessor::unisonDetuneCents (j), expectedCents[j]);
        EXPECT_TRUE (d.voice (j).active && d.voice (j).gate) << j;
        EXPECT_EQ (d.voice (j).note, 60);
        EXPECT_NEAR (measure::cents (d.voice (j).currentFrequency, noteFrequency (60, 0.0f)), expectedCents[j], 0.01) << j;
    }
    EXPECT_FALSE (d.voice (6).active);
    EXPECT_FALSE (d.voice (7).active);

    // A second held note glides all six, each keeping its detune, without restarting them.
    d.noteOn (64);
    d.block();
    for (int j = 0; j < VantaroAudioProcessor::kUnisonVoices; ++j)
    {
        auto& v = d.voice (j);
        EXPECT_EQ (v.note, 64);
        EXPECT_NEAR (measure::cents (v.targetFrequency, noteFrequency (64, 0.0f)), expectedCents[j], 0.01) << j;
        EXPECT_GT (v.glideSamplesLeft, 0) << j;
        EXPECT_LT (v.currentFrequency, v.targetFrequency) << j;
        EXPECT_GT (measure::cents (v.currentFrequency, noteFrequency (60, 0.0f)), expectedCents[j]) << j;
    }

    // After the glide time (0.375 s = 18000 samples) every voice sits on its target.
    d.run (0.4);
    for (int j = 0; j < VantaroAudioProcessor::kUnisonVoices; ++j)
        EXPECT_FLOAT_EQ (d.voice (j).currentFrequency, d.voice (j).targetFrequency) << j;

    // Letting go of the second note glides back to the first; letting go of that releases all six.
    d.noteOff (64);
    d.block();
    for (int j = 0; j < VantaroAudioProcessor::kUnisonVoices; ++j)
    {
        EXPECT_EQ (d.voice (j).note, 60);
        EXPECT_TRUE (d.voice (j).gate);
        EXPECT_GT (d.voice (j).currentFrequency, d.voice (j).targetFrequency);
    }
    d.noteOff (60);
    EXPECT_GT (d.block(), kAudible); // the release rings out
    for (int j = 0; j < VantaroAudioProcessor::kUnisonVoices; ++j)
    {
        EXPECT_TRUE (d.voice (j).active);
        EXPECT_FALSE (d.voice (j).gate);
    }
    EXPECT_TRUE (d.processor.noteStack.empty());
}

TEST (MonoAllocation, TheNoteStackDecidesWhatVoiceZeroPlays)
{
    ProcessorDriver d;
    d.voiceMode (kMono);

    d.noteOn (60);
    d.noteOn (64);
    d.noteOn (67);
    EXPECT_GT (d.block(), kAudible);
    EXPECT_EQ (activeNotes (d), (std::vector<int> { 67, -1, -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (d.processor.noteStack, (std::vector<int> { 60, 64, 67 }));
    // No glide: legato jumps, without detune.
    EXPECT_FLOAT_EQ (d.voice (0).currentFrequency, noteFrequency (67, 0.0f));

    struct Step { int release; int expectedNote; bool gate; std::vector<int> stack; };
    const Step steps[] = {
        { 67, 64, true, { 60, 64 } },   // back to the previous key
        { 50, 64, true, { 60, 64 } },   // a key that is not held changes nothing but re-aims the voice
        { 60, 64, true, { 64 } },       // an inner key leaves the playing one alone
        { 64, 64, false, {} },          // the last key releases voice 0
    };
    for (const auto& s : steps)
    {
        d.noteOff (s.release);
        d.block();
        EXPECT_EQ (d.voice (0).note, s.expectedNote) << s.release;
        EXPECT_EQ (d.voice (0).gate, s.gate) << s.release;
        EXPECT_TRUE (d.voice (0).active) << s.release;
        EXPECT_EQ (d.processor.noteStack, s.stack) << s.release;
        EXPECT_FLOAT_EQ (d.voice (0).currentFrequency, noteFrequency (s.expectedNote, 0.0f));
        EXPECT_EQ (d.countActive(), 1);
    }
}

TEST (MonoAllocation, GlideRunsLinearlyOverTheGlideTimeAndANoteOffForAnUnheldKeyGlidesAgain)
{
    ProcessorDriver d;
    d.voiceMode (kMono);
    d.set ("glide", 10.0f); // 1.5 s

    d.noteOn (48);
    d.block();
    d.noteOn (60);
    d.block();

    const float from = noteFrequency (48, 0.0f), to = noteFrequency (60, 0.0f);
    auto& v = d.voice (0);
    EXPECT_EQ (v.glideSamplesLeft, (int) (1.5 * ProcessorDriver::kRate) - d.blockSize);
    EXPECT_NEAR (v.currentFrequency, from + (to - from) * (float) d.blockSize / 72000.0f, 0.05f);

    d.run (1.0);
    d.noteOff (55); // not held: voice 0 is aimed at the top of the stack again, from where it is now
    d.block();
    EXPECT_EQ (v.note, 60);
    EXPECT_FLOAT_EQ (v.targetFrequency, to);
    EXPECT_GT (v.glideSamplesLeft, (int) (1.4 * ProcessorDriver::kRate));
}

// After a voice-mode change the note stack may hold keys while the voices it would glide are silent: the next key
// must start them, not glide them unheard.
TEST (VoiceModeChange, AKeyPressAfterTheStackedVoicesFellSilentStartsThem)
{
    for (const int mode : { kMono, kUnison })
    {
        SCOPED_TRACE (mode == kMono ? "Mono" : "Unison");
        ProcessorDriver d;
        d.dryOutput();
        d.set ("envRelease", 0.0f);
        d.voiceMode (mode);

        d.noteOn (60);
        d.block();
        d.voiceMode (kPoly);
        d.noteOff (60); // Poly releases the voices, and the key leaves the stack
        d.block();
        d.run (0.1);
        ASSERT_EQ (d.countActive(), 0);
        ASSERT_EQ (d.block(), 0.0f);
        d.voiceMode (mode);

        d.noteOn (64, 127);
        EXPECT_GT (d.block(), kAudible);
        const int numVoices = mode == kUnison ? VantaroAudioProcessor::kUnisonVoices : 1;
        for (int j = 0; j < numVoices; ++j)
        {
            EXPECT_TRUE (d.voice (j).active && d.voice (j).gate) << j;
            EXPECT_EQ (d.voice (j).note, 64) << j;
            EXPECT_FLOAT_EQ (d.voice (j).velocity, 1.0f) << j;
            EXPECT_FLOAT_EQ (d.voice (j).currentFrequency,
                             noteFrequency (64, mode == kUnison ? VantaroAudioProcessor::unisonDetuneCents (j) : 0.0f));
        }
        // 60 is up, so letting go of 64 must not glide back to it and hang.
        EXPECT_EQ (d.processor.noteStack, (std::vector<int> { 64 }));
        d.noteOff (64);
        d.block();
        for (int j = 0; j < numVoices; ++j)
            EXPECT_FALSE (d.voice (j).gate) << j;
        d.run (0.1);
        EXPECT_EQ (d.countActive(), 0);
    }
}

// Keys struck in one mode and let go in another: no voice is left sounding.
TEST (VoiceModeChange, KeysHeldAcrossAModeChangeReleaseTheirVoices)
{
    struct Case { const char* what; int from; int to; };
    const Case cases[] = { { "Poly to Mono", kPoly, kMono }, { "Poly to Unison", kPoly, kUnison },
                           { "Unison to Mono", kUnison, kMono } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorDriver d;
        d.voiceMode (c.from);
        for (int note : { 60, 64, 67, 70, 72, 74, 76 })
            d.noteOn (note);
        d.block();

        d.voiceMode (c.to);
        d.noteOn (55); // played in the new mode while the old keys are still down
        d.block();
        for (int note : { 55, 60, 64, 67, 70, 72, 74, 76 })
            d.noteOff (note);
        d.block();
        for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
            EXPECT_FALSE (d.voice (i).gate) << "voice " << i << " note " << d.voice (i).note;
    }
}

TEST (VoiceModeChange, SoundingVoicesStillGlideWhenTheStackHoldsNotes)
{
    ProcessorDriver d;
    d.voiceMode (kMono);
    d.set ("glide", 5.0f);
    d.noteOn (60);
    d.block();
    const auto trigAfterFirstBlock = d.voice (0).trigLevel; // a note start sets it back to 1
    d.noteOn (62);
    d.block();
    EXPECT_EQ (d.voice (0).note, 62);
    EXPECT_GT (d.voice (0).glideSamplesLeft, 0);
    EXPECT_LT (d.voice (0).trigLevel, trigAfterFirstBlock);
    EXPECT_EQ (d.voice (0).ampEnv.stage, Envelope::Stage::decay);
}

// Block resolution: both events take effect at the block's start, so the release begins from the attack's start.
TEST (NoteTiming, ANoteOnAndItsNoteOffInOneBlockStartAndReleaseTheVoiceInThatBlock)
{
    for (const int mode : { kPoly, kUnison, kMono })
    {
        ProcessorDriver d;
        d.voiceMode (mode);
        d.noteOn (69);
        d.midi.addEvent (juce::MidiMessage::noteOff (1, 69), 100);
        d.block();
        EXPECT_TRUE (d.voice (0).active) << mode;
        EXPECT_FALSE (d.voice (0).gate) << mode;
        EXPECT_EQ (d.voice (0).note, 69) << mode;
        EXPECT_EQ (d.voice (0).ampEnv.stage, Envelope::Stage::release) << mode;
        EXPECT_TRUE (d.processor.noteStack.empty()) << mode;
        d.run (0.7); // the default release, 0.589 s
        EXPECT_EQ (d.countActive(), 0) << mode;
    }
}

TEST (NoteTiming, ANoteOnWithVelocityZeroIsANoteOff)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    d.noteOn (60);
    d.block();
    d.midi.addEvent (juce::MidiMessage (0x90, 60, 0), 0);
    d.block();
    EXPECT_FALSE (d.voice (0).gate);
    EXPECT_EQ (d.countActive(), 1);
}

TEST (EveryVoiceMode, PlaysAudiblyFromMidiAndFallsSilentAfterTheRelease)
{
    for (const int mode : { kPoly, kUnison, kMono })
    {
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (mode);
        d.noteOn (57);
        d.noteOn (64);
        float loudest = 0.0f;
        for (int i = 0; i < 20; ++i)
            loudest = juce::jmax (loudest, d.block());
        EXPECT_GT (loudest, 0.01f) << mode;
        EXPECT_TRUE (d.outputIsFinite()) << mode;

        d.noteOff (57);
        d.noteOff (64);
        d.run (1.0);
        EXPECT_EQ (d.countActive(), 0) << mode;
        EXPECT_EQ (d.block(), 0.0f) << mode;
    }
}
