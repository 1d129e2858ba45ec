#pragma once

#include "TptFilter.h"
#include "Vectors.h"

// The voice filter of up to eight voices run together, one voice per lane: each voice's filter is a serial chain
// that waits on itself every sample, so eight independent chains side by side cost about what one does. The
// equations are TptFilter's, lane by lane; the frequency warp and the shaper come from FilterMath.h. A lane's
// state is taken from its voice's TptFilter objects before a block and handed back after it; lanes without a
// voice are computed on zeros and never handed back. Signals are rows of eight floats, one row per sample. The
// loops over the rows are built for the baseline and for AVX2 (VoiceFilterLanes.cpp), which take the same float
// operations, so the sound does not depend on the CPU.
struct VoiceFilterLanes
{
    static constexpr int kLanes = 8;

    struct Stage
    {
        Float8 s1 {}, s2 {}; // integrator states
        Float8 damping {};   // 1 / resonance
    };

    Stage first, second; // the two lowpass stages, or the band-pass / high-pass filter in `first`
    Float8 rate = Float8 {} + 44100.0f; // each lane's sample rate (a lane without a voice keeps this one)

    // Takes a voice's filter state into a lane (second may be null when only one stage runs).
    void take (int lane, const TptFilter& stage1, const TptFilter* stage2) noexcept
    {
        takeStage (first, lane, stage1);
        if (stage2 != nullptr)
            takeStage (second, lane, *stage2);
        rate[lane] = (float) stage1.getSampleRate();
        lastCutoff = Float8 {};
    }

    // Hands a lane's state back, with the last cutoff and its coefficients.
    void give (int lane, TptFilter& stage1, TptFilter* stage2) const noexcept
    {
        giveStage (first, lane, stage1, h1);
        if (stage2 != nullptr)
            giveStage (second, lane, *stage2, h2);
    }

    // The lowpass pair: stage 1 at resonance 0.5, then 0.85 x tanh (1.4 x), then stage 2 at its resonance,
    // both at the row's cutoffs. x is filtered in place.
    void lowpass (float* x, const float* cutoffs, int rows) noexcept;

    // The single band-pass (output times scale) or high-pass filter.
    void bandOrHighpass (bool bandpass, float scale, float* x, const float* cutoffs, int rows) noexcept;

    // The warp and both stages' second coefficients for a row of cutoffs; kept while no lane's cutoff moves.
    void coefficients (const float* row, bool bothStages) noexcept;

    // One sample of a stage in every lane, with the row's coefficients g and h.
    static void tick (Stage& s, const Float8& in, const Float8& g, const Float8& h, Float8& hp, Float8& bp, Float8& lp) noexcept;

    Float8 lastCutoff {}, g {}, h1 {}, h2 {};

private:
    static void takeStage (Stage& stage, int lane, const TptFilter& filter) noexcept
    {
        stage.s1[lane] = filter.getState1();
        stage.s2[lane] = filter.getState2();
        stage.damping[lane] = filter.getDamping();
    }

    void giveStage (const Stage& stage, int lane, TptFilter& filter, const Float8& h) const noexcept
    {
        filter.setState (stage.s1[lane], stage.s2[lane]);
        filter.setCoefficients (lastCutoff[lane], g[lane], h[lane]);
    }
};
