#pragma once

#include <cstdint>

// Math for the voice filter, eight voices at a time: one voice per lane of a vector of eight floats (two SSE
// registers, or one AVX2 register where the caller is built for it). Every lane does the same float operations
// as a lone voice would, so a voice sounds the same whichever lane it takes. Vectors are handed by reference
// (by value they would change the calling convention between the SSE and AVX builds) and the helpers are always
// inlined, so that each build gets its own copy.

using Float8 = float __attribute__ ((vector_size (32)));
using Int32x8 = std::int32_t __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Int64x8 = std::int64_t __attribute__ ((vector_size (64)));

#define VANTARO_LANES_INLINE inline __attribute__ ((always_inline))

// tanh for the filter's inter-stage shaper, in place. Evaluated in double from a polynomial exponential, with no
// branches, so that it runs in vector lanes and agrees with the library's tanh to within a float rounding step:
// tanh a = (e^2a - 1) / (e^2a + 1), with e^y = 2^k e^r, |r| <= ln 2 / 2, and e^r - 1 from its series to r^10
// (relative error below 1e-11). At tiny a, e^2a - 1 comes from the series alone, so nothing cancels.
VANTARO_LANES_INLINE void smoothTanh (Float8& x) noexcept
{
    const Double8 signedX = __builtin_convertvector (x, Double8);
    Double8 a = signedX < 0.0 ? -signedX : signedX;
    a = a < 20.0 ? a : 20.0; // tanh 20 is 1 in float, and 2^58 stays far from the exponent's limit
    const Double8 y = 2.0 * a;

    // k = round (y / ln 2): adding 1.5 x 2^52 leaves k in the low bits of the mantissa.
    constexpr double shifter = 6755399441055744.0;
    const Double8 shifted = y * 1.4426950408889634 + shifter;
    const Double8 k = shifted - shifter;
    const Double8 r = (y - k * 0.6931471803691238) - k * 1.9082149292705877e-10; // ln 2 in two parts

    Double8 series = r * (1.0 / 3628800.0) + 1.0 / 362880.0;
    series = series * r + 1.0 / 40320.0;
    series = series * r + 1.0 / 5040.0;
    series = series * r + 1.0 / 720.0;
    series = series * r + 1.0 / 120.0;
    series = series * r + 1.0 / 24.0;
    series = series * r + 1.0 / 6.0;
    series = series * r + 0.5;
    series = series * r + 1.0;

    // 2^k from k + 1023 put into the exponent field.
    const Double8 biased = shifted + 1023.0;
    const Double8 scale = (Double8) (((Int64x8) biased) << 52);

    const Double8 expMinusOne = (scale - 1.0) + scale * (r * series);
    const Double8 magnitude = expMinusOne / (expMinusOne + 2.0);
    x = __builtin_convertvector (signedX < 0.0 ? -magnitude : magnitude, Float8);
}

// The same shaper for one value (lane 0 of a vector), as the filter lanes compute it.
inline float smoothTanh (float x) noexcept
{
    Float8 lanes { x };
    smoothTanh (lanes);
    return lanes[0];
}

// The state-variable filter's frequency warp tan (pi u), u = cutoff / sample rate in 0 .. 0.5, in float. Above a
// quarter of the rate it is taken as cot (pi (0.5 - u)) (0.5 - u is exact there), so both halves use the series
// of sin and cos on 0 .. pi/4 (relative error below 1e-8), and the result is within a few float rounding steps.
VANTARO_LANES_INLINE void warpGain (const Float8& u, Float8& g) noexcept
{
    const auto upper = u > 0.25f;
    const Float8 t = upper ? 0.5f - u : u;
    const Float8 x = t * 3.14159265f;
    const Float8 x2 = x * x;
    const Float8 sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    const Float8 cosine = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f
                                                                                           + x2 * (-1.0f / 3628800.0f)))));
    g = (upper ? cosine : sine) / (upper ? sine : cosine);
}
