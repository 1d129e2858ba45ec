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

    float processSample (float input) noexcept { return processSample (input, g, h); }

    // A sample with coefficients worked out ahead: gain from gainFor and hFor (gain) of this filter.
    float processSample (float input, float gain, float hGain) noexcept
    {
        const float yHP = hGain * (input - s1 * (gain + R2) - s2);
        const float yBP = yHP * gain + s1;
        s1 = yHP * gain + yBP;
        const float yLP = yBP * gain + s2;
        s2 = yBP * gain + yLP;
        return type == Type::bandpass ? yBP : (type == Type::highpass ? yHP : yLP);
    }

    // In place over a run of samples, the same operations as processSample, with the filter held in a local
    // meanwhile (which the compiler keeps in registers).
    void process (float* x, int numSamples) noexcept
    {
        TptFilter local = *this;
        for (int i = 0; i < numSamples; ++i)
            x[i] = local.processSample (x[i]);
        *this = local;
    }

    // The second coefficient for a gain at this filter's resonance, as setting the cutoff computes it.
    float hFor (float gain) const noexcept { return (float) (1.0 / (1.0 + R2 * gain + gain * gain)); }

    float getDamping() const noexcept { return R2; } // 1 / resonance, as the equations use it
    double getSampleRate() const noexcept { return sampleRate; }

    // States within 1e-8 of zero become zero, as the library's filter snaps them after a block.
    void snapToZero() noexcept
    {
        s1 = s1 < -1.0e-8f || s1 > 1.0e-8f ? s1 : 0.0f;
        s2 = s2 < -1.0e-8f || s2 > 1.0e-8f ? s2 : 0.0f;
    }

    // The two integrator states, for running the filter elsewhere (in a lane of VoiceFilterLanes) and back.
    float getState1() const noexcept { return s1; }
    float getState2() const noexcept { return s2; }
    void setState (float newS1, float newS2) noexcept
    {
        s1 = newS1;
        s2 = newS2;
    }

    // Takes a cutoff with the coefficients worked out ahead for it (gainFor (hz), then hFor of that).
    void setCoefficients (float hz, float gain, float hGain) noexcept
    {
        cutoffFrequency = hz;
        g = gain;
        h = hGain;
    }

private:
    void update() noexcept
    {
        g = gainFor (cutoffFrequency);
        R2 = (float) (1.0 / resonance);
        updateH();
    }

    void updateH() noexcept { h = hFor (g); }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) (1.0 / 1.4142135623730951);
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

public:
    TptFilter() noexcept { update(); }
};
