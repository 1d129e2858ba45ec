// The master effects chain's own cost, and the whole engine (the heaviest voice patch through the processor
// with every effect on), at 48 kHz for blocks of 64 and 512 samples. Every effect on means: distortion with
// the pre-filter and oversampling, delay, chorus, flanger, reverb and both equaliser cascades at 48 dB/oct.
// Reports the real-time factor: seconds of audio rendered per second on one core.

#include <benchmark/benchmark.h>

#include "HeaviestVoicePatch.h"
#include "../engine/EffectsRig.h"
#include "PluginProcessor.h"

namespace
{
constexpr double kRate = 48000.0;

// The heaviest setting of every stage, written into a table of raw parameter values by ID.
template <typename Store>
void everyEffectOn (Store&& set)
{
    for (auto* id : { "eqOn", "distOn", "distOversample", "distFilterOn", "distStereo", "delayOn", "chorusOn",
                      "flangerOn", "reverbOn" })
        set (id, 1.0f);
    set ("distType", 2.0f);
    set ("distDrive", 6.0f);
    set ("distMix", 0.7f);
    set ("distFilterType", 1.0f);
    set ("distFilterRes", 5.0f);
    set ("delayMix", 0.3f);
    set ("delayFeedback", 0.5f);
    set ("chorusMix", 0.4f);
    set ("flangerMix", 0.3f);
    set ("reverbMix", 0.3f);
    set ("reverbPreDelay", 20.0f);
    set ("reverbLowCut", 100.0f);
    set ("reverbHighCut", 9000.0f);
    set ("eqLowType", 1.0f);
    set ("eqLowSlope", 3.0f);
    set ("eqLowFreq", 40.0f);
    set ("eqHighType", 1.0f);
    set ("eqHighSlope", 3.0f);
    set ("eqHighFreq", 16000.0f);
    set ("eqLowMidGain", 3.0f);
    set ("eqHiMidGain", -2.0f);
}

void reportRealTimeFactor (benchmark::State& state, int blockSize)
{
    const double samples = (double) state.iterations() * blockSize;
    state.counters["x_realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
}

// Runs the chain over the same stereo noise block for as long as the benchmark asks.
void runChainOverNoise (benchmark::State& state, EffectsRig& rig, int blockSize)
{
    const auto left = noise (blockSize, 0.3f, 1);
    const auto right = noise (blockSize, 0.3f, 2);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, left.data(), blockSize);
        buffer.copyFrom (1, 0, right.data(), blockSize);
        rig.fx.process (buffer, rig.params);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, blockSize);
}

void effectsChainAlone (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    EffectsRig rig (kRate, blockSize);
    everyEffectOn ([&] (const char* id, float v) { rig.set (id, v); });

    runChainOverNoise (state, rig, blockSize);
}

// One stage at a time with the others off (0 distortion, 1 delay, 2 chorus, 3 flanger, 4 reverb,
// 5 equaliser), to show where the chain's cost goes.
void effectsStageAlone (benchmark::State& state)
{
    const int stage = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    EffectsRig rig (kRate, blockSize);
    everyEffectOn ([&] (const char* id, float v) { rig.set (id, v); });
    std::atomic<float>* const switches[] = { rig.params.distOn, rig.params.delayOn, rig.params.chorusOn, rig.params.flangerOn,
                               rig.params.reverbOn, rig.params.eqOn };
    for (int i = 0; i < 6; ++i)
        switches[i]->store (i == stage ? 1.0f : 0.0f);

    runChainOverNoise (state, rig, blockSize);
}

// The processor's whole block: eight held notes of the heaviest voice patch (both oscillators with 16 unison
// sub-voices, sub and noise, filter, pitch envelope, every patch-bay route, both LFOs), then the chain.
void wholeEngine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    VantaroAudioProcessor processor;
    const auto set = [&] (const char* id, float v) { processor.parameters.getRawParameterValue (id)->store (v); };

    setHeaviestVoicePatch (set);
    set ("modOn", 1.0f);
    set ("voiceMode", 0.0f); // poly: all eight notes sound
    everyEffectOn (set);
    processor.patchRoutingMask = (std::uint64_t { 1 } << kNumPatchBits) - 1;

    processor.setRateAndBufferSizeDetails (kRate, blockSize);
    processor.prepareToPlay (kRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int v = 0; v < VantaroAudioProcessor::kNumVoices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    for (int i = 0; i < 20; ++i) // past the attacks, into the sustained sound
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, blockSize);
}
} // namespace

BENCHMARK (effectsChainAlone)->Arg (64)->Arg (512)->UseRealTime()->MinTime (1.0);
BENCHMARK (effectsStageAlone)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 512 } })->UseRealTime()->MinTime (0.5);
BENCHMARK (wholeEngine)->Arg (64)->Arg (512)->UseRealTime()->MinTime (1.0);
