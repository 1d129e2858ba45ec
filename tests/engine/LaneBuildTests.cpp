// The loops built for the baseline x86-64 and for AVX2 (Lanes/LaneBuilds.h) give the same samples to the bit. The
// loader picks the build by the CPU, so the baseline's samples come from this very test program run again on an
// emulated CPU without AVX2 (qemu-x86_64, CPU model qemu64), where the loader picks the baseline.

#include <gtest/gtest.h>

#include "../bench/HeaviestVoicePatch.h"
#include "../bench/TwoSawPatch.h"
#include "EffectsRig.h"
#include "ParamStore.h"
#include "Voice.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Setter = std::function<void (const char*, float)>;

// FNV-1a over the samples' bits.
struct BitHash
{
    void add (const float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            value ^= measure::bitsOf (x[i]);
            value *= 1099511628211ULL;
        }
    }

    std::uint64_t value = 14695981039346656037ULL;
};

// Voices of a patch, struck, held and released, through the lanes of every kind: the voices side by side (with
// and without routes, with banks of every width), a voice or two on their own with the unison banks' own lanes,
// the filter rows of every mode; then the distortion's shaper and the equaliser's pairs over the voices' sound.
std::uint64_t hashOfEveryLaneLoop()
{
    constexpr int kVoices = 8, kBlock = 256, kBlocks = 12;
    constexpr std::uint64_t kAllRoutes = (std::uint64_t { 1 } << kNumPatchBits) - 1;
    struct Patch { std::function<void (const Setter&)> apply; std::uint64_t mask; int struck = kVoices; };
    const Patch patches[] = {
        { [] (const Setter& set) { setHeaviestVoicePatch (set); }, kAllRoutes },
        { [] (const Setter& set) { setTwoSawPatch (set); }, 0 },
        { [] (const Setter& set) { setTwoSawPatch (set, 2); set ("osc2Wave", 1.0f); set ("osc2Sync", 1.0f); set ("fmAmount", 6.0f); }, 0 },
        { [] (const Setter& set) { setTwoSawPatch (set, 7); set ("filterMode", 1.0f); set ("osc1Wave", 2.0f); }, 0 },
        { [] (const Setter& set) { setTwoSawPatch (set, 4); set ("filterMode", 2.0f); set ("osc1Wave", 3.0f); }, patchBit (kPatchLfo1Out, kPatchMod3) },
        { [] (const Setter& set) { setHeaviestVoicePatch (set); }, kAllRoutes, 2 },
        { [] (const Setter& set) { setTwoSawPatch (set, 16); set ("osc1Wave", 1.0f); set ("osc2Wave", 2.0f); }, 0, 1 },
    };

    BitHash hash;
    EffectsRig rig (48000.0, kBlock);
    rig.allStagesOff();
    rig.set ("eqOn", 1.0f);
    rig.set ("eqLowType", 1.0f);
    rig.set ("eqLowSlope", 3.0f);
    rig.set ("eqHighType", 1.0f);
    rig.set ("eqHighSlope", 3.0f);
    rig.set ("eqLowMidGain", 3.0f);
    rig.set ("distOn", 1.0f);
    rig.set ("distType", 2.0f); // overdrive: the shaper's tanh lanes
    rig.set ("distDrive", 7.0f);
    rig.set ("distOversample", 1.0f);

    for (const auto& patch : patches)
    {
        VoiceParamStore store;
        patch.apply ([&store] (const char* id, float v) { store.set (id, v); });
        std::array<Voice, kVoices> voices;
        std::array<std::vector<float>, ModSourcePointers::kNumSources> buffers;
        ModSourcePointers sources;
        for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        {
            buffers[(size_t) s].resize (kBlock);
            sources.buffers[s] = buffers[(size_t) s].data();
        }
        std::vector<float> lfo (kBlock);
        for (int i = 0; i < kBlock; ++i)
            lfo[(size_t) i] = std::sin (0.01f * (float) i);
        for (int v = 0; v < kVoices; ++v)
        {
            voices[(size_t) v].prepare (48000.0);
            voices[(size_t) v].noiseRandom.setSeed (77 + v);
            if (v < patch.struck)
                voices[(size_t) v].noteOn (43 + 4 * v, 0.6f + 0.05f * (float) v, store.params, 0.0f);
        }

        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int b = 0; b < kBlocks; ++b)
        {
            if (b == 2 * kBlocks / 3)
                for (auto& voice : voices)
                    voice.noteOff();
            buffer.clear();
            renderVoices (voices.data(), kVoices, buffer, kBlock, store.params, lfo.data(), lfo.data(), patch.mask, sources);
            hash.add (buffer.getReadPointer (0), kBlock);
            rig.fx.process (buffer, rig.params);
            hash.add (buffer.getReadPointer (0), kBlock);
            hash.add (buffer.getReadPointer (1), kBlock);
        }
    }
    return hash.value;
}

constexpr const char* kHashFileVariable = "VANTARO_LANE_HASH_FILE";
} // namespace

// Run by the test below in the emulated program only: writes the hash where it is asked to.
TEST (LaneBuilds, WriteTheHashOfEveryLaneLoopWhereTheEmulatedRunIsAsked)
{
    const char* file = std::getenv (kHashFileVariable);
    if (file == nullptr)
        GTEST_SKIP() << "only in the emulated run";
    std::ofstream (file) << hashOfEveryLaneLoop();
}

TEST (LaneBuilds, BaselineBuildGivesTheSameSamplesAsTheAvx2Build)
{
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
    if (std::getenv (kHashFileVariable) != nullptr)
        GTEST_SKIP() << "the emulated run only writes its hash";
    __builtin_cpu_init();
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "this CPU runs the baseline build itself";
    const int found = std::system ("command -v qemu-x86_64 > /dev/null");
    ASSERT_EQ (found, 0) << "qemu-x86_64 (Debian's qemu-user) runs the baseline build";

    const auto file = juce::File::createTempFile ("lane-hash");
    const juce::String command = juce::String ("env ") + kHashFileVariable + "=" + file.getFullPathName().quoted()
                               + " qemu-x86_64 -cpu qemu64 " + juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().quoted()
                               + " --gtest_filter=LaneBuilds.WriteTheHashOfEveryLaneLoopWhereTheEmulatedRunIsAsked > /dev/null";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
    const auto emulated = file.loadFileAsString().trim();
    file.deleteFile();

    EXPECT_EQ (emulated.toStdString(), std::to_string (hashOfEveryLaneLoop()));
#else
    GTEST_SKIP() << "one build only";
#endif
}
