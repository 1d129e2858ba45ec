// The distortion's eight-lane tanh against the C library's tanhf, float for float: over bit patterns spread across
// every float (both signs, the infinities and NaNs) and densely where its branches meet.

#include <gtest/gtest.h>

#include "Lanes/LibraryTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The inputs whose lanes differ from std::tanh (NaNs count as equal), at most a few of them.
std::vector<float> mismatches (const std::vector<float>& inputs)
{
    std::vector<float> found;
    for (size_t start = 0; start + 8 <= inputs.size() && found.size() < 5; start += 8)
    {
        Float8 x;
        for (int i = 0; i < 8; ++i)
            x[i] = inputs[start + (size_t) i];
        Float8 y = x;
        librarytanh::tanh (y);
        for (int i = 0; i < 8; ++i)
        {
            const float expected = std::tanh (x[i]);
            const bool bothNaN = std::isnan (expected) && std::isnan (y[i]);
            if (! bothNaN && bitsOf (y[i]) != bitsOf (expected))
                found.push_back (x[i]);
        }
    }
    return found;
}
} // namespace

TEST (LibraryTanh, GivesTheLibrarysFloatAcrossEveryFloat)
{
    std::vector<float> inputs;
    for (std::uint64_t bits = 0; bits < (std::uint64_t { 1 } << 32); bits += 251) // every sign, exponent and NaN
        inputs.push_back (fromBits ((std::uint32_t) bits));
    for (float x : { 0.0f, -0.0f, INFINITY, -INFINITY, NAN })
        inputs.push_back (x);
    while (inputs.size() % 8 != 0)
        inputs.push_back (1.0f);

    const auto found = mismatches (inputs);
    EXPECT_TRUE (found.empty()) << "first mismatch at " << (found.empty() ? 0.0f : found[0]);
}

TEST (LibraryTanh, GivesTheLibrarysFloatWhereItsBranchesMeet)
{
    // |x| near 2^-55, the tiny arguments of its exponential (2^-26), 0.5 ln 2 / 2, 1.5 ln 2 / 2, 1, where the
    // exponential's reduction steps by ln 2 (up to 22), and 22: every float within 4096 steps of each.
    std::vector<float> centres { 0x1p-55f, 0x1p-26f, 0.17328680f, 0.51986039f, 1.0f, 22.0f };
    for (int k = 2; k < 64; ++k)
        centres.push_back (0.5f * ((float) k - 0.5f) * 0.69314718f);

    std::vector<float> inputs;
    for (float centre : centres)
        for (float sign : { 1.0f, -1.0f })
        {
            const std::uint32_t middle = bitsOf (sign * centre);
            for (std::uint32_t step = 0; step < 8192; ++step)
                inputs.push_back (fromBits (middle - 4096 + step));
        }

    const auto found = mismatches (inputs);
    EXPECT_TRUE (found.empty()) << "first mismatch at " << (found.empty() ? 0.0f : found[0]);
}
