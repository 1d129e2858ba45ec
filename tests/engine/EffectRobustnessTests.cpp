// The chain stays finite and recovers whatever it is fed: random settings within range at several sample
// rates, samples that are not numbers, a bad parameter value, blocks longer than prepared, odd buffers.
#include <gtest/gtest.h>

#include "EffectsRig.h"
#include "TempoDivisions.h"

#include <limits>

namespace
{
bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& ch : channels)
        if (! measure::allFinite (ch))
            return false;
    return true;
}

void everyStageOn (EffectParams& p)
{
    for (auto* s : { p.eqOn, p.distOn, p.delayOn, p.chorusOn, p.flangerOn, p.reverbOn, p.distOversample, p.distFilterOn })
        s->store (1.0f);
    p.distMix->store (0.6f);
    p.distDrive->store (7.0f);
    p.delayMix->store (0.4f);
    p.delayFeedback->store (0.7f);
    p.chorusMix->store (0.5f);
    p.flangerMix->store (0.5f);
    p.reverbMix->store (0.4f);
    p.eqLowMidGain->store (6.0f);
}

// Every slot set to a random value of its catalogue range (choices and switches to one of their values).
void randomSettings (EffectsRig& rig, juce::Random& random)
{
    int slot = 0;
#define VANTARO_RANDOMISE(name) randomise (rig.values[slot++], #name, random);
    const auto randomise = [] (std::atomic<float>& value, const char* id, juce::Random& r)
    {
        const auto& spec = *vant::findParameterSpec (id);
        switch (spec.kind)
        {
            case vant::ParameterKind::Bool: value.store (r.nextBool() ? 1.0f : 0.0f); break;
            case vant::ParameterKind::Choice:
            {
                int count = 0;
                while (spec.choices != nullptr && spec.choices[count] != nullptr)
                    ++count;
                // The division choices take their labels from the shared division list.
                value.store ((float) r.nextInt (count > 0 ? count : vant::kNumTempoDivisions));
                break;
            }
            case vant::ParameterKind::Float:
                // Often at the ends of the range, where the extremes live.
                value.store (r.nextInt (4) == 0 ? (r.nextBool() ? spec.minimum : spec.maximum)
                                                : spec.minimum + r.nextFloat() * (spec.maximum - spec.minimum));
                break;
        }
    };
    VANTARO_EFFECT_PARAM_SLOTS (VANTARO_RANDOMISE)
#undef VANTARO_RANDOMISE
}
} // namespace

TEST (EffectRobustness, RandomSettingsWithinRangeStayFiniteAtEveryRate)
{
    juce::Random random (1234);
    const auto loud = noise (2048, 2.0f, 3);
    const auto tone = sine (2048, 60.0, 48000.0, 1.0f);

    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        EffectsRig rig (rate, 512);
        for (int run = 0; run < 60; ++run)
        {
            randomSettings (rig, random);
            const auto out = rig.runChannels ({ loud, tone });
            ASSERT_TRUE (allFinite (out)) << "rate " << rate << " run " << run;
            for (const auto& ch : out)
                ASSERT_LT (measure::peak (ch), 1.0e5f) << "rate " << rate << " run " << run;
        }
    }
}

// A sample that is not a number is dropped on the way in; the echoes and the tail carry on.
TEST (EffectRobustness, NonFiniteInputSamplesNeverStick)
{
    EffectsRig rig (48000.0);
    everyStageOn (rig.params);
    auto in = noise (24000, 0.5f);
    for (size_t i = 100; i < in.size(); i += 997)
        in[i] = (i / 997) % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    const auto out = rig.runChannels ({ in, in });
    ASSERT_TRUE (allFinite (out));

    const auto tail = rig.run (std::vector<float> (24000, 0.0f));
    for (float v : tail)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (measure::peak (tail), 1.0e-3f);
}

// A bad value in any slot for one block may cost that block, never the blocks after it.
TEST (EffectRobustness, ANonFiniteSettingDoesNotPoisonLaterBlocks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto in = noise (4096, 0.5f);

    for (int slot = 0; slot < EffectParams::kNumSlots; ++slot)
    {
        EffectsRig rig (48000.0, 512);
        everyStageOn (rig.params);
        rig.run (in);

        const float saved = rig.values[slot].load();
        rig.values[slot].store (nan);
        rig.run (std::vector<float> (in.begin(), in.begin() + 512));
        rig.values[slot].store (saved);

        const auto out = rig.runChannels ({ in, in });
        EXPECT_TRUE (allFinite (out)) << "slot " << slot;

        // And the chain is working again, not just silenced.
        const auto later = rig.runChannels ({ in, in });
        EXPECT_GT (measure::peak (later[0], 2048), 0.05f) << "slot " << slot;
        EXPECT_TRUE (allFinite (later)) << "slot " << slot;
    }
}

// A rate that is not a number for one block, while its stage is off, leaves the sweep running afterwards.
TEST (EffectRobustness, ANonFiniteRateDoesNotStopTheSweep)
{
    for (auto rate : { &EffectParams::chorusRate, &EffectParams::flangerRate })
    {
        EffectsRig rig (48000.0, 512);
        rig.allStagesOff();
        (rig.params.*rate)->store (std::numeric_limits<float>::quiet_NaN());
        rig.run (std::vector<float> (512, 0.0f));
        (rig.params.*rate)->store (2.0f);

        const bool chorus = rate == &EffectParams::chorusRate;
        (chorus ? rig.params.chorusOn : rig.params.flangerOn)->store (1.0f);
        (chorus ? rig.params.chorusMix : rig.params.flangerMix)->store (1.0f);
        (chorus ? rig.params.chorusDepth : rig.params.flangerDepth)->store (1.0f);
        rig.params.flangerFeedback->store (0.0f);

        // A ramp in: the output lags it by the tap's delay, which must keep moving.
        std::vector<float> ramp (48000);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) i * 1.0e-4f;
        const auto out = rig.run (ramp);
        double lo = 1.0e9, hi = -1.0e9;
        for (size_t i = 2000; i < out.size(); ++i)
        {
            const double delay = ((double) ramp[i] - (double) out[i]) / 1.0e-4;
            lo = std::min (lo, delay);
            hi = std::max (hi, delay);
        }
        EXPECT_GT (hi - lo, 100.0) << (chorus ? "chorus" : "flanger");
    }
}

// A block longer than prepared renders exactly as it would with room for it.
TEST (EffectRobustness, ABlockLongerThanPreparedRendersTheSame)
{
    const auto left = noise (3 * 4096, 0.7f, 21);
    const auto right = noise (3 * 4096, 0.7f, 22);

    EffectsRig small (48000.0, 64), large (48000.0, 4096);
    for (auto* rig : { &small, &large })
        everyStageOn (rig->params);

    const auto expected = large.runChannels ({ left, right }, 4096);
    EXPECT_EQ (small.runChannels ({ left, right }, 4096), expected);
    EXPECT_EQ (small.fx.dryBuffer.getNumSamples(), 64);
}

TEST (EffectRobustness, OddBuffersAreHandled)
{
    // Before any prepare the chain runs at its default rate.
    {
        EffectsRig rig (48000.0);
        MasterEffects unprepared;
        everyStageOn (rig.params);
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, noise (256, 0.5f, block).data(), 256);
            unprepared.process (buffer, rig.params);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }

    // One channel runs mono; a third channel is never touched; empty buffers do nothing.
    {
        EffectsRig rig (48000.0);
        everyStageOn (rig.params);
        const auto in = noise (4096, 0.5f);
        const auto mono = rig.runChannels ({ in })[0];
        for (float v : mono)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_NE (mono, in);

        const auto three = rig.runChannels ({ in, in, in });
        EXPECT_EQ (three[2], in);

        juce::AudioBuffer<float> empty (2, 0), none (0, 64);
        rig.fx.process (empty, rig.params);
        rig.fx.process (none, rig.params);
    }
}
