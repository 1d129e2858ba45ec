// The reverb stage measured on rendered audio: tail length against the decay setting, freeze, pre-delay,
// the dry/wet law, the cut limits, and a tail that survives switching off but not prepare.
#include <gtest/gtest.h>

#include "EffectsRig.h"

namespace
{
constexpr double kRate = 48000.0;

EffectsRig& reverbOnly (EffectsRig& rig, float decay, float mix = 1.0f)
{
    rig.allStagesOff();
    rig.params.reverbOn->store (1.0f);
    rig.params.reverbDecay->store (decay);
    rig.params.reverbSize->store (10.0f); // no damping: the decay alone sets the tail
    rig.params.reverbMix->store (mix);
    rig.params.reverbLowCut->store (20.0f);
    rig.params.reverbHighCut->store (20000.0f);
    return rig;
}

// Time for the backward-integrated energy to fall from -5 to -25 dB, scaled to 60 dB.
double decayTimeSeconds (const std::vector<float>& y, double rate)
{
    std::vector<double> edc (y.size() + 1, 0.0);
    for (size_t i = y.size(); i-- > 0;)
        edc[i] = edc[i + 1] + (double) y[i] * y[i];

    const auto timeAt = [&] (double db)
    {
        const double threshold = edc[0] * std::pow (10.0, db / 10.0);
        for (size_t i = 0; i < edc.size(); ++i)
            if (edc[i] < threshold)
                return (double) i / rate;
        return (double) edc.size() / rate;
    };
    return (timeAt (-25.0) - timeAt (-5.0)) * 3.0;
}

int onset (const std::vector<float>& x, float threshold = 1.0e-7f)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}
} // namespace

// Each comb loop falls 60 dB in the decay time scaled by its length against 29.7 ms, so the measured tail
// tracks the setting, a little longer for the longer loops that outlast the others.
TEST (ReverbTail, TailLengthFollowsTheDecaySetting)
{
    double previous = 0.0;
    for (float decay : { 0.6f, 1.0f, 2.0f, 4.0f, 8.0f })
    {
        EffectsRig rig (kRate);
        reverbOnly (rig, decay);
        const auto out = rig.runChannels ({ impulse ((int) (kRate * decay * 2.5)) })[0];
        const double t = decayTimeSeconds (out, kRate);
        EXPECT_GT (t, 0.85 * decay) << decay;
        EXPECT_LT (t, 1.35 * decay) << decay;
        EXPECT_GT (t, previous * 1.5) << decay;
        previous = t;
    }
}

// Freeze holds the tail at its level and lets no new input in; releasing it lets the tail decay again.
TEST (ReverbTail, FreezeHoldsTheTail)
{
    EffectsRig rig (kRate);
    reverbOnly (rig, 1.0f);
    const int second = (int) kRate;

    rig.runChannels ({ noise (second / 2, 0.5f) });
    rig.params.reverbFreeze->store (1.0f);
    const auto frozen = rig.runChannels ({ noise (3 * second, 0.5f, 7) })[0];

    const double level = measure::rms (frozen, second / 2, second);
    ASSERT_GT (level, 1.0e-3);
    for (int start = second; start < 3 * second; start += second / 2)
        EXPECT_NEAR (measure::rms (frozen, start, start + second / 2) / level, 1.0, 0.05) << start;

    rig.params.reverbFreeze->store (0.0f);
    const auto released = rig.runChannels ({ std::vector<float> ((size_t) second, 0.0f) })[0];
    EXPECT_LT (measure::rms (released, second / 2, second), 0.05 * level);
}

TEST (ReverbTail, PreDelayShiftsTheWetSignal)
{
    struct Case { float ms; int shift; };
    const Case cases[] = { { 50.0f, 2400 }, { 200.0f, 9600 }, { 500.0f, 9600 } };

    EffectsRig plain (kRate);
    reverbOnly (plain, 1.0f);
    const int reference = onset (plain.runChannels ({ impulse (20000) })[0]);
    ASSERT_GT (reference, 0);

    for (const auto& c : cases)
    {
        EffectsRig rig (kRate);
        reverbOnly (rig, 1.0f).params.reverbPreDelay->store (c.ms);
        EXPECT_EQ (onset (rig.runChannels ({ impulse (30000) })[0]) - reference, c.shift) << c.ms;
    }
}

// The mix blends the stage's input (without the pre-delay) with the filtered wet signal.
TEST (ReverbTail, MixBlendsDryAndWet)
{
    const auto in = noise (20000, 0.5f);
    EffectsRig dry (kRate), wet (kRate), half (kRate);
    for (auto* rig : { &dry, &wet, &half })
        reverbOnly (*rig, 2.0f).params.reverbPreDelay->store (30.0f);
    dry.params.reverbMix->store (0.0f);
    half.params.reverbMix->store (0.5f);

    const auto outDry = dry.run (in);
    const auto outWet = wet.run (in);
    const auto outHalf = half.run (in);
    EXPECT_EQ (outDry, in);
    for (size_t i = 0; i < in.size(); i += 7)
        ASSERT_NEAR (outHalf[i], 0.5f * in[i] + 0.5f * outWet[i], 1.0e-6) << i;
}

// Cut frequencies outside their limits are built at the limit.
TEST (ReverbTail, CutFrequenciesAreLimited)
{
    struct Case { const char* what; double rate; float low, high, equivalentLow, equivalentHigh; };
    const Case cases[] = {
        { "high cut 500 Hz is raised to 1000 Hz", 48000.0, 20.0f, 500.0f, 20.0f, 1000.0f },
        { "20 kHz at 44.1 kHz is 0.45 x the rate", 44100.0, 20.0f, 20000.0f, 20.0f, 0.45f * 44100.0f },
        { "low cut below 20 Hz is 20 Hz", 48000.0, 5.0f, 8000.0f, 20.0f, 8000.0f },
        { "low cut above 1000 Hz is 1000 Hz", 48000.0, 3000.0f, 8000.0f, 1000.0f, 8000.0f },
    };

    const auto in = noise (12000, 0.5f);
    for (const auto& c : cases)
    {
        EffectsRig a (c.rate), b (c.rate);
        reverbOnly (a, 1.5f, 0.7f);
        reverbOnly (b, 1.5f, 0.7f);
        a.params.reverbLowCut->store (c.low);
        a.params.reverbHighCut->store (c.high);
        b.params.reverbLowCut->store (c.equivalentLow);
        b.params.reverbHighCut->store (c.equivalentHigh);
        EXPECT_EQ (a.run (in), b.run (in)) << c.what;
    }
}

TEST (ReverbTail, TheTailSurvivesSwitchingOffButNotPrepare)
{
    EffectsRig rig (kRate, 512);
    reverbOnly (rig, 3.0f);
    rig.run (noise (12000, 0.5f));

    rig.params.reverbOn->store (0.0f);
    const std::vector<float> silence (4800, 0.0f);
    EXPECT_EQ (rig.run (silence), silence);

    rig.params.reverbOn->store (1.0f);
    EXPECT_GT (measure::peak (rig.run (silence)), 1.0e-3f);

    rig.fx.prepare (kRate, 512);
    EXPECT_EQ (measure::peak (rig.run (silence)), 0.0f);
}

// Width 0 folds the two reverb channels into one; width 1 keeps them apart.
TEST (ReverbTail, WidthZeroGivesAMonoTail)
{
    const auto left = noise (9600, 0.5f, 31);
    const auto right = noise (9600, 0.5f, 32);
    for (float width : { 0.0f, 1.0f })
    {
        EffectsRig rig (kRate);
        reverbOnly (rig, 2.0f).params.reverbWidth->store (width);
        const auto out = rig.runChannels ({ left, right });
        if (width == 0.0f)
            EXPECT_EQ (out[0], out[1]);
        else
            EXPECT_NE (out[0], out[1]);
    }
}
