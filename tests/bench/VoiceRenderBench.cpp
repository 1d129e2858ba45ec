// Renders eight held voices the way block processing does, at 48 kHz, and reports the real-time factor (seconds
// of audio per second of CPU on one core) and ns per voice-sample.
// - renderHeaviestPatch: both oscillators with 16 unison sub-voices, sub and noise, filter, pitch envelope and
//   every patch-bay route set. Second argument 1: the cutoff knob sits low, so the audio-rate patch sum into MOD3
//   moves the cutoff every sample (the filters recompute their coefficients each time); 0: the knob at 20 kHz
//   keeps it clamped there.
// - renderTwoSawPatch: the plain two-saw patch that other synths can play too (TwoSawPatch.h), by block size.
// - renderUnisonSweep: the two-saw patch with 1 to 16 unison sub-voices per oscillator, blocks of 512.

#include <benchmark/benchmark.h>

#include "../engine/ParamStore.h"
#include "HeaviestVoicePatch.h"
#include "TwoSawPatch.h"
#include "Voice.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kVoices = 8;

struct EightVoices
{
    template <typename SetPatch>
    EightVoices (int blockSize, SetPatch&& setPatch, std::uint64_t routes) : block (blockSize), mask (routes)
    {
        setPatch ([this] (const char* id, float v) { store.set (id, v); });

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
        const float* lfo1 = mask != 0 ? lfoBuffers[0].data() : nullptr;
        const float* lfo2 = mask != 0 ? lfoBuffers[1].data() : nullptr;
        renderVoices (voices.data(), kVoices, output, block, store.params, lfo1, lfo2, mask, sources);
    }

    int block;
    std::uint64_t mask;
    VoiceParamStore store;
    std::array<Voice, kVoices> voices;
    juce::AudioBuffer<float> output;
    std::array<std::vector<float>, 2> lfoBuffers;
    std::array<std::vector<float>, ModSourcePointers::kNumSources> sourceBuffers;
    ModSourcePointers sources;
};

constexpr std::uint64_t kAllRoutes = (std::uint64_t { 1 } << kNumPatchBits) - 1;

void run (benchmark::State& state, EightVoices& voices)
{
    juce::ScopedNoDenormals noDenormals;

    for (int i = 0; i < 20; ++i) // past the attacks, into the sustained sound
        voices.render();

    for (auto _ : state)
    {
        voices.render();
        benchmark::DoNotOptimize (voices.output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * voices.block;
    state.counters["x_realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * kVoices / 1.0e9,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void renderHeaviestPatch (benchmark::State& state)
{
    const float cutoff = state.range (1) != 0 ? 3000.0f : 20000.0f;
    EightVoices voices ((int) state.range (0), [cutoff] (auto&& set) { setHeaviestVoicePatch (set, cutoff); }, kAllRoutes);
    run (state, voices);
}

void renderTwoSawPatch (benchmark::State& state)
{
    EightVoices voices ((int) state.range (0), [] (auto&& set) { setTwoSawPatch (set); }, 0);
    run (state, voices);
}

void renderUnisonSweep (benchmark::State& state)
{
    const int unison = (int) state.range (0);
    EightVoices voices (512, [unison] (auto&& set) { setTwoSawPatch (set, unison); }, 0);
    run (state, voices);
}
} // namespace

BENCHMARK (renderHeaviestPatch)->ArgNames ({ "block", "cutoffMoves" })->ArgsProduct ({ { 64, 512 }, { 1, 0 } })->UseRealTime()->MinTime (1.0);
BENCHMARK (renderTwoSawPatch)->ArgName ("block")->Arg (64)->Arg (512)->UseRealTime()->MinTime (1.0);
BENCHMARK (renderUnisonSweep)->ArgName ("unison")->DenseRange (1, 16, 1)->UseRealTime()->MinTime (0.5);
