#include "VoiceFilterLanes.h"

#include "FilterMath.h"
#include "LaneBuilds.h"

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

VANTARO_LANES_INLINE void VoiceFilterLanes::tick (Stage& s, const Float8& in, const Float8& h, Float8& hp, Float8& bp, Float8& lp) const noexcept
{
    hp = h * (in - s.s1 * (g + s.damping) - s.s2);
    bp = hp * g + s.s1;
    s.s1 = hp * g + bp;
    lp = bp * g + s.s2;
    s.s2 = bp * g + lp;
}

// The row loops; the AVX2 build holds a row in one register instead of two (four for the double steps).

VANTARO_LANE_BUILDS void VoiceFilterLanes::lowpass (float* x, const float* cutoffs, int rows) noexcept
{
    for (int i = 0; i < rows; ++i)
    {
        coefficients (cutoffs + i * kLanes, true);
        Float8 in, hp, bp, lp;
        std::memcpy (&in, x + i * kLanes, sizeof in);
        tick (first, in, h1, hp, bp, lp);
        Float8 shaped = 1.4f * lp;
        smoothTanh (shaped);
        shaped = 0.85f * shaped;
        tick (second, shaped, h2, hp, bp, lp);
        std::memcpy (x + i * kLanes, &lp, sizeof lp);
    }
}

VANTARO_LANE_BUILDS void VoiceFilterLanes::bandOrHighpass (bool bandpass, float scale, float* x, const float* cutoffs, int rows) noexcept
{
    for (int i = 0; i < rows; ++i)
    {
        coefficients (cutoffs + i * kLanes, false);
        Float8 in, hp, bp, lp;
        std::memcpy (&in, x + i * kLanes, sizeof in);
        tick (first, in, h1, hp, bp, lp);
        const Float8 out = bandpass ? bp * scale : hp;
        std::memcpy (x + i * kLanes, &out, sizeof out);
    }
}
