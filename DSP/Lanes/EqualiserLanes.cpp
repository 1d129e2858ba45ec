#include "Equaliser.h"

#include "LaneBuilds.h"
#include "Vectors.h"

#include <cstring>

namespace
{
// The same section of the left and the right row over a run of interleaved left/right samples, one channel per
// lane of a pair of doubles: each lane takes the very operations of Section::process. The states stay unflushed
// until the block ends, as they would over the whole block.
VANTARO_LANES_INLINE void runSectionPair (WetEQ::Section& left, WetEQ::Section& right, float* pairs, int numFrames) noexcept
{
    const Double2 b0 { left.b0, right.b0 }, b1 { left.b1, right.b1 }, b2 { left.b2, right.b2 };
    const Double2 a1 { left.a1, right.a1 }, a2 { left.a2, right.a2 };
    Double2 z1 { left.s1, right.s1 }, z2 { left.s2, right.s2 };
    for (int i = 0; i < numFrames; ++i)
    {
        Float2 in;
        std::memcpy (&in, pairs + 2 * i, sizeof in);
        const Double2 x = __builtin_convertvector (in, Double2);
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        const Float2 out = __builtin_convertvector (y, Float2);
        std::memcpy (pairs + 2 * i, &out, sizeof out);
    }
    left.s1 = z1[0];
    left.s2 = z2[0];
    right.s1 = z1[1];
    right.s2 = z2[1];
}
} // namespace

// Both channels together: in runs of interleaved samples, each run through every active section in turn (section
// by section, as over the whole block: a section's output at a sample depends only on what came before it). Built
// for AVX2 too, which takes the same operations (no FMA), picked at load time.
VANTARO_LANE_BUILDS
void WetEQ::processStereo (float* left, float* right, int numSamples) noexcept
{
    constexpr int kRunFrames = 128;
    alignas (16) float pairs[2 * kRunFrames];

    for (int start = 0; start < numSamples; start += kRunFrames)
    {
        const int n = juce::jmin (kRunFrames, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = left[start + i];
            pairs[2 * i + 1] = right[start + i];
        }
        for (int j = 0; j < activeSections; ++j)
            runSectionPair (filters[0][j], filters[1][j], pairs, n);
        for (int i = 0; i < n; ++i)
        {
            left[start + i] = pairs[2 * i];
            right[start + i] = pairs[2 * i + 1];
        }
    }

    for (auto& row : filters)
        for (int j = 0; j < activeSections; ++j)
        {
            row[j].s1 = Section::flushed (row[j].s1);
            row[j].s2 = Section::flushed (row[j].s2);
        }
}
