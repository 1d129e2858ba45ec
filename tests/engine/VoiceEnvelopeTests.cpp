// Envelope knob-to-time laws and segment shapes. The processor tests hear the amplifier envelope directly: with
// every mixer level at 0 and VEL patched into MIX_IN, a note of velocity 127 (1) outputs its amplifier level.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

namespace
{
// One sample of an envelope from its curve's formula; returns the level.
float nextLevel (Envelope& envelope) noexcept
{
    envelope.render (&envelope.level, 1, Envelope::Curve::formula);
    return envelope.level;
}
} // namespace

TEST (EnvelopeTimes, KnobsMapExponentiallyOntoTheirRanges)
{
    struct Case { float (*law) (float); float knob; float seconds; };
    const Case cases[] = {
        { Envelope::attackSeconds, 0.0f, 0.003f },   { Envelope::attackSeconds, 10.0f, 2.003f },
        { Envelope::attackSeconds, 5.0f, 0.0775161f }, { Envelope::attackSeconds, -3.0f, 0.003f },
        { Envelope::attackSeconds, 14.0f, 2.003f },
        { Envelope::decaySeconds, 0.0f, 0.01f },     { Envelope::decaySeconds, 10.0f, 3.01f },
        { Envelope::decaySeconds, 7.49f, 0.7185f },
        { Envelope::releaseSeconds, 0.0f, 0.01f },   { Envelope::releaseSeconds, 10.0f, 4.01f },
        { Envelope::releaseSeconds, 6.8f, 0.589f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.law (c.knob), c.seconds, c.seconds * 2.0e-4) << "knob " << c.knob;
}

TEST (EnvelopeTimes, AttackIsLinearAndReachesTheVelocityAtItsSetTime)
{
    for (float knob : { 0.0f, 3.0f, 6.0f })
    {
        ProcessorDriver d;
        d.amplifierLevelIsTheOutput();
        d.set ("envAttack", knob);
        d.set ("envDecay", 10.0f);
        d.set ("envSustain", 10.0f);
        d.noteOn (60, 127);
        const double attack = Envelope::attackSeconds (knob);
        const auto out = d.renderBlocks ((int) (attack * 48000.0) + 1024);

        const int peakIndex = (int) std::ceil (attack * 48000.0) - 1; // level after sample k is (k + 1) / (rate * attack)
        EXPECT_NEAR (out[(size_t) peakIndex], 1.0f, 1.0e-4f) << "knob " << knob;
        EXPECT_NEAR (out[(size_t) (peakIndex / 2)], (float) ((peakIndex / 2 + 1) / (attack * 48000.0)), 1.0e-3f) << "knob " << knob;
        EXPECT_LT (out[(size_t) peakIndex - 2], 1.0f) << "knob " << knob;
    }
}

TEST (EnvelopeTimes, DecayFallsToTheSustainLevelAndSitsExactlyOnIt)
{
    // Attack 0 (0.003 s) and decay 0 (0.01 s), sustain 6.5, velocity 1.
    ProcessorDriver d;
    d.amplifierLevelIsTheOutput();
    d.set ("envAttack", 0.0f);
    d.set ("envDecay", 0.0f);
    d.set ("envSustain", 6.5f);
    d.noteOn (60, 127);
    const auto out = d.renderBlocks (2048);

    // Velocity 127 is 1 within a rounding step.
    EXPECT_NEAR (out[143], 1.0f, 1.0e-5f);                         // 0.003 s: 144 samples
    EXPECT_GT (out[150], 0.65f);
    EXPECT_LT (out[150], 1.0f);
    EXPECT_NEAR (out[143 + 240], 0.65f + 0.35f * std::exp (-kEnvCurve * 0.5f), 1.0e-3f); // halfway: e^-3.45
    EXPECT_NEAR (out[143 + 481], 0.65f, 1.0e-6f);                   // decay over: on the sustain level
    EXPECT_EQ (out[143 + 481], out[2000]);                         // and exactly flat from then on
}

namespace
{
// Samples until the envelope reaches exactly 0, and the last level before that.
std::pair<int, float> samplesUntilZero (Envelope& env)
{
    float last = env.level;
    for (int n = 1; n < 1000000; ++n)
    {
        if (juce::exactlyEqual (nextLevel (env), 0.0f))
            return { n, last };
        last = env.level;
    }
    return { -1, last };
}
} // namespace

TEST (EnvelopeTimes, DefaultDecayAndReleaseCoverAllButOneThousandthInTheirTime)
{
    // Decay knob 7.49 (0.7185 s) to sustain 0, then a release with knob 6.8 (0.589 s) from a sustain of 0.8.
    // The segment clock adds 1/rate in float, so over a long segment it may run a few samples in 10000 off.
    Envelope decay;
    decay.sampleRate = 48000.0;
    decay.noteOn (1.0f, 0.0f, 7.49f, 0.0f, 0.0f);
    for (int i = 0; i < 146 && decay.stage == Envelope::Stage::attack; ++i) // 0.003 s: 144 samples, give or take one
        nextLevel (decay);
    ASSERT_EQ (decay.stage, Envelope::Stage::decay);
    const auto [decaySamples, beforeDecayEnd] = samplesUntilZero (decay);
    EXPECT_NEAR (decaySamples, 0.7185 * 48000.0, 0.7185 * 48000.0 * 2.0e-3);
    EXPECT_NEAR (beforeDecayEnd, 1.0e-3f, 2.0e-5f);
    EXPECT_EQ (decay.stage, Envelope::Stage::sustain);

    Envelope release;
    release.sampleRate = 48000.0;
    release.noteOn (1.0f, 0.0f, 0.0f, 8.0f, 6.8f);
    for (int i = 0; i < 4800; ++i)
        nextLevel (release);
    ASSERT_EQ (release.level, 0.8f);
    release.noteOff();
    const auto [releaseSamples, beforeReleaseEnd] = samplesUntilZero (release);
    EXPECT_NEAR (releaseSamples, 0.589 * 48000.0, 0.589 * 48000.0 * 2.0e-3);
    EXPECT_NEAR (beforeReleaseEnd, 0.8e-3f, 2.0e-5f);
    EXPECT_EQ (release.stage, Envelope::Stage::idle);
}

TEST (EnvelopeRelease, EndsInSilenceAndTheVoiceTurnsInactiveAtTheEndOfThatBlock)
{
    ProcessorDriver d;
    d.amplifierLevelIsTheOutput();
    d.set ("envSustain", 10.0f);
    d.set ("envRelease", 0.0f); // 0.01 s: 480 samples
    d.noteOn (60, 127);
    d.renderBlocks (4096);
    d.noteOff (60);
    d.block();
    EXPECT_FALSE (d.voice (0).active);
    EXPECT_NEAR (d.buffer.getSample (0, 0), std::exp (-kEnvCurve / 480.0f), 1.0e-4f);
    EXPECT_NEAR (d.buffer.getSample (0, 478), 1.0e-3f, 3.0e-5f);
    EXPECT_EQ (d.buffer.getSample (0, 480), 0.0f);
    EXPECT_EQ (d.buffer.getSample (0, 511), 0.0f);

    // Still active after a block in which the release has not yet ended.
    d.set ("envRelease", 5.0f);
    d.noteOn (60, 127);
    d.renderBlocks (4096);
    d.noteOff (60);
    d.block();
    EXPECT_TRUE (d.voice (0).active);
    EXPECT_GT (d.peak(), 0.5f);
}

TEST (EnvelopeRetrigger, ReleaseAndNewAttackStartFromTheCurrentLevel)
{
    // A release during the attack starts where the attack had got to.
    Envelope env;
    env.sampleRate = 48000.0;
    env.noteOn (1.0f, 10.0f, 0.0f, 10.0f, 0.0f);
    for (int i = 0; i < 4806; ++i)
        nextLevel (env);
    const float reached = env.level;
    EXPECT_NEAR (reached, 4806.0f / (2.003f * 48000.0f), 1.0e-4f);
    env.noteOff();
    EXPECT_NEAR (nextLevel (env), reached * std::exp (-kEnvCurve / 480.0f), 1.0e-6f);

    // A new note during the release climbs from there instead of clicking back to 0.
    for (int i = 0; i < 100; ++i)
        nextLevel (env);
    const float fromLevel = env.level;
    ASSERT_GT (fromLevel, 0.0f);
    env.noteOn (0.5f, 0.0f, 0.0f, 10.0f, 0.0f);
    const float first = nextLevel (env);
    EXPECT_NEAR (first, fromLevel + (0.5f - fromLevel) / 144.0f, 1.0e-5f);
    EXPECT_EQ (env.stage, Envelope::Stage::attack);
}

TEST (EnvelopeKnobs, EachEnvelopeReadsItsOwnKnobsOncePerNote)
{
    VoiceRig rig;
    rig.store.set ("envAttack", 1.0f);
    rig.store.set ("filterEnvAttack", 2.0f);
    rig.store.set ("pitchEnvAttack", 3.0f);
    rig.store.set ("filterEnvSustain", 4.0f);
    rig.store.set ("pitchEnvRelease", 9.0f);
    rig.noteOn (60, 0.75f);
    EXPECT_FLOAT_EQ (rig.voice.ampEnv.attack, Envelope::attackSeconds (1.0f));
    EXPECT_FLOAT_EQ (rig.voice.filterEnv.attack, Envelope::attackSeconds (2.0f));
    EXPECT_FLOAT_EQ (rig.voice.pitchEnv.attack, Envelope::attackSeconds (3.0f));
    EXPECT_FLOAT_EQ (rig.voice.filterEnv.sustain, 0.4f);
    EXPECT_FLOAT_EQ (rig.voice.pitchEnv.release, Envelope::releaseSeconds (9.0f));
    EXPECT_EQ (rig.voice.pitchEnv.peak, 0.75f);

    // A fader moved while the note sounds leaves that note's envelope alone.
    rig.store.set ("envAttack", 9.0f);
    rig.render (512);
    EXPECT_FLOAT_EQ (rig.voice.ampEnv.attack, Envelope::attackSeconds (1.0f));
}

// The stepped curve against the formula, taken in runs of several lengths: the segment clock stays the same float
// after every run, so each stage ends on the same sample, and the levels agree to within float rounding.
TEST (EnvelopeCurves, SteppedCurveKeepsTheFormulasClockAndStaysWithinRoundingOfIt)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float knob : { 0.0f, 4.0f, 10.0f })
            for (int run : { 1, 13, 32, 300 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, knob " << knob << ", runs of " << run);
                Envelope formula, stepped;
                for (auto* env : { &formula, &stepped })
                {
                    env->sampleRate = rate;
                    env->noteOn (0.9f, 0.0f, knob, 3.0f, knob);
                }
                std::vector<float> a ((size_t) run), b ((size_t) run);
                const int segmentSamples = (int) (4.1 * rate);
                double largest = 0.0;
                for (int done = 0; done < 2 * segmentSamples && formula.stage != Envelope::Stage::idle; done += run)
                {
                    if (done >= segmentSamples && formula.stage == Envelope::Stage::sustain)
                    {
                        formula.noteOff();
                        stepped.noteOff();
                    }
                    formula.render (a.data(), run, Envelope::Curve::formula);
                    stepped.render (b.data(), run, Envelope::Curve::stepped);
                    ASSERT_EQ (formula.stage, stepped.stage) << "after " << done + run << " samples";
                    ASSERT_EQ (formula.time, stepped.time) << "after " << done + run << " samples";
                    for (int i = 0; i < run; ++i)
                        largest = std::max (largest, (double) std::abs (a[(size_t) i] - b[(size_t) i]));
                }
                EXPECT_EQ (formula.stage, Envelope::Stage::idle);
                EXPECT_LE (largest, 2.0e-7);
            }
}
