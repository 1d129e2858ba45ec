// Switching stages off, or to a mix of 0, passes the audio bit for bit.
#include <gtest/gtest.h>

#include "EffectsRig.h"

namespace
{
// Heavy settings on every stage, so that a stage that leaks shows at once.
void heavySettings (EffectParams& p)
{
    p.distType->store (3.0f);
    p.distDrive->store (10.0f);
    p.distMix->store (1.0f);
    p.distOversample->store (1.0f);
    p.distFilterOn->store (1.0f);
    p.distFilterRes->store (8.0f);
    p.delayMix->store (0.8f);
    p.delayFeedback->store (0.9f);
    p.delayTime->store (0.05f);
    p.chorusMix->store (1.0f);
    p.chorusDepth->store (1.0f);
    p.flangerMix->store (1.0f);
    p.flangerFeedback->store (0.9f);
    p.reverbMix->store (1.0f);
    p.reverbPreDelay->store (20.0f);
    p.eqLowGain->store (12.0f);
    p.eqHiMidGain->store (-12.0f);
    p.eqHighType->store (1.0f);
    p.eqHighSlope->store (3.0f);
    p.eqHighFreq->store (3000.0f);
}

struct Stage { const char* name; std::atomic<float>* EffectParams::*on; std::atomic<float>* EffectParams::*mix; };
const Stage kStages[] = {
    { "distortion", &EffectParams::distOn, &EffectParams::distMix },
    { "delay", &EffectParams::delayOn, &EffectParams::delayMix },
    { "chorus", &EffectParams::chorusOn, &EffectParams::chorusMix },
    { "flanger", &EffectParams::flangerOn, &EffectParams::flangerMix },
    { "reverb", &EffectParams::reverbOn, &EffectParams::reverbMix },
    { "equaliser", &EffectParams::eqOn, nullptr },
};

std::vector<std::vector<float>> stereoNoise (int length)
{
    return { noise (length, 1.5f, 11), noise (length, 1.5f, 12) };
}
} // namespace

TEST (EffectSwitches, EveryStageOffIsAWire)
{
    EffectsRig rig (48000.0, 333);
    heavySettings (rig.params);
    rig.allStagesOff();
    const auto in = stereoNoise (20000);
    EXPECT_EQ (rig.runChannels (in), in);
}

// Each stage on its own changes the signal; switched off it passes it untouched.
TEST (EffectSwitches, EachStageOnItsOwnBypassesExactlyWhenOff)
{
    const auto in = stereoNoise (12000);
    for (const auto& stage : kStages)
    {
        EffectsRig on (48000.0), off (48000.0);
        for (auto* rig : { &on, &off })
        {
            heavySettings (rig->params);
            rig->allStagesOff();
        }
        (on.params.*stage.on)->store (1.0f);
        EXPECT_NE (on.runChannels (in), in) << stage.name;
        EXPECT_EQ (off.runChannels (in), in) << stage.name;
    }
}

// A running stage at mix 0 gives back its input exactly, all of them together as well.
TEST (EffectSwitches, MixZeroGivesBackTheInputExactly)
{
    const auto in = stereoNoise (12000);
    for (const auto& stage : kStages)
    {
        if (stage.mix == nullptr)
            continue;
        EffectsRig rig (48000.0);
        heavySettings (rig.params);
        rig.allStagesOff();
        (rig.params.*stage.on)->store (1.0f);
        (rig.params.*stage.mix)->store (0.0f);
        EXPECT_EQ (rig.runChannels (in), in) << stage.name;
    }

    // The catalogue's defaults: every stage on, every mix at 0, the equaliser flat (flat to rounding:
    // its sections are normalised biquads).
    EffectsRig defaults (48000.0);
    const auto out = defaults.runChannels (in);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < in[ch].size(); ++i)
            ASSERT_NEAR (out[ch][i], in[ch][i], 1.0e-6f) << i;
}
