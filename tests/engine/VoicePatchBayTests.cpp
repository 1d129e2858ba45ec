// The patch bay inside the voice: every destination slot reacting to a source, the one-sample lateness of the
// voice's own sources, voice 0's published sources and the other voices following them.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

namespace
{
struct SourceBuffers
{
    explicit SourceBuffers (int samples)
    {
        for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        {
            storage[(size_t) s].assign ((size_t) samples, -99.0f);
            pointers.buffers[s] = storage[(size_t) s].data();
        }
    }

    const std::vector<float>& of (int source) const { return storage[(size_t) (source - ModSourcePointers::kFirstSource)]; }

    std::array<std::vector<float>, ModSourcePointers::kNumSources> storage;
    ModSourcePointers pointers;
};
} // namespace

TEST (PatchBayDestinations, PitchSlotsAddEightHzPerUnitToTheirOscillator)
{
    struct Case { int source; int slot; int note; int velocity; double offsetHz; const char* what; };
    const Case cases[] = {
        { kPatchVel, kPatchPitch1, 69, 127, 8.0, "VEL 1 into PITCH1" },
        { kPatchKybd, kPatchPitch1, 84, 127, 8.0, "KYBD +1 (two octaves up) into PITCH1" },
        { kPatchKybd, kPatchPitch2, 36, 127, -8.0, "KYBD -1 (two octaves down) into PITCH2" },
        { kPatchGate, kPatchPitch2, 60, 127, 8.0, "GATE into PITCH2" },
    };
    for (const auto& c : cases)
    {
        ProcessorDriver d;
        d.plainVoices();
        const bool second = c.slot == kPatchPitch2;
        d.set ("mixOsc1", second ? 0.0f : 10.0f);
        d.set ("mixOsc2", second ? 10.0f : 0.0f);
        d.processor.patchRoutingMask = patchBit (c.source, c.slot);
        d.noteOn (c.note, c.velocity);
        const auto tone = measure::slice (d.renderBlocks (24000), 2400, 21600);
        const double expected = measure::noteHz (c.note) + c.offsetHz;
        EXPECT_NEAR (measure::frequencyByZeroCrossings (tone, 48000.0), expected, 0.05) << c.what;
    }
}

TEST (PatchBayDestinations, Mod3MovesTheCutoffBy3000HzPerUnit)
{
    // LFO 1 held at +1 into MOD3 on a 500 Hz cutoff sounds like a 3500 Hz cutoff.
    std::vector<float> lfo (48000, 1.0f);
    VoiceRig patched, fixed;
    patched.store.set ("filterCutoff", 500.0f);
    fixed.store.set ("filterCutoff", 3500.0f);
    for (auto* rig : { &patched, &fixed })
    {
        rig->store.set ("filterOn", 1.0f);
        rig->store.set ("filterEnvSustain", 0.0f);
        rig->store.set ("filterEnvDecay", 0.0f);
        rig->noteOn (45);
    }
    const auto a = patched.render (28800, patchBit (kPatchLfo1Out, kPatchMod3), lfo.data());
    const auto b = fixed.render (28800);
    for (size_t i = 24000; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-4f) << i;
}

TEST (PatchBayDestinations, Mod4AddsToTheAmplitudeAndIsFlooredAtZero)
{
    struct Case { float lfoValue; float expectedGain; };
    for (const auto& c : { Case { -2.0f, 0.4f }, Case { -1.0f, 0.7f }, Case { -5.0f, 0.0f }, Case { 1.0f, 1.3f } })
    {
        std::vector<float> lfo (9600, c.lfoValue);
        VoiceRig patched, plain;
        patched.noteOn (60);
        plain.noteOn (60);
        const auto a = patched.render (9600, patchBit (kPatchLfo1Out, kPatchMod4), lfo.data());
        const auto b = plain.render (9600);
        for (size_t i = 4800; i < a.size(); i += 7)
            ASSERT_NEAR (a[i], c.expectedGain * b[i], 1.0e-5f) << "LFO " << c.lfoValue << ", sample " << i;
    }
}

TEST (PatchBayDestinations, MixInAddsTheSourceSumToTheMixer)
{
    // GATE and VEL (1) into MIX_IN with every mixer level at 0: a held note is a level of 2; after the key is
    // released GATE is 0 and only VEL remains, fading with the (slow) release.
    ProcessorDriver d;
    d.plainVoices();
    d.set ("mixOsc1", 0.0f);
    d.set ("mixOsc2", 0.0f);
    d.set ("envRelease", 10.0f);
    d.processor.patchRoutingMask = patchBit (kPatchGate, kPatchMixIn) | patchBit (kPatchVel, kPatchMixIn);
    d.noteOn (60, 127);
    const auto held = d.renderBlocks (2048);
    EXPECT_NEAR (held[2000], 2.0f, 1.0e-4f);
    d.noteOff (60);
    d.block();
    EXPECT_NEAR (d.buffer.getSample (0, 10), 1.0f, 1.0e-3f);
}

TEST (PatchBaySources, OwnEnvelopeAndOscillatorSourcesArriveOneSampleLate)
{
    // ENV_OUT into PITCH1: the first sample after the note on still reads the idle envelope (0), the second reads
    // the level the first sample left (1/144 at a 0.003 s attack).
    VoiceRig rig;
    rig.noteOn (69);
    rig.render (1, patchBit (kPatchEnvOut, kPatchPitch1));
    EXPECT_EQ (rig.voice.osc1Unison[0].increment, 440.0f / 48000.0f);
    rig.render (1, patchBit (kPatchEnvOut, kPatchPitch1));
    EXPECT_FLOAT_EQ (rig.voice.osc1Unison[0].increment, (440.0f + 8.0f / 144.0f) / 48000.0f);
}

TEST (PatchBaySources, Voice0PublishesItsSourcesAndOthersFollowThem)
{
    SourceBuffers sources (2400);
    VoiceRig leader;
    leader.store.set ("osc2On", 1.0f);
    leader.store.set ("subNoiseOn", 1.0f);
    leader.noteOn (36, 0.8f);
    leader.blockSize = 2400;
    leader.render (2400, 0, nullptr, nullptr, &sources.pointers);
    leader.blockSize = 512;

    EXPECT_EQ (sources.of (kPatchGate)[100], 1.0f);
    EXPECT_EQ (sources.of (kPatchVel)[100], 0.8f);
    EXPECT_EQ (sources.of (kPatchKybd)[100], -1.0f);
    EXPECT_EQ (sources.of (kPatchTrig)[0], 1.0f);                        // the trigger pulse falls over 0.05 s
    EXPECT_NEAR (sources.of (kPatchTrig)[1200], 0.5f, 1.0e-3f);
    EXPECT_EQ (sources.of (kPatchOsc1)[2399], leader.voice.lastOsc1Out);
    EXPECT_EQ (sources.of (kPatchSub)[2399], leader.voice.lastSubOut);
    EXPECT_EQ (sources.of (kPatchNoise)[2399], leader.voice.lastNoiseOut);

    // A follower with KYBD into PITCH1 takes voice 0's keyboard value (-1): 8 Hz below its own note.
    VoiceRig follower;
    follower.noteOn (69);
    std::vector<float> out;
    SourceBuffers block (512);
    for (int b = 0; b < 40; ++b)
    {
        leader.render (512, 0, nullptr, nullptr, &block.pointers);
        const auto part = follower.render (512, patchBit (kPatchKybd, kPatchPitch1), nullptr, &block.pointers);
        out.insert (out.end(), part.begin(), part.end());
    }
    EXPECT_NEAR (measure::frequencyByZeroCrossings (measure::slice (out, 2400, 16800), 48000.0), 432.0, 0.05);
}

TEST (PatchBaySources, WithNothingPatchedTheSharedSourcesChangeNothing)
{
    SourceBuffers garbage (4800);
    VoiceRig a, b;
    for (auto* rig : { &a, &b })
    {
        rig->store.set ("osc2On", 1.0f);
        rig->store.set ("filterOn", 1.0f);
        rig->store.set ("filterCutoff", 2000.0f);
        rig->noteOn (57);
    }
    EXPECT_EQ (a.render (4800, 0, nullptr, &garbage.pointers), b.render (4800));
}

TEST (PatchBaySources, AnIdleVoiceZeroStillPublishesVelocityAndKeyboard)
{
    SourceBuffers sources (256);
    VoiceRig rig;
    rig.noteOn (72, 0.6f);
    rig.voice.active = false; // stopped, as the processor's hard stop leaves it
    rig.render (256, 0, nullptr, nullptr, &sources.pointers);
    for (int s : { kPatchOsc1, kPatchOsc2, kPatchSub, kPatchNoise, kPatchGate, kPatchTrig })
        EXPECT_EQ (sources.of (s)[255], 0.0f) << kPatchSourceNames[s];
    EXPECT_EQ (sources.of (kPatchVel)[255], 0.6f);
    EXPECT_EQ (sources.of (kPatchKybd)[255], 0.5f);

    rig.voice.note = -1; // after a reset
    rig.render (256, 0, nullptr, nullptr, &sources.pointers);
    EXPECT_FLOAT_EQ (sources.of (kPatchKybd)[0], -61.0f / 24.0f);

    // An idle voice adds nothing to the output.
    const auto out = rig.render (256, 0, nullptr, nullptr, &sources.pointers);
    EXPECT_EQ (measure::rms (out), 0.0);
}
