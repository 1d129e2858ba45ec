#pragma once

// Measurements on rendered audio (one channel as a plain sample vector), shared by every engine test.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace measure
{
inline std::vector<float> slice (const std::vector<float>& x, int from, int count)
{
    return { x.begin() + from, x.begin() + from + count };
}

// Equal temperament, A4 (note 69) at 440 Hz.
inline double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

inline double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

// Frequency from the rising zero crossings (linearly interpolated), after removing the mean.
inline double frequencyByZeroCrossings (const std::vector<float>& x, double rate)
{
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= (double) x.size();

    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double t = (double) (i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Magnitude of one frequency in a Hann-windowed signal, normalised so a full-scale sine at that frequency gives 1.
inline double toneMagnitude (const std::vector<float>& x, double rate, double hz)
{
    const double n = (double) x.size();
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (n - 1.0));
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate;
        re += w * x[i] * std::cos (phase);
        im -= w * x[i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// The frequency of the strongest tone between lo and hi Hz, searched on a grid of stepHz.
inline double strongestFrequency (const std::vector<float>& x, double rate, double lo, double hi, double stepHz)
{
    double best = lo, bestMagnitude = -1.0;
    for (double f = lo; f <= hi; f += stepHz)
    {
        const double m = toneMagnitude (x, rate, f);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = f;
        }
    }
    return best;
}

// Largest magnitude in [from, to) (to < 0: the end).
inline float peak (const std::vector<float>& x, int from = 0, int to = -1)
{
    float p = 0.0f;
    for (int i = from; i < (to < 0 ? (int) x.size() : to); ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

// RMS over [from, to).
inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / (to - from));
}

inline double rms (const std::vector<float>& x) { return rms (x, 0, (int) x.size()); }

// The bit pattern of a sample, for comparisons to the bit (a NaN equals itself, -0 differs from +0).
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace measure
