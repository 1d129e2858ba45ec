// Oscillator 1 acting on oscillator 2: hard sync, FM, and ring modulation in the mixer.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

namespace
{
// Oscillator 2 alone (or the ring product alone) through the processor, oscillator 1 a fifth below it.
void osc2Patch (ProcessorDriver& d)
{
    d.plainVoices();
    d.set ("mixOsc1", 0.0f);
    d.set ("mixOsc2", 10.0f);
    d.set ("osc2Tune", 7.0f);
}
} // namespace

TEST (HardSync, Oscillator2RestartsExactlyWhenOscillator1sFirstSubVoiceWraps)
{
    for (int count1 : { 1, 5 })
    {
        VoiceRig rig;
        rig.store.set ("osc2On", 1.0f);
        rig.store.set ("osc2Sync", 1.0f);
        rig.store.set ("osc2Tune", 7.0f);
        rig.store.set ("osc2Voices", 3.0f);
        rig.store.set ("osc1Voices", (float) count1);
        rig.noteOn (57);
        int syncs = 0;
        for (int n = 0; n < 4800; ++n)
        {
            rig.render (1);
            const auto& lead = rig.voice.osc1Unison[0];
            for (int i = 0; i < 3; ++i)
            {
                const auto& follower = rig.voice.osc2Unison[i];
                if (lead.wrapped) // restarted from 0, then advanced once
                {
                    ASSERT_EQ (follower.phase, follower.increment) << "sample " << n << ", sub-voice " << i;
                }
            }
            syncs += lead.wrapped ? 1 : 0;
        }
        EXPECT_NEAR (syncs, 220.0 * 0.1, 1.0) << count1;
    }
}

TEST (HardSync, SyncedOscillator2RepeatsAtOscillator1sPeriod)
{
    // Unsynced, oscillator 2 (a fifth up) has nothing at oscillator 1's fundamental; synced, its waveform repeats
    // with oscillator 1's period, so that fundamental appears.
    double atFundamental[2] {};
    for (int sync = 0; sync < 2; ++sync)
    {
        ProcessorDriver d;
        osc2Patch (d);
        d.set ("osc2Sync", (float) sync);
        d.noteOn (57, 127);
        const auto tone = measure::slice (d.render (52800), 4800, 48000);
        atFundamental[sync] = measure::toneMagnitude (tone, 48000.0, measure::noteHz (57));
    }
    EXPECT_LT (atFundamental[0], 0.01);
    EXPECT_GT (atFundamental[1], 0.1);
}

TEST (FrequencyModulation, Oscillator1sFirstSubVoiceSwingsOscillator2By200HzPerUnit)
{
    VoiceRig rig;
    rig.store.set ("osc2On", 1.0f);
    rig.store.set ("fmAmount", 2.5f);
    rig.store.set ("osc1Voices", 4.0f);
    rig.store.set ("osc1Spread", 30.0f);
    rig.noteOn (57);

    Oscillator reference; // oscillator 1's sub-voice 0, stepped alongside
    reference.sampleRate = 48000.0;
    const float detune = unisonDetuneRatio (0, 4, 30.0f);
    for (int n = 0; n < 2000; ++n)
    {
        const float v = reference.step (detune * (float) measure::noteHz (57), Waveform::saw);
        rig.render (1);
        const float expected = ((float) measure::noteHz (57) + 2.5f * v * 200.0f) / 48000.0f;
        ASSERT_FLOAT_EQ (rig.voice.osc2Unison[0].increment, expected) << n;
    }
}

TEST (FrequencyModulation, AudibleAsSidebandsAroundOscillator2)
{
    // Oscillator 1 at 220 Hz modulating oscillator 2 at 330 Hz: FM puts energy at 330 +- 220 = 110 and 550 Hz,
    // where the unmodulated saw (harmonics of 330) has none.
    double sideband[2] {};
    for (int fm = 0; fm < 2; ++fm)
    {
        ProcessorDriver d;
        osc2Patch (d);
        d.set ("fmAmount", fm == 0 ? 0.0f : 1.0f);
        d.noteOn (57, 127);
        const auto tone = measure::slice (d.render (52800), 4800, 48000);
        const double f2 = measure::noteHz (57) * std::pow (2.0, 7.0 / 12.0);
        sideband[fm] = measure::toneMagnitude (tone, 48000.0, f2 - measure::noteHz (57)) + measure::toneMagnitude (tone, 48000.0, f2 + measure::noteHz (57));
    }
    EXPECT_LT (sideband[0], 0.01);
    EXPECT_GT (sideband[1], 0.05);
}

TEST (RingModulation, AddsTheProductOfBothBanksWhateverTheirSwitchesAndLevels)
{
    // Both oscillators switched off and mixed at 0: only the ring product sounds, at ring / 10 of o1 x o2.
    ProcessorDriver d;
    osc2Patch (d);
    d.set ("osc1On", 0.0f);
    d.set ("osc2On", 0.0f);
    d.set ("mixOsc2", 0.0f);
    d.set ("ringModMix", 5.0f);
    d.noteOn (57, 127);
    const auto out = d.render (9600);
    const auto& v = d.voice (0);
    EXPECT_NEAR (d.buffer.getSample (0, d.buffer.getNumSamples() - 1), v.lastOsc1Out * v.lastOsc2Out * 0.5f * v.ampEnv.level, 1.0e-5f);
    EXPECT_GT (measure::rms (measure::slice (out, 4800, 4800)), 0.05);

    d.set ("ringModMix", 0.0f);
    const auto silent = d.render (1024);
    EXPECT_EQ (measure::rms (silent), 0.0);
}
