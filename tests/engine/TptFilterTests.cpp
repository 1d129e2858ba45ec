// The voice's own state-variable filter against JUCE's: the same samples, bit for bit, in every mode while the
// cutoff moves every sample (with and without a shared warp) and the resonance changes between blocks, and after a
// block, when states within 1e-8 of zero snap to zero.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "SignalMeasures.h"
#include "TptFilter.h"

#include <cmath>

TEST (TptFilter, MatchesJuceStateVariableFilterBitForBit)
{
    using JuceType = juce::dsp::StateVariableTPTFilterType;
    const struct { TptFilter::Type ours; JuceType theirs; } modes[] = {
        { TptFilter::Type::lowpass, JuceType::lowpass },
        { TptFilter::Type::bandpass, JuceType::bandpass },
        { TptFilter::Type::highpass, JuceType::highpass },
    };

    for (double rate : { 22050.0, 48000.0, 96000.0 })
        for (const auto& mode : modes)
            for (bool sharedWarp : { false, true })
            {
                TptFilter ours, warpSource;
                juce::dsp::StateVariableTPTFilter<float> theirs;
                ours.prepare (rate);
                warpSource.prepare (rate);
                theirs.prepare ({ rate, 512, 1 });
                ours.setType (mode.ours);
                theirs.setType (mode.theirs);

                juce::Random random (7);
                for (int block = 0; block < 8; ++block)
                {
                    const float resonance = 0.5f + 27.5f * random.nextFloat();
                    ours.setResonance (resonance);
                    theirs.setResonance (resonance);
                    for (int i = 0; i < 256; ++i)
                    {
                        const float cutoff = 20.0f + (0.49f * (float) rate - 20.0f) * random.nextFloat();
                        if (sharedWarp)
                            ours.setCutoffFrequency (cutoff, warpSource.gainFor (cutoff));
                        else
                            ours.setCutoffFrequency (cutoff);
                        theirs.setCutoffFrequency (cutoff);

                        const float x = std::sin (0.05f * (float) (block * 256 + i)) + 0.3f * (2.0f * random.nextFloat() - 1.0f);
                        const float expected = theirs.processSample (0, x);
                        const float actual = ours.processSample (x);
                        ASSERT_EQ (measure::bitsOf (actual), measure::bitsOf (expected))
                            << "rate " << rate << " mode " << (int) mode.ours << " block " << block << " sample " << i;
                    }
                }
                EXPECT_FLOAT_EQ (ours.getCutoffFrequency(), theirs.getCutoffFrequency());
                EXPECT_FLOAT_EQ (ours.getResonance(), theirs.getResonance());
            }
}

// After a block, states within 1e-8 of zero snap to zero as JUCE's filter snaps them, and a whole run through
// process gives the samples of processSample.
TEST (TptFilter, SnapsAndRunsLikeJuceStateVariableFilter)
{
    TptFilter ours;
    juce::dsp::StateVariableTPTFilter<float> theirs;
    ours.prepare (48000.0);
    theirs.prepare ({ 48000.0, 512, 1 });
    ours.setCutoffFrequency (1000.0f);
    theirs.setCutoffFrequency (1000.0f);

    juce::Random random (3);
    for (int block = 0; block < 12; ++block)
    {
        // A loud block, then quiet ones whose states fall within the snapping threshold.
        const float level = block % 4 == 0 ? 0.7f : 4.0e-8f;
        float run[128];
        for (auto& x : run)
            x = level * (2.0f * random.nextFloat() - 1.0f);
        float expected[128];
        for (int i = 0; i < 128; ++i)
            expected[i] = theirs.processSample (0, run[i]);
        ours.process (run, 128);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (measure::bitsOf (run[i]), measure::bitsOf (expected[i])) << "block " << block << " sample " << i;
        ours.snapToZero();
        theirs.snapToZero();
    }
}
