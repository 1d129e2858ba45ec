// The equaliser's magnitude response, measured on the impulse response rendered through the effects chain
// (every other stage off), against the cookbook biquad formulas and the ideal Butterworth response.
#include <gtest/gtest.h>

#include "EffectsRig.h"

#include <complex>
#include <functional>

namespace
{
using Complex = std::complex<double>;
// Frequencies here are in Hz; 2 * pi * f / rate turns them into radians per sample.
constexpr double pi = juce::MathConstants<double>::pi;

// The field order is part of the contract, because cookbook() fills the struct by position. The
// coefficients stay unnormalised, with a0 carried along instead of being divided out.
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    double magnitudeAt (double f, double rate) const
    {
        // One sample of delay on the unit circle. Dividing by the full denominator takes care of
        // a0 being other than 1.
        const Complex z1 = std::polar (1.0, -2.0 * pi * f / rate);
        const Complex z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }
};

// The cookbook formulas, in double precision, written out independently of the code under test.
enum class Shape { lowShelf, highShelf, peak, lowPass, highPass };

// The reference side of the comparison. gainDb plays no part in the two pass shapes, so their
// callers give 0.
Biquad cookbook (Shape shape, double f0, double q, double gainDb, double rate)
{
    // Dividing by 40 and not 20 makes A the square root of the linear gain, since the formulas
    // reach A * A: +12 dB gives A = 1.995 and a gain of 3.98.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f0 / rate;
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double s = 2.0 * std::sqrt (A) * alpha;

    switch (shape)
    {
        // At 0 Hz the coefficient sums are 4 * A * A * (1 - c) over 4 * (1 - c), so the full gain
        // lies at the bottom.
        case Shape::lowShelf:
            return { A * ((A + 1) - (A - 1) * c + s), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s),
                     (A + 1) + (A - 1) * c + s, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - s };
        // The mirror image: the sums are equal at 0 Hz, giving unity there, and the gain A * A is
        // reached at half the rate.
        case Shape::highShelf:
            return { A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s),
                     (A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - s };
        // At f0 the response is alpha * A over alpha / A, so the gain there is A * A whatever Q
        // is; Q sets the width alone.
        case Shape::peak:
            return { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
        // Unity at 0 Hz and exactly q at f0: Q 0.5 puts the corner at -6 dB, Q 2 at +6 dB. The
        // high-pass has the same corner gain, with unity at half the rate.
        case Shape::lowPass:
            return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
        case Shape::highPass:
            return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
    }
    return {};
}

// Bilinear-transform Butterworth of 2n poles: |H|^2 = 1 / (1 + r^(4n)), r the prewarped frequency ratio.
double butterworthDb (bool highPass, double fc, int sections, double f, double rate)
{
    // The tangents follow the bilinear transform's frequency warping. At f = fc the ratio is 1, so
    // the result is -3.01 dB for any number of sections. f must stay below half the rate, where
    // the tangent has its pole.
    double r = std::tan (pi * f / rate) / std::tan (pi * fc / rate);
    if (highPass)
        r = 1.0 / r;
    return -10.0 * std::log10 (1.0 + std::pow (r, 4.0 * sections));
}

// Evaluates the Fourier sum of h at one exact frequency, so f need not fall on an FFT bin. The
// input was a unit impulse, so no scaling is needed; an all-zero h gives minus infinity.
double measuredDb (const std::vector<float>& h, double f, double rate)
{
    Complex sum = 0.0;
    // w is turned by this step for each sample, which saves a sine and cosine per sample. In
    // double precision the rounding gathered over 65536 turns stays far below the tolerances.
    const Complex step = std::polar (1.0, -2.0 * pi * f / rate);
    Complex w = 1.0;
    for (float v : h)
    {
        sum += (double) v * w;
        w *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}

const double kFrequencies[] = { 20, 31.5, 50, 80, 125, 200, 315, 500, 800, 1250, 2000, 3150,
                                5000, 8000, 12500, 16000, 20000 };

// One setting of the equaliser and the curve it must produce. set and expectedDb state the same
// settings separately, so a change to one needs the same change in the other.
struct Case
{
    const char* what;
    double rate;
    std::function<void (EffectParams&)> set;
    std::function<double (double f, double rate)> expectedDb;
};

void expectResponse (const Case& c)
{
    // A new rig for each case, so no filter state or setting carries over; whatever the case
    // doesn't set stays at its default.
    EffectsRig rig (c.rate, 512);
    rig.allStagesOff();
    // Must follow allStagesOff(), which switches the equaliser off too.
    rig.params.eqOn->store (1.0f);
    c.set (rig.params);

    // 65536 samples are about 1.4 s at 48 kHz. The response has to die away within them, as the
    // measurement sees nothing of a cut-off tail.
    const auto h = rig.run (impulse (1 << 16));

    for (double f : kFrequencies)
    {
        // Both rates used below keep all the frequencies; at 32 kHz the last two would be skipped.
        if (f >= 0.5 * c.rate)
            continue;
        // The expected level picks the tolerance. The four-section low-pass at 3 kHz uses all
        // three: about -5 dB at 3150 Hz, -37 dB at 5 kHz and -74 dB at 8 kHz.
        const double expected = c.expectedDb (f, c.rate);
        const double measured = measuredDb (h, f, c.rate);
        // Deep in a stop band the single-precision samples show: allow a little more there.
        if (expected > -20.0)
            EXPECT_NEAR (measured, expected, 0.05) << c.what << " at " << f << " Hz";
        else if (expected > -50.0)
            EXPECT_NEAR (measured, expected, 0.25) << c.what << " at " << f << " Hz";
        else
            EXPECT_LT (measured, -45.0) << c.what << " at " << f << " Hz";
    }
}

} // namespace

TEST (EqualiserResponse, ShelvesAndPeaksFollowTheCookbookFormulas)
{
    const auto db = [] (Shape shape, double f0, double q, double gain)
    {
        // Captures by value, because the returned function runs after this call's arguments are
        // gone.
        return [=] (double f, double rate) { return 20.0 * std::log10 (cookbook (shape, f0, q, gain, rate).magnitudeAt (f, rate)); };
    };

    // Each single-band curve leaves the other three bands out, so it holds only while their
    // defaults are flat. The shelf cases likewise rely on the default band type.
    const Case cases[] = {
        { "low shelf +9 dB at 200 Hz", 48000.0,
          [] (EffectParams& p) { p.eqLowFreq->store (200.0f); p.eqLowGain->store (9.0f); p.eqLowQ->store (0.707f); },
          db (Shape::lowShelf, 200.0, 0.707, 9.0) },
        { "low shelf -15 dB at 500 Hz, Q 1.5", 48000.0,
          [] (EffectParams& p) { p.eqLowFreq->store (500.0f); p.eqLowGain->store (-15.0f); p.eqLowQ->store (1.5f); },
          db (Shape::lowShelf, 500.0, 1.5, -15.0) },
        { "low-mid peak +12 dB at 400 Hz", 48000.0,
          [] (EffectParams& p) { p.eqLowMidFreq->store (400.0f); p.eqLowMidGain->store (12.0f); p.eqLowMidQ->store (0.9f); },
          db (Shape::peak, 400.0, 0.9, 12.0) },
        { "high-mid peak -18 dB at 3 kHz, Q 4", 48000.0,
          [] (EffectParams& p) { p.eqHiMidFreq->store (3000.0f); p.eqHiMidGain->store (-18.0f); p.eqHiMidQ->store (4.0f); },
          db (Shape::peak, 3000.0, 4.0, -18.0) },
        { "high shelf +6 dB at 6 kHz", 48000.0,
          [] (EffectParams& p) { p.eqHighFreq->store (6000.0f); p.eqHighGain->store (6.0f); p.eqHighQ->store (0.707f); },
          db (Shape::highShelf, 6000.0, 0.707, 6.0) },
        { "high shelf -24 dB at 10 kHz, Q 0.5, 44.1 kHz", 44100.0,
          [] (EffectParams& p) { p.eqHighFreq->store (10000.0f); p.eqHighGain->store (-24.0f); p.eqHighQ->store (0.5f); },
          db (Shape::highShelf, 10000.0, 0.5, -24.0) },
        { "12 dB/oct high-pass with Q 2 at 300 Hz", 48000.0,
          [] (EffectParams& p) { p.eqLowType->store (1.0f); p.eqLowSlope->store (0.0f); p.eqLowFreq->store (300.0f); p.eqLowQ->store (2.0f); },
          [] (double f, double rate) { return 20.0 * std::log10 (cookbook (Shape::highPass, 300.0, 2.0, 0.0, rate).magnitudeAt (f, rate)); } },
        { "12 dB/oct low-pass with Q 0.5 at 5 kHz", 48000.0,
          [] (EffectParams& p) { p.eqHighType->store (1.0f); p.eqHighSlope->store (0.0f); p.eqHighFreq->store (5000.0f); p.eqHighQ->store (0.5f); },
          [] (double f, double rate) { return 20.0 * std::log10 (cookbook (Shape::lowPass, 5000.0, 0.5, 0.0, rate).magnitudeAt (f, rate)); } },
        { "all four bands at once", 48000.0,
          [] (EffectParams& p)
          {
              // The shelves' Qs are not set here; the expected curve takes their default to be
              // 0.707.
              p.eqLowFreq->store (100.0f); p.eqLowGain->store (-6.0f);
              p.eqLowMidFreq->store (700.0f); p.eqLowMidGain->store (5.0f); p.eqLowMidQ->store (2.0f);
              p.eqHiMidFreq->store (2500.0f); p.eqHiMidGain->store (-4.0f); p.eqHiMidQ->store (1.0f);
              p.eqHighFreq->store (9000.0f); p.eqHighGain->store (3.0f);
          },
          [] (double f, double rate)
          {
              // The bands run in series, so their magnitudes multiply.
              const double m = cookbook (Shape::lowShelf, 100.0, 0.707, -6.0, rate).magnitudeAt (f, rate)
                             * cookbook (Shape::peak, 700.0, 2.0, 5.0, rate).magnitudeAt (f, rate)
                             * cookbook (Shape::peak, 2500.0, 1.0, -4.0, rate).magnitudeAt (f, rate)
                             * cookbook (Shape::highShelf, 9000.0, 0.707, 3.0, rate).magnitudeAt (f, rate);
              return 20.0 * std::log10 (m);
          } },
    };

    for (const auto& c : cases)
        expectResponse (c);
}

// Each slope choice builds the Butterworth cascade of its own order: 12, 24, 36 and 48 dB per octave, with
// the corner 3 dB down at the set frequency.
TEST (EqualiserResponse, CascadesAreButterworthOfTheChosenSlope)
{
    std::vector<Case> cases;
    for (int slope = 0; slope < 4; ++slope)
    {
        // The slope parameter is a choice index from 0, and each section adds 12 dB per octave:
        // index 3 means four sections.
        const int sections = slope + 1;
        cases.push_back ({ "high-pass cascade at 150 Hz", 48000.0,
                           [slope] (EffectParams& p) { p.eqLowType->store (1.0f); p.eqLowSlope->store ((float) slope);
                                                       // 1/sqrt(2), the Q of a single second-order
                                                       // Butterworth section, is the setting at which the
                                                       // plain Butterworth curve is expected.
                                                       p.eqLowFreq->store (150.0f); p.eqLowQ->store (0.70711f); },
                           [sections] (double f, double rate) { return butterworthDb (true, 150.0, sections, f, rate); } });
        cases.push_back ({ "low-pass cascade at 3 kHz", 48000.0,
                           [slope] (EffectParams& p) { p.eqHighType->store (1.0f); p.eqHighSlope->store ((float) slope);
                                                       p.eqHighFreq->store (3000.0f); p.eqHighQ->store (0.70711f); },
                           [sections] (double f, double rate) { return butterworthDb (false, 3000.0, sections, f, rate); } });
    }

    // At 44.1 kHz a 20 kHz corner would pass 0.45 x the rate: it is built at 19845 Hz.
    cases.push_back ({ "48 dB/oct low-pass at 20 kHz, 44.1 kHz", 44100.0,
                       [] (EffectParams& p) { p.eqHighType->store (1.0f); p.eqHighSlope->store (3.0f);
                                              // The 20 kHz point tells the corners apart: about
                                              // -6.3 dB with the corner at 19845 Hz, against -3 dB
                                              // had it been built at 20 kHz.
                                              p.eqHighFreq->store (20000.0f); p.eqHighQ->store (0.70711f); },
                       [] (double f, double rate) { return butterworthDb (false, 0.45 * 44100.0, 4, f, rate); } });

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i) + ", " + std::to_string (i / 2 + 1) + " sections");
        expectResponse (cases[i]);
    }
}

// The user's Q shapes only the corner section of a cascade: a high Q raises a resonant peak just above
// (low-pass: below) the corner while the response far from it stays that of the plain cascade.
TEST (EqualiserResponse, CascadeQRaisesOnlyTheCorner)
{
    // Two rigs alike in everything but the Q, so any difference between their responses comes from
    // it.
    EffectsRig plain (48000.0), resonant (48000.0);
    for (auto* rig : { &plain, &resonant })
    {
        rig->allStagesOff();
        rig->params.eqOn->store (1.0f);
        rig->params.eqHighType->store (1.0f);
        rig->params.eqHighSlope->store (3.0f);
        rig->params.eqHighFreq->store (2000.0f);
    }
    plain.params.eqHighQ->store (0.70711f);
    resonant.params.eqHighQ->store (4.0f);

    const auto hPlain = plain.run (impulse (1 << 15));
    const auto hResonant = resonant.run (impulse (1 << 15));

    double peakDb = -100.0;
    // The scan runs past the 2 kHz corner on both sides, in steps fine enough not to miss the
    // peak.
    for (double f = 1000.0; f < 2500.0; f += 10.0)
        peakDb = std::max (peakDb, measuredDb (hResonant, f, 48000.0));
    // A plain Butterworth low-pass never rises above 0 dB, so this much gain can only be
    // resonance.
    EXPECT_GT (peakDb, 6.0);

    // Both points lie more than three octaves below the corner.
    for (double f : { 50.0, 200.0 })
        EXPECT_NEAR (measuredDb (hResonant, f, 48000.0), measuredDb (hPlain, f, 48000.0), 0.1) << f << " Hz";
}
