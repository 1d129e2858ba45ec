// The voice filter as heard through the processor: mode responses measured with the sub oscillator's sine,
// the resonance law through the band-pass scaling, and the filter envelope's reach over the lowest cutoffs.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "Lanes/FilterMath.h"
#include "VoiceRig.h"

namespace
{
constexpr float kToneLevel = 0.1f; // the sub at mix 1: small enough that the low-pass shaper stays linear

// Gain of the voice filter for the sub's sine at half the frequency of note (sub octave -1).
double filterGain (int mode, float cutoff, float resonance, int note, bool filterOn = true)
{
    ProcessorDriver d;
    d.dryOutput();
    d.voiceMode (kPoly);
    d.set ("osc2On", 0.0f);
    d.set ("mixOsc1", 0.0f);
    d.set ("mixSub", kToneLevel * 10.0f);
    d.set ("mixNoise", 0.0f);
    d.set ("subWave", 1.0f);
    d.set ("subOctave", -1.0f);
    d.set ("envSustain", 10.0f);
    d.set ("filterEnvSustain", 0.0f); // the envelope leaves the cutoff alone after its first 10 ms
    d.set ("filterEnvDecay", 0.0f);
    d.set ("filterOn", filterOn ? 1.0f : 0.0f);
    d.set ("filterMode", (float) mode);
    d.set ("filterCutoff", cutoff);
    d.set ("filterResonance", resonance);
    d.noteOn (note, 127);

    for (int b = 0; b < 40; ++b) // settling
        d.block();
    const auto out = d.renderBlocks (60 * d.blockSize);
    const double hz = measure::noteHz (note) / 2.0;
    return measure::toneMagnitude (out, 48000.0, hz) / kToneLevel;
}
} // namespace

TEST (VoiceFilter, ModesPassAndStopWhereTheyShould)
{
    // Tones at 110 Hz (note 57) and 6272 Hz (note 127) around a 1 kHz cutoff. The low-pass path includes the
    // shaper's small-signal gain 0.85 * 1.4 = 1.19.
    struct Case { int mode; int note; double lo, hi; const char* what; };
    const Case cases[] = {
        { 0, 57, 1.10, 1.25, "low-pass passes low" },
        { 0, 127, 0.0, 2.0e-3, "low-pass stops high (24 dB/octave)" },
        { 2, 127, 0.95, 1.05, "high-pass passes high" },
        { 2, 57, 0.0, 2.0e-2, "high-pass stops low (12 dB/octave)" },
        { 1, 57, 0.0, 0.2, "band-pass falls off below (6 dB/octave at Q 0.7071)" },
        { 1, 127, 0.0, 0.25, "band-pass falls off above" },
    };
    for (const auto& c : cases)
    {
        const double g = filterGain (c.mode, 1000.0f, 0.0f, c.note);
        EXPECT_GE (g, c.lo) << c.what;
        EXPECT_LE (g, c.hi) << c.what;
    }
    EXPECT_NEAR (filterGain (0, 1000.0f, 0.0f, 57, false), 1.0, 0.01) << "filter off passes unchanged";
}

TEST (VoiceFilter, BandPassIsDividedByQSoItsCentreStaysAtUnityForEveryResonance)
{
    // Q = 0.7071 + 27.2929 (resonance / 10)^2: 0.7071, 7.5303, 28. A wrong Q would show as a centre gain != 1.
    for (float resonance : { 0.0f, 5.0f, 10.0f })
        EXPECT_NEAR (filterGain (1, 440.0f, resonance, 81), 1.0, 0.03) << "resonance " << resonance;

    // Two octaves above the centre a Q of 28 leaves about 1/(28 * 3.75).
    EXPECT_LT (filterGain (1, 440.0f, 10.0f, 105), 0.015);
    EXPECT_GT (filterGain (1, 440.0f, 0.0f, 105), 0.15);
}

TEST (VoiceFilter, ResonanceRaisesTheLowPassPeakAndLeavesTheHighPassPassbandUnscaled)
{
    // At the cutoff the second low-pass stage gives Q; the first (resonance 0.5) gives 0.5.
    EXPECT_NEAR (filterGain (0, 440.0f, 5.0f, 81), 1.19 * 0.5 * 7.5303, 0.3);
    EXPECT_NEAR (filterGain (2, 440.0f, 10.0f, 127), 1.0, 0.02);
}

TEST (VoiceFilter, EnvelopeReachFadesInOverTheLowest480Hz)
{
    // The filter envelope held at level 1 moves the cutoff by 6000 Hz x reach; the result must equal a voice whose
    // cutoff knob already sits there. Rich saw input, so any cutoff difference shows.
    struct Case { float knob; float equivalent; };
    for (const auto& c : { Case { 20.0f, 20.0f }, Case { 260.0f, 3260.0f }, Case { 500.0f, 6500.0f }, Case { 1000.0f, 7000.0f } })
    {
        VoiceRig withEnvelope, fixed;
        withEnvelope.store.set ("filterCutoff", c.knob);
        withEnvelope.store.set ("filterEnvSustain", 10.0f);
        fixed.store.set ("filterCutoff", c.equivalent);
        fixed.store.set ("filterEnvSustain", 0.0f);
        for (auto* rig : { &withEnvelope, &fixed })
        {
            rig->store.set ("filterOn", 1.0f);
            rig->store.set ("filterResonance", 3.0f);
            rig->store.set ("filterEnvAttack", 0.0f);
            rig->store.set ("filterEnvDecay", 0.0f);
            rig->noteOn (45);
        }

        withEnvelope.render (24000);
        fixed.render (24000);
        const auto a = withEnvelope.render (4800);
        const auto b = fixed.render (4800);
        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));
        EXPECT_LT (worst, 1.0e-4) << "cutoff knob " << c.knob;
        EXPECT_GT (measure::rms (a), 1.0e-6) << "cutoff knob " << c.knob;
    }
}

namespace
{
// The filter lanes' shaper for one value, in lane 0.
float shaperOf (float x)
{
    Float8 lanes { x };
    smoothTanh (lanes);
    return lanes[0];
}
} // namespace

TEST (VoiceFilter, InterStageShaperIsTanhToWithinAFloatRoundingStep)
{
    std::vector<float> xs { 0.0f, 1.0e-30f, 1.0e-9f, 3.0e-5f, 9.9e-5f, 1.0e-4f, 1.01e-4f, 100.0f, 1.0e6f };
    for (float x = -25.0f; x <= 25.0f; x += 0.00137f)
        xs.push_back (x);
    for (float x : xs)
    {
        for (float signedX : { x, -x })
        {
            const double exact = std::tanh ((double) signedX);
            const float shaped = shaperOf (signedX);
            ASSERT_LE (std::abs (shaped - exact), std::abs (exact) * 1.2e-7 + 1.0e-45) << signedX;
        }
    }
}
