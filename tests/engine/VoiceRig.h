#pragma once

// One Voice driven directly, with its own parameter values, rendered into a plain sample vector; plus the few
// signal measurements the voice tests need (frequency from zero crossings, windowed tone magnitude).

#include "VoiceParamStore.h"
#include "Voice.h"

#include <cmath>
#include <vector>

struct VoiceRig
{
    // A plain patch: oscillator 1 saw alone at full mix, filter off, amplifier at full level from the first sample.
    explicit VoiceRig (double sampleRate = 48000.0) : rate (sampleRate)
    {
        voice.prepare (sampleRate);
        store.set ("osc2On", 0.0f);
        store.set ("subNoiseOn", 0.0f);
        store.set ("filterOn", 0.0f);
        store.set ("mixOsc1", 10.0f);
        store.set ("envAttack", 0.0f);
        store.set ("envSustain", 10.0f);
        store.set ("filterEnvSustain", 10.0f);
    }

    void noteOn (int note, float velocity = 1.0f, float detuneCents = 0.0f)
    {
        voice.noteOn (note, velocity, store.params, detuneCents);
    }

    // Renders numSamples in blocks; returns channel 0 (channel 1 is checked to be identical by the caller if needed).
    std::vector<float> render (int numSamples, std::uint64_t mask = 0, const float* lfo1 = nullptr,
                               const ModSourcePointers* sourcesIn = nullptr, ModSourcePointers* sourcesOut = nullptr)
    {
        std::vector<float> out;
        out.reserve ((size_t) numSamples);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.clear();
            voice.render (buffer, n, store.params, lfo1 != nullptr ? lfo1 + done : nullptr, nullptr, mask, sourcesIn, sourcesOut);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            lastRight.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    }

    double rate;
    int blockSize = 512;
    VoiceParamStore store;
    Voice voice;
    std::vector<float> lastRight;
};

namespace measure
{
inline std::vector<float> slice (const std::vector<float>& x, int from, int count)
{
    return { x.begin() + from, x.begin() + from + count };
}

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

inline double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }
} // namespace measure
