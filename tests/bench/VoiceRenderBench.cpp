// Renders eight held voices the way block processing does, at 48 kHz, and reports the real-time factor (seconds
// of audio per second of CPU on one core) and ns per voice-sample.
// - renderHeaviestPatch: both oscillators with 16 unison sub-voices, sub and noise, filter, pitch envelope and
//   every patch-bay route set. Second argument 1: the cutoff knob sits low, so the audio-rate patch sum into MOD3
//   moves the cutoff every sample (the filters recompute their coefficients each time); 0: the knob at 20 kHz
//   keeps it clamped there.
// - renderTwoSawPatch: the plain two-saw patch that other synths can play too (TwoSawPatch.h), by block size.
// - renderUnisonSweep: the two-saw patch with 1 to 16 unison sub-voices per oscillator, blocks of 512.
// - renderEnvelopeStage: the two-saw patch with its notes held in one stage of the amplifier envelope (and of the
//   pitch envelope, which is off), blocks of 64 and 512: 0 sustain (decay of 10 ms), 1 decay (3 s towards half
//   level), 2 release (4 s); the filter envelope as the patch has it, flat at 0 after 10 ms. 3: the decay with the
//   filter envelope decaying too, so that the cutoff moves every sample. The notes are struck again every 65536
//   samples, in every case alike, so that no envelope reaches the end of its stage.

#include <benchmark/benchmark.h>

#include "../engine/ParamStore.h"
#include "HeaviestVoicePatch.h"
#include "TwoSawPatch.h"
#include "Voice.h"

#include <array>
#include <cmath>
#include <string>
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

void reportVoiceCounters (benchmark::State& state, const EightVoices& voices)
{
    const double samples = (double) state.iterations() * voices.block;
    state.counters["x_realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * kVoices / 1.0e9,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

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
    reportVoiceCounters (state, voices);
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

enum class HeldStage { sustain = 0, decay = 1, release = 2, decayWithFilter = 3 };

void renderEnvelopeStage (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto stage = (HeldStage) state.range (1);
    EightVoices voices (blockSize, [stage] (auto&& set)
    {
        setTwoSawPatch (set);
        const bool decays = stage == HeldStage::decay || stage == HeldStage::decayWithFilter;
        const std::vector<std::string> held = stage == HeldStage::decayWithFilter
                                                ? std::vector<std::string> { "env", "pitchEnv", "filterEnv" }
                                                : std::vector<std::string> { "env", "pitchEnv" };
        for (const auto& name : held)
        {
            set ((name + "Decay").c_str(), decays ? 10.0f : 0.0f);
            set ((name + "Sustain").c_str(), 5.0f);
            set ((name + "Release").c_str(), 10.0f);
        }
    }, 0);

    // Strikes the notes, renders one block (past the 3 ms attacks) and, for the release, lets them go.
    const auto strike = [&voices, stage]
    {
        for (int v = 0; v < kVoices; ++v)
            voices.voices[(size_t) v].noteOn (48 + 3 * v, 0.8f, voices.store.params, 0.0f);
        voices.render();
        if (stage == HeldStage::release)
            for (auto& voice : voices.voices)
                voice.noteOff();
    };

    juce::ScopedNoDenormals noDenormals;
    constexpr int kStrikeEvery = 65536; // samples: within the shortest stage held here (3 s at 48 kHz)
    int sinceStrike = kStrikeEvery;
    for (auto _ : state)
    {
        if (sinceStrike >= kStrikeEvery)
        {
            strike();
            sinceStrike = 0;
        }
        voices.render();
        sinceStrike += blockSize;
        benchmark::DoNotOptimize (voices.output.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportVoiceCounters (state, voices);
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
BENCHMARK (renderEnvelopeStage)->ArgNames ({ "block", "stage" })->ArgsProduct ({ { 64, 512 }, { 0, 1, 2, 3 } })->UseRealTime()->MinTime (1.0);
BENCHMARK (renderUnisonSweep)->ArgName ("unison")->DenseRange (1, 16, 1)->UseRealTime()->MinTime (0.5);
