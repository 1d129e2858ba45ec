#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "DelayLine.h"
#include "Equaliser.h"
#include "ParameterTables.h"
#include "TptFilter.h"

// The master effects chain that turns the summed voices into the final output, in signal order:
// distortion, delay, chorus, flanger, reverb, equaliser. Stages 1-4 run sample by sample, each channel through
// its own filters and lines; the reverb and the equaliser work on the whole block. Settings are read once per
// block from EffectParams. At most two channels are processed. Plain object, audio thread only. The filters and
// delay lines are inline forms of JUCE's (Biquad, TptFilter, DelayLine) that give the very same samples.
struct MasterEffects
{
    MasterEffects();

    // Sizes every delay line, filter and buffer for the rate and the largest block, and clears them all.
    // Never called while process runs.
    void prepare (double sampleRate, int maximumBlockSize);

    // Runs the chain in place over the buffer's first two channels.
    void process (juce::AudioBuffer<float>& buffer, const EffectParams& params);

    double sampleRate = 44100.0;
    WetEQ eq;
    Biquad distToneFilter[2];
    TptFilter distPreFilter[2];
    float distPrevInput[2] { 0.0f, 0.0f };
    DelayLine delayLine[2];
    DelayLine chorusLineA[2];
    DelayLine chorusLineB[2];
    float chorusPhase = 0.0f;
    DelayLine flangerLine[2];
    float flangerPhase = 0.0f;
    juce::dsp::Reverb reverb;
    DelayLine preDelayLine[2];
    Biquad reverbLowCut[2];
    Biquad reverbHighCut[2];
    juce::AudioBuffer<float> dryBuffer;

private:
    struct BlockSettings;
    struct SweepTaps;

    void processSampleStages (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const BlockSettings& s);
    void processDistortion (float* x, int numSamples, int channel, const BlockSettings& s);
    void processReverbStage (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels,
                             const BlockSettings& s);
    void clearState();
};
