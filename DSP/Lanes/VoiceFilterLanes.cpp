#include "VoiceFilterLanes.h"

#include "LaneBuilds.h"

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
