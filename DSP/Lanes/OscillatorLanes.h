#pragma once

#include "Vectors.h"
#include "Oscillator.h"

#include <cmath>

// The oscillator step of eight independent phase accumulators side by side, one per lane of a Float8: each lane
// takes exactly the float operations of a unison bank's lane (UnisonBankLanes.cpp), so an oscillator sounds the
// same whichever way it is stepped. Selects are vector selects, so no lane's value depends on another's branch.
namespace oscillatorlanes
{
// polyBlep with the numerator of the branch it takes chosen first, so one division serves both branches.
VANTARO_LANES_INLINE void subtractOrAddBlep (const Float8& t, const Float8& dt, float sign, Float8& value) noexcept
{
    const Float8 zero {}, one = zero + 1.0f;
    const auto rising = t < dt;
    const Float8 x = (t - (rising ? zero : one)) / dt;
    const Float8 below = 2.0f * x - x * x - 1.0f;
    const Float8 above = x * x + 2.0f * x + 1.0f;
    const Float8 blep = rising ? below : (t > 1.0f - dt ? above : zero);
    value = sign > 0.0f ? value + blep : value - blep;
}

// The phase half a turn on, wrapped into [0, 1) as the square's second edge takes it.
VANTARO_LANES_INLINE void halfTurnOn (const Float8& p, Float8& q) noexcept
{
    const Float8 shifted = p + 0.5f;
    q = shifted >= 1.0f ? shifted - 1.0f : shifted;
}

// foldPhase, lane by lane: a phase in [0, 1) stays as it is; the floor by truncation is exact below 2^23.
VANTARO_LANES_INLINE void fold (Float8& p) noexcept
{
    const Float8 zero {};
    const Float8 bounded = (p > -8388608.0f) & (p < 8388608.0f) ? p : zero;
    const Float8 whole = __builtin_convertvector (__builtin_convertvector (bounded, Int32x8), Float8);
    Float8 folded = bounded - (whole > bounded ? whole - 1.0f : whole);
    folded = folded < 1.0f ? folded : zero;
    p = (p >= 0.0f) & (p < 1.0f) ? p : folded;
}

// The waveform's value at phase p for increment dt (the triangle integrates into tri); with Edges, polyBlep's
// correction (which adds exactly 0 away from an edge).
template <Waveform W, bool Edges>
VANTARO_LANES_INLINE void value (const Float8& p, const Float8& dt, Float8& tri, Float8& out) noexcept
{
    const Float8 zero {}, one = zero + 1.0f, minusOne = zero - 1.0f;
    if constexpr (W == Waveform::saw)
    {
        out = 2.0f * p - 1.0f;
        if constexpr (Edges)
            subtractOrAddBlep (p, dt, -1.0f, out);
    }
    else if constexpr (W == Waveform::square)
    {
        out = p < 0.5f ? one : minusOne;
        if constexpr (Edges)
        {
            Float8 q;
            halfTurnOn (p, q);
            subtractOrAddBlep (p, dt, 1.0f, out);
            subtractOrAddBlep (q, dt, -1.0f, out);
        }
    }
    else if constexpr (W == Waveform::sine)
    {
        for (int i = 0; i < 8; ++i)
            out[i] = std::sin (kTwoPi * p[i]);
    }
    else
    {
        Float8 t = tri + 4.0f * dt * (p < 0.5f ? one : minusOne);
        t = t < -1.0f ? minusOne : (t > 1.0f ? one : t);
        tri = t;
        out = t;
    }
}

// Whether any lane is near an edge of the waveform at phase p, where polyBlep has something to add.
template <Waveform W>
VANTARO_LANES_INLINE bool anyNearEdge (const Float8& p, const Float8& dt) noexcept
{
    Int32x8 near = (p < dt) | (p > 1.0f - dt);
    if constexpr (W == Waveform::square)
    {
        Float8 q;
        halfTurnOn (p, q);
        near |= (q < dt) | (q > 1.0f - dt);
    }
    return anyLane (near);
}

// Eight oscillators' states, one per lane.
struct Lanes
{
    Float8 phase {}, increment {}, triangle {}, wrapped {};
};

// One step of eight oscillators at frequencies hz (times ratio), each restarting from phase 0 first where keep
// is 0 (keep is 1 elsewhere); out gets their values, taken at the phase before the step as Oscillator::step does.
// Phases are not folded back here (see stepBankOf).
template <Waveform W>
VANTARO_LANES_INLINE void step (Lanes& o, const Float8& ratio, const Float8& hz, const Float8& rate, const Float8& keep,
                                Float8& out) noexcept
{
    const Float8 p = o.phase * keep; // phases are finite and >= 0, so keep 0 gives exactly 0
    const Float8 dt = ratio * hz / rate;
    Float8 tri = o.triangle;
    value<W, false> (p, dt, tri, out);
    if constexpr (W == Waveform::saw || W == Waveform::square)
        if (anyNearEdge<W> (p, dt))
        {
            Float8 unused {};
            value<W, true> (p, dt, unused, out);
        }

    const Float8 zero {};
    const Float8 advanced = p + dt;
    const auto hasWrapped = advanced >= 1.0f;
    o.phase = hasWrapped ? advanced - 1.0f : advanced;
    o.increment = dt;
    if constexpr (W == Waveform::triangle)
        o.triangle = tri;
    o.wrapped = hasWrapped ? zero + 1.0f : zero;
}

// Whether some lane in use (-1 in `used`) has its frequency outside 0 .. safeHz, where an increment may have
// reached 1 or gone negative, so that the phases need folding after the step.
VANTARO_LANES_INLINE bool anyUnsafe (const Float8& hz, const Float8& safeHz, const Int32x8& used) noexcept
{
    const Int32x8 safe = (hz >= 0.0f) & (hz <= safeHz);
    return anyLane (~safe & used);
}

// One sample of a bank's first `count` sub-voices in every lane, summed as UnisonBank::step sums them (sub-voice j
// into partial sum j % 4, then the partial sums in pairs); first is sub-voice 0's value. Where the frequency of a
// lane in use is unsafe every phase is folded, which keeps those in [0, 1) as they are.
template <Waveform W>
VANTARO_LANES_INLINE void stepBankOf (Lanes* osc, const Float8* ratio, int count, const Float8& hz, const Float8& rate,
                                      const Float8& keep, const Float8& safe, const Int32x8& used, Float8& first,
                                      Float8& sum) noexcept
{
    const bool unsafe = anyUnsafe (hz, safe, used);
    Float8 out;
    const auto stepInto = [&] (int j, Float8& partial) VANTARO_LANES_INLINE_LAMBDA
    {
        step<W> (osc[j], ratio[j], hz, rate, keep, out);
        if (unsafe)
            fold (osc[j].phase);
        partial += out;
    };
    Float8 partial[4] {};
    stepInto (0, partial[0]);
    first = out;
    for (int k = 1; k < 4 && k < count; ++k)
        stepInto (k, partial[k]);
    for (int j = 4; j < count; j += 4)
    {
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 4 // the four partial sums stay in registers
#endif
        for (int k = 0; k < 4; ++k)
            if (j + k < count)
                stepInto (j + k, partial[k]);
    }
    sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// stepBankOf for the waveform chosen at run time.
VANTARO_LANES_INLINE void stepBank (Lanes* osc, const Float8* ratio, int count, Waveform wave, const Float8& hz,
                                    const Float8& rate, const Float8& keep, const Float8& safe, const Int32x8& used,
                                    Float8& first, Float8& sum) noexcept
{
    switch (wave)
    {
        case Waveform::saw:    stepBankOf<Waveform::saw> (osc, ratio, count, hz, rate, keep, safe, used, first, sum); break;
        case Waveform::square: stepBankOf<Waveform::square> (osc, ratio, count, hz, rate, keep, safe, used, first, sum); break;
        case Waveform::sine:   stepBankOf<Waveform::sine> (osc, ratio, count, hz, rate, keep, safe, used, first, sum); break;
        case Waveform::triangle:
        default:               stepBankOf<Waveform::triangle> (osc, ratio, count, hz, rate, keep, safe, used, first, sum); break;
    }
}
} // namespace oscillatorlanes
