// Both sides of every lane select are computed anyway; telling GCC that float operations don't trap lets it
// turn the selects into vector blends instead of branches. IEEE results are unchanged.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("no-trapping-math")
#endif

#include "UnisonBank.h"

namespace
{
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
} // namespace

float UnisonBank::step (float hz, Waveform wave, bool sync, float& firstValue) noexcept
{
    switch (wave)
    {
        case Waveform::saw:      return stepAs<Waveform::saw> (hz, sync, firstValue);
        case Waveform::square:   return stepAs<Waveform::square> (hz, sync, firstValue);
        case Waveform::sine:     return stepAs<Waveform::sine> (hz, sync, firstValue);
        case Waveform::triangle:
        default:                 return stepAs<Waveform::triangle> (hz, sync, firstValue);
    }
}

template <Waveform W>
float UnisonBank::stepAs (float hz, bool sync, float& firstValue) noexcept
{
    alignas (16) float values[Lanes];
    const float keep = sync ? 0.0f : 1.0f; // phases are finite and >= 0, so keep 0 gives exactly 0

    for (int i = 0; i < Lanes; ++i)
    {
        const bool live = i < count;
        const float p = phase[i] * keep;
        const float dt = ratio[i] * hz / sampleRate;
        float tri = triangle[i];
        float value;

        if constexpr (W == Waveform::saw)
        {
            value = 2.0f * p - 1.0f - polyBlepSelect (p, dt);
        }
        else if constexpr (W == Waveform::square)
        {
            const float shifted = p + 0.5f;
            const float q = shifted >= 1.0f ? shifted - 1.0f : shifted;
            value = (p < 0.5f ? 1.0f : -1.0f) + polyBlepSelect (p, dt) - polyBlepSelect (q, dt);
        }
        else if constexpr (W == Waveform::sine)
        {
            value = std::sin (kTwoPi * p);
        }
        else
        {
            float t = tri + 4.0f * dt * (p < 0.5f ? 1.0f : -1.0f);
            t = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
            tri = t;
            value = t;
        }

        const float advanced = p + dt;
        const bool hasWrapped = advanced >= 1.0f;
        const float next = foldPhase (hasWrapped ? advanced - 1.0f : advanced);

        // Lanes at or above the count are stepped too (store() never writes them back), but add nothing.
        phase[i] = next;
        increment[i] = dt;
        triangle[i] = tri;
        wrapped[i] = hasWrapped ? 1.0f : 0.0f;
        values[i] = live ? value : 0.0f;
    }

    firstValue = values[0];

    // Four partial sums, lane i into sum i % 4: a vector accumulation; unstepped lanes add exact zeros.
    float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < Lanes; i += 4)
        for (int k = 0; k < 4; ++k)
            partial[k] += values[i + k];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}
