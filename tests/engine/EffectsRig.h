#pragma once

// A small fixture for driving the effects chain directly: its own EffectParams values (params, values, set)
// at the catalogue's defaults, and test signals rendered through MasterEffects block by block.

#include "MasterEffects.h"
#include "ParamStore.h"
#include "SignalMeasures.h"

#include <atomic>
#include <cmath>
#include <vector>

struct EffectsRig : ParamStore<EffectParams>
{
    explicit EffectsRig (double sampleRate = 48000.0, int blockSize = 512)
        : rate (sampleRate), block (blockSize)
    {
        fx.prepare (rate, block);
    }

    // Every stage off, the equaliser included: the chain is then a plain wire.
    void allStagesOff()
    {
        for (auto* s : { params.eqOn, params.distOn, params.delayOn, params.chorusOn, params.flangerOn, params.reverbOn })
            s->store (0.0f);
    }

    // Runs a signal through the chain on every channel of a buffer of `channels` channels, in blocks of
    // the rig's size, and returns each channel's output.
    std::vector<std::vector<float>> runChannels (const std::vector<std::vector<float>>& in, int blockSize = -1)
    {
        const int n = (int) in[0].size();
        const int channels = (int) in.size();
        const int step = blockSize > 0 ? blockSize : block;
        std::vector<std::vector<float>> out (in);
        juce::AudioBuffer<float> buffer (channels, step);

        for (int start = 0; start < n; start += step)
        {
            const int len = std::min (step, n - start);
            buffer.setSize (channels, len, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, in[(size_t) ch].data() + start, len);
            fx.process (buffer, params);
            for (int ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + len, out[(size_t) ch].begin() + start);
        }
        return out;
    }

    // The same signal on both channels of a stereo buffer; returns the left output.
    std::vector<float> run (const std::vector<float>& in, int blockSize = -1)
    {
        return runChannels ({ in, in }, blockSize)[0];
    }

    double rate;
    int block;
    MasterEffects fx;
};

// Test signals.
inline std::vector<float> impulse (int length, float amplitude = 1.0f, int at = 0)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) at] = amplitude;
    return x;
}

inline std::vector<float> sine (int length, double hz, double rate, float amplitude = 1.0f)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
    return x;
}

inline std::vector<float> noise (int length, float amplitude = 1.0f, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}
