// The oscillator step, PolyBLEP, the phase fold, the unison laws and the lane-wise bank against the plain step.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

#include <juce_dsp/juce_dsp.h>

TEST (PolyBlep, CorrectsOnlyWithinOneIncrementOfTheWrap)
{
    // With an increment of 0.1, the corrected zones are the phases below 0.1 and above 0.9, so 0.5
    // lies well clear of both.
    const float dt = 0.1f;
    EXPECT_FLOAT_EQ (polyBlep (0.0f, dt), -1.0f);   // right after the wrap: full correction
    EXPECT_FLOAT_EQ (polyBlep (0.05f, dt), 2.0f * 0.5f - 0.25f - 1.0f);
    EXPECT_FLOAT_EQ (polyBlep (0.5f, dt), 0.0f);    // mid cycle: none
    // (0.95 - 1) / 0.1 = -0.5 increments, and 0.25 - 1 + 1 = 0.25, the mirror of the -0.25 at
    // phase 0.05. Subtracting 1 and dividing by 0.1 magnifies float rounding, hence the tolerance.
    EXPECT_NEAR (polyBlep (0.95f, dt), 0.25f, 1.0e-6f);
    // 0.001 of an increment before the wrap, the correction is 0.999 squared, about 0.998, which
    // the tolerance of 2e-3 just admits.
    EXPECT_NEAR (polyBlep (0.9999f, dt), 1.0f, 2.0e-3f); // right before the wrap
}

TEST (OscillatorStep, WaveformsHaveTheirShapes)
{
    // 100 samples per cycle at 480 Hz and 48 kHz: away from the edges the BLEP does nothing.
    struct Case { Waveform wave; float atQuarter; float atThreeQuarters; };
    const Case cases[] = {
        { Waveform::saw, -0.5f, 0.5f },
        { Waveform::square, 1.0f, -1.0f },
        { Waveform::sine, 1.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        // A fresh oscillator starts at phase 0 and returns a sample before advancing, so index 25
        // is phase 0.25: the saw reads 2 * 0.25 - 1 = -0.5 there.
        Oscillator osc;
        osc.sampleRate = 48000.0;
        std::vector<float> cycle;
        for (int i = 0; i < 100; ++i)
            cycle.push_back (osc.step (480.0f, c.wave));
        EXPECT_NEAR (cycle[25], c.atQuarter, 1.0e-5f) << (int) c.wave;
        EXPECT_NEAR (cycle[75], c.atThreeQuarters, 1.0e-5f) << (int) c.wave;
    }
}

TEST (OscillatorStep, TriangleIntegratorRunsBetweenMinusOneAndOneWithoutDrift)
{
    Oscillator osc;
    osc.sampleRate = 48000.0;

    // A fresh integrator climbs to +1 and holds there until phase 0.5.
    std::vector<float> first;
    for (int i = 0; i < 100; ++i)
        first.push_back (osc.step (480.0f, Waveform::triangle));
    // The slope is 4 * 480 / 48000 = 0.04 per sample, so 25 samples climb from 0 to 1. Without the
    // hold, index 49 would read 2.
    EXPECT_FLOAT_EQ (first[24], 1.0f);
    EXPECT_FLOAT_EQ (first[49], 1.0f);

    // Later cycles: the ramp falls by 2 over one half and climbs by 2 over the other, at any frequency.
    for (float hz : { 480.0f, 1234.5f })
    {
        // Both start beyond the expected range on the wrong side, so the first measured sample
        // replaces them.
        float lo = 2.0f, hi = -2.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float v = osc.step (hz, Waveform::triangle);
            // The oscillator is carried over from the previous frequency without a reset. Skipping
            // 0.1 s (48 cycles at 480 Hz) keeps the start-up and the change of frequency out of
            // the bounds.
            if (i > 4800)
            {
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
        }
        EXPECT_NEAR (lo, -1.0f, 0.02f) << hz;
        EXPECT_NEAR (hi, 1.0f, 0.02f) << hz;
    }
}

TEST (OscillatorStep, PhaseStaysInRangeForHugeAndNegativeFrequencies)
{
    // In cycles per sample these run from just under 1 (47000 Hz) and exactly 1 up to 62.5 (3
    // MHz), and down to -3.125. Adding or subtracting a single cycle would not bring the larger
    // ones back into range.
    for (float hz : { 47000.0f, 48000.0f, 200000.0f, 3.0e6f, -440.0f, -150000.0f })
    {
        for (auto wave : { Waveform::saw, Waveform::square, Waveform::triangle, Waveform::sine })
        {
            Oscillator osc;
            osc.sampleRate = 48000.0;
            for (int i = 0; i < 1000; ++i)
            {
                const float v = osc.step (hz, wave);
                ASSERT_TRUE (osc.phase >= 0.0f && osc.phase < 1.0f) << hz << " Hz, sample " << i;
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 2.0f) << hz << " Hz, sample " << i;
            }
        }
    }
}

TEST (OscillatorStep, FoldLeavesNormalPhasesAloneAndFoldsTheRest)
{
    EXPECT_EQ (foldPhase (0.0f), 0.0f);
    EXPECT_EQ (foldPhase (0.999999f), 0.999999f);
    EXPECT_FLOAT_EQ (foldPhase (2.25f), 0.25f);
    EXPECT_FLOAT_EQ (foldPhase (-0.25f), 0.75f);
    EXPECT_FLOAT_EQ (foldPhase (-3.75f), 0.25f);
    // In float, 1 - 1e-9 rounds to exactly 1, so subtracting the floor alone would return a phase
    // outside the half-open range. The check asks for a valid phase, not for a particular one.
    const float tiny = foldPhase (-1.0e-9f);
    EXPECT_TRUE (tiny >= 0.0f && tiny < 1.0f);
    // A NaN phase would otherwise stay NaN through every later addition and silence could not
    // clear it.
    EXPECT_EQ (foldPhase (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (UnisonLaws, DetuneSpreadsEvenlyBetweenMinusAndPlusSpread)
{
    // With one voice, spacing by i / (count - 1) would divide 0 by 0, so the ratio must be exactly
    // 1 whatever the spread.
    EXPECT_EQ (unisonDetuneRatio (0, 1, 50.0f), 1.0f);
    EXPECT_FLOAT_EQ (unisonDetuneRatio (0, 2, 30.0f), std::pow (2.0f, -30.0f / 1200.0f));
    EXPECT_FLOAT_EQ (unisonDetuneRatio (1, 2, 30.0f), std::pow (2.0f, 30.0f / 1200.0f));
    // 90 cents over 15 gaps is 6 cents a step: voices 7 and 8 sit at -3 and +3, and none is on the
    // centre.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (1200.0 * std::log2 (unisonDetuneRatio (i, 16, 45.0f)), -45.0 + 90.0 * i / 15.0, 1.0e-3) << i;
}

TEST (UnisonBankLanes, MatchThePlainOscillatorStep)
{
    // Every lane does the plain step's float operations: phases, triangle states and wrap flags equal exactly,
    // the bank sum equals the in-order sum within float rounding. Lanes above the count keep their state.
    for (auto wave : { Waveform::saw, Waveform::square, Waveform::triangle, Waveform::sine })
    {
        for (int count : { 1, 2, 3, 16 })
        {
            Oscillator reference[kMaxUnison];
            for (int i = 0; i < kMaxUnison; ++i)
            {
                reference[i].sampleRate = 44100.0;
                // Sample 0 is already a sync sample, so the active lanes lose these phases at
                // once. Above the count the distinct values survive, and show after the store
                // whether each lane kept its own.
                reference[i].phase = (float) i / 16.0f;
            }
            Oscillator stored[kMaxUnison];
            std::copy (std::begin (reference), std::end (reference), std::begin (stored));

            UnisonBank bank;
            bank.setCount (stored, count);
            bank.load (stored);
            for (int i = 0; i < kMaxUnison; ++i)
                bank.ratio[i] = i < count ? unisonDetuneRatio (i, count, 35.0f) : 1.0f;

            for (int n = 0; n < 3000; ++n)
            {
                // Near the top, 9287 / 44100 is 0.21 cycles per sample, so the correction zones on
                // both sides of the wrap cover about 42 % of a cycle.
                const float hz = 300.0f + 9000.0f * (float) (n % 700) / 700.0f; // sweeps through BLEP regions
                // 97 shares no factor with 700, so each sync hits a different point of the sweep.
                const bool sync = n % 97 == 0;
                float first = 0.0f;
                const float sum = bank.step (hz, wave, sync, first);

                float expected = 0.0f, expectedFirst = 0.0f;
                for (int i = 0; i < count; ++i)
                {
                    // The reset comes before the step, so the synced sample itself is made from
                    // phase 0. The triangle state is not reset.
                    if (sync)
                        reference[i].phase = 0.0f;
                    const float v = reference[i].step (bank.ratio[i] * hz, wave);
                    if (i == 0)
                        expectedFirst = v;
                    expected += v;
                }
                ASSERT_EQ (first, expectedFirst) << "wave " << (int) wave << ", count " << count << ", sample " << n;
                // Float addition depends on its order, so the sum gets a tolerance that grows with
                // the count: 3.2e-5 for 16 voices.
                ASSERT_NEAR (sum, expected, 2.0e-6f * (float) count) << "wave " << (int) wave << ", count " << count;
                ASSERT_EQ (bank.firstWrapped(), reference[0].wrapped);
            }

            bank.store (stored);
            for (int i = 0; i < kMaxUnison; ++i)
            {
                EXPECT_EQ (stored[i].phase, reference[i].phase) << i;
                EXPECT_EQ (stored[i].triangleState, reference[i].triangleState) << i;
                EXPECT_EQ (stored[i].increment, reference[i].increment) << i;
            }
        }
    }
}

namespace
{
// Share of a signal's spectral power that lies off the harmonics of f0 (Hann window, 2^15 points).
double aliasShare (const std::vector<float>& x, double rate, double f0)
{
    // x must hold at least 32768 samples; its length is not checked.
    constexpr int order = 15, size = 1 << order;
    juce::dsp::FFT fft (order);
    // The JUCE transform works in place and needs twice the transform size.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = x[(size_t) i] * (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (size - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data());

    double harmonic = 0.0, other = 0.0;
    const double binHz = rate / size;
    // The lowest bins hold any DC offset and its window leakage, which would otherwise count as
    // aliasing.
    for (int bin = 4; bin < size / 2; ++bin)
    {
        const double hz = bin * binHz;
        const double k = std::round (hz / f0);
        // Four bins are 5.9 Hz at 48 kHz, wide enough for the main lobe of the Hann window.
        // Requiring k >= 1 keeps content near 0 Hz from passing as a harmonic.
        const bool onHarmonic = k >= 1.0 && std::abs (hz - k * f0) <= 4.0 * binHz;
        (onHarmonic ? harmonic : other) += (double) data[(size_t) bin] * data[(size_t) bin];
    }
    // Silence would give 0 / 0, a NaN, which fails the caller's less-than check.
    return other / (harmonic + other);
}
} // namespace

namespace
{
// Oscillator 1 alone through the processor: unfiltered, full level, effects off; channel 0 from sample 0.
std::vector<float> oscillatorOneOutput (float wave, int note, int samples)
{
    ProcessorDriver d;
    d.oscillatorOneAlone();
    d.set ("osc1Wave", wave);
    d.noteOn (note, 127);
    return d.render (samples);
}
} // namespace

TEST (OscillatorWaveforms, EachWaveSoundsWithItsShape)
{
    // 110 Hz: 436 samples a cycle; one second, from 0.1 s on.
    const auto saw = measure::slice (oscillatorOneOutput (0.0f, 45, 52800), 4800, 48000);
    const auto square = measure::slice (oscillatorOneOutput (1.0f, 45, 52800), 4800, 48000);
    const auto triangle = measure::slice (oscillatorOneOutput (2.0f, 45, 52800), 4800, 48000);

    int rising = 0, atRail = 0, onSlope = 0;
    float sawLo = 0, sawHi = 0, triLo = 0, triHi = 0;
    const float slope = 4.0f * 110.0f / 48000.0f;
    for (size_t i = 1; i < saw.size(); ++i)
    {
        rising += saw[i] > saw[i - 1] ? 1 : 0;
        // Two edges with about two corrected samples each make 4 of 436 samples, under 1 %, so 98
        // % at the rail leaves some room.
        atRail += std::abs (square[i]) > 0.99f ? 1 : 0;
        // The outer abs accepts both the rising and the falling half; the samples that straddle a
        // corner miss the slope.
        onSlope += std::abs (std::abs (triangle[i] - triangle[i - 1]) - slope) < 1.0e-4f ? 1 : 0;
        sawLo = std::min (sawLo, saw[i]);
        sawHi = std::max (sawHi, saw[i]);
        triLo = std::min (triLo, triangle[i]);
        triHi = std::max (triHi, triangle[i]);
    }
    const double n = (double) saw.size() - 1.0;
    EXPECT_GT (rising / n, 0.99) << "saw: one ramp up per cycle, one drop";
    EXPECT_NEAR (sawLo, -1.0f, 0.02f);
    EXPECT_NEAR (sawHi, 1.0f, 0.02f);
    EXPECT_GT (atRail / n, 0.98) << "square: at +1 or -1 but for the edges";
    EXPECT_NEAR (measure::rms (square), 1.0, 0.02);
    EXPECT_GT (onSlope / n, 0.98) << "triangle: constant slope of 4 f / rate";
    EXPECT_NEAR (triLo, -1.0f, 0.01f);
    EXPECT_NEAR (triHi, 1.0f, 0.01f);
}

// The sixth harmonic, 25116 Hz, folds to 22884 Hz, between the fifth harmonic and half the sample
// rate, so aliasShare counts it as aliasing.
TEST (OscillatorBandLimiting, HighSawAliasesFarLessThanANaiveSaw)
{
    const auto blep = measure::slice (oscillatorOneOutput (0.0f, 108, (1 << 15) + 2400), 2400, 1 << 15); // 4186 Hz
    const double f0 = measure::noteHz (108);
    std::vector<float> naive;
    float p = 0.0f;
    const float dt = (float) f0 / 48000.0f;
    for (int i = 0; i < (1 << 15); ++i)
    {
        // The same ramp without any edge correction. Its start phase need not match the
        // processor's, as only spectral power is compared.
        naive.push_back (2.0f * p - 1.0f);
        p += dt;
        if (p >= 1.0f)
            p -= 1.0f;
    }

    const double blepShare = aliasShare (blep, 48000.0, f0);
    const double naiveShare = aliasShare (naive, 48000.0, f0);
    EXPECT_LT (blepShare, naiveShare / 8.0) << "PolyBLEP " << blepShare << ", naive " << naiveShare;
}
