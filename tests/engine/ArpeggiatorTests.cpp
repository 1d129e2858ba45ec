#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "TempoDivisions.h"

#include <cmath>
#include <limits>
#include <set>

using vant::Arpeggiator;

namespace
{
// A processor with the arpeggiator on at rate 8, gate 100 %, no swing, 48 kHz and 512-sample blocks.
struct ArpHarness : ProcessorDriver
{
    explicit ArpHarness (int samplesPerBlock = 512, double sampleRate = 48000.0) : ProcessorDriver (samplesPerBlock, sampleRate)
    {
        setRaw ("arpOn", 1.0f);
        setRaw ("arpRate", 8.0f);
    }

    void press (std::initializer_list<int> notes)
    {
        for (int n : notes)
            noteOn (n);
    }

    // One block; true when a step sounded in it (the countdown was topped up).
    bool stepBlock (int numSamples = -1)
    {
        const double before = arp().samplesToNextStep;
        block (numSamples);
        const double n = numSamples < 0 ? blockSize : numSamples;
        return arp().heldNotes.size() > 0 && arp().samplesToNextStep > before - n + 0.5;
    }

    struct Step { int block; int note; };

    // The steps of the next numBlocks blocks: the block index and voice 0's note after it.
    std::vector<Step> run (int numBlocks)
    {
        std::vector<Step> steps;
        for (int b = 0; b < numBlocks; ++b)
            if (stepBlock())
                steps.push_back ({ b, voice (0).note });
        return steps;
    }

    static std::vector<int> blocksOf (const std::vector<Step>& steps)
    {
        std::vector<int> r;
        for (auto& s : steps)
            r.push_back (s.block);
        return r;
    }

    static std::vector<int> notesOf (const std::vector<Step>& steps)
    {
        std::vector<int> r;
        for (auto& s : steps)
            r.push_back (s.note);
        return r;
    }
};

// Blocks in which steps with these nominal times (samples from the first step) sound: the block whose span,
// start excluded and end included, holds the time.
std::vector<int> expectedStepBlocks (const std::vector<double>& times, int blockSize)
{
    std::vector<int> blocks { 0 };
    for (double t : times)
        blocks.push_back ((int) std::ceil (t / blockSize) - 1);
    return blocks;
}
} // namespace

TEST (Arpeggiator, SequenceSortsTheHeldNotesOverTheOctavesInModeOrder)
{
    struct Case { std::vector<int> held; int mode; int octaves; std::vector<int> expected; };
    const Case cases[] = {
        { { 64, 60, 67 }, vant::arpUp, 1, { 60, 64, 67 } },
        { { 64, 60, 67 }, vant::arpDown, 1, { 67, 64, 60 } },
        { { 64, 60, 67 }, vant::arpUpDown, 1, { 60, 64, 67, 64 } },
        { { 64, 60, 67 }, vant::arpRandom, 1, { 60, 64, 67 } },
        { { 64, 60, 67 }, vant::arpUp, 2, { 60, 64, 67, 72, 76, 79 } },
        { { 64, 60, 67 }, vant::arpUpDown, 2, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { { 64, 60, 67 }, vant::arpDown, 3, { 91, 88, 84, 79, 76, 72, 67, 64, 60 } },
        { { 50 }, vant::arpUpDown, 3, { 50, 62, 74, 62 } },
        { { 50 }, vant::arpUpDown, 1, { 50 } },
        { { 62, 50 }, vant::arpUpDown, 1, { 50, 62 } }, // two entries: nothing appended
        { { 62, 50 }, vant::arpUpDown, 2, { 50, 62, 62, 74, 62, 62 } },
        { { 60, 64 }, vant::arpUp, 0, { 60, 64 } }, // below 2 counts as one octave
        { { 60, 64 }, vant::arpUp, -3, { 60, 64 } },
        { { 60, 64 }, 7, 2, { 60, 64, 72, 76 } }, // an unknown mode keeps the ascending order
        { {}, vant::arpUpDown, 3, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Arpeggiator::buildSequence (c.held, c.mode, c.octaves), c.expected)
            << "mode " << c.mode << ", octaves " << c.octaves << ", " << c.held.size() << " notes";
}

TEST (Arpeggiator, Rate8At48kStepsAtTheBlocksHoldingEachNominalTime)
{
    ArpHarness h;
    h.press ({ 64, 60, 67 });
    const auto steps = h.run (72);

    EXPECT_EQ (ArpHarness::blocksOf (steps), (std::vector<int> { 0, 11, 23, 35, 46, 58, 70 }));
    EXPECT_EQ (ArpHarness::notesOf (steps), (std::vector<int> { 60, 64, 67, 60, 64, 67, 60 }));
    EXPECT_EQ (h.arp().step, 7u);
    EXPECT_TRUE (h.voice (0).active);
    EXPECT_FLOAT_EQ (h.voice (0).velocity, 0.9f) << "every arpeggiator note has velocity 0.9";

    // The carried shortfall keeps the mean at 6000 samples (whole blocks alone would give 6144): 120 steps in
    // 120 x 6000 samples.
    ArpHarness longRun;
    longRun.press ({ 60 });
    int count = 0;
    for (int b = 0; b < 120 * 6000 / 512; ++b)
        count += longRun.stepBlock() ? 1 : 0;
    EXPECT_EQ (count, 120);
}

TEST (Arpeggiator, FirstStepSoundsInTheBlockOfTheFirstNote)
{
    ArpHarness h;
    h.block();
    EXPECT_FALSE (h.voice (0).active) << "no held notes, no step";
    EXPECT_EQ (h.peak(), 0.0f);

    h.press ({ 62 });
    h.block();
    EXPECT_TRUE (h.voice (0).gate);
    EXPECT_EQ (h.voice (0).note, 62);
    EXPECT_GT (h.peak(), 0.0f) << "heard in that very block";

    for (int i = 1; i < VantaroAudioProcessor::kNumVoices; ++i)
        EXPECT_FALSE (h.processor.voices[(size_t) i].active) << "the arpeggiator plays voice 0 only";
}

TEST (Arpeggiator, FreeAndSyncedStepTimesWithSwing)
{
    struct Case { const char* what; bool sync; float rate; int division; float bpm; float swing; int mode; double plainSamples; double sampleRate = 48000.0; };
    const Case cases[] = {
        { "rate 8", false, 8.0f, 2, 120.0f, 0.0f, vant::arpUp, 6000.0 },
        { "rate 20", false, 20.0f, 2, 120.0f, 0.0f, vant::arpUp, 2400.0 },
        { "rate 1", false, 1.0f, 2, 120.0f, 0.0f, vant::arpUp, 48000.0 },
        { "rate 3.7", false, 3.7f, 2, 120.0f, 0.0f, vant::arpUp, 48000.0 / (double) 3.7f },
        // 100 s a step, at the lowest rate the engine runs at, so that two steps take few blocks.
        { "rate below the floor", false, 0.001f, 2, 120.0f, 0.0f, vant::arpUp, 8000.0 / 0.01, 8000.0 },
        { "sync ignores the rate", true, 3.0f, 4, 120.0f, 0.0f, vant::arpUp, 6000.0 }, // 1/16 at 120: 0.125 s
        { "swing 50", false, 8.0f, 2, 120.0f, 50.0f, vant::arpUp, 6000.0 },
        { "swing 90", false, 8.0f, 2, 120.0f, 90.0f, vant::arpDown, 6000.0 },
        { "swing 100 counts as 90", false, 8.0f, 2, 120.0f, 100.0f, vant::arpUpDown, 6000.0 },
        { "swing synced", true, 8.0f, 3, 90.0f, 30.0f, vant::arpUp, 16000.0 }, // 1/8 at 90
        { "random mode: every step even", false, 8.0f, 2, 120.0f, 50.0f, vant::arpRandom, 6000.0 },
    };

    for (const auto& c : cases)
    {
        ArpHarness h (512, c.sampleRate);
        h.setRaw ("arpSync", c.sync ? 1.0f : 0.0f);
        h.setRaw ("arpRate", c.rate);
        h.setRaw ("arpDivision", (float) c.division);
        h.setRaw ("bpm", c.bpm);
        h.setRaw ("arpSwing", c.swing);
        h.setRaw ("arpMode", (float) c.mode);
        h.press ({ 60, 63, 67 });

        // Even steps last (1 - swing), odd ones (1 + swing); in Random mode the count stays 0, so all are even.
        const double swing = juce::jmin (0.9, c.swing / 100.0);
        std::vector<double> times;
        double t = 0.0;
        for (int k = 0; k < (c.sampleRate < 48000.0 ? 2 : 8); ++k)
        {
            const bool odd = c.mode != vant::arpRandom && k % 2 == 1;
            t += c.plainSamples * (odd ? 1.0 + swing : 1.0 - swing);
            times.push_back (t);
        }

        const auto expected = expectedStepBlocks (times, h.blockSize);
        EXPECT_EQ (ArpHarness::blocksOf (h.run (expected.back() + 1)), expected) << c.what;
    }
}

TEST (Arpeggiator, SyncedStepsFollowEveryDivisionAtTwoTempos)
{
    for (float bpm : { 120.0f, 150.0f })
    {
        for (int division = 0; division < vant::kNumTempoDivisions; ++division)
        {
            ArpHarness h;
            h.setRaw ("arpSync", 1.0f);
            h.setRaw ("bpm", bpm);
            h.setRaw ("arpDivision", (float) division);
            h.setRaw ("arpRate", 19.0f);
            h.press ({ 48 });

            const double length = 48000.0 * vant::divisionToSeconds (vant::tempoDivisions[division], bpm);
            std::vector<double> times;
            for (int k = 1; k <= 4; ++k)
                times.push_back (k * length);

            const auto expected = expectedStepBlocks (times, h.blockSize);
            EXPECT_EQ (ArpHarness::blocksOf (h.run (expected.back() + 1)), expected)
                << vant::tempoDivisions[division] << " at " << bpm << " bpm";
        }
    }
}

TEST (Arpeggiator, GateReleasesVoice0AtBlockResolution)
{
    // Blocks of 512: at rate 8 a 6000-sample step, the second step at block 11; at rate 1 48000 samples, block 93.
    struct Case { float rate; float gate; int releaseBlock; int nextStep; }; // releaseBlock -1: none between the steps
    const Case cases[] = {
        { 8.0f, 100.0f, -1, 11 }, { 8.0f, 98.0f, -1, 11 },
        { 8.0f, 97.0f, -1, 11 }, // due at 5820, after the next step has restarted voice 0
        { 8.0f, 50.0f, 6, 11 },  // 3000 samples: the first block starting at or after it
        { 8.0f, 5.0f, 1, 11 },   // 300 samples, shorter than a block: the next block
        { 8.0f, 85.0f, 10, 11 }, // 5100
        { 8.0f, 90.0f, 11, 11 }, // 5400: falls on the next step's block, released before the new note starts
        { 1.0f, 97.0f, 91, 93 }, // 46560: below 98 % a release is scheduled
        { 1.0f, 98.0f, -1, 93 }, // from 98 % on the note lasts until the next step
    };

    for (const auto& c : cases)
    {
        ArpHarness h;
        h.setRaw ("arpRate", c.rate);
        h.setRaw ("arpGate", c.gate);
        h.press ({ 60, 72 });

        std::vector<bool> gates;
        for (int b = 0; b <= c.nextStep; ++b)
        {
            h.block();
            gates.push_back (h.voice (0).gate);
        }

        for (int b = 0; b < c.nextStep; ++b)
        {
            const bool open = c.releaseBlock < 0 || b < c.releaseBlock;
            EXPECT_EQ (gates[(size_t) b], open) << "rate " << c.rate << ", gate " << c.gate << " %, block " << b;
        }
        EXPECT_TRUE (gates.back()) << "rate " << c.rate << ", gate " << c.gate << " %: the second step sounds";
        EXPECT_EQ (h.voice (0).note, 72);
    }
}

TEST (Arpeggiator, ModesPlayTheirOrderOverTheOctaves)
{
    struct Case { int mode; int octaveChoice; std::vector<int> expected; };
    const Case cases[] = {
        { vant::arpUp, 0, { 60, 64, 67, 60, 64 } },
        { vant::arpUp, 1, { 60, 64, 67, 72, 76, 79, 60 } },
        { vant::arpDown, 1, { 79, 76, 72, 67, 64, 60, 79 } },
        { vant::arpDown, 2, { 91, 88, 84, 79, 76, 72, 67, 64, 60, 91 } },
        { vant::arpUpDown, 0, { 60, 64, 67, 64, 60, 64 } },
        { vant::arpUpDown, 2, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 88, 84, 79, 76, 72, 67, 64, 60, 64 } },
    };

    for (const auto& c : cases)
    {
        ArpHarness h (240); // rate 20: a step every 2400 samples, every tenth block
        h.setRaw ("arpRate", 20.0f);
        h.setRaw ("arpMode", (float) c.mode);
        h.setRaw ("arpOctaves", (float) c.octaveChoice);
        h.press ({ 67, 60, 64 });
        const auto steps = h.run ((int) c.expected.size() * 10 - 1); // steps at blocks 0, 9, 19, 29, ...
        EXPECT_EQ (ArpHarness::notesOf (steps), c.expected) << "mode " << c.mode << ", octaves " << c.octaveChoice + 1;
    }
}

TEST (Arpeggiator, SoundingPitchFollowsTheOctaves)
{
    // A single held note over three octaves: the zero crossings per sample of each step double per octave.
    ArpHarness h;
    h.setRaw ("arpOctaves", 2.0f);
    h.setRaw ("arpRate", 2.0f); // 24000 samples a step
    h.press ({ 45 });

    std::vector<std::vector<float>> perStep;
    for (int b = 0; b < 140; ++b) // steps at blocks 0, 46 and 93; the fourth would be at 140
    {
        if (h.stepBlock())
            perStep.emplace_back();
        perStep.back().insert (perStep.back().end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + h.blockSize);
    }
    ASSERT_EQ (perStep.size(), 3u);

    std::vector<double> rates;
    for (const auto& out : perStep)
    {
        int crossings = 0;
        for (size_t i = 5120 + 1; i < out.size(); ++i) // past the attack
            crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f) ? 1 : 0;
        rates.push_back (crossings / double (out.size() - 5120));
    }

    ASSERT_GT (rates[0] * 48000.0, 150.0) << "110 Hz sounds";
    EXPECT_NEAR (rates[1] / rates[0], 2.0, 0.05);
    EXPECT_NEAR (rates[2] / rates[0], 4.0, 0.1);
}

TEST (Arpeggiator, RandomModePicksFromTheSequenceWithoutCounting)
{
    ArpHarness h (240);
    h.setRaw ("arpRate", 20.0f);
    h.setRaw ("arpMode", (float) vant::arpRandom);
    h.setRaw ("arpOctaves", 1.0f);
    h.arp().random.setSeed (99);
    h.press ({ 60, 67, 64 });

    const auto notes = ArpHarness::notesOf (h.run (599)); // steps at blocks 0, 9, 19, ... 589
    ASSERT_EQ (notes.size(), 60u);
    EXPECT_EQ (h.arp().step, 0u);

    juce::Random expected (99);
    const std::vector<int> sequence { 60, 64, 67, 72, 76, 79 };
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ (notes[i], sequence[(size_t) expected.nextInt (6)]) << "step " << i;
    EXPECT_EQ (std::set<int> (notes.begin(), notes.end()).size(), 6u);
}

TEST (Arpeggiator, HeldNoteChangesMidPatternMoveOnFromTheCount)
{
    ArpHarness h (240);
    h.setRaw ("arpRate", 20.0f);
    h.press ({ 60, 64, 67 });
    EXPECT_EQ (ArpHarness::notesOf (h.run (19)), (std::vector<int> { 60, 64 })); // steps every ten blocks from block 9

    // A fourth note: the count stands at 2 in 60 62 64 67.
    h.noteOn (62);
    h.noteOn (64); // already held: kept once
    EXPECT_EQ (ArpHarness::notesOf (h.run (30)), (std::vector<int> { 64, 67, 60 }));
    EXPECT_EQ (h.arp().heldNotes, (std::vector<int> { 60, 64, 67, 62 })) << "press order, each note once";

    // Count 5 in 60 62 67.
    h.noteOff (64);
    EXPECT_EQ (ArpHarness::notesOf (h.run (20)), (std::vector<int> { 67, 60 }));

    // Letting go of every note releases voice 0 in that block and starts the next chord from its first entry.
    h.noteOff (60);
    h.noteOff (62);
    h.noteOff (67);
    h.block();
    EXPECT_FALSE (h.voice (0).gate);
    EXPECT_EQ (h.arp().step, 0u);
    EXPECT_EQ (h.arp().samplesToNextStep, 0.0);
    EXPECT_EQ (h.arp().samplesToGateOff, -1.0);
    EXPECT_FALSE (h.processor.arpWasActive);

    h.run (3);
    h.press ({ 71, 69 });
    const auto steps = h.run (11);
    ASSERT_FALSE (steps.empty());
    EXPECT_EQ (steps[0].block, 0);
    EXPECT_EQ (ArpHarness::notesOf (steps), (std::vector<int> { 69, 71 }));
}

TEST (Arpeggiator, PanicAndAllNotesControllersClearTheHeldNotes)
{
    for (const char* how : { "panic", "controller 123", "controller 120" })
    {
        ArpHarness h;
        h.press ({ 60, 64 });
        h.run (3);
        ASSERT_TRUE (h.voice (0).gate);

        if (juce::String (how) == "panic")
            h.processor.resetRequested = true;
        else
            h.controller (juce::String (how).endsWith ("123") ? 123 : 120, 0);
        h.block();

        EXPECT_TRUE (h.arp().heldNotes.empty()) << how;
        EXPECT_FALSE (h.voice (0).gate) << how;
        EXPECT_FALSE (h.processor.arpWasActive) << how;
        EXPECT_EQ (h.arp().step, 0u) << how;

        // Nothing sounds again until a new note.
        for (int b = 0; b < 30; ++b)
            EXPECT_FALSE (h.stepBlock()) << how;
        EXPECT_FALSE (h.voice (0).gate) << how;

        h.press ({ 55 });
        h.block();
        EXPECT_EQ (h.voice (0).note, 55) << how;
        EXPECT_TRUE (h.voice (0).gate) << how;
    }

    // Notes merged in the panic's own block are handled after it and sound.
    ArpHarness h;
    h.press ({ 60 });
    h.run (2);
    h.processor.resetRequested = true;
    h.press ({ 65 });
    h.block();
    EXPECT_EQ (h.arp().heldNotes, std::vector<int> { 65 });
}

TEST (Arpeggiator, ResetSilencesButKeepsTheHeldNotes)
{
    ArpHarness h;
    h.press ({ 60, 64 });
    h.run (5);
    h.processor.reset();
    EXPECT_FALSE (h.voice (0).active);
    EXPECT_EQ (h.arp().heldNotes, (std::vector<int> { 60, 64 }));

    const auto steps = h.run (12);
    ASSERT_EQ (steps.size(), 1u);
    EXPECT_EQ (steps[0].block, 6) << "the running countdown goes on: block 11 of the pattern";
    EXPECT_TRUE (h.voice (0).gate);
    EXPECT_EQ (h.voice (0).note, 64);
}

TEST (Arpeggiator, SwitchingOffReleasesItsNoteAndKeepsTheHeldNotes)
{
    ArpHarness h;
    h.setRaw ("envRelease", 0.5f);
    h.press ({ 60, 64 });
    h.run (3);
    ASSERT_TRUE (h.voice (0).gate);

    h.setRaw ("arpOn", 0.0f);
    h.block();
    EXPECT_FALSE (h.voice (0).gate) << "no note left hanging";
    EXPECT_FALSE (h.processor.arpWasActive);
    EXPECT_EQ (h.arp().heldNotes, (std::vector<int> { 60, 64 }));

    for (int b = 0; b < 200; ++b)
        h.block();
    EXPECT_FALSE (h.voice (0).active);
    EXPECT_EQ (h.peak(), 0.0f) << "the release has ended in silence";

    // Switched on again, it plays the notes still held.
    h.setRaw ("arpOn", 1.0f);
    const auto steps = h.run (12);
    ASSERT_FALSE (steps.empty());
    EXPECT_TRUE (h.voice (0).gate);
}

TEST (Arpeggiator, WhileOffItLeavesTheKeyboardsVoicesAlone)
{
    // Never on: a held Poly note on voice 0 keeps sounding.
    ProcessorDriver h;
    h.setRaw ("voiceMode", 0.0f);
    h.noteOn (60);
    for (int b = 0; b < 20; ++b)
        h.block();
    EXPECT_TRUE (h.voice (0).gate);

    // On with no notes held, then off: the Poly note is not the arpeggiator's to release.
    h.setRaw ("arpOn", 1.0f);
    h.block();
    h.setRaw ("arpOn", 0.0f);
    h.block();
    EXPECT_TRUE (h.voice (0).gate);
    EXPECT_EQ (h.voice (0).note, 60);
}

TEST (Arpeggiator, KeysStruckBeforeItWasSwitchedOnReleaseTheirVoicesWhenLetGo)
{
    for (const float mode : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (mode);
        ProcessorDriver h;
        h.setRaw ("voiceMode", mode);
        h.noteOn (60);
        h.noteOn (64);
        h.block();

        h.setRaw ("arpOn", 1.0f);
        h.block();
        h.noteOff (60);
        h.noteOff (64);
        h.block();

        for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
            EXPECT_FALSE (h.processor.voices[(size_t) i].gate) << "voice " << i;
        EXPECT_TRUE (h.arp().heldNotes.empty());
    }

    // While the arpeggiator plays, letting go of a key that voice 0 sounds leaves the step's gate to it.
    ProcessorDriver h;
    h.setRaw ("arpOn", 1.0f);
    h.noteOn (60);
    h.noteOn (67);
    h.block();
    ASSERT_TRUE (h.voice (0).gate);
    const int sounding = h.voice (0).note;
    h.noteOff (sounding == 60 ? 67 : 60);
    h.block();
    EXPECT_TRUE (h.voice (0).gate);
}

TEST (Arpeggiator, VoiceModeDoesNotMatterWhileOn)
{
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        ArpHarness h;
        h.setRaw ("voiceMode", mode);
        h.press ({ 60, 67 });
        h.run (12);
        EXPECT_EQ (h.voice (0).note, 67) << "voice mode " << mode;
        for (int i = 1; i < VantaroAudioProcessor::kNumVoices; ++i)
            EXPECT_FALSE (h.processor.voices[(size_t) i].active) << "voice mode " << mode << ", voice " << i;
        EXPECT_TRUE (h.processor.noteStack.empty()) << "voice mode " << mode;
    }
}

TEST (Arpeggiator, UnusableParameterValuesKeepTheStepFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* id; float value; bool sync; };
    const Case cases[] = {
        { "arpRate", nan, false }, { "arpRate", inf, false },   { "arpRate", -4.0f, false }, { "arpRate", 0.0f, false },
        { "arpSwing", nan, false }, { "arpGate", nan, false },  { "arpOctaves", nan, false }, { "arpOctaves", 1e9f, false },
        { "arpMode", nan, false },  { "arpMode", -1e9f, false }, { "bpm", 0.0f, true },       { "bpm", nan, true },
        { "bpm", inf, true },       { "arpDivision", nan, true }, { "arpDivision", 1e9f, true },
    };

    for (const auto& c : cases)
    {
        ArpHarness h;
        h.setRaw ("arpSync", c.sync ? 1.0f : 0.0f);
        h.setRaw ("arpGate", 50.0f);
        h.setRaw (c.id, c.value);
        h.press ({ 60, 64 });
        for (int b = 0; b < 20; ++b)
        {
            h.block();
            ASSERT_TRUE (std::isfinite (h.arp().samplesToNextStep)) << c.id << " = " << c.value;
            ASSERT_TRUE (std::isfinite (h.arp().samplesToGateOff)) << c.id << " = " << c.value;
            ASSERT_TRUE (h.voice (0).note == 60 || h.voice (0).note == 64 || h.voice (0).note == 72 || h.voice (0).note == 76
                         || h.voice (0).note == 84 || h.voice (0).note == 88)
                << c.id << " = " << c.value << ": note " << h.voice (0).note;
        }
    }
}
