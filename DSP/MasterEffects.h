#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Equaliser.h"
#include "ParameterTables.h"

// The master effects chain that turns the summed voices into the final output, in signal order:
// distortion, delay, chorus, flanger, reverb, equaliser. Stages 1-4 run sample by sample, one channel after
// the other; the reverb and the equaliser work on the whole block. Settings are read once per block from
// EffectParams. At most two channels are processed. Plain object, audio thread only.
struct MasterEffects
{
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    MasterEffects();

    // Sizes every delay line, filter and buffer for the rate and the largest block, and clears them all.
    // Never called while process runs.
    void prepare (double sampleRate, int maximumBlockSize);

    // Runs the chain in place over the buffer's first two channels.
    void process (juce::AudioBuffer<float>& buffer, const EffectParams& params);

    double sampleRate = 44100.0;
    WetEQ eq;
    juce::dsp::IIR::Filter<float> distToneFilter[2];
    juce::dsp::StateVariableTPTFilter<float> distPreFilter[2];
    float distPrevInput[2] { 0.0f, 0.0f };
    DelayLine delayLine[2] { DelayLine (96000), DelayLine (96000) };
    DelayLine chorusLineA[2] { DelayLine (4800), DelayLine (4800) };
    DelayLine chorusLineB[2] { DelayLine (4800), DelayLine (4800) };
    float chorusPhase = 0.0f;
    DelayLine flangerLine[2] { DelayLine (2400), DelayLine (2400) };
    float flangerPhase = 0.0f;
    juce::dsp::Reverb reverb;
    DelayLine preDelayLine[2] { DelayLine (48000), DelayLine (48000) };
    juce::dsp::IIR::Filter<float> reverbLowCut[2];
    juce::dsp::IIR::Filter<float> reverbHighCut[2];
    juce::AudioBuffer<float> dryBuffer;

private:
    struct BlockSettings;

    void processSampleStages (float* samples, int numSamples, int channel, const BlockSettings& s);
    void processReverbStage (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels,
                             const BlockSettings& s);
    void clearState();
};
