#pragma once

#include <cmath>

// One phase accumulator with the four band-limited (or integrated) waveforms the voice plays.

enum class Waveform : int { saw = 0, square = 1, triangle = 2, sine = 3 };

// Parameter choice index to waveform: anything that is not saw, square or sine plays the triangle.
inline Waveform waveformFromIndex (int index) noexcept
{
    return index == 0 ? Waveform::saw : index == 1 ? Waveform::square : index == 3 ? Waveform::sine : Waveform::triangle;
}

inline constexpr float kTwoPi = 6.2831855f;

// Polynomial band-limited step residual around the discontinuity at t = 0 (and t = 1).
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// After the ordinary single wrap, brings a phase that an increment >= 1 or a negative frequency pushed out of
// [0, 1) back into it; a phase already in range is returned unchanged (so is the sound in the normal range).
inline float foldPhase (float p) noexcept
{
    // Bounded before the integer conversion; at 2^23 and beyond a float has no fraction left anyway.
    const float bounded = (p > -8388608.0f && p < 8388608.0f) ? p : 0.0f;
    const float whole = (float) (int) bounded;
    float folded = bounded - (whole > bounded ? whole - 1.0f : whole);
    folded = folded < 1.0f ? folded : 0.0f; // a tiny negative phase can round up to 1
    return (p >= 0.0f && p < 1.0f) ? p : folded;
}

struct Oscillator
{
    bool wrapped = false;
    double sampleRate = 44100.0;
    float phase = 0.0f;
    float increment = 0.0f;
    float triangleState = 0.0f;

    // One sample at frequencyHz; the value is taken at the phase before it advances. Inlined into the voice's
    // sample loop (it runs once per sample for the sub).
    inline __attribute__ ((always_inline)) float step (float frequencyHz, Waveform wave) noexcept
    {
        const float dt = frequencyHz / (float) sampleRate;
        increment = dt;
        const float p = phase;
        float value;

        switch (wave)
        {
            case Waveform::saw:
                value = 2.0f * p - 1.0f - polyBlep (p, dt);
                break;
            case Waveform::square:
            {
                float q = p + 0.5f;
                if (q >= 1.0f)
                    q -= 1.0f;
                value = (p < 0.5f ? 1.0f : -1.0f) + polyBlep (p, dt) - polyBlep (q, dt);
                break;
            }
            case Waveform::sine:
                value = std::sin (kTwoPi * p);
                break;
            case Waveform::triangle:
            default:
            {
                float t = triangleState + 4.0f * dt * (p < 0.5f ? 1.0f : -1.0f);
                t = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
                triangleState = t;
                value = t;
                break;
            }
        }

        float next = p + dt;
        wrapped = next >= 1.0f;
        if (wrapped)
            next -= 1.0f;
        phase = (next >= 0.0f && next < 1.0f) ? next : foldPhase (next); // foldPhase's own test, taken first
        return value;
    }
};
