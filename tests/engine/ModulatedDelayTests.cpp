// Chorus and flanger measured on rendered audio. A slow ramp goes in: a tap that reads D samples back
// returns the ramp D steps lower (linear interpolation is exact on a ramp), so the output gives the
// delay at every sample.
#include <gtest/gtest.h>

#include "EffectsRig.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr float kSlope = 1.0e-4f;

std::vector<float> ramp (int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) i * kSlope;
    return x;
}

// The delay each output sample was read at, in samples.
std::vector<double> delaysOf (const std::vector<float>& in, const std::vector<float>& out)
{
    std::vector<double> d (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        d[i] = ((double) in[i] - (double) out[i]) / kSlope;
    return d;
}

EffectsRig& chorusOnly (EffectsRig& rig, float rate, float depth)
{
    rig.allStagesOff();
    rig.params.chorusOn->store (1.0f);
    rig.params.chorusRate->store (rate);
    rig.params.chorusDepth->store (depth);
    rig.params.chorusMix->store (1.0f);
    return rig;
}

EffectsRig& flangerOnly (EffectsRig& rig, float rate, float depth, float feedback)
{
    rig.allStagesOff();
    rig.params.flangerOn->store (1.0f);
    rig.params.flangerRate->store (rate);
    rig.params.flangerDepth->store (depth);
    rig.params.flangerFeedback->store (feedback);
    rig.params.flangerMix->store (1.0f);
    return rig;
}
} // namespace

// The two taps sit at 12 and 18 ms and swing by depth x 5 ms a quarter cycle apart; at mix 1 the output is
// their average, which then swings by depth x 5 ms x sqrt 2 around 15 ms.
TEST (ModulatedDelays, ChorusTapsFollowTheirSweep)
{
    for (float depth : { 0.0f, 0.5f, 1.0f })
    {
        EffectsRig rig (kRate);
        chorusOnly (rig, 1.0f, depth);
        const auto in = ramp (2 * (int) kRate);
        const auto d = delaysOf (in, rig.run (in));

        // The LFO phase runs in single precision and wraps at 2 pi, as the chain keeps it.
        double lo = 1.0e9, hi = -1.0e9, worst = 0.0;
        const float increment = 1.0f * juce::MathConstants<float>::twoPi / (float) kRate;
        float phase = 0.0f;
        for (int i = 0; i < 2 * (int) kRate; ++i, phase = phase + increment >= juce::MathConstants<float>::twoPi
                                                             ? phase + increment - juce::MathConstants<float>::twoPi
                                                             : phase + increment)
        {
            if (i < (int) kRate)
                continue;
            lo = std::min (lo, d[(size_t) i]);
            hi = std::max (hi, d[(size_t) i]);
            const double expected = kRate * (depth * 0.005 * (std::sin (phase) + std::cos (phase)) / 2.0 + 0.015);
            worst = std::max (worst, std::abs (d[(size_t) i] - expected));
        }

        const double swing = depth * 0.005 * kRate * std::sqrt (2.0);
        EXPECT_NEAR (hi - lo, swing, 0.5) << depth;
        EXPECT_NEAR ((hi + lo) / 2.0, 0.015 * kRate, 0.5) << depth;
        EXPECT_LT (worst, 0.5) << depth;
    }
}

// The flanger swings from 3 ms by depth x 3 ms either way, never below one sample.
TEST (ModulatedDelays, FlangerSweepsDownToOneSampleNeverZero)
{
    struct Case { float depth; double lo, hi; };
    const Case cases[] = { { 0.0f, 144.0, 144.0 }, { 0.5f, 72.0, 216.0 }, { 1.0f, 1.0, 288.0 } };

    for (const auto& c : cases)
    {
        EffectsRig rig (kRate);
        flangerOnly (rig, 0.5f, c.depth, 0.0f);
        const auto in = ramp (3 * (int) kRate);
        const auto d = delaysOf (in, rig.run (in));

        double lo = 1.0e9, hi = -1.0e9;
        for (int i = (int) kRate; i < 3 * (int) kRate; ++i)
        {
            lo = std::min (lo, d[(size_t) i]);
            hi = std::max (hi, d[(size_t) i]);
        }
        EXPECT_NEAR (lo, c.lo, 0.05) << c.depth;
        EXPECT_NEAR (hi, c.hi, 0.05) << c.depth;
    }
}

TEST (ModulatedDelays, FlangerFeedbackRepeatsTheTapAtItsFactor)
{
    for (float feedback : { 0.4f, 0.9f })
    {
        EffectsRig rig (kRate);
        flangerOnly (rig, 0.5f, 0.0f, feedback);
        const auto out = rig.run (impulse (1000));
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR (out[(size_t) (144 * k)], std::pow (feedback, (float) (k - 1)), 1.0e-5) << k;
    }
}

// The LFOs keep running while their stages are off, so switching on later lands on the same sweep position
// as a stage that stayed on.
TEST (ModulatedDelays, LfosKeepRunningWhileTheirStagesAreOff)
{
    const auto in = ramp (3 * (int) kRate);
    const int switchAt = (int) kRate + 123;
    const int settled = switchAt + 2000;

    EffectsRig always (kRate, 256), later (kRate, 256);
    for (auto* rig : { &always, &later })
    {
        chorusOnly (*rig, 0.7f, 1.0f);
        rig->params.flangerOn->store (1.0f);
        rig->params.flangerDepth->store (1.0f);
        rig->params.flangerRate->store (0.3f);
        rig->params.flangerFeedback->store (0.0f);
        rig->params.flangerMix->store (0.5f);
    }

    const auto reference = always.run (in);

    later.params.chorusOn->store (0.0f);
    later.params.flangerOn->store (0.0f);
    const std::vector<float> head (in.begin(), in.begin() + switchAt);
    EXPECT_EQ (later.run (head), head);
    later.params.chorusOn->store (1.0f);
    later.params.flangerOn->store (1.0f);
    const auto tail = later.run (std::vector<float> (in.begin() + switchAt, in.end()));

    for (int i = settled; i < (int) in.size(); i += 97)
        ASSERT_NEAR (tail[(size_t) (i - switchAt)], reference[(size_t) i], 1.0e-4) << i;
}

// Without "distStereo", one signal on both channels comes out of distortion, delay, chorus and flanger
// identical on both: the channels share the LFO phases.
TEST (ModulatedDelays, BothChannelsShareTheModulation)
{
    EffectsRig rig (kRate, 300);
    rig.allStagesOff();
    for (auto* s : { rig.params.distOn, rig.params.delayOn, rig.params.chorusOn, rig.params.flangerOn })
        s->store (1.0f);
    rig.params.distDrive->store (6.0f);
    rig.params.distMix->store (0.5f);
    rig.params.delayMix->store (0.5f);
    rig.params.delayFeedback->store (0.6f);
    rig.params.chorusMix->store (0.7f);
    rig.params.chorusRate->store (3.0f);
    rig.params.flangerMix->store (0.5f);
    rig.params.flangerRate->store (2.0f);

    const auto in = noise (40000, 0.5f);
    const auto out = rig.runChannels ({ in, in });
    EXPECT_EQ (out[0], out[1]);
    EXPECT_NE (out[0], in);
}
