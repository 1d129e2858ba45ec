/*
 * Drives a whole processor block by block and checks its two LFOs by the sample values they leave
 * behind and by their phases. A typical test sets raw parameters on a fresh driver, renders a
 * trace, then compares it with numbers worked out for 48000 Hz or with a second driver set up to
 * match. Timing is read from a square wave, whose upward steps mark the wraps. Phases are running
 * float sums kept from block to block, so settings must be in place before rendering, and a later
 * render carries on where the last one stopped.
 */
#include <gtest/gtest.h>

#include "LfoShape.h"
#include "ProcessorDriver.h"
#include "TempoDivisions.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Both LFOs' values over numSamples, rendered block by block through the processor.
struct LfoTrace
{
    // Index 0 is LFO 1 and index 1 is LFO 2, as in lfoPhase and lfoBuffers. Both grow by the same
    // blocks, so one index is the same moment in each.
    std::vector<float> lfo[2];
};

LfoTrace renderLfos (ProcessorDriver& h, int numSamples)
{
    LfoTrace trace;
    for (int done = 0; done < numSamples; done += h.blockSize)
    {
        // The last block is cut short so the trace ends at exactly numSamples: 24100 in blocks of
        // 512 is 47 full blocks and one of 36.
        h.block (juce::jmin (h.blockSize, numSamples - done));
        for (int k = 0; k < 2; ++k)
        {
            const auto values = h.lfoBlock (k);
            trace.lfo[k].insert (trace.lfo[k].end(), values.begin(), values.end());
        }
    }
    return trace;
}

// Samples at which a square LFO steps from -1 up to +1, that is where its phase wraps.
std::vector<int> risingEdges (const std::vector<float>& square)
{
    std::vector<int> edges;
    // Starting at 1 means a square that is already high at sample 0 gives no edge there, so the
    // first entry is the first real wrap.
    for (size_t i = 1; i < square.size(); ++i)
        if (square[i - 1] < 0.0f && square[i] > 0.0f)
            edges.push_back ((int) i);
    return edges;
}
} // namespace

TEST (Lfos, SquareAndTriangleAt2HzFollowTheFloatPhaseSum)
{
    ProcessorDriver h;
    h.setRaw ("lfo1Rate", 2.0f);
    h.setRaw ("lfo1Shape", (float) vant::lfoSquare);
    h.setRaw ("lfo1Amount", 10.0f);
    h.setRaw ("lfo2Rate", 2.0f);
    h.setRaw ("lfo2Shape", (float) vant::lfoTriangle);
    h.setRaw ("lfo2Amount", 10.0f);

    // One period at 2 Hz is 24000 samples; the extra 100 bring the wrap into view.
    const auto trace = renderLfos (h, 24100);
    const auto& square = trace.lfo[0];
    const auto& triangle = trace.lfo[1];

    // The phase grows by 1/24000 a sample, so sample 12000 is nominally half a cycle and still
    // counts as high.
    for (int i = 0; i <= 12000; ++i)
        ASSERT_EQ (square[(size_t) i], 1.0f) << "sample " << i;
    // An exact sum would wrap at sample 24000. The rounded float sum is still below 1 at 24001, so
    // these bounds pin the way the phase is accumulated and can move if its precision or order of
    // additions changes.
    for (int i = 12001; i <= 24001; ++i)
        ASSERT_EQ (square[(size_t) i], -1.0f) << "sample " << i;
    EXPECT_EQ (square[24002], 1.0f) << "the phase wraps after sample 24001";

    // The triangle follows -1 + 4 * phase on its way up: -1 at sample 0, 0 at 6000, +1 at 12000.
    EXPECT_EQ (triangle[0], -1.0f);
    const auto top = std::max_element (triangle.begin(), triangle.begin() + 24000);
    EXPECT_NEAR (*top, 1.0f, 1e-3f);
    EXPECT_NEAR ((int) (top - triangle.begin()), 12000, 1);
    EXPECT_NEAR (triangle[6000], 0.0f, 1e-3f);
    EXPECT_LT (triangle[24002], -0.99f) << "back at the bottom after the wrap";
}

TEST (Lfos, ShapesRatesAndDepthsMeasuredFromTheBuffers)
{
    struct Case { int shape; float rateHz; float amount; };
    const Case cases[] = {
        { vant::lfoSine, 0.5f, 5.0f }, { vant::lfoSine, 7.5f, 20.0f }, { vant::lfoSine, 40.0f, 1.0f },
        { vant::lfoSquare, 3.0f, 5.0f }, { vant::lfoTriangle, 11.0f, 15.0f }, { 9, 5.0f, 10.0f }, // 9: outside, a sine
    };

    for (const auto& c : cases)
    {
        ProcessorDriver h;
        h.setRaw ("lfo1Shape", (float) c.shape);
        h.setRaw ("lfo1Rate", c.rateHz);
        h.setRaw ("lfo1Amount", c.amount);
        // LFO 2 as a square at the same rate marks the wraps.
        h.setRaw ("lfo2Shape", (float) vant::lfoSquare);
        h.setRaw ("lfo2Rate", c.rateHz);
        h.setRaw ("lfo2Amount", 10.0f);

        // At least two whole periods, so the wraps give a period to measure.
        const auto trace = renderLfos (h, juce::jmax (48000 * 4, (int) (2.5 * 48000.0 / c.rateHz)));
        const auto edges = risingEdges (trace.lfo[1]);
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << ", " << c.rateHz << " Hz");

        ASSERT_GE (edges.size(), 2u);
        // Averaging over all the wraps spreads the whole-sample rounding of each edge. At 7.5 Hz
        // the period is 6400 samples and about 29 wraps share the error.
        const double period = double (edges.back() - edges.front()) / double (edges.size() - 1);
        EXPECT_NEAR (period, 48000.0 / c.rateHz, 48000.0 / c.rateHz * 1e-3);

        // Amount 10 is a depth of 1, so amount 20 must peak at 2 and amount 1 at 0.1.
        const float depth = c.amount / 10.0f;
        EXPECT_NEAR (measure::peak (trace.lfo[0]), depth, depth * 2e-3f);

        // A quarter cycle after a wrap tells the shapes apart: sine and triangle at the top, square still up.
        const auto quarter = (size_t) (edges.front() + (int) std::lround (48000.0 / c.rateHz / 4.0));
        // Dividing by the depth puts every case on the same -1 to +1 scale, so the limits below
        // need no scaling.
        const float atQuarter = trace.lfo[0][quarter] / depth;
        const float atWrap = trace.lfo[0][(size_t) edges.front()] / depth;
        // A triangle begins its cycle at -1 and is halfway up, at 0, after a quarter; a sine
        // begins at 0 and is at its peak by then.
        if (c.shape == vant::lfoTriangle)
        {
            EXPECT_NEAR (atWrap, -1.0f, 4e-3f);
            EXPECT_NEAR (atQuarter, 0.0f, 4e-3f);
        }
        else if (c.shape == vant::lfoSquare)
        {
            EXPECT_EQ (atWrap, 1.0f);
            EXPECT_EQ (atQuarter, 1.0f);
        }
        else
        {
            // A wrap rarely lands exactly on phase 0. At 40 Hz one sample is 1/1200 of a cycle,
            // which moves the sine by about 0.005, hence the wider limit.
            EXPECT_NEAR (atWrap, 0.0f, 1e-2f);
            EXPECT_NEAR (atQuarter, 1.0f, 1e-3f);
        }
    }
}

TEST (Lfos, SyncFollowsTheTempoWithEveryDivisionWhateverTheRateSays)
{
    // A synced LFO runs exactly like a free one at 1 / (division length) Hz.
    for (double bpm : { 120.0, 73.0, 240.0 })
    {
        for (int division = 0; division < vant::kNumTempoDivisions; ++division)
        {
            // Three places further on, wrapping round the table, so the two LFOs run at different
            // divisions and a mix-up between them would show.
            const int other = (division + 3) % vant::kNumTempoDivisions;
            const auto rateOf = [bpm] (int d) { return (float) (1.0 / vant::divisionToSeconds (vant::tempoDivisions[d], bpm)); };

            ProcessorDriver synced, free;
            for (auto* h : { &synced, &free })
            {
                h->setRaw ("bpm", (float) bpm);
                h->setRaw ("lfo1Shape", (float) vant::lfoTriangle);
                h->setRaw ("lfo2Shape", (float) vant::lfoTriangle);
            }
            synced.setRaw ("modSync", 1.0f);
            // These free rates must have no effect; if sync let them through, the traces would
            // part from those of the free driver.
            synced.setRaw ("lfo1Rate", 37.0f);
            synced.setRaw ("lfo2Rate", 0.3f);
            synced.setRaw ("lfo1Division", (float) division);
            synced.setRaw ("lfo2Division", (float) other);
            free.setRaw ("lfo1Rate", rateOf (division));
            free.setRaw ("lfo2Rate", rateOf (other));

            // The comparison is exact, so the synced rate has to reach the phase sum as the same
            // float that rateOf gives, not merely a close one.
            const auto a = renderLfos (synced, 12000), b = renderLfos (free, 12000);
            EXPECT_EQ (a.lfo[0], b.lfo[0]) << bpm << " bpm, " << vant::tempoDivisions[division];
            EXPECT_EQ (a.lfo[1], b.lfo[1]) << bpm << " bpm, " << vant::tempoDivisions[other];
        }
    }

    // Measured: at 120 bpm "1/4" is 2 Hz, "1/8t" 6 Hz, "1/1" 0.5 Hz.
    struct Case { int division; double periodSamples; };
    // The period is 48000 / Hz, so "1/8t" at 6 Hz is 8000 samples. The tempo is left at its
    // default here.
    for (const auto& c : { Case { 2, 24000.0 }, Case { 5, 8000.0 }, Case { 0, 96000.0 } })
    {
        ProcessorDriver h;
        h.setRaw ("modSync", 1.0f);
        h.setRaw ("lfo1Shape", (float) vant::lfoSquare);
        h.setRaw ("lfo1Division", (float) c.division);
        // Three and a half periods hold exactly three wraps, since the start is not an edge. The
        // allowance below grows with elapsed time because rounding in the phase sum builds up.
        const auto edges = risingEdges (renderLfos (h, (int) (3.5 * c.periodSamples)).lfo[0]);
        ASSERT_EQ (edges.size(), 3u) << vant::tempoDivisions[c.division];
        for (size_t i = 0; i < edges.size(); ++i)
            EXPECT_NEAR (edges[i], c.periodSamples * double (i + 1), c.periodSamples * double (i + 1) * 2e-3) << vant::tempoDivisions[c.division];
    }
}

TEST (Lfos, RandomShapeHoldsADrawFromEachWrapLfo1DrawingFirst)
{
    ProcessorDriver h;
    // The seed must be set before rendering, so that the first wrap takes the first number of the
    // sequence.
    h.processor.lfoRandom.setSeed (4711);
    for (const char* shape : { "lfo1Shape", "lfo2Shape" })
        h.setRaw (shape, (float) vant::lfoRandom);
    for (const char* rate : { "lfo1Rate", "lfo2Rate" })
        h.setRaw (rate, 5.0f);
    for (const char* amount : { "lfo1Amount", "lfo2Amount" })
        h.setRaw (amount, 10.0f);

    // A period is 9600 samples, so wraps fall near 9600, 19200, 28800 and 38400; stopping at 47000
    // keeps the fifth, near 48000, out.
    const auto trace = renderLfos (h, 47000);

    // Both wrap at the same samples; the values change only there, and a fresh processor holds 0 until the first.
    std::vector<int> changes[2];
    for (int k = 0; k < 2; ++k)
        for (size_t i = 1; i < trace.lfo[k].size(); ++i)
            if (std::memcmp (&trace.lfo[k][i], &trace.lfo[k][i - 1], sizeof (float)) != 0) // exact: a held value changed
                changes[k].push_back ((int) i);

    ASSERT_EQ (changes[0].size(), 4u);
    EXPECT_EQ (changes[0], changes[1]);
    EXPECT_NEAR (changes[0][0], 9600, 2);
    for (int i = 0; i < changes[0][0]; ++i)
        ASSERT_EQ (trace.lfo[0][(size_t) i], 0.0f);

    // A second generator with the same seed replays the draws. Each wrap takes two numbers, LFO
    // 1's before LFO 2's, and maps 0..1 to -1..+1; swapping the order or drawing once more would
    // fail from there on.
    juce::Random expected (4711);
    for (int wrap : changes[0])
    {
        const float lfo1 = 2.0f * expected.nextFloat() - 1.0f;
        const float lfo2 = 2.0f * expected.nextFloat() - 1.0f;
        EXPECT_EQ (trace.lfo[0][(size_t) wrap], lfo1) << "wrap at " << wrap;
        EXPECT_EQ (trace.lfo[1][(size_t) wrap], lfo2) << "wrap at " << wrap;
        EXPECT_NE (lfo1, lfo2);
    }
}

TEST (Lfos, HeldValueIsRedrawnAtEveryWrapWhateverTheShape)
{
    ProcessorDriver h;
    h.setRaw ("lfo1Rate", 40.0f);
    h.setRaw ("lfo1Amount", 10.0f);
    renderLfos (h, 48000 / 40 * 3 + 100); // three wraps as a sine
    // The render ends about 100 samples into a 1200-sample cycle, so the 16 samples below cannot
    // reach another wrap and replace this value.
    const float held = h.processor.lfoHeld[0];
    EXPECT_NE (held, 0.0f);

    h.setRaw ("lfo1Shape", (float) vant::lfoRandom);
    h.block (16);
    for (auto v : h.lfoBlock (0))
        EXPECT_EQ (v, held);
}

TEST (Lfos, ModWheelLinkScalesTheDepthWhileThePhaseRunsOn)
{
    // Same settings in both; only the link differs, so the phases must agree.
    ProcessorDriver linked, plain;
    for (auto* h : { &linked, &plain })
    {
        h->setRaw ("lfo1Amount", 5.0f); // the default depth 0.5
        h->setRaw ("lfo2Amount", 20.0f);
        h->setRaw ("lfo1Shape", (float) vant::lfoSquare);
        h->setRaw ("lfo2Shape", (float) vant::lfoSquare);
    }
    linked.setRaw ("lfo1ModWheelLink", 1.0f);

    // MIDI controller 1 is not the "modWheel" parameter.
    linked.controller (1, 127);
    // With the link on, the wheel parameter multiplies the depth, and it still stands at 0 here.
    const auto silent = renderLfos (linked, 4096);
    const auto reference = renderLfos (plain, 4096);
    EXPECT_EQ (measure::peak (silent.lfo[0]), 0.0f);
    EXPECT_EQ (measure::peak (reference.lfo[0]), 0.5f);
    EXPECT_EQ (silent.lfo[1], reference.lfo[1]) << "LFO 2 has its own link";
    EXPECT_EQ (linked.processor.lfoPhase[0], plain.processor.lfoPhase[0]);

    for (float wheel : { 0.25f, 1.0f })
    {
        linked.setRaw ("modWheel", wheel);
        plain.setRaw ("modWheel", wheel);
        const auto scaled = renderLfos (linked, 512);
        EXPECT_FLOAT_EQ (measure::peak (scaled.lfo[0]), 0.5f * wheel);
        // At the default 2 Hz the square stays high for 12000 samples, more than this test
        // renders, so the block is a constant 0.5. Rendering both drivers by equal lengths also
        // keeps their phases together.
        EXPECT_EQ (renderLfos (plain, 512).lfo[0], std::vector<float> (512, 0.5f)) << "unlinked ignores the wheel";
        EXPECT_EQ (measure::peak (scaled.lfo[1]), 2.0f);
    }

    linked.setRaw ("lfo2ModWheelLink", 1.0f);
    linked.setRaw ("modWheel", 0.5f);
    EXPECT_EQ (measure::peak (renderLfos (linked, 512).lfo[1]), 1.0f);
}

TEST (Lfos, NothingRestartsThePhases)
{
    ProcessorDriver h;
    renderLfos (h, 1000);
    const float phase1 = h.processor.lfoPhase[0], phase2 = h.processor.lfoPhase[1];
    // A phase of 0 would make the comparisons below pass even after a restart.
    ASSERT_GT (phase1, 0.0f);

    h.processor.reset();
    h.processor.prepareToPlay (48000.0, 512);
    // The request and the note are acted on in the next block, so the one-sample block further
    // down is what proves they leave the phases alone: each moves by a single step, at the default
    // 2 and 4 Hz.
    h.processor.resetRequested = true;
    h.noteOn (60);
    EXPECT_EQ (h.processor.lfoPhase[0], phase1);
    EXPECT_EQ (h.processor.lfoPhase[1], phase2);
    h.block (1);
    EXPECT_NEAR (h.processor.lfoPhase[0], phase1 + 2.0f / 48000.0f, 1e-6f);
    EXPECT_NEAR (h.processor.lfoPhase[1], phase2 + 4.0f / 48000.0f, 1e-6f);
}

TEST (Lfos, ABlockLongerThanPreparedGrowsTheBuffers)
{
    ProcessorDriver h (256, 48000.0);
    h.setRaw ("lfo1Shape", (float) vant::lfoTriangle);
    h.setRaw ("lfo1Amount", 10.0f);
    h.block (2048);
    ASSERT_GE (h.processor.lfoBuffers[0].size(), 2048u);
    ASSERT_GE (h.processor.lfoBuffers[1].size(), 2048u);
    // The last sample is checked because it lies far beyond the prepared 256: at 2 Hz the triangle
    // has risen to about -0.659.
    EXPECT_NEAR (h.processor.lfoBuffers[0][2047], -1.0f + 4.0f * 2047.0f * 2.0f / 48000.0f, 1e-4f);
}

TEST (Lfos, UnusableValuesNeverGiveANonFiniteOutputOrPhase)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* what; const char* id; float value; };
    const Case cases[] = {
        { "rate nan", "lfo1Rate", nan },      { "rate inf", "lfo1Rate", inf },     { "rate 0", "lfo1Rate", 0.0f },
        { "rate negative", "lfo1Rate", -5.0f }, { "rate above the sample rate", "lfo1Rate", 1e6f },
        { "amount nan", "lfo1Amount", nan },  { "wheel inf", "modWheel", inf },    { "shape nan", "lfo1Shape", nan },
        { "shape huge", "lfo1Shape", 1e20f }, { "division nan", "lfo1Division", nan },
    };

    for (const auto& c : cases)
    {
        for (bool sync : { false, true })
        {
            ProcessorDriver h;
            h.setRaw ("lfo1ModWheelLink", 1.0f);
            h.setRaw ("modWheel", 1.0f);
            h.setRaw ("modSync", sync ? 1.0f : 0.0f);
            // Set last, so it replaces the usable value where both name the same parameter, as
            // with the infinite wheel. The link is on so that the wheel takes part in the depth.
            h.setRaw (c.id, c.value);
            const auto trace = renderLfos (h, 2048);
            for (auto v : trace.lfo[0])
                ASSERT_TRUE (std::isfinite (v)) << c.what << (sync ? ", synced" : "");
            // Both comparisons are false for NaN, so this range check rejects it too.
            EXPECT_TRUE (h.processor.lfoPhase[0] >= 0.0f && h.processor.lfoPhase[0] < 1.0f) << c.what;
        }
    }

    for (float bpm : { nan, inf, 0.0f, -120.0f, 1e-30f, 3e38f })
    {
        ProcessorDriver h;
        h.setRaw ("modSync", 1.0f);
        h.setRaw ("bpm", bpm);
        h.setRaw ("lfo1Division", 4.0f);
        for (auto v : renderLfos (h, 2048).lfo[0])
            ASSERT_TRUE (std::isfinite (v)) << "bpm " << bpm;
        EXPECT_TRUE (std::isfinite (h.processor.lfoPhase[0])) << "bpm " << bpm;
    }

    // A phase that has gone non-finite starts again from 0.
    ProcessorDriver h;
    h.setRaw ("lfo1Shape", (float) vant::lfoTriangle);
    h.setRaw ("lfo1Amount", 10.0f);
    h.processor.lfoPhase[0] = nan;
    h.processor.lfoPhase[1] = inf;
    // The first sample is written at phase 0 and the phase moves on after each sample, which
    // leaves four steps behind it.
    h.block (4);
    EXPECT_EQ (h.lfoBlock (0)[0], -1.0f);
    EXPECT_NEAR (h.processor.lfoPhase[0], 4 * 2.0f / 48000.0f, 1e-7f);
    EXPECT_NEAR (h.processor.lfoPhase[1], 4 * 4.0f / 48000.0f, 1e-7f);

    // Before any preparation the sample rate is 0: the phases stand still rather than divide by it.
    VantaroAudioProcessor fresh;
    // Called directly, without a driver, which would prepare the processor. The buffers must still
    // grow to 64 samples, and a sine standing at phase 0 gives 0.
    fresh.renderLfos (64);
    EXPECT_EQ (fresh.lfoPhase[0], 0.0f);
    EXPECT_EQ (fresh.lfoBuffers[0][63], 0.0f);
}

TEST (Lfos, ModOnOffGivesTheVoicesNothingWhileThePhasesRunOn)
{
    // LFO 1 patched into oscillator 1's pitch, a held note in each processor.
    const auto render = [] (bool modOn, float amount, float& phaseAfter)
    {
        ProcessorDriver h;
        // Each LFO feeds the pitch of its own oscillator; without these patches the amounts could
        // not reach the sound.
        h.processor.patchRoutingMask = patchBit (kPatchLfo1Out, kPatchPitch1) | patchBit (kPatchLfo2Out, kPatchPitch2);
        h.setRaw ("modOn", modOn ? 1.0f : 0.0f);
        h.setRaw ("lfo1Amount", amount);
        h.setRaw ("lfo2Amount", amount);
        h.setRaw ("lfo1Rate", 6.0f);
        h.noteOn (57, 127);
        const auto out = h.renderBlocks (40 * h.blockSize);
        phaseAfter = h.processor.lfoPhase[0];
        return out;
    };

    float phaseOff = 0, phaseStill = 0, phaseOn = 0;
    const auto modOff = render (false, 20.0f, phaseOff);
    // An amount of 0 with modulation on is the yardstick for silence from the LFOs: the
    // switched-off render must match it sample for sample although its amount is 20.
    const auto still = render (true, 0.0f, phaseStill);
    const auto modulated = render (true, 20.0f, phaseOn);

    ASSERT_GT (measure::peak (still), 0.01f) << "the note sounds";
    EXPECT_NE (modulated, still) << "the patch carries the LFOs while modulation is on";
    EXPECT_EQ (modOff, still) << "with modulation off the voices hear no LFO";
    EXPECT_EQ (phaseOff, phaseOn) << "the LFOs run on regardless";
    // 20480 samples at 6 Hz are 2.56 cycles, so the phase ends near 0.56.
    EXPECT_NEAR (phaseOff, std::fmod (40.0f * 512.0f * 6.0f / 48000.0f, 1.0f), 1e-3f);
}
