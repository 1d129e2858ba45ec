#pragma once

#include "Vectors.h"

// tanh of eight floats at once, giving in every lane the very float that the C library's tanhf (GNU libm's
// generic float tanh, as built for x86-64) gives: the same float operations in the same order, with the
// library's branches taken as selects. The distortion shapes whole runs of samples with it, and sounds as it did
// when it called std::tanh sample by sample.
namespace librarytanh
{
using Uint32x8 = std::uint32_t __attribute__ ((vector_size (32)));

// y with k added to its exponent, as the library does it on the bits.
VANTARO_LANES_INLINE void scaleByPowerOfTwo (Float8& y, const Int32x8& k) noexcept
{
    y = (Float8) ((Uint32x8) y + ((Uint32x8) k << 23));
}

// expm1f for the arguments tanhf gives it (-2 < x <= 0, or 2 <= x < 44), in place.
VANTARO_LANES_INLINE void expm1ForTanh (Float8& x) noexcept
{
    constexpr float one = 1.0f, ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f, q4 = 4.0082177293e-06f,
                    q5 = -2.0109921195e-07f;
    const Float8 zero {};
    const Int32x8 zeroBits {};
    const Int32x8 hx = ((Int32x8) x) & 0x7fffffff;
    const Int32x8 positive = ((Int32x8) x) >= 0;

    // Argument reduction: x = k ln2 + r, r in the primary range, c the rounding error of r.
    const Int32x8 reduced = hx > 0x3eb17218;  // |x| > 0.5 ln2
    const Int32x8 nearLn2 = hx < 0x3F851592;  // and |x| < 1.5 ln2: k is +-1
    const Float8 hiNear = positive ? x - ln2Hi : x + ln2Hi;
    const Float8 loNear = positive ? zero + ln2Lo : zero - ln2Lo;
    const Int32x8 kNear = positive ? zeroBits + 1 : zeroBits - 1;
    const Int32x8 kFar = __builtin_convertvector (invLn2 * x + (positive ? zero + 0.5f : zero - 0.5f), Int32x8);
    const Float8 tFar = __builtin_convertvector (kFar, Float8);
    const Float8 hiFar = x - tFar * ln2Hi;
    const Float8 loFar = tFar * ln2Lo;
    const Float8 hi = nearLn2 ? hiNear : hiFar;
    const Float8 lo = nearLn2 ? loNear : loFar;
    const Float8 reducedX = hi - lo;
    const Float8 c = reduced ? (hi - reducedX) - lo : zero;
    const Int32x8 k = reduced ? (nearLn2 ? kNear : kFar) : zeroBits;
    const Float8 r = reduced ? reducedX : x;

    // The primary range.
    const Float8 hfx = 0.5f * r;
    const Float8 hxs = r * hfx;
    const Float8 r1 = one + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const Float8 t = 3.0f - r1 * hfx;
    const Float8 e = hxs * ((r1 - t) / (6.0f - r * t));
    const Float8 ifKIsZero = r - (r * e - hxs);

    Float8 ek = r * (e - c) - c;
    ek -= hxs;
    const Float8 ifKIsMinusOne = 0.5f * (r - ek) - 0.5f;
    const Float8 ifKIsOne = r < -0.25f ? -2.0f * (ek - (r + 0.5f)) : one + 2.0f * (r - ek);
    Float8 ifKIsFar = one - (ek - r); // k <= -2 or k > 56
    scaleByPowerOfTwo (ifKIsFar, k);
    ifKIsFar -= one;
    const Int32x8 shift = (k >= 0) & (k < 23) ? k : zeroBits;
    const Float8 belowOne = (Float8) (0x3f800000 - (0x1000000 >> shift)); // 1 - 2^-k
    Float8 ifKIsBelow23 = belowOne - (ek - r);
    scaleByPowerOfTwo (ifKIsBelow23, k);
    const Int32x8 exponent = (k >= 0) & (k <= 0x7f) ? k : zeroBits;
    const Float8 ulpOfOne = (Float8) ((0x7f - exponent) << 23); // 2^-k
    Float8 otherwise = r - (ek + ulpOfOne);
    otherwise += one;
    scaleByPowerOfTwo (otherwise, k);

    Float8 result = k < 23 ? ifKIsBelow23 : otherwise;
    result = (k <= -2) | (k > 56) ? ifKIsFar : result;
    result = k == 1 ? ifKIsOne : result;
    result = k == -1 ? ifKIsMinusOne : result;
    result = k == 0 ? ifKIsZero : result;
    x = hx < 0x33000000 ? x : result; // |x| < 2^-25: x itself
}

// tanhf of every lane, in place.
VANTARO_LANES_INLINE void tanh (Float8& x) noexcept
{
    constexpr float one = 1.0f, two = 2.0f, tiny = 1.0e-30f;
    const Float8 zero {};
    const Int32x8 jx = ((Int32x8) x);
    const Int32x8 ix = jx & 0x7fffffff;
    const Float8 magnitude = (Float8) ix;

    const Int32x8 atLeastOne = ix >= 0x3f800000;
    Float8 t = atLeastOne ? two * magnitude : -two * magnitude;
    expm1ForTanh (t);
    const Float8 quotient = (atLeastOne ? zero + two : -t) / (t + two);
    Float8 z = atLeastOne ? one - quotient : quotient;
    z = ix < 0x41b00000 ? z : zero + (one - tiny); // |x| >= 22: 1
    z = jx >= 0 ? z : -z;

    z = ix < 0x24000000 ? x * (one + x) : z; // |x| < 2^-55
    z = ix == 0 ? x : z;
    // The library's 1/x +- 1 there: +-1 at the infinities, and a NaN as it came (quieted).
    const Float8 ofNonFinite = ix > 0x7f800000 ? x + x : (jx >= 0 ? zero + one : zero - one);
    x = ix >= 0x7f800000 ? ofNonFinite : z;
}
} // namespace librarytanh
