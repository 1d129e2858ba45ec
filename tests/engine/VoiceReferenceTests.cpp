// The voices rendered together, as block processing renders them, against the one-voice-at-a-time reference
// (ReferenceVoiceRender.h): over a table of patches and sample rates, eight voices of each way give the same
// sound to within rounding, the difference at least 100 dB below the signal and no sample further off than 1e-4.

#include <gtest/gtest.h>

#include "../bench/HeaviestVoicePatch.h"
#include "../bench/TwoSawPatch.h"
#include "ParamStore.h"
#include "ReferenceVoiceRender.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kVoices = 8;
// One bit for each route from a modulation source to a destination, all of them set. The shift
// needs kNumPatchBits below 64: shifting a 64-bit value by 64 is undefined.
constexpr std::uint64_t kAllRoutes = (std::uint64_t { 1 } << kNumPatchBits) - 1;

using Setter = std::function<void (const char*, float)>;

// One row of the table. Rows are built with positional braces, so the order of the fields matters:
// a new one belongs at the end, with a default, or the existing rows put their values in the wrong
// places.
struct Patch
{
    std::string name;
    std::function<void (const Setter&)> apply;
    std::uint64_t mask = 0;
    double rate = 48000.0;
    int samples = 6000;
    unsigned struck = 0xff; // the voices played, one bit each; the others stay idle
};

Patch values (std::string name, std::vector<std::pair<const char*, float>> settings, std::uint64_t mask = 0)
{
    // The lambda holds its own copy of the settings, because the parameter is gone by the time an
    // Ensemble calls apply. The ids inside stay plain pointers, so they must be string literals or
    // live as long as the patch. Rate, length and struck voices keep their defaults.
    return { std::move (name), [settings] (const Setter& set) { for (const auto& [id, v] : settings) set (id, v); }, mask };
}

// Eight voices played, glided and released the same way, through a render function per block.
struct Ensemble
{
    explicit Ensemble (const Patch& patch)
    {
        patch.apply ([this] (const char* id, float v) { store.set (id, v); });
        for (int v = 0; v < kVoices; ++v)
        {
            voices[(size_t) v].prepare (patch.rate);
            // The seed depends on the voice number alone, so voice v makes the same noise in both
            // ensembles while the eight voices differ from each other. With unequal seeds the
            // patches with noise could not match sample by sample.
            voices[(size_t) v].noiseRandom.setSeed (1000 + v);
        }
        for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        {
            sourceBuffers[(size_t) s].resize (kBlock);
            // The pointers stay valid because the vectors are not resized after this. They lead
            // into this object's own storage, so a copied Ensemble would go on using the buffers
            // of the first.
            sources.buffers[s] = sourceBuffers[(size_t) s].data();
        }
    }

    template <typename RenderBlock>
    std::vector<float> play (const Patch& patch, RenderBlock&& renderBlock)
    {
        std::vector<float> lfo1 ((size_t) patch.samples), lfo2 ((size_t) patch.samples);
        for (int i = 0; i < patch.samples; ++i)
        {
            // Both LFO signals are computed from the sample index, so the two ensembles get
            // identical values and the sample rate does not change them. The first is a sine of
            // about 2992 samples per cycle, the second a ramp from -1 up to 1 about every 1429
            // samples.
            lfo1[(size_t) i] = std::sin (0.0021f * (float) i);
            lfo2[(size_t) i] = 2.0f * std::fmod (0.0007f * (float) i, 1.0f) - 1.0f;
        }

        for (int v = 0; v < kVoices; ++v)
            if ((patch.struck >> v) & 1u)
                voices[(size_t) v].noteOn (40 + 5 * v, 0.5f + 0.06f * (float) v, store.params, 0.0f);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int done = 0; done < patch.samples; done += kBlock)
        {
            const int n = std::min (kBlock, patch.samples - done);
            // The window is one block long and open at its end, so exactly one block start falls
            // into it and the glide is triggered once. For 6000 samples the window opens at 2000
            // and the block at 2100 takes it. Voice 2 gets the call even when it was not struck,
            // the same in both ensembles. At 48 kHz the glide of 0.02 s lasts 960 samples and so
            // crosses several blocks.
            if (done >= patch.samples / 3 && done < patch.samples / 3 + kBlock)
                voices[2].legato (70, 0.02f, 0.0f);
            // The same window at two thirds of the length: for 6000 samples the release starts
            // with the block at 4200, which leaves 1800 samples of it to compare.
            if (done >= 2 * patch.samples / 3 && done < 2 * patch.samples / 3 + kBlock)
                for (auto& voice : voices)
                    voice.noteOff();
            // Voices add into the buffer, as the reference mixes eight of them by calling once per
            // voice, so whatever the last block left would be heard again.
            buffer.clear();
            renderBlock (buffer, n, lfo1.data() + done, lfo2.data() + done, patch.mask);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return out;
    }

    static constexpr int kBlock = 300; // not a multiple of the voices' chunks

    VoiceParamStore store;
    std::array<Voice, kVoices> voices;
    std::array<std::vector<float>, ModSourcePointers::kNumSources> sourceBuffers;
    ModSourcePointers sources;
};

std::vector<Patch> patchTable()
{
    std::vector<Patch> table;
    const auto add = [&table] (Patch p) { table.push_back (std::move (p)); };

    // The first element names its type and so fixes that of the whole list; the others can then be
    // bare braces.
    for (auto [name, wave] : { std::pair { "saw", 0.0f }, { "square", 1.0f }, { "triangle", 2.0f }, { "sine", 3.0f } })
        add (values (std::string ("both oscillators ") + name, { { "osc1Wave", wave }, { "osc2Wave", wave }, { "mixOsc2", 6.0f },
                                                                 { "osc2Tune", 7.0f }, { "filterOn", 0.0f } }));
    // The second bank shrinks as the first grows, 3 against 14 for instance, so each oscillator
    // runs through every count from 1 to 16 and mostly beside a bank of another size.
    for (int count = 1; count <= 16; ++count)
        add (values ("unison " + std::to_string (count), { { "osc1Voices", (float) count }, { "osc2Voices", (float) (17 - count) },
                                                            { "osc1Spread", 40.0f }, { "osc2Spread", 25.0f }, { "mixOsc2", 5.0f },
                                                            { "osc2Wave", 1.0f }, { "filterCutoff", 4000.0f } }));
    add (values ("sync", { { "osc2Sync", 1.0f }, { "osc2Tune", 5.0f }, { "mixOsc2", 8.0f }, { "osc1Voices", 3.0f } }));
    add (values ("FM", { { "fmAmount", 4.0f }, { "mixOsc2", 8.0f }, { "osc2Wave", 2.0f } }));
    add (values ("FM with sync and ring", { { "fmAmount", 10.0f }, { "osc2Sync", 1.0f }, { "ringModMix", 10.0f }, { "mixOsc2", 5.0f },
                                            { "osc1Voices", 5.0f }, { "osc2Voices", 9.0f } }));
    add (values ("unison 2, sync and deep FM", { { "osc1Voices", 2.0f }, { "osc2Voices", 2.0f }, { "osc1Spread", 30.0f },
                                                 { "osc2Spread", 20.0f }, { "osc2Sync", 1.0f }, { "fmAmount", 10.0f },
                                                 { "mixOsc2", 6.0f }, { "osc2Wave", 1.0f } }));
    add (values ("unison 2 and 1, ring, sub and noise", { { "osc1Voices", 2.0f }, { "osc1Spread", 50.0f }, { "ringModMix", 5.0f },
                                                          { "mixSub", 4.0f }, { "mixNoise", 2.0f }, { "osc1Wave", 3.0f },
                                                          { "osc2Wave", 2.0f }, { "mixOsc2", 5.0f } }));
    add (values ("sub and noise", { { "mixSub", 6.0f }, { "mixNoise", 3.0f }, { "subWave", 1.0f }, { "noiseColor", 2.0f } }));
    // With oscillator 1 off and noise at full mix, this patch leans most on the equal noise seeds
    // of the two ensembles.
    add (values ("noise alone, blue", { { "osc1On", 0.0f }, { "mixNoise", 10.0f }, { "noiseColor", 3.0f } }));
    add (values ("sub square, white noise", { { "mixSub", 10.0f }, { "subWave", 0.0f }, { "subOctave", -2.0f }, { "mixNoise", 2.0f },
                                               { "noiseColor", 0.0f } }));
    add (values ("sub triangle, pitch envelope", { { "mixSub", 8.0f }, { "subWave", 2.0f }, { "pitchEnvOn", 1.0f },
                                                    { "pitchEnvSustain", 3.0f } }));

    const char* modes[] = { "low-pass", "band-pass", "high-pass" };
    // Eighteen patches: each mode at both ends of the resonance and at a low, a middle and a high
    // cutoff.
    for (int mode = 0; mode < 3; ++mode)
        for (float resonance : { 0.0f, 10.0f })
            for (float cutoff : { 20.0f, 700.0f, 20000.0f })
                add (values (std::string (modes[mode]) + ", resonance " + std::to_string ((int) resonance) + ", cutoff "
                                 + std::to_string ((int) cutoff),
                             { { "filterMode", (float) mode }, { "filterResonance", resonance }, { "filterCutoff", cutoff },
                               { "mixOsc2", 6.0f }, { "osc2Wave", 1.0f } }));
    add (values ("filter off", { { "filterOn", 0.0f }, { "mixOsc2", 6.0f } }));

    // Each route is switched on alone, so a failure names the one at fault. These patches last
    // 2400 samples, or eight blocks: the glide comes in the fourth and the release in the seventh.
    for (int source = 0; source < kNumPatchSources; ++source)
        for (int slot = 0; slot < kNumPatchDestinations; ++slot)
        {
            auto p = values (std::string ("route ") + kPatchSourceNames[source] + " to slot " + std::to_string (slot),
                             { { "mixOsc2", 5.0f }, { "subNoiseOn", 1.0f }, { "mixSub", 3.0f }, { "mixNoise", 1.0f },
                               { "filterCutoff", 1500.0f }, { "filterResonance", 5.0f } },
                             patchBit (source, slot));
            p.samples = 2400;
            add (p);
        }
    add (values ("every route", { { "mixOsc2", 5.0f }, { "filterCutoff", 2000.0f } }, kAllRoutes));

    // Decays and releases that run to their ends: short ones that end within a block, and long ones at a high
    // rate, where a segment clock of many float steps and a curve of many samples meet their ends.
    struct EnvelopeTimes { const char* name; float attack, decay, sustain, release; double rate; int samples; };
    // The long case lasts 345600 samples, 1.8 s at 192 kHz. Its release starts at sample 230400,
    // after 1.2 s, and has the remaining 0.6 s to run out; a shorter length or a longer release
    // time could cut off the end that this row is here to reach.
    for (const auto& e : { EnvelopeTimes { "short envelopes", 1.0f, 0.0f, 3.0f, 0.0f, 48000.0, 6000 },
                           EnvelopeTimes { "long envelopes at 192 kHz", 2.0f, 8.0f, 2.0f, 6.5f, 192000.0, 345600 } })
    {
        // The row is captured by value because the patch outlives the loop variable.
        Patch p { e.name, [e] (const Setter& set)
        {
            set ("pitchEnvOn", 1.0f);
            set ("mixOsc2", 5.0f);
            set ("filterCutoff", 600.0f);
            for (auto* prefix : { "env", "filterEnv", "pitchEnv" })
            {
                const std::string name (prefix);
                // The joined id lives only until the call returns, so a Setter must use it at once
                // and not keep the pointer.
                set ((name + "Attack").c_str(), e.attack);
                set ((name + "Decay").c_str(), e.decay);
                set ((name + "Sustain").c_str(), e.sustain);
                set ((name + "Release").c_str(), e.release);
            }
        }, 0, e.rate, e.samples };
        add (p);
    }

    // Fewer voices, as a few held notes play them: wide banks for a voice or two, every route with the voice that
    // publishes the shared sources idle or playing among a few.
    const auto withVoices = [] (Patch p, std::string name, unsigned struck)
    {
        // The patch comes in by value, so one base patch can serve several rows under different
        // names and struck voices.
        p.name = std::move (name);
        p.struck = struck;
        return p;
    };
    const Patch heaviestAt48k { "", [] (const Setter& set) { setHeaviestVoicePatch (set); }, kAllRoutes };
    const Patch everyRoute = values ("", { { "mixOsc2", 5.0f }, { "filterCutoff", 2000.0f }, { "mixSub", 3.0f } }, kAllRoutes);
    // Bit 0 is voice 0: 0x03 plays voices 0 and 1, 0x1f voices 0 to 4, and 0xfe all but voice 0.
    add (withVoices (heaviestAt48k, "heaviest patch, two voices", 0x03));
    add (withVoices (heaviestAt48k, "heaviest patch, five voices", 0x1f));
    add (withVoices (heaviestAt48k, "heaviest patch, voice 0 idle", 0xfe));
    add (withVoices (values ("", { { "osc1Voices", 16.0f }, { "osc2Voices", 16.0f }, { "osc1Spread", 30.0f }, { "mixOsc2", 5.0f } }),
                     "unison 16, one voice", 0x08));
    add (withVoices (everyRoute, "every route, three voices", 0x07));
    add (withVoices (everyRoute, "every route, voice 0 idle", 0xfe));

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Patch heaviest { "heaviest patch", [] (const Setter& set) { setHeaviestVoicePatch (set); }, kAllRoutes, rate };
        Patch heaviestOpen { "heaviest patch, cutoff at the top", [] (const Setter& set) { setHeaviestVoicePatch (set, 20000.0f); },
                             kAllRoutes, rate };
        Patch twoSaws { "two saws", [] (const Setter& set) { setTwoSawPatch (set); }, 0, rate };
        // The filter mode is set after the shared patch, so it holds whatever that patch chose.
        Patch twoSawsWide { "two saws, unison 7, band-pass", [] (const Setter& set) { setTwoSawPatch (set, 7); set ("filterMode", 1.0f); },
                            0, rate };
        for (auto p : { heaviest, heaviestOpen, twoSaws, twoSawsWide })
        {
            p.name += " at " + std::to_string ((int) rate) + " Hz";
            add (p);
        }
    }
    return table;
}
} // namespace

TEST (VoicesTogether, SoundLikeTheOneAtATimeReferenceWithinRounding)
{
    double leastMarginDb = 1.0e9, largestDifference = 0.0;
    for (const auto& patch : patchTable())
    {
        // Rendering changes the voices, so each way needs its own ensemble, built from the same
        // patch and given the same events.
        Ensemble together (patch), alone (patch);
        const auto fast = together.play (patch, [&] (juce::AudioBuffer<float>& out, int n, const float* lfo1, const float* lfo2, std::uint64_t mask)
        {
            renderVoices (together.voices.data(), kVoices, out, n, together.store.params, lfo1, lfo2, mask, together.sources);
        });
        const auto slow = alone.play (patch, [&] (juce::AudioBuffer<float>& out, int n, const float* lfo1, const float* lfo2, std::uint64_t mask)
        {
            // Voice 0 must come first in every block, even when idle: it fills the source buffers
            // that the other seven then read. In another order they would be modulated by the
            // values of the block before.
            reference::render (alone.voices[0], out, n, alone.store.params, lfo1, lfo2, mask, nullptr, &alone.sources);
            for (int v = 1; v < kVoices; ++v)
                reference::render (alone.voices[(size_t) v], out, n, alone.store.params, lfo1, lfo2, mask, &alone.sources, nullptr);
        });

        ASSERT_EQ (fast.size(), slow.size());
        double signal = 0.0, error = 0.0, worst = 0.0;
        for (size_t i = 0; i < fast.size(); ++i)
        {
            const double d = (double) fast[i] - (double) slow[i];
            signal += (double) slow[i] * slow[i];
            error += d * d;
            // A NaN slips past this maximum, since comparisons with it are false, but it stays in
            // the sums and makes the checks on them fail.
            worst = std::max (worst, std::abs (d));
        }
        // A silent patch would prove nothing about the sound. Unlike the two checks on the
        // difference, this one ends the whole test, so later patches are not tried and the summary
        // is not printed.
        ASSERT_GT (signal, 1.0e-6) << patch.name << ": the patch must sound";
        // A ratio of energies, hence the factor 10: a signal sum of 600 with an error sum of 6e-9
        // gives 1e11, or 110 dB. The floor avoids a division by zero when both ways agree exactly,
        // which then counts as a margin of thousands of dB.
        const double belowSignalDb = 10.0 * std::log10 (signal / std::max (error, 1.0e-300));
        EXPECT_GE (belowSignalDb, 100.0) << patch.name;
        EXPECT_LE (worst, 1.0e-4) << patch.name;
        leastMarginDb = std::min (leastMarginDb, belowSignalDb);
        largestDifference = std::max (largestDifference, worst);
    }
    // Printed on success too, so that a margin shrinking towards the limits shows before a check
    // fails.
    std::cout << "difference at least " << leastMarginDb << " dB below the signal, largest sample difference "
              << largestDifference << "\n";
}
