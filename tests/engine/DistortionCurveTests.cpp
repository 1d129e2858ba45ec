// The distortion stage measured on rendered audio: each curve traced by a held-step sine, the drive and
// stereo laws, the dry/wet mix and the pre-filter.
#include <gtest/gtest.h>

#include "EffectsRig.h"

#include <cmath>

namespace
{
// The curves written out again, in double precision (bitcrush in float, so
// that a level that falls exactly between two steps rounds the same way).
double referenceCurve (double x, int type, double drive)
{
    const double d = drive / 10.0;
    const double pi = 3.1415927;
    double y;
    switch (type)
    {
        case 1: { const double t = 1.0 - 0.9 * d; y = std::clamp ((9.0 * d + 1.0) * x, -t, t) / t; break; }
        case 2: { const double v = (25.0 * d + 1.0) * x; y = v >= 0 ? std::tanh (1.3 * v) : std::tanh (0.75 * v); break; }
        case 3:
        {
            double c = std::fmod ((12.0 * d + 1.0) * x, 4.0);
            if (c < -2.0) c += 4.0;
            if (c > 2.0) c -= 4.0;
            if (c > 1.0) c = 2.0 - c;
            else if (c < -1.0) c = -2.0 - c;
            y = c;
            break;
        }
        case 4: { const double v = (10.0 * d + 1.0) * x; y = v >= 0 ? std::tanh (0.9 * v) : 0.92 * std::tanh (1.1 * v); break; }
        case 5:
        {
            const float q = std::exp2 (16.0f - 13.0f * (float) d);
            y = std::round (q * (float) x) / q;
            break;
        }
        default: y = (100.0 * d + pi) * x / (100.0 * d * std::abs (x) + pi); break;
    }
    return std::clamp (y, -1.0, 1.0);
}

constexpr int kHold = 48;
constexpr int kLevels = 240;

// One sine cycle of amplitude 1.25, each level held long enough for the tone filter to settle.
std::vector<float> heldStepSine (std::vector<float>& levels)
{
    levels.clear();
    std::vector<float> x;
    for (int k = 0; k < kLevels; ++k)
    {
        const auto level = (float) (1.25 * std::sin (juce::MathConstants<double>::twoPi * (k + 0.5) / kLevels));
        levels.push_back (level);
        x.insert (x.end(), kHold, level);
    }
    return x;
}

EffectsRig& distortionOnly (EffectsRig& rig, int type, float drive)
{
    rig.allStagesOff();
    rig.params.distOn->store (1.0f);
    rig.params.distType->store ((float) type);
    rig.params.distDrive->store (drive);
    rig.params.distTone->store (10.0f);
    rig.params.distMix->store (1.0f);
    return rig;
}
} // namespace

TEST (DistortionCurves, EachTypeTracesItsCurveOnASine)
{
    std::vector<float> levels;
    const auto input = heldStepSine (levels);

    for (int type : { 0, 1, 2, 3, 4, 5, 7 })
        for (float drive : { 0.0f, 2.5f, 6.0f, 10.0f })
            for (bool oversample : { false, true })
            {
                EffectsRig rig (48000.0);
                distortionOnly (rig, type, drive).params.distOversample->store (oversample ? 1.0f : 0.0f);
                const auto out = rig.run (input);

                for (int k = 0; k < kLevels; ++k)
                {
                    const double expected = referenceCurve (levels[(size_t) k], type, drive);
                    ASSERT_NEAR (out[(size_t) ((k + 1) * kHold - 1)], expected, 2.0e-4)
                        << "type " << type << " drive " << drive << " oversample " << oversample << " level " << levels[(size_t) k];
                }
            }
}

TEST (DistortionCurves, TheCurvesKeyPoints)
{
    struct Case { const char* what; int type; float drive; float in; float out; };
    const Case cases[] = {
        { "hard at drive 10 clips just above 0.01", 1, 10.0f, 0.0102f, 1.0f },
        { "hard at drive 10 clips negative too", 1, 10.0f, -0.3f, -1.0f },
        { "hard at drive 10 is linear below 0.01", 1, 10.0f, 0.005f, 0.5f },
        { "soft at drive 0 is a wire inside -1 ... 1", 0, 0.0f, 0.6f, 0.6f },
        { "fold at drive 0 is a wire inside -1 ... 1", 3, 0.0f, -0.8f, -0.8f },
        { "fold reflects above 1", 3, 0.0f, 1.2f, 0.8f },
        { "bitcrush at drive 10 has 8 steps per unit", 5, 10.0f, 0.3f, 0.25f },
        { "overdrive shapes even at drive 0", 2, 0.0f, 0.5f, (float) std::tanh (0.65) },
        { "tube's negative half is lower", 4, 0.0f, -0.5f, (float) (0.92 * std::tanh (-0.55)) },
        { "every curve stops at 1", 0, 0.0f, 1.2f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EffectsRig rig (48000.0);
        const auto out = distortionOnly (rig, c.type, c.drive).run (std::vector<float> (256, c.in));
        EXPECT_NEAR (out.back(), c.out, 1.0e-4) << c.what;
    }
}

// Oversampling averages the curve at each sample with the curve at the midpoint to the previous shaper input.
// Held levels are unaffected; at a jump the shaped sample changes by half the difference of the two, and
// the tone filter, being linear with unity gain at DC, passes exactly that difference summed over its
// response. (Before the first sample the previous input is 0.)
TEST (DistortionCurves, OversamplingAveragesWithTheMidpoint)
{
    const float a = 0.1f, b = 0.9f;
    std::vector<float> input (64, a);
    input.insert (input.end(), 192, b);

    for (int type : { 0, 2, 3, 4 })
    {
        EffectsRig on (48000.0), off (48000.0);
        distortionOnly (on, type, 5.0f).params.distOversample->store (1.0f);
        distortionOnly (off, type, 5.0f);
        const auto outOn = on.run (input);
        const auto outOff = off.run (input);

        const auto differenceIn = [&] (int from, int to)
        {
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                sum += (double) outOn[(size_t) i] - (double) outOff[(size_t) i];
            return sum;
        };
        const auto shape = [type] (double x) { return referenceCurve (x, type, 5.0); };

        EXPECT_NEAR (differenceIn (0, 64), 0.5 * (shape (a / 2.0) - shape (a)), 1.0e-4) << type;
        EXPECT_NEAR (differenceIn (64, 256), 0.5 * (shape ((a + b) / 2.0) - shape (b)), 1.0e-4) << type;
    }
}

// With "distStereo" the right channel is driven 8 % harder, never past 10.
TEST (DistortionCurves, StereoDrivesTheRightChannelHarder)
{
    std::vector<float> levels;
    const auto input = heldStepSine (levels);

    for (float drive : { 5.0f, 10.0f })
    {
        EffectsRig stereo (48000.0), reference (48000.0);
        distortionOnly (stereo, 0, drive).params.distStereo->store (1.0f);
        distortionOnly (reference, 0, std::min (drive * 1.08f, 10.0f));

        const auto out = stereo.runChannels ({ input, input });
        const auto expected = reference.run (input);
        EXPECT_EQ (out[1], expected) << drive;

        EffectsRig plain (48000.0);
        EXPECT_EQ (out[0], distortionOnly (plain, 0, drive).run (input)) << drive;
    }
}

TEST (DistortionCurves, MixZeroPassesTheInputUnchanged)
{
    EffectsRig rig (48000.0);
    distortionOnly (rig, 3, 10.0f);
    rig.params.distMix->store (0.0f);
    rig.params.distOversample->store (1.0f);
    rig.params.distFilterOn->store (1.0f);
    rig.params.distFilterRes->store (10.0f);
    const auto in = noise (4096, 0.8f);
    EXPECT_EQ (rig.run (in), in);
}

// The band-pass pre-filter is brought to unity gain at its centre; low- and high-pass keep their pass band.
TEST (DistortionCurves, PreFilterShapesTheShaperInput)
{
    struct Case { const char* what; int filterType; float freq; float res; double toneHz; float minGain, maxGain; };
    const Case cases[] = {
        { "band-pass centre at Q 10", 1, 1000.0f, 10.0f, 1000.0, 0.98f, 1.02f },
        { "band-pass centre at Q 0.5", 1, 1000.0f, 0.0f, 1000.0, 0.98f, 1.02f },
        { "band-pass an octave off at Q 10", 1, 1000.0f, 10.0f, 2000.0, 0.0f, 0.1f },
        { "low-pass pass band", 0, 4000.0f, 0.0f, 200.0, 0.98f, 1.02f },
        { "low-pass stop band", 0, 400.0f, 0.0f, 6400.0, 0.0f, 0.01f },
        { "high-pass pass band", 2, 200.0f, 0.0f, 4000.0, 0.98f, 1.02f },
        { "high-pass stop band", 2, 3200.0f, 0.0f, 200.0, 0.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        EffectsRig rig (48000.0);
        distortionOnly (rig, 0, 0.0f);
        rig.params.distFilterOn->store (1.0f);
        rig.params.distFilterType->store ((float) c.filterType);
        rig.params.distFilterFreq->store (c.freq);
        rig.params.distFilterRes->store (c.res);

        const auto out = rig.run (sine (48000, c.toneHz, 48000.0, 0.25f));
        double power = 0.0;
        for (size_t i = 24000; i < out.size(); ++i)
            power += (double) out[i] * out[i];
        const auto gain = (float) (std::sqrt (2.0 * power / (double) (out.size() - 24000)) / 0.25);
        EXPECT_GE (gain, c.minGain) << c.what;
        EXPECT_LE (gain, c.maxGain) << c.what;
    }
}

// Wherever a filter frequency would reach half the sample rate, it is held just below it.
TEST (DistortionCurves, FilterFrequenciesStayBelowHalfTheSampleRate)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        const auto in = noise (16384, 0.9f);

        EffectsRig top (rate), limit (rate);
        for (auto* rig : { &top, &limit })
        {
            distortionOnly (*rig, 0, 3.0f);
            rig->params.distFilterOn->store (1.0f);
            rig->params.distFilterType->store (1.0f);
            rig->params.distFilterRes->store (10.0f);
        }
        top.params.distFilterFreq->store (20000.0f);
        limit.params.distFilterFreq->store ((float) (0.49 * rate));

        const auto out = top.run (in);
        EXPECT_EQ (out, limit.run (in)) << rate;
        EXPECT_LE (measure::peak (out), 1.5f) << rate;
    }
}
