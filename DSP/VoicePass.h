#pragma once

#include "Lanes/VoiceFilterLanes.h"
#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// What one render call of a group of voices works with: the settings read once for the block, and a pass per
// active voice that steps it sample by sample. Voice.cpp sets them up around the block; the chunk loops that
// drive them are built per target in Lanes/VoiceLanes.cpp.

// The noise colours from a white sample in -1 .. 1, for one voice (float) or a row of voices (Float8, one per lane):
// only the state of the colour played advances.
template <typename Signal>
struct NoiseColourState
{
    Signal* pink; // seven filter states
    Signal& red;
    Signal& blueLastWhite;
};

VANTARO_LANES_INLINE void clampToUnit (float& x) noexcept { x = std::clamp (x, -1.0f, 1.0f); }
VANTARO_LANES_INLINE void clampToUnit (Float8& x) noexcept
{
    const Float8 one = Float8 {} + 1.0f, minusOne = Float8 {} - 1.0f;
    x = x < -1.0f ? minusOne : (1.0f < x ? one : x); // std::clamp, lane by lane
}

// The noise of `colour` from `white` into out.
template <typename Signal>
VANTARO_LANES_INLINE void colourNoiseOf (const Signal& white, int colour, NoiseColourState<Signal> state, Signal& out) noexcept
{
    switch (colour)
    {
        case (int) NoiseColor::white:
            out = white;
            return;

        case (int) NoiseColor::pink:
        {
            auto* b = state.pink;
            b[0] = 0.99886f * b[0] + 0.0555179f * white;
            b[1] = 0.99332f * b[1] + 0.0750759f * white;
            b[2] = 0.969f * b[2] + 0.153852f * white;
            b[3] = 0.8665f * b[3] + 0.3104856f * white;
            b[4] = 0.55f * b[4] + 0.5329522f * white;
            b[5] = -0.7616f * b[5] - 0.016898f * white;
            out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * white) * 0.11f;
            b[6] = 0.115926f * white;
            return;
        }

        case (int) NoiseColor::red:
            state.red = 0.98f * state.red + 0.02f * white;
            out = 4.0f * state.red;
            clampToUnit (out);
            return;

        default:
            out = (white - state.blueLastWhite) * 0.5f;
            state.blueLastWhite = white;
            clampToUnit (out);
            return;
    }
}

// Here rather than in Voice.cpp so that the chunk loops take it inline.
inline float Voice::colourNoise (float white, int colour) noexcept
{
    float out;
    colourNoiseOf<float> (white, colour, { pinkState, redState, blueLastWhite }, out);
    return out;
}

namespace voicerender
{
inline float loadOr (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load() : fallback;
}

inline int unisonCount (float raw) noexcept
{
    return (int) std::clamp (std::round (raw), 1.0f, (float) kMaxUnison);
}

// juce::Random::nextFloat for a generator whose seed the caller holds: the very same numbers, without the two
// calls per sample.
inline float nextUniform (std::int64_t& seed) noexcept
{
    seed = (std::int64_t) ((((std::uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
    const float result = (float) (std::uint32_t) (seed >> 16) / ((float) std::numeric_limits<std::uint32_t>::max() + 1.0f);
    return std::min (result, 1.0f - std::numeric_limits<float>::epsilon());
}

inline float envelopeReach (float cutoff) noexcept
{
    return std::clamp ((cutoff - 20.0f) / 480.0f, 0.0f, 1.0f);
}

// The voices render in chunks: oscillators, mixer and envelopes of every voice for every sample of a chunk
// first, then the filters of all the voices together over the chunk, then the amplifiers. Each sample meets the
// operations of one-at-a-time rendering; only the order across samples and voices changes.
constexpr int kChunk = 64;
constexpr int kLanes = VoiceFilterLanes::kLanes;

// The patch-routing matrix as 0/1 weights, one row per source and one column per slot (padded to eight so a row
// is one or two vector operations). Summing value x weight over the sources in index order gives each slot exactly the
// in-order sum of its routed sources: unrouted sources add an exact zero.
struct PatchWeights
{
    static constexpr int kColumns = 8;

    alignas (16) float weights[kNumPatchSources][kColumns] {};
    bool routed[kNumPatchDestinations] {};
    bool sourceUsed[kNumPatchSources] {};
    bool anyRouted = false;
    // Per slot, its routed sources in index order. The sources are finite, so value x 0 is a zero, and adding it to
    // a sum that started from +0 changes nothing: the sum of the routed sources alone is the weighted sum.
    int sourcesOf[kNumPatchDestinations][kNumPatchSources] {};
    int numSourcesOf[kNumPatchDestinations] {};

    explicit PatchWeights (std::uint64_t mask) noexcept
    {
        const auto routing = PatchRouting::fromMask (mask);
        for (int s = 0; s < kNumPatchSources; ++s)
            for (int d = 0; d < kNumPatchDestinations; ++d)
                if (routing.routes[s][d])
                {
                    weights[s][d] = 1.0f;
                    routed[d] = sourceUsed[s] = anyRouted = true;
                    sourcesOf[d][numSourcesOf[d]++] = s;
                }
    }

    void sum (const float* values, float* sums) const noexcept
    {
        alignas (16) float total[kColumns] {};
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 12 // keeps the running sums in registers
#endif
        for (int s = 0; s < kNumPatchSources; ++s)
            add (total, values[s], s);
        for (int d = 0; d < kNumPatchDestinations; ++d)
            sums[d] = total[d];
    }

    // The same sum with the voice-derived sources read from shared buffers at sample `at` (all of them given),
    // in the same order.
    void sum (const float* values, const float* const* shared, int at, float* sums) const noexcept
    {
        alignas (16) float total[kColumns] {};
        for (int s = 0; s < ModSourcePointers::kFirstSource; ++s)
            add (total, values[s], s);
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 8
#endif
        for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
            add (total, shared[b][at], ModSourcePointers::kFirstSource + b);
        for (int d = 0; d < kNumPatchDestinations; ++d)
            sums[d] = total[d];
    }

    void add (float* total, float value, int source) const noexcept
    {
        for (int d = 0; d < kColumns; ++d)
            total[d] += value * weights[source][d];
    }
};

// A bank's output gain 1/sqrt(N), as the bank sum divided by sqrt(N). For N = 1, 4 and 16 the root is a power of
// two, and multiplying by its reciprocal gives the same float as the division.
struct BankScale
{
    BankScale() = default;
    explicit BankScale (int count) noexcept
        : root (std::sqrt ((float) count)), inverse (1.0f / root), exact (count == 1 || count == 4 || count == 16) {}

    // For one voice (float) or a row of voices (Float8).
    template <typename Signal>
    VANTARO_LANES_INLINE void apply (const Signal& sum, Signal& out) const noexcept
    {
        out = exact ? sum * inverse : sum / root;
    }

    float root = 1.0f, inverse = 1.0f;
    bool exact = true;
};

// What one render call reads from the parameters, once for all the voices it renders.
struct BlockSettings
{
    explicit BlockSettings (const VoiceParams& params, std::uint64_t routingMask) noexcept : patch (routingMask)
    {
        // Pitch factors.
        const float bendRange = params.pitchBendRange != nullptr ? std::clamp (params.pitchBendRange->load(), 0.0f, 24.0f) : 2.0f;
        const float bend = std::clamp (loadOr (params.midiPitchBend, 0.0f) + loadOr (params.pitchWheel, 0.0f), -1.0f, 1.0f);
        const float masterTune = loadOr (params.masterTune, 0.0f);
        const float shared = std::pow (2.0f, bend * bendRange / 12.0f) * std::pow (2.0f, masterTune / 12.0f);
        ratio1 = std::pow (2.0f, loadParam (params.osc1Octave)) * shared
                 * std::pow (2.0f, loadParam (params.osc1Tune) / 12.0f)
                 * std::pow (2.0f, loadParam (params.osc1Detune) / 1200.0f);
        ratio2 = std::pow (2.0f, loadParam (params.osc2Octave)) * shared
                 * std::pow (2.0f, loadParam (params.osc2Tune) / 12.0f)
                 * std::pow (2.0f, loadParam (params.osc2Detune) / 1200.0f);
        subRatio = std::pow (2.0f, loadParam (params.subOctave));

        count1 = unisonCount (loadParam (params.osc1Voices));
        count2 = unisonCount (loadParam (params.osc2Voices));
        const float spread1 = loadParam (params.osc1Spread);
        const float spread2 = loadParam (params.osc2Spread);
        bankScale1 = BankScale (count1);
        bankScale2 = BankScale (count2);
        for (int i = 0; i < kMaxUnison; ++i)
        {
            detune1[i] = i < count1 ? unisonDetuneRatio (i, count1, spread1) : 1.0f;
            detune2[i] = i < count2 ? unisonDetuneRatio (i, count2, spread2) : 1.0f;
        }

        wave1 = waveformFromIndex (choiceIndex (loadParam (params.osc1Wave)));
        wave2 = waveformFromIndex (choiceIndex (loadParam (params.osc2Wave)));
        subWave = waveformFromIndex (kSubWaveTable[std::clamp (choiceIndex (loadParam (params.subWave)), 0, 2)]);
        noiseColour = choiceIndex (loadParam (params.noiseColor));

        // Mixer and amplifier.
        mix1 = isOn (loadParam (params.osc1On)) ? loadParam (params.mixOsc1) / 10.0f : 0.0f;
        mix2 = isOn (loadParam (params.osc2On)) ? loadParam (params.mixOsc2) / 10.0f : 0.0f;
        const bool subNoiseOn = isOn (loadParam (params.subNoiseOn));
        mixSub = subNoiseOn ? loadParam (params.mixSub) / 10.0f : 0.0f;
        mixNoise = subNoiseOn ? loadParam (params.mixNoise) / 10.0f : 0.0f;
        const float masterVolume = loadParam (params.masterVolume);
        masterGain = masterVolume > -24.0f ? std::pow (10.0f, masterVolume / 20.0f) : 0.0f;

        // Filter.
        filterOn = isOn (loadParam (params.filterOn));
        const int filterMode = choiceIndex (loadParam (params.filterMode));
        const float resonanceFraction = loadParam (params.filterResonance) / 10.0f;
        q = kMinFilterQ + 27.2929f * (resonanceFraction * resonanceFraction);
        lowpass = filterMode == (int) FilterMode::lowpass;
        bandpass = filterMode == (int) FilterMode::bandpass;
        bandpassScale = bandpass ? 1.0f / q : 1.0f;

        // The sub and the noise run only when something hears them: the mixer or a patch route (voice 0's published
        // buffers are read only through the routes).
        runSub = ! juce::exactlyEqual (mixSub, 0.0f) || patch.sourceUsed[kPatchSub];
        runNoise = ! juce::exactlyEqual (mixNoise, 0.0f) || patch.sourceUsed[kPatchNoise];

        // Cross-modulation and the cutoff knob.
        sync = isOn (loadParam (params.osc2Sync));
        fmAmount = loadParam (params.fmAmount);
        ring = loadParam (params.ringModMix) / 10.0f;
        cutoffKnob = loadParam (params.filterCutoff);
        cutoffReach = envelopeReach (cutoffKnob);

        // Envelopes: a level that reaches the oscillators' pitch (the pitch envelope while it is on, the amplifier
        // and filter envelopes while a patch route reads them) takes every sample from the curve's formula.
        pitchEnvOn = isOn (loadParam (params.pitchEnvOn));
        const auto curveFor = [] (bool reachesPitch) { return reachesPitch ? Envelope::Curve::formula : Envelope::Curve::stepped; };
        pitchCurve = curveFor (pitchEnvOn);
        ampCurve = curveFor (patch.sourceUsed[kPatchEnvOut]);
        filterCurve = curveFor (patch.sourceUsed[kPatchEgOut]);
    }

    float ratio1, ratio2, subRatio;
    int count1, count2;
    BankScale bankScale1, bankScale2;
    float detune1[kMaxUnison], detune2[kMaxUnison];
    Waveform wave1, wave2, subWave;
    int noiseColour;
    float mix1, mix2, mixSub, mixNoise, masterGain;
    bool filterOn, lowpass, bandpass;
    float q, bandpassScale;
    bool runSub, runNoise;
    bool sync;
    float fmAmount, ring, cutoffKnob, cutoffReach;
    bool pitchEnvOn;
    Envelope::Curve pitchCurve, ampCurve, filterCurve;
    PatchWeights patch;
};

// 11. The mixer, for one voice (float) or a row of voices (Float8); ring modulation ignores the oscillator switches
// and levels. The sub and the noise join only when they run.
template <typename Signal>
VANTARO_LANES_INLINE void mixSources (const BlockSettings& block, const Signal& out1, const Signal& out2, const Signal& sub,
                                      const Signal& noise, Signal& x) noexcept
{
    x = out2 * block.mix2 + out1 * block.mix1;
    if (block.runSub)
        x += sub * block.mixSub;
    if (block.runNoise)
        x += noise * block.mixNoise;
    if (block.ring > 0.0f)
        x += out2 * out1 * block.ring;
}

// One active voice through one render call: its oscillator banks taken out of the voice for the call, and the
// sources it reads and publishes.
struct VoicePass
{
    VoicePass (Voice& v, const BlockSettings& settings, const ModSourcePointers* in, ModSourcePointers* out) noexcept
        : voice (v), block (settings), sourcesOut (out)
    {
        bank1.setCount (voice.osc1Unison, block.count1);
        bank2.setCount (voice.osc2Unison, block.count2);
        bank1.takeRatios (block.detune1);
        bank2.takeRatios (block.detune2);

        trigStep = 1.0f / (kTrigPulseSeconds * (float) voice.sampleRate);
        keyboard = (float) (voice.note - 60) / 24.0f;
        // Below Nyquist so that low sample rates keep stable coefficients; 44.1 kHz and up never reach it.
        cutoffCeiling = std::min (20000.0f, 0.49f * (float) voice.sampleRate);

        noiseSeed = voice.noiseRandom.getSeed();

        // The shared sources this voice reads in place of its own.
        if (in != nullptr)
            for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
                if (in->buffers[b] != nullptr)
                {
                    sharedBuffers[numShared] = in->buffers[b];
                    sharedSources[numShared++] = ModSourcePointers::kFirstSource + b;
                }
    }

    ~VoicePass()
    {
        if (block.runNoise)
            voice.noiseRandom.setSeed (noiseSeed);
        if (banksLoaded)
        {
            bank1.store (voice.osc1Unison);
            bank2.store (voice.osc2Unison);
        }
        if (voice.ampEnv.isIdle())
            voice.stop(); // the filter and pitch envelopes may still be on their way down
    }

    // Takes the voice's oscillator states into the banks, for a voice rendered on its own (renderSample); voices in
    // lanes step them there instead.
    void loadBanks() noexcept
    {
        bank1.load (voice.osc1Unison);
        bank2.load (voice.osc2Unison);
        banksLoaded = true;
    }

    // The three envelopes' levels for the next n samples: entry 0 the level before them, entry i + 1 sample i's.
    void renderEnvelopes (int n) noexcept
    {
        ampLevels[0] = voice.ampEnv.level;
        filterLevels[0] = voice.filterEnv.level;
        pitchLevels[0] = voice.pitchEnv.level;
        voice.ampEnv.render (ampLevels + 1, n, block.ampCurve);
        voice.filterEnv.render (filterLevels + 1, n, block.filterCurve);
        voice.pitchEnv.render (pitchLevels + 1, n, block.pitchCurve);
    }

    // 2. Glide, linear in Hz, landing exactly on the target; 3. the pitch envelope's ratio, worked out again only
    // when its level moves. Returns the note's frequency at sample `row` of the chunk.
    VANTARO_LANES_INLINE float baseFrequency (int row) noexcept
    {
        auto& v = voice;
        if (v.glideSamplesLeft > 0)
        {
            v.currentFrequency += v.glideStep;
            if (--v.glideSamplesLeft == 0)
                v.currentFrequency = v.targetFrequency;
        }

        float envelopeRatio = 1.0f;
        if (block.pitchEnvOn)
        {
            if (! pitchRatioKnown || ! juce::exactlyEqual (pitchLevels[row + 1], pitchLevel))
            {
                pitchLevel = pitchLevels[row + 1];
                pitchRatio = std::pow (2.0f, pitchLevel * kPitchEnvDepth / 12.0f);
                pitchRatioKnown = true;
            }
            envelopeRatio = pitchRatio;
        }
        return envelopeRatio * v.currentFrequency;
    }

    // Whether this voice reads every voice-derived source from voice 0's buffers (voices 1 to 7).
    bool readsAllShared() const noexcept { return numShared == ModSourcePointers::kNumSources; }

    // 1. Sample s's patch sources and their sums per slot; envelopes and own oscillator outputs one sample late.
    // Everything it reads is known before the sample (voice 0's buffers once voice 0 has published it), so the
    // sums of several voices can be taken together, ahead of their samples.
    VANTARO_LANES_INLINE void sumSources (const float* lfo1, const float* lfo2, int s, int row) noexcept
    {
        const auto& patch = block.patch;
        auto& v = voice;
        jassert (patch.anyRouted); // without a route there are no sums to take, and no call

        sourceValues[kPatchLfo1Out] = lfo1 != nullptr ? lfo1[s] : 0.0f;
        sourceValues[kPatchLfo2Out] = lfo2 != nullptr ? lfo2[s] : 0.0f;
        sourceValues[kPatchEnvOut] = ampLevels[row]; // an idle envelope stands at 0
        sourceValues[kPatchEgOut] = filterLevels[row];
        if (readsAllShared()) // voices 1 to 7: all of voice 0's
        {
            patch.sum (sourceValues, sharedBuffers, s, slotSums);
        }
        else
        {
            sourceValues[kPatchOsc1] = v.lastOsc1Out;
            sourceValues[kPatchOsc2] = v.lastOsc2Out;
            sourceValues[kPatchSub] = v.lastSubOut;
            sourceValues[kPatchNoise] = v.lastNoiseOut;
            sourceValues[kPatchGate] = v.gate ? 1.0f : 0.0f;
            sourceValues[kPatchTrig] = v.trigLevel;
            sourceValues[kPatchVel] = v.velocity;
            sourceValues[kPatchKybd] = keyboard;
            for (int b = 0; b < numShared; ++b)
                sourceValues[sharedSources[b]] = sharedBuffers[b][s];
            patch.sum (sourceValues, slotSums);
        }
    }

    // Sample s up to the filter, after sumSources: the mixer's signal, the cutoff and the amplitude, each written
    // into this voice's lane of row `row`.
    VANTARO_LANES_INLINE void renderSample (int s, int row, float* mixed, float* cutoffs, float* amplitudes) noexcept
    {
        const auto& patch = block.patch;
        const auto isDestinationRouted = [&patch] (int slot) noexcept { return patch.routed[slot]; };
        const auto sumRoutedSources = [this] (int slot) noexcept { return slotSums[slot]; };
        auto& v = voice;
        const int k = row * kLanes + lane;

        // 2.-4. Frequencies.
        const float base = baseFrequency (row);
        float hz1 = base * block.ratio1;
        if (isDestinationRouted (kPatchPitch1))
            hz1 += 8.0f * sumRoutedSources (kPatchPitch1);
        float hz2 = base * block.ratio2;
        if (isDestinationRouted (kPatchPitch2))
            hz2 += 8.0f * sumRoutedSources (kPatchPitch2);

        // 5.-7. Bank 1, then sync and FM from its first sub-voice, then bank 2.
        float fmSource = 0.0f, unusedFirst = 0.0f;
        const float sum1 = bank1.step (hz1, block.wave1, false, fmSource);
        const bool sync = block.sync && bank1.firstWrapped();
        if (block.fmAmount > 0.0f)
            hz2 += block.fmAmount * fmSource * kFmHzPerUnit;
        const float sum2 = bank2.step (hz2, block.wave2, sync, unusedFirst);

        // 8.-10. Sub, noise (each only when heard), bank outputs.
        stepSubAndNoise (base);
        const float sub = v.lastSubOut;
        const float noise = v.lastNoiseOut;
        float out1, out2;
        block.bankScale1.apply (sum1, out1);
        block.bankScale2.apply (sum2, out2);
        v.lastOsc1Out = out1;
        v.lastOsc2Out = out2;

        // 11. Mixer.
        float x;
        mixSources (block, out1, out2, sub, noise, x);
        if (isDestinationRouted (kPatchMixIn))
            x += sumRoutedSources (kPatchMixIn);

        // 12. Cutoff from the knob, the filter envelope and MOD3.
        float cutoff = filterLevels[row + 1] * kFilterEnvDepth * block.cutoffReach + block.cutoffKnob;
        if (isDestinationRouted (kPatchMod3))
            cutoff += 3000.0f * sumRoutedSources (kPatchMod3);
        cutoffs[k] = std::min (std::clamp (cutoff, 20.0f, 20000.0f), cutoffCeiling);
        mixed[k] = x;

        // 13. The filter runs over the chunk afterwards; 14. the amplifier's level.
        float amplitude = ampLevels[row + 1];
        if (isDestinationRouted (kPatchMod4))
            amplitude = std::max (0.0f, amplitude + 0.3f * sumRoutedSources (kPatchMod4));
        amplitudes[k] = amplitude;

        // 16.-17. Publish this sample's sources, then let the trigger pulse fall.
        publishAndFall (s, out1, out2, sub, noise);
    }

    // 8.-9. The sub and the noise of the sample whose base frequency is given, each only when heard.
    VANTARO_LANES_INLINE void stepSubAndNoise (float base) noexcept
    {
        if (block.runSub)
            voice.lastSubOut = voice.subOsc.step (base * block.ratio1 * block.subRatio, block.subWave);
        if (block.runNoise)
            voice.lastNoiseOut = voice.colourNoise (2.0f * nextUniform (noiseSeed) - 1.0f, block.noiseColour);
    }

    // 16.-17. Publishes sample s's sources (voice 0), then lets the trigger pulse fall.
    VANTARO_LANES_INLINE void publishAndFall (int s, float out1, float out2, float sub, float noise) noexcept
    {
        if (sourcesOut != nullptr)
        {
            const float published[ModSourcePointers::kNumSources] = { out1, out2, sub, noise, voice.gate ? 1.0f : 0.0f,
                                                                      voice.trigLevel, voice.velocity, keyboard };
            for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
                if (float* buffer = sourcesOut->buffers[b])
                    buffer[s] = published[b];
        }
        voice.trigLevel = std::max (0.0f, voice.trigLevel - trigStep);
    }

    Voice& voice;
    const BlockSettings& block;
    ModSourcePointers* sourcesOut;
    int lane = 0; // the voice's lane in the rows of signals and in the filter
    UnisonBank bank1, bank2;
    bool banksLoaded = false;
    float sourceValues[kNumPatchSources] {};
    float slotSums[kNumPatchDestinations] {};
    float trigStep, keyboard, cutoffCeiling;
    std::int64_t noiseSeed;
    const float* sharedBuffers[ModSourcePointers::kNumSources] {};
    int sharedSources[ModSourcePointers::kNumSources] {};
    int numShared = 0;
    float pitchLevel = 0.0f, pitchRatio = 1.0f; // the last pitch-envelope level and its ratio, reused while it holds
    bool pitchRatioKnown = false;
    float ampLevels[kChunk + 1], filterLevels[kChunk + 1], pitchLevels[kChunk + 1]; // see renderEnvelopes
};
} // namespace voicerender
