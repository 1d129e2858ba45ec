#include "UnisonBank.h"

#include "LaneBuilds.h"

// The lane loops of UnisonBank::step. Conditions use & rather than && so the loops have no branches; the build
// options of this file (CMakeLists.txt) let GCC turn the selects into vector blends.

namespace
{
// Floor by truncation: SSE2 converts whole vectors to integers but has no floor instruction.
inline float floorByTruncation (float x) noexcept
{
    const float whole = (float) (int) x;
    return whole > x ? whole - 1.0f : whole;
}

// polyBlep without data-dependent control flow: the numerator of the branch that polyBlep would take is chosen
// first, so one division serves both branches and gives the same value.
inline float polyBlepSelect (float t, float dt) noexcept
{
    const bool rising = t < dt;
    const float x = (t - (rising ? 0.0f : 1.0f)) / dt; // t - 0 is t exactly
    const float below = 2.0f * x - x * x - 1.0f;
    const float above = x * x + 2.0f * x + 1.0f;
    return rising ? below : (t > 1.0f - dt ? above : 0.0f);
}

// foldPhase of the plain oscillator step, written for vector lanes; the floor is exact either way, so the
// result is the same.
inline float foldLane (float p) noexcept
{
    const float bounded = ((p > -8388608.0f) & (p < 8388608.0f)) ? p : 0.0f;
    float folded = bounded - floorByTruncation (bounded);
    folded = folded < 1.0f ? folded : 0.0f;
    return ((p >= 0.0f) & (p < 1.0f)) ? p : folded;
}

// A lane is near an edge of a saw or square when polyBlep has something to add at its phase t.
inline int nearEdge (float t, float dt) noexcept
{
    return (t < dt) | (t > 1.0f - dt);
}

// A lane's value at phase p, with polyBlep's correction near an edge when Edges (without it, polyBlep would add
// exactly 0 there).
template <Waveform W, bool Edges>
inline float laneValue (float p, float dt, float& tri) noexcept
{
    if constexpr (W == Waveform::saw)
    {
        const float value = 2.0f * p - 1.0f;
        return Edges ? value - polyBlepSelect (p, dt) : value;
    }
    else if constexpr (W == Waveform::square)
    {
        const float value = p < 0.5f ? 1.0f : -1.0f;
        if constexpr (! Edges)
            return value;
        const float shifted = p + 0.5f;
        const float q = shifted >= 1.0f ? shifted - 1.0f : shifted;
        return value + polyBlepSelect (p, dt) - polyBlepSelect (q, dt);
    }
    else if constexpr (W == Waveform::sine)
    {
        return std::sin (kTwoPi * p);
    }
    else
    {
        float t = tri + 4.0f * dt * (p < 0.5f ? 1.0f : -1.0f);
        t = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
        tri = t;
        return t;
    }
}

// Steps lanes 0 .. Width - 1, Width being the bank's stepped width (1, 4, 8 or 16) at or above its count. Most
// samples have no lane near a saw's or square's edge: the lanes are stepped without polyBlep, and only when some
// lane is near an edge are the values worked out again with it, from the phases the step started at. Kept out of
// line, so that step below stays a single jump into it.
template <Waveform W, int Width>
VANTARO_LANE_BUILDS __attribute__ ((noinline)) float stepLanes (UnisonBank& bank, float hz, bool sync, float& firstValue) noexcept
{
    alignas (32) float values[UnisonBank::Lanes];
    alignas (32) float starts[UnisonBank::Lanes];
    const float keep = sync ? 0.0f : 1.0f; // phases are finite and >= 0, so keep 0 gives exactly 0
    constexpr bool hasEdges = W == Waveform::saw || W == Waveform::square;

    int nearAnEdge = 0;
    for (int i = 0; i < Width; ++i)
    {
        const float p = bank.phase[i] * keep;
        const float dt = bank.ratio[i] * hz / bank.sampleRate;
        float tri = bank.triangle[i];
        const float value = laneValue<W, false> (p, dt, tri);
        if constexpr (W == Waveform::saw)
            nearAnEdge |= nearEdge (p, dt);
        else if constexpr (W == Waveform::square)
        {
            const float shifted = p + 0.5f;
            nearAnEdge |= nearEdge (p, dt) | nearEdge (shifted >= 1.0f ? shifted - 1.0f : shifted, dt);
        }

        const float advanced = p + dt;
        const bool hasWrapped = advanced >= 1.0f;
        const float next = hasWrapped ? advanced - 1.0f : advanced;

        // Lanes of the width at or above the count are stepped too (store() never writes them back), but add
        // nothing.
        if constexpr (hasEdges)
            starts[i] = p;
        bank.phase[i] = next;
        bank.increment[i] = dt;
        if constexpr (W == Waveform::triangle)
            bank.triangle[i] = tri;
        bank.wrapped[i] = hasWrapped ? 1.0f : 0.0f;
        values[i] = value * bank.live[i]; // value is finite, so x 0 is an exact 0
    }

    if constexpr (hasEdges)
        if (nearAnEdge != 0)
            for (int i = 0; i < Width; ++i)
            {
                float unusedTriangle = 0.0f;
                values[i] = laneValue<W, true> (starts[i], bank.increment[i], unusedTriangle) * bank.live[i];
            }

    // Phases start in [0, 1), so at a frequency from 0 up to the bank's safe one every increment is below 1 and
    // the single wrap keeps them there. Otherwise (a negative frequency from the patch bay, or one near the
    // sample rate) they are folded: foldLane keeps a phase in [0, 1) as it is, so only those outside change.
    if (! ((hz >= 0.0f) & (hz <= bank.safeHz)))
        for (int i = 0; i < Width; ++i)
            bank.phase[i] = foldLane (bank.phase[i]);

    firstValue = values[0];

    // Four partial sums, lane i into sum i % 4, whatever the width: the sum is the same to the bit at every
    // width, since the lanes a narrower width leaves out would only have added exact zeros.
    float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    if constexpr (Width == 1)
        partial[0] += values[0];
    else
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 4 // the four partial sums stay in one register
#endif
        for (int i = 0; i < Width; i += 4)
            for (int k = 0; k < 4; ++k)
                partial[k] += values[i + k];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

} // namespace

// One jump on the wave and the width together (both fixed for the block), straight to the loop for them.
float UnisonBank::step (float hz, Waveform wave, bool sync, float& firstValue) noexcept
{
    switch ((int) wave * 4 + widthIndex)
    {
        case 0:  return stepLanes<Waveform::saw, 1> (*this, hz, sync, firstValue);
        case 1:  return stepLanes<Waveform::saw, 4> (*this, hz, sync, firstValue);
        case 2:  return stepLanes<Waveform::saw, 8> (*this, hz, sync, firstValue);
        case 3:  return stepLanes<Waveform::saw, UnisonBank::Lanes> (*this, hz, sync, firstValue);
        case 4:  return stepLanes<Waveform::square, 1> (*this, hz, sync, firstValue);
        case 5:  return stepLanes<Waveform::square, 4> (*this, hz, sync, firstValue);
        case 6:  return stepLanes<Waveform::square, 8> (*this, hz, sync, firstValue);
        case 7:  return stepLanes<Waveform::square, UnisonBank::Lanes> (*this, hz, sync, firstValue);
        case 8:  return stepLanes<Waveform::triangle, 1> (*this, hz, sync, firstValue);
        case 9:  return stepLanes<Waveform::triangle, 4> (*this, hz, sync, firstValue);
        case 10: return stepLanes<Waveform::triangle, 8> (*this, hz, sync, firstValue);
        case 12: return stepLanes<Waveform::sine, 1> (*this, hz, sync, firstValue);
        case 13: return stepLanes<Waveform::sine, 4> (*this, hz, sync, firstValue);
        case 14: return stepLanes<Waveform::sine, 8> (*this, hz, sync, firstValue);
        case 15: return stepLanes<Waveform::sine, UnisonBank::Lanes> (*this, hz, sync, firstValue);
        default: return stepLanes<Waveform::triangle, UnisonBank::Lanes> (*this, hz, sync, firstValue);
    }
}
