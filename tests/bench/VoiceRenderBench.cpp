// Renders the heaviest voice patch the way block processing does: eight held voices, both oscillators with 16
// unison sub-voices, sub and noise, filter, pitch envelope and every patch-bay route set, at 48 kHz.
// Reports the real-time factor (seconds of audio per second of CPU on one core) and ns per voice-sample.
// Second argument 1: the cutoff knob sits low, so the audio-rate patch sum into MOD3 moves the cutoff every
// sample (the filters recompute their coefficients each time); 0: the knob at 20 kHz keeps it clamped there.

#include <benchmark/benchmark.h>

#include "../engine/ParamStore.h"
#include "HeaviestVoicePatch.h"
#include "Voice.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kVoices = 8;

struct HeaviestPatch
{
    HeaviestPatch (int blockSize, bool movingCutoff) : block (blockSize)
    {
        setHeaviestVoicePatch ([this] (const char* id, float v) { store.set (id, v); },
                               movingCutoff ? 3000.0f : 20000.0f);

        output.setSize (2, blockSize);
        for (auto& lfo : lfoBuffers)
            lfo.resize ((size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            lfoBuffers[0][(size_t) i] = std::sin (0.001f * (float) i);
            lfoBuffers[1][(size_t) i] = std::cos (0.0013f * (float) i);
        }
        for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        {
            sourceBuffers[(size_t) s].resize ((size_t) blockSize);
            sources.buffers[s] = sourceBuffers[(size_t) s].data();
        }

        for (int v = 0; v < kVoices; ++v)
        {
            voices[(size_t) v].prepare (kRate);
            voices[(size_t) v].noteOn (48 + 3 * v, 0.8f, store.params, 0.0f);
        }
    }

    void render()
    {
        output.clear();
        voices[0].render (output, block, store.params, lfoBuffers[0].data(), lfoBuffers[1].data(), kAllRoutes, nullptr, &sources);
        for (int v = 1; v < kVoices; ++v)
            voices[(size_t) v].render (output, block, store.params, lfoBuffers[0].data(), lfoBuffers[1].data(), kAllRoutes, &sources, nullptr);
    }

    static constexpr std::uint64_t kAllRoutes = (std::uint64_t { 1 } << kNumPatchBits) - 1;

    int block;
    VoiceParamStore store;
    std::array<Voice, kVoices> voices;
    juce::AudioBuffer<float> output;
    std::array<std::vector<float>, 2> lfoBuffers;
    std::array<std::vector<float>, ModSourcePointers::kNumSources> sourceBuffers;
    ModSourcePointers sources;
};

void renderHeaviestPatch (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    HeaviestPatch patch (blockSize, state.range (1) != 0);
    juce::ScopedNoDenormals noDenormals;

    for (int i = 0; i < 20; ++i) // past the attacks, into the sustained sound
        patch.render();

    for (auto _ : state)
    {
        patch.render();
        benchmark::DoNotOptimize (patch.output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * blockSize;
    state.counters["x_realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * kVoices / 1.0e9,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (renderHeaviestPatch)->ArgNames ({ "block", "cutoffMoves" })->ArgsProduct ({ { 64, 512 }, { 1, 0 } })->UseRealTime()->MinTime (1.0);
