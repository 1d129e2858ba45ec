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

struct RowCoefficients
{
    Float8 g[kRowsAtOnce], h1[kRowsAtOnce], h2[kRowsAtOnce];
};
} // namespace

VANTARO_LANE_BUILDS void VoiceFilterLanes::lowpass (float* x, const float* cutoffs, int rows) noexcept
{
    RowCoefficients c;
    for (int done = 0; done < rows; done += kRowsAtOnce)
    {
        const int n = std::min (kRowsAtOnce, rows - done);
        for (int i = 0; i < n; ++i)
        {
            coefficients (cutoffs + (done + i) * kLanes, true);
            c.g[i] = g;
            c.h1[i] = h1;
            c.h2[i] = h2;
        }
        for (int i = 0; i < n; ++i)
        {
            float* row = x + (done + i) * kLanes;
            Float8 in, hp, bp, lp;
            std::memcpy (&in, row, sizeof in);
            tick (first, in, c.g[i], c.h1[i], hp, bp, lp);
            Float8 shaped = 1.4f * lp;
            smoothTanh (shaped);
            shaped = 0.85f * shaped;
            tick (second, shaped, c.g[i], c.h2[i], hp, bp, lp);
            std::memcpy (row, &lp, sizeof lp);
        }
    }
}

VANTARO_LANE_BUILDS void VoiceFilterLanes::bandOrHighpass (bool bandpass, float scale, float* x, const float* cutoffs, int rows) noexcept
{
    RowCoefficients c;
    for (int done = 0; done < rows; done += kRowsAtOnce)
    {
        const int n = std::min (kRowsAtOnce, rows - done);
        for (int i = 0; i < n; ++i)
        {
            coefficients (cutoffs + (done + i) * kLanes, false);
            c.g[i] = g;
            c.h1[i] = h1;
        }
        for (int i = 0; i < n; ++i)
        {
            float* row = x + (done + i) * kLanes;
            Float8 in, hp, bp, lp;
            std::memcpy (&in, row, sizeof in);
            tick (first, in, c.g[i], c.h1[i], hp, bp, lp);
            const Float8 out = bandpass ? bp * scale : hp;
            std::memcpy (row, &out, sizeof out);
        }
    }
}
