#pragma once

#include "Vectors.h"

// Math for the voice filter, eight voices at a time, one voice per lane (see Vectors.h).

// tanh for the filter's inter-stage shaper, in place. Evaluated in double from a polynomial exponential, with no
// branches, so that it runs in vector lanes; the float it gives is within 1 ulp of the correctly rounded tanh (and
// within 2 ulp of glibc's tanhf):
// tanh a = (e^2a - 1) / (e^2a + 1), with e^y = 2^k e^r, |r| <= ln 2 / 2, and e^r - 1 from its series to r^8
// (relative error below 1e-9). At tiny a, e^2a - 1 comes from the series alone, so nothing cancels.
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

    Double8 series = r * (1.0 / 40320.0) + 1.0 / 5040.0;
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

// The state-variable filter's frequency warp g = tan (pi hz / rate) and its second coefficient
// h = 1 / (1 + damping g + g^2), both as TptFilter takes them from the library (the warp in double, rounded to
// float; h from float products, in double), for cutoffs up to half the rate. Above a quarter of the rate the warp
// is taken as cot (pi (rate / 2 - hz) / rate), the difference exact there; both halves use the series of sin
// and cos on 0 .. pi/4 (relative error below 1e-11), so g is the library's float but for a rare rounding tie.
VANTARO_LANES_INLINE void warpGain (const Float8& hz, const Float8& rate, Float8& g) noexcept
{
    const Double8 f = __builtin_convertvector (hz, Double8);
    const Double8 r = __builtin_convertvector (rate, Double8);
    const auto upper = f > 0.25 * r;
    const Double8 x = ((upper ? 0.5 * r - f : f) / r) * 3.141592653589793;
    const Double8 x2 = x * x;

    Double8 sine = x2 * (1.0 / 39916800.0) - 1.0 / 362880.0; // x^11 / 11!, - x^9 / 9!
    sine = sine * x2 + 1.0 / 5040.0;
    sine = sine * x2 - 1.0 / 120.0;
    sine = sine * x2 + 1.0 / 6.0;
    sine = x - x * x2 * sine;

    Double8 cosine = x2 * (1.0 / 479001600.0) - 1.0 / 3628800.0; // x^12 / 12!, - x^10 / 10!
    cosine = cosine * x2 + 1.0 / 40320.0;
    cosine = cosine * x2 - 1.0 / 720.0;
    cosine = cosine * x2 + 1.0 / 24.0;
    cosine = cosine * x2 - 0.5;
    cosine = 1.0 + x2 * cosine;

    g = __builtin_convertvector ((upper ? cosine : sine) / (upper ? sine : cosine), Float8);
}

VANTARO_LANES_INLINE void secondCoefficient (const Float8& g, const Float8& damping, Float8& h) noexcept
{
    const Double8 sum = 1.0 + __builtin_convertvector (damping * g, Double8) + __builtin_convertvector (g * g, Double8);
    h = __builtin_convertvector (1.0 / sum, Float8);
}
