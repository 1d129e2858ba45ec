// The effects chain's inline second-order filter and delay line against JUCE's IIR filter and delay line: the same
// samples, bit for bit, while coefficients change between blocks, states snap to zero after a block, and delays
// move every sample over the whole range, past both ends and through values that are not numbers.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "DelayLine.h"
#include "SignalMeasures.h"

#include <cmath>
#include <limits>

TEST (Biquad, MatchesJuceIirFilterBitForBit)
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<float>;
    juce::dsp::IIR::Filter<float> theirs;
    theirs.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    theirs.reset();
    Biquad ours;

    juce::Random random (11);
    for (int block = 0; block < 24; ++block)
    {
        const double rate = block % 3 == 0 ? 44100.0 : block % 3 == 1 ? 96000.0 : 192000.0;
        const float hz = 20.0f + 0.45f * (float) rate * random.nextFloat();
        const float q = 0.3f + 8.0f * random.nextFloat();
        const std::array<float, 6> sets[] = { Makers::makeLowPass (rate, hz), Makers::makeHighPass (rate, hz, q),
                                              Makers::makePeakFilter (rate, hz, q, 2.5f), Makers::makeLowShelf (rate, hz, q, 0.3f),
                                              { 0.5f, 0.2f, 0.1f, 2.0f, -0.4f, 0.1f } }; // a0 other than 1
        const auto& c = sets[block % 5];
        *theirs.coefficients = c;
        ours.setCoefficients (c);

        // Loud blocks, and quiet ones whose states fall within the snapping threshold.
        const float level = block % 4 == 3 ? 4.0e-9f : 0.8f;
        for (int i = 0; i < 200; ++i)
        {
            const float x = level * (2.0f * random.nextFloat() - 1.0f);
            ASSERT_EQ (measure::bitsOf (ours.processSample (x)), measure::bitsOf (theirs.processSample (x))) << "block " << block << " sample " << i;
        }
        theirs.snapToZero();
        ours.snapToZero();
    }
}

TEST (DelayLine, ReadsLikeJuceDelayLineBitForBit)
{
    using Theirs = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (int maximum : { 0, 1, 7, 300 })
        for (bool readFirst : { true, false }) // a feedback delay reads before it writes, a chorus tap after
        {
            Theirs theirs (maximum);
            theirs.prepare ({ 48000.0, 64, 1 });
            DelayLine ours;
            ours.setMaximumDelayInSamples (maximum);
            const int oursMaximum = ours.take().totalSize - 2; // room for delays of 0 .. the maximum
            ASSERT_EQ (oursMaximum, theirs.getMaximumDelayInSamples());

            juce::Random random (5);
            for (int i = 0; i < 5000; ++i)
            {
                // Mostly inside the range, sometimes at its ends, past them, negative or not a number.
                const int kind = random.nextInt (10);
                const float top = (float) oursMaximum;
                const float delay = kind == 0 ? nan : kind == 1 ? -2.5f : kind == 2 ? top + 3.7f : kind == 3 ? 0.0f
                                  : kind == 4 ? top : random.nextFloat() * top;
                const float x = 2.0f * random.nextFloat() - 1.0f;

                float a, b;
                if (readFirst)
                {
                    a = ours.popSample (delay);
                    b = theirs.popSample (0, delay);
                    ours.pushSample (x);
                    theirs.pushSample (0, x);
                }
                else
                {
                    ours.pushSample (x);
                    theirs.pushSample (0, x);
                    a = ours.popSample (delay);
                    b = theirs.popSample (0, delay);
                }
                ASSERT_EQ (measure::bitsOf (a), measure::bitsOf (b)) << "maximum " << maximum << " sample " << i << " delay " << delay;

                // A reset now and then: the contents go, the last delay stays.
                if (i % 1500 == 1499)
                {
                    ours.reset();
                    theirs.reset();
                    ASSERT_EQ (measure::bitsOf (ours.popSample (nan)), measure::bitsOf (theirs.popSample (0, nan)));
                    ours.pushSample (x);
                    theirs.pushSample (0, x);
                }
            }
        }
}
