/*
 * Shapes a run of samples, choosing the curve once per call rather than per sample. The two tanh
 * curves go through tanhRun in groups of eight; leftover samples and every other type go through
 * waveshape one at a time. Nothing is kept between calls.
 */
#include "ShaperLanes.h"

#include "LaneBuilds.h"
#include "LibraryTanh.h"
#include "Waveshaper.h"

#include <cstring>

namespace
{
// The overdrive and tube curves of waveshape, lane by lane, in place.
template <DistortionType Type>
VANTARO_LANES_INLINE void tanhCurve (Float8& x, float distDrive) noexcept
{
    const float d = distDrive / 10.0f;
    const Float8 zero {}, one = zero + 1.0f, minusOne = zero - 1.0f;
    Float8 y;
    if constexpr (Type == DistortionType::overdrive)
    {
        // At distDrive 10, d is 1 and the gain 26, so x = 0.1 gives v = 2.6 and y = 3.38 going
        // into tanh.
        const Float8 v = (25.0f * d + 1.0f) * x;
        y = v >= 0.0f ? 1.3f * v : 0.75f * v;
        librarytanh::tanh (y);
    }
    else
    {
        const Float8 v = (10.0f * d + 1.0f) * x;
        const auto rising = v >= 0.0f;
        y = rising ? 0.9f * v : 1.1f * v;
        librarytanh::tanh (y);
        // Negative lanes level off at -0.92, positive ones at 1.
        y = rising ? y : 0.92f * y;
    }
    x = y < -1.0f ? minusOne : (1.0f < y ? one : y); // juce::jlimit (-1, 1, y)
}

template <DistortionType Type>
VANTARO_LANES_INLINE void tanhRun (const float* in, float* out, int n, float distDrive) noexcept
{
    int i = 0;
    // With n = 20, two groups run and samples 16 to 19 are left for the scalar loop.
    for (; i + 8 <= n; i += 8)
    {
        Float8 x;
        // Copying through memcpy lets in and out have any float alignment.
        std::memcpy (&x, in + i, sizeof x);
        tanhCurve<Type> (x, distDrive);
        std::memcpy (out + i, &x, sizeof x);
    }
    for (; i < n; ++i)
        out[i] = waveshape (in[i], (int) Type, distDrive);
}
} // namespace

VANTARO_LANE_BUILDS
void waveshapeRun (const float* in, float* out, int n, int distType, float distDrive) noexcept
{
    if (distType == (int) DistortionType::overdrive)
        tanhRun<DistortionType::overdrive> (in, out, n, distDrive);
    else if (distType == (int) DistortionType::tube)
        tanhRun<DistortionType::tube> (in, out, n, distDrive);
    else
        for (int i = 0; i < n; ++i)
            out[i] = waveshape (in[i], distType, distDrive);
}
