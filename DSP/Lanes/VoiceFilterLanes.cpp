#include "VoiceFilterLanes.h"

#include "FilterMath.h"
#include "LaneBuilds.h"

#include <algorithm>
#include <cstring>

VANTARO_LANES_INLINE void VoiceFilterLanes::coefficients (const float* row, bool bothStages) noexcept
{
    Float8 cutoff;
    std::memcpy (&cutoff, row, sizeof cutoff);
    if (std::memcmp (&cutoff, &lastCutoff, sizeof cutoff) == 0)
        return;
    lastCutoff = cutoff;
    warpGain (cutoff, rate, g);
    secondCoefficient (g, first.damping, h1);
    if (bothStages)
        secondCoefficient (g, second.damping, h2);
}

VANTARO_LANES_INLINE void VoiceFilterLanes::tick (Stage& s, const Float8& in, const Float8& g, const Float8& h, Float8& hp,
                                                   Float8& bp, Float8& lp) noexcept
{
    hp = h * (in - s.s1 * (g + s.damping) - s.s2);
    bp = hp * g + s.s1;
    s.s1 = hp * g + bp;
    lp = bp * g + s.s2;
    s.s2 = bp * g + lp;
}

// The row loops; the AVX2 build holds a row in one register instead of two (four for the double steps). The
// coefficients of a run of rows are worked out first, in a loop of their own: they do not depend on the filter's
// state, so their rows overlap one another instead of waiting between the filter's serial steps.

namespace
{
constexpr int kRowsAtOnce = 32;

// Runs `step (row, in, g, h1, h2)` over the rows of x, each row's coefficients worked out beforehand in runs of
// kRowsAtOnce rows; step returns the filtered row.
template <typename Step>
VANTARO_LANES_INLINE void filterRows (VoiceFilterLanes& filter, float* x, const float* cutoffs, int rows, bool bothStages,
                                      Step&& step) noexcept
{
    Float8 g[kRowsAtOnce], h1[kRowsAtOnce], h2[kRowsAtOnce];
    for (int done = 0; done < rows; done += kRowsAtOnce)
    {
        const int n = std::min (kRowsAtOnce, rows - done);
        for (int i = 0; i < n; ++i)
        {
            filter.coefficients (cutoffs + (done + i) * VoiceFilterLanes::kLanes, bothStages);
            g[i] = filter.g;
            h1[i] = filter.h1;
            h2[i] = filter.h2;
        }
        for (int i = 0; i < n; ++i)
        {
            float* row = x + (done + i) * VoiceFilterLanes::kLanes;
            Float8 in;
            std::memcpy (&in, row, sizeof in);
            const Float8 out = step (in, g[i], h1[i], h2[i]);
            std::memcpy (row, &out, sizeof out);
        }
    }
}
} // namespace

VANTARO_LANE_BUILDS void VoiceFilterLanes::lowpass (float* x, const float* cutoffs, int rows) noexcept
{
    filterRows (*this, x, cutoffs, rows, true, [this] (const Float8& in, const Float8& gain, const Float8& stage1, const Float8& stage2) VANTARO_LANES_INLINE_LAMBDA
    {
        Float8 hp, bp, lp;
        tick (first, in, gain, stage1, hp, bp, lp);
        Float8 shaped = 1.4f * lp;
        smoothTanh (shaped);
        shaped = 0.85f * shaped;
        tick (second, shaped, gain, stage2, hp, bp, lp);
        return lp;
    });
}

VANTARO_LANE_BUILDS void VoiceFilterLanes::bandOrHighpass (bool bandpass, float scale, float* x, const float* cutoffs, int rows) noexcept
{
    filterRows (*this, x, cutoffs, rows, false, [this, bandpass, scale] (const Float8& in, const Float8& gain, const Float8& h, const Float8&) VANTARO_LANES_INLINE_LAMBDA
    {
        Float8 hp, bp, lp;
        tick (first, in, gain, h, hp, bp, lp);
        return bandpass ? bp * scale : hp;
    });
}
