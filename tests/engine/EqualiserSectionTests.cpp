// How the equaliser lays out, rebuilds and keeps its biquad sections, and how it conditions bad settings.
#include <gtest/gtest.h>

#include "EffectsRig.h"
#include "Equaliser.h"

#include <cmath>
#include <limits>

namespace
{
std::vector<float> runEq (WetEQ& eq, const std::vector<float>& in, int block = 256)
{
    std::vector<float> out (in);
    for (size_t start = 0; start < out.size(); start += (size_t) block)
        eq.process (out.data() + start, nullptr, (int) std::min ((size_t) block, out.size() - start));
    return out;
}

WetEQ::Parameters boosted()
{
    WetEQ::Parameters p;
    p.lowGain = 9.0f;
    p.lowMidGain = -6.0f;
    p.hiMidGain = 12.0f;
    p.hiMidQ = 6.0f;
    p.highGain = -9.0f;
    return p;
}
} // namespace

TEST (EqualiserSections, SectionCountFollowsBandTypesAndSlopes)
{
    struct Case { int lowType, lowSlope, highType, highSlope, sections; };
    const Case cases[] = {
        { 0, 1, 0, 1, 4 },   // shelf, two peaks, shelf
        { 1, 4, 0, 1, 7 },   // four-section high-pass
        { 1, 4, 1, 4, 10 },  // both cascades at 48 dB/oct
        { 1, 2, 1, 3, 7 },
        { 1, 0, 0, 1, 4 },   // a slope below 1 gives one section
        { 1, -5, 1, 1, 4 },
        { 1, 7, 1, 9, 10 },  // above 4 gives four
        { 5, 4, 3, 4, 4 },   // a type other than 1 is the shelf
    };

    for (const auto& c : cases)
    {
        WetEQ eq;
        eq.prepare (48000.0);
        WetEQ::Parameters p;
        p.lowType = c.lowType;
        p.lowSlope = c.lowSlope;
        p.highType = c.highType;
        p.highSlope = c.highSlope;
        eq.setParameters (p);
        EXPECT_EQ (eq.activeSections, c.sections) << c.lowType << " " << c.lowSlope << " " << c.highType << " " << c.highSlope;
    }
}

TEST (EqualiserSections, OnlyARealChangeRebuilds)
{
    WetEQ eq;
    eq.prepare (48000.0);
    auto p = boosted();
    p.lowMidFreq = 1000.0f;
    eq.setParameters (p);
    ASSERT_EQ (eq.lastApplied.lowMidFreq, 1000.0f);

    // The next float above 1000 Hz is within the tolerance: nothing is built from it.
    p.lowMidFreq = std::nextafter (1000.0f, 2000.0f);
    eq.setParameters (p);
    EXPECT_EQ (eq.lastApplied.lowMidFreq, 1000.0f);
    EXPECT_EQ (eq.current.lowMidFreq, p.lowMidFreq);

    // Switching off is no change to the sections either.
    p.enabled = false;
    eq.setParameters (p);
    EXPECT_EQ (eq.lastApplied.lowMidFreq, 1000.0f);
    EXPECT_TRUE (eq.lastApplied.enabled);

    p.lowMidFreq = 1001.0f;
    eq.setParameters (p);
    EXPECT_EQ (eq.lastApplied.lowMidFreq, 1001.0f);
}

// Off passes the audio bit for bit and freezes the sections; on again continues exactly where it stopped.
TEST (EqualiserSections, SwitchingOffPassesAudioUnchangedAndOnResumesTheFrozenState)
{
    const auto first = noise (3000, 0.5f, 1);
    const auto middle = noise (2000, 0.5f, 2);
    const auto last = noise (3000, 0.5f, 3);

    WetEQ switched, reference;
    for (auto* eq : { &switched, &reference })
    {
        eq->prepare (48000.0);
        eq->setParameters (boosted());
        runEq (*eq, first);
    }

    auto p = boosted();
    p.enabled = false;
    switched.setParameters (p);
    EXPECT_EQ (runEq (switched, middle), middle);

    switched.setParameters (boosted());
    EXPECT_EQ (runEq (switched, last), runEq (reference, last));
}

// A change of layout keeps the state of the positions that keep running and starts new ones from zero.
TEST (EqualiserSections, NewSectionsStartSilentWhileRunningOnesKeepTheirState)
{
    WetEQ eq;
    eq.prepare (48000.0);
    eq.setParameters (boosted());
    runEq (eq, noise (4000, 0.5f, 4));

    // Shelf to four-section high-pass: positions 0-3 carry on, 4-6 are new.
    auto p = boosted();
    p.lowType = 1;
    p.lowSlope = 4;
    eq.setParameters (p);
    ASSERT_EQ (eq.activeSections, 7);

    // Silence in: the old positions still ring out their state, so the output is not silent at once.
    const auto tail = runEq (eq, std::vector<float> (64, 0.0f));
    EXPECT_GT (measure::peak (tail), 1.0e-4f);

    // A freshly prepared equaliser with the same layout is silent on silence.
    WetEQ fresh;
    fresh.prepare (48000.0);
    fresh.setParameters (p);
    EXPECT_EQ (measure::peak (runEq (fresh, std::vector<float> (64, 0.0f))), 0.0f);
}

TEST (EqualiserSections, NonFiniteSettingsBuildTheirFallbacks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = noise (4096, 0.5f, 5);

    struct Case { const char* what; WetEQ::Parameters bad, equivalent; };
    std::vector<Case> cases;
    {
        auto bad = boosted(), good = boosted();
        bad.hiMidFreq = nan; good.hiMidFreq = 1000.0f;
        cases.push_back ({ "NaN frequency builds at 1000 Hz", bad, good });
    }
    {
        auto bad = boosted(), good = boosted();
        bad.hiMidQ = nan; good.hiMidQ = 0.707f;
        cases.push_back ({ "NaN Q builds at 0.707", bad, good });
    }
    {
        auto bad = boosted(), good = boosted();
        bad.hiMidGain = std::numeric_limits<float>::infinity(); good.hiMidGain = 0.0f;
        cases.push_back ({ "infinite gain builds at 0 dB", bad, good });
    }
    {
        auto bad = boosted(), good = boosted();
        bad.lowFreq = 10.0f; good.lowFreq = 20.0f;
        cases.push_back ({ "10 Hz builds at 20 Hz", bad, good });
    }
    {
        auto bad = boosted(), good = boosted();
        bad.highType = good.highType = 1;
        bad.highFreq = 30000.0f; good.highFreq = 0.45f * 48000.0f;
        cases.push_back ({ "30 kHz at 48 kHz builds at 0.45 x the rate", bad, good });
    }
    {
        auto bad = boosted(), good = boosted();
        bad.lowType = good.lowType = 1;
        bad.lowSlope = good.lowSlope = 4;
        bad.lowQ = 100.0f; good.lowQ = 40.0f;
        cases.push_back ({ "Q 100 is limited to 40", bad, good });
    }

    for (const auto& c : cases)
    {
        WetEQ a, b;
        a.prepare (48000.0);
        b.prepare (48000.0);
        a.setParameters (c.bad);
        b.setParameters (c.equivalent);
        const auto outA = runEq (a, input);
        EXPECT_EQ (outA, runEq (b, input)) << c.what;
        for (float v : outA)
            ASSERT_TRUE (std::isfinite (v)) << c.what;
    }
}

// The state is flushed after every section and block, so a decaying tail ends in exact zeros.
TEST (EqualiserSections, ATailEndsInExactZeros)
{
    WetEQ eq;
    eq.prepare (48000.0);
    eq.setParameters (boosted());

    auto x = impulse (48000);
    x = runEq (eq, x);
    EXPECT_GT (measure::peak (x, 0, 1000), 0.1f);
    EXPECT_EQ (measure::peak (x, 40000), 0.0f);
}

// A one-channel block is filtered on the left row alone, exactly as the left of a stereo block.
TEST (EqualiserSections, AOneChannelBlockIsFilteredLikeTheLeftChannel)
{
    EffectsRig mono (48000.0), stereo (48000.0);
    for (auto* rig : { &mono, &stereo })
    {
        rig->allStagesOff();
        rig->params.eqOn->store (1.0f);
        rig->params.eqLowGain->store (12.0f);
    }
    const auto in = noise (2048, 0.5f, 6);
    const auto monoOut = mono.runChannels ({ in })[0];
    EXPECT_EQ (monoOut, stereo.run (in));
    EXPECT_NE (monoOut, in);
}
