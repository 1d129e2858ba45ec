// The delay stage measured from impulses: free and tempo-synced times, feedback decay, the dry/wet law,
// and a switched-off delay keeping its echoes for later.
#include <gtest/gtest.h>

#include "EffectsRig.h"

namespace
{
EffectsRig& delayOnly (EffectsRig& rig, float mix, float feedback)
{
    rig.allStagesOff();
    rig.params.delayOn->store (1.0f);
    rig.params.delayMix->store (mix);
    rig.params.delayFeedback->store (feedback);
    return rig;
}

// Where the first echo sits, in samples: the centre of mass of the output, which resolves a delay that
// falls between two samples (linear interpolation splits the impulse over both).
double echoPosition (const std::vector<float>& out)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        sum += std::abs (out[i]);
        weighted += (double) i * std::abs (out[i]);
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}
} // namespace

TEST (DelayTiming, EchoArrivesAfterTheFreeOrSyncedTime)
{
    struct Case { const char* what; double rate; bool sync; float time, bpm, division; double expectedSamples; };
    const Case cases[] = {
        { "free 10 ms", 48000.0, false, 0.01f, 120.0f, 2.0f, 480.0 },
        { "free 0.3 s", 48000.0, false, 0.3f, 120.0f, 2.0f, 14400.0 },
        { "free 1.5 s", 48000.0, false, 1.5f, 120.0f, 2.0f, 72000.0 },
        { "free 0.5 s at 44.1 kHz", 44100.0, false, 0.5f, 120.0f, 2.0f, 22050.0 },
        { "1/4 at 120 BPM", 44100.0, true, 0.3f, 120.0f, 2.0f, 22050.0 },
        { "1/8t at 90 BPM", 48000.0, true, 0.3f, 90.0f, 5.0f, 48000.0 * 60.0 / 90.0 / 3.0 },
        { "1/16 at 140 BPM", 48000.0, true, 1.0f, 140.0f, 4.0f, 48000.0 * 60.0 / 140.0 / 4.0 },
        { "1/4t at 100 BPM", 48000.0, true, 1.0f, 100.0f, 6.0f, 48000.0 * 0.6 * 2.0 / 3.0 },
        { "1/1 at 40 BPM is limited to 1.99 s", 48000.0, true, 0.3f, 40.0f, 0.0f, 1.99 * 48000.0 },
        { "a division outside the list is one beat", 48000.0, true, 0.3f, 100.0f, 9.0f, 28800.0 },
    };

    for (const auto& c : cases)
    {
        EffectsRig rig (c.rate);
        delayOnly (rig, 1.0f, 0.0f);
        rig.params.delaySync->store (c.sync ? 1.0f : 0.0f);
        rig.params.delayTime->store (c.time);
        rig.params.bpm->store (c.bpm);
        rig.params.delayDivision->store (c.division);

        const auto out = rig.run (impulse ((int) c.expectedSamples + 2048));
        EXPECT_NEAR (echoPosition (out), c.expectedSamples, 0.01) << c.what;
    }
}

// Echo k comes k delay times after the impulse at feedback^(k-1) of the wet level; the dry part stays put.
TEST (DelayTiming, FeedbackDecaysEachEchoByItsFactor)
{
    const int delay = 4800;
    for (float feedback : { 0.0f, 0.25f, 0.5f, 0.95f })
        for (float mix : { 1.0f, 0.3f })
        {
            EffectsRig rig (48000.0);
            delayOnly (rig, mix, feedback).params.delayTime->store (0.1f);
            const auto out = rig.run (impulse (7 * delay + 100));

            EXPECT_NEAR (out[0], 1.0f - mix, 1.0e-6) << feedback << " " << mix;
            for (int k = 1; k <= 6; ++k)
            {
                const float expected = mix * std::pow (feedback, (float) (k - 1));
                EXPECT_NEAR (out[(size_t) (k * delay)], expected, 1.0e-5) << "echo " << k << " feedback " << feedback;
                EXPECT_NEAR (out[(size_t) (k * delay - 1)], 0.0f, 1.0e-6);
            }
        }
}

// A delay that is switched off neither reads nor writes its line: the echo waits for it to come back.
TEST (DelayTiming, ASwitchedOffDelayKeepsItsEchoesForLater)
{
    EffectsRig rig (48000.0, 400);
    delayOnly (rig, 1.0f, 0.0f).params.delayTime->store (0.2f); // 9600 samples

    auto before = rig.run (impulse (4800));
    EXPECT_EQ (measure::peak (before), 0.0f);

    rig.params.delayOn->store (0.0f);
    const std::vector<float> silence (10000, 0.0f);
    EXPECT_EQ (rig.run (silence), silence);

    rig.params.delayOn->store (1.0f);
    const auto after = rig.run (std::vector<float> (9600, 0.0f));
    EXPECT_NEAR (after[4800], 1.0f, 1.0e-6);
    EXPECT_NEAR (measure::peak (after), 1.0f, 1.0e-6);
    EXPECT_EQ (measure::peak (after, 0, 4800), 0.0f);
}
