#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The four-band equaliser at the end of the effects chain: low shelf or high-pass cascade, two peaks, high
// shelf or low-pass cascade. Each band becomes one or more biquad sections that run one after another; the
// coefficients are rebuilt only when a setting really changed, and a section that keeps running keeps its
// state, so moving a control does not click. Audio thread only; no locks, no allocation after construction.
struct WetEQ
{
    // Settings snapshot, built by the owner once per block from the host parameters.
    struct Parameters
    {
        int lowType = 0;        // 1: high-pass cascade, anything else: low shelf
        float lowFreq = 120.0f;
        float lowGain = 0.0f;   // dB, shelf only
        float lowQ = 0.707f;
        int lowSlope = 1;       // cascade sections, 1 to 4
        float lowMidFreq = 400.0f;
        float lowMidGain = 0.0f;
        float lowMidQ = 0.9f;
        float hiMidFreq = 2500.0f;
        float hiMidGain = 0.0f;
        float hiMidQ = 0.9f;
        int highType = 0;       // 1: low-pass cascade, anything else: high shelf
        float highFreq = 8000.0f;
        float highGain = 0.0f;  // dB, shelf only
        float highQ = 0.707f;
        int highSlope = 1;      // cascade sections, 1 to 4
        bool enabled = true;
    };

    static constexpr int kMaxSections = 10; // 4 (low cascade) + 2 peaks + 4 (high cascade)
    static constexpr int kMaxCascadeSections = 4;

    // Section Qs of a Butterworth response of 2n poles, lowest first; row n - 1 serves n sections.
    static constexpr float kButterworthQ[kMaxCascadeSections][kMaxCascadeSections] = {
        { 0.70711f, 0.0f, 0.0f, 0.0f },
        { 0.5412f, 1.30656f, 0.0f, 0.0f },
        { 0.51764f, 0.70711f, 1.93185f, 0.0f },
        { 0.5098f, 0.60134f, 0.89998f, 2.56292f },
    };

    using Coefficients = std::array<double, 6>; // b0, b1, b2, a0, a1, a2

    // One biquad section in transposed direct form II, its coefficients and state in double precision: in
    // single precision a low band at 20 Hz puts the poles at 176.4 kHz and above too close to 1 to be held,
    // and the section runs away.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // divided by a0
        double s1 = 0.0, s2 = 0.0;

        void setCoefficients (const Coefficients& c) noexcept
        {
            const double a0 = c[3];
            b0 = c[0] / a0;
            b1 = c[1] / a0;
            b2 = c[2] / a0;
            a1 = c[4] / a0;
            a2 = c[5] / a0;
        }

        void reset() noexcept { s1 = s2 = 0.0; }

        void process (float* data, int numSamples) noexcept
        {
            double z1 = s1, z2 = s2;
            for (int i = 0; i < numSamples; ++i)
            {
                const double x = data[i];
                const double y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                data[i] = (float) y;
            }
            s1 = flushed (z1);
            s2 = flushed (z2);
        }

        // A decaying tail ends in exact zeros instead of ever smaller numbers, and a state that is not a
        // number is cleared.
        static double flushed (double s) noexcept { return s < -1.0e-8 || s > 1.0e-8 ? s : 0.0; }
    };

    WetEQ() = default;

    void prepare (double newSampleRate);
    void setParameters (const Parameters& p);

    // Filters both channels in place; a null pointer leaves that channel out.
    void process (float* left, float* right, int numSamples);

    // Clears every section's state and keeps the coefficients.
    void reset();

    double sampleRate = 44100.0;
    Parameters current;
    Parameters lastApplied;
    bool lastAppliedValid = false;
    Section filters[2][kMaxSections];
    int activeSections = 0;

private:
    struct SectionList
    {
        Coefficients sections[kMaxSections];
        int size = 0;

        void add (const Coefficients& c) noexcept { if (size < kMaxSections) sections[size++] = c; }
    };

    // Both channels at once, one per vector lane (Lanes/EqualiserLanes.cpp).
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void updateCoefficients();
    void addButterworthSections (SectionList& list, bool highPass, float f, float q, int slope) const;

    static float toGain (float dB) noexcept;
    static float clampQ (float q) noexcept;
    float clampFrequency (float f) const noexcept;
};
