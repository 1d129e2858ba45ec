#pragma once

#include <cmath>

// One-channel state-variable filter (topology-preserving transform) with the very equations and rounding of
// juce::dsp::StateVariableTPTFilter<float>, but inline and with the coefficient split out: the voice moves the
// cutoff every sample and its two lowpass stages share it, so the tangent is taken once for both.
struct TptFilter
{
    enum class Type : int { lowpass = 0, bandpass = 1, highpass = 2 };

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    void setType (Type newType) noexcept { type = newType; }

    // The frequency warp g of a cutoff at this filter's sample rate, as the filter computes it.
    float gainFor (float hz) const noexcept
    {
        return (float) std::tan (3.141592653589793 * hz / sampleRate);
    }

    void setCutoffFrequency (float hz) noexcept { setCutoffFrequency (hz, gainFor (hz)); }

    // hz with its gain from gainFor (hz) of a filter at the same sample rate.
    void setCutoffFrequency (float hz, float gain) noexcept
    {
        cutoffFrequency = hz;
        g = gain;
        updateH();
    }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }

    float processSample (float input) noexcept
    {
        const float yHP = h * (input - s1 * (g + R2) - s2);
        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;
        return type == Type::bandpass ? yBP : (type == Type::highpass ? yHP : yLP);
    }

private:
    void update() noexcept
    {
        g = gainFor (cutoffFrequency);
        R2 = (float) (1.0 / resonance);
        updateH();
    }

    void updateH() noexcept { h = (float) (1.0 / (1.0 + R2 * g + g * g)); }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) (1.0 / 1.4142135623730951);
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

public:
    TptFilter() noexcept { update(); }
};
