#pragma once

#include <juce_core/juce_core.h>

#include <array>

// A second-order filter in transposed direct form II with the equations, coefficient scaling and rounding of
// juce::dsp::IIR::Filter<float>, but inline: the effects chain runs several of these per sample, and the library's
// filter takes a call, an order check and a loop over its order for each one.
struct Biquad
{
    // b0, b1, b2, a0, a1, a2, as JUCE's coefficient makers return them; divided by a0 as the library divides.
    void setCoefficients (const std::array<float, 6>& c) noexcept
    {
        const float a0Inv = ! juce::approximatelyEqual (c[3], 0.0f) ? 1.0f / c[3] : 0.0f;
        b0 = c[0] * a0Inv;
        b1 = c[1] * a0Inv;
        b2 = c[2] * a0Inv;
        a1 = c[4] * a0Inv;
        a2 = c[5] * a0Inv;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float processSample (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // In place over a run of samples, the same operations as processSample; coefficients and state are held in
    // locals meanwhile, which the compiler keeps in registers.
    void process (float* x, int numSamples) noexcept
    {
        Biquad local = *this;
        for (int i = 0; i < numSamples; ++i)
            x[i] = local.processSample (x[i]);
        *this = local;
    }

    // States within 1e-8 of zero become zero, as the library snaps them.
    void snapToZero() noexcept
    {
        s1 = snapped (s1);
        s2 = snapped (s2);
    }

    static float snapped (float s) noexcept { return s < -1.0e-8f || s > 1.0e-8f ? s : 0.0f; }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};
