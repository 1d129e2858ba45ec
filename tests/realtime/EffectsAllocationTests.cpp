// MasterEffects::process allocates nothing once prepared: not with every stage on, not while settings
// change every block, not for a block longer than prepared.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EffectsRig.h"


namespace
{
void everyStageOn (EffectParams& p)
{
    for (auto* s : { p.eqOn, p.distOn, p.delayOn, p.chorusOn, p.flangerOn, p.reverbOn, p.distOversample, p.distFilterOn,
                     p.distStereo })
        s->store (1.0f);
    for (auto* m : { p.distMix, p.delayMix, p.chorusMix, p.flangerMix, p.reverbMix })
        m->store (0.5f);
    p.eqLowType->store (1.0f);
    p.eqLowSlope->store (3.0f);
    p.eqHighType->store (1.0f);
    p.eqHighSlope->store (3.0f);
}

// Moves a different group of settings every block, including every choice that switches a code path.
void changeSettings (EffectParams& p, int block)
{
    p.eqLowFreq->store (40.0f + (float) (block % 50) * 10.0f);
    p.eqHiMidGain->store ((float) (block % 13) - 6.0f);
    p.eqLowType->store ((float) ((block / 3) % 2));
    p.eqHighSlope->store ((float) (block % 4));
    p.distType->store ((float) (block % 6));
    p.distFilterType->store ((float) (block % 3));
    p.distFilterFreq->store (100.0f + (float) block * 37.0f);
    p.distTone->store ((float) (block % 11));
    p.delaySync->store ((float) ((block / 5) % 2));
    p.delayDivision->store ((float) (block % 7));
    p.delayTime->store (0.01f + (float) (block % 10) * 0.1f);
    p.reverbFreeze->store ((float) ((block / 7) % 2));
    p.reverbDecay->store (0.6f + (float) (block % 8));
    p.reverbPreDelay->store ((float) (block % 5) * 40.0f);
    p.reverbLowCut->store (20.0f + (float) (block % 9) * 100.0f);
    p.reverbHighCut->store (1000.0f + (float) (block % 19) * 1000.0f);
    p.chorusRate->store (0.05f + (float) (block % 8));
    p.flangerDepth->store ((float) (block % 3) * 0.5f);
}
} // namespace

TEST (EffectsAllocation, ProcessAllocatesNothingAfterPrepare)
{
    struct Case { const char* what; int prepared, block, channels; };
    const Case cases[] = {
        { "prepared block size", 512, 512, 2 },
        { "shorter blocks", 512, 97, 2 },
        { "a block four times longer than prepared", 512, 2048, 2 },
        { "one channel", 256, 256, 1 },
        { "prepared for no samples at all", 0, 300, 2 },
    };

    for (const auto& c : cases)
    {
        EffectsRig rig (48000.0, c.prepared);
        everyStageOn (rig.params);
        juce::AudioBuffer<float> buffer (c.channels, c.block);
        const auto signal = noise (c.block, 0.5f);

        // A chain prepared for no samples at all sizes its dry copy on the first reverb block, once.
        if (c.prepared == 0)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                buffer.copyFrom (ch, 0, signal.data(), c.block);
            rig.fx.process (buffer, rig.params);
        }

        vant::test::ScopedAllocationCounter counter;
        for (int block = 0; block < 120; ++block)
        {
            changeSettings (rig.params, block);
            for (int ch = 0; ch < c.channels; ++ch)
                buffer.copyFrom (ch, 0, signal.data(), c.block);
            rig.fx.process (buffer, rig.params);
        }
        EXPECT_EQ (counter.count(), 0) << c.what;
    }
}

// The counter does see an allocation, so a zero above means something.
TEST (EffectsAllocation, TheCounterSeesAllocations)
{
    vant::test::ScopedAllocationCounter counter;
    auto* p = new std::vector<float> (1000);
    const long seen = counter.count();
    delete p;
    EXPECT_GE (seen, 2);
}
