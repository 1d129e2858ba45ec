#pragma once

// One Voice driven directly, with its own parameter values, rendered into a plain sample vector.

#include "SignalMeasures.h"
#include "ParamStore.h"
#include "Voice.h"

#include <algorithm>
#include <cstdint>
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
            Voice* const group[] = { &voice };
            renderVoiceGroup (group, &sourcesIn, &sourcesOut, 1, buffer, n, store.params, lfo1 != nullptr ? lfo1 + done : nullptr,
                              nullptr, mask);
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
