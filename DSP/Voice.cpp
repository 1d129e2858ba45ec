#include "Voice.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

float unisonDetuneRatio (int index, int count, float spreadCents) noexcept
{
    if (count <= 1)
        return 1.0f;
    const float position = (float) index / (float) (count - 1);
    return std::pow (2.0f, (position - 0.5f) * 2.0f * spreadCents / 1200.0f);
}

float noteFrequency (int note, float detuneCents) noexcept
{
    const auto equalTempered = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
    return equalTempered * std::pow (2.0f, detuneCents / 1200.0f);
}

Voice::Voice()
{
    noiseRandom.setSeedRandomly();
}

void Voice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& osc : osc1Unison)
        osc.sampleRate = newSampleRate;
    for (auto& osc : osc2Unison)
        osc.sampleRate = newSampleRate;
    subOsc.sampleRate = newSampleRate;
    ampEnv.sampleRate = filterEnv.sampleRate = pitchEnv.sampleRate = newSampleRate;

    for (auto* filter : { &modeFilter, &lowpassStage1, &lowpassStage2 })
    {
        filter->prepare (newSampleRate);
        filter->setType (TptFilter::Type::lowpass);
    }
}

void Voice::noteOn (int newNote, float newVelocity, const VoiceParams& params, float detuneCents)
{
    note = newNote;
    active = true;
    gate = true;

    currentFrequency = targetFrequency = noteFrequency (newNote, detuneCents);
    glideStep = 0.0f;
    glideSamplesLeft = 0;

    velocity = newVelocity;
    trigLevel = 1.0f;

    // All sixteen start phases are set whatever the unison count, so a later raise of the count brings sub-voices
    // in at the phases they were left at.
    for (int i = 0; i < kMaxUnison; ++i)
    {
        osc1Unison[i].phase = (float) i * kUnisonPhaseSpacing;
        osc2Unison[i].phase = (float) i * kUnisonPhaseSpacing;
    }
    subOsc.phase = 0.0f;

    ampEnv.noteOn (newVelocity, loadParam (params.envAttack), loadParam (params.envDecay),
                   loadParam (params.envSustain), loadParam (params.envRelease));
    filterEnv.noteOn (newVelocity, loadParam (params.filterEnvAttack), loadParam (params.filterEnvDecay),
                      loadParam (params.filterEnvSustain), loadParam (params.filterEnvRelease));
    pitchEnv.noteOn (newVelocity, loadParam (params.pitchEnvAttack), loadParam (params.pitchEnvDecay),
                     loadParam (params.pitchEnvSustain), loadParam (params.pitchEnvRelease));
}

void Voice::legato (int newNote, float glideSeconds, float detuneCents)
{
    note = newNote;
    setTargetFrequency (noteFrequency (newNote, detuneCents), glideSeconds);
}

void Voice::setTargetFrequency (float hz, float glideSeconds)
{
    targetFrequency = hz;
    if (glideSeconds > 0.0f)
    {
        int samples = (int) (glideSeconds * sampleRate);
        if (samples < 2)
            samples = 1;
        glideSamplesLeft = samples;
        glideStep = (targetFrequency - currentFrequency) / (float) samples;
    }
    else
    {
        currentFrequency = targetFrequency;
        glideStep = 0.0f;
        glideSamplesLeft = 0;
    }
}

void Voice::noteOff()
{
    gate = false;
    ampEnv.noteOff();
    filterEnv.noteOff();
    pitchEnv.noteOff();
}

float Voice::nextNoiseSample (int colour) noexcept
{
    const float white = 2.0f * noiseRandom.nextFloat() - 1.0f;

    switch (colour)
    {
        case (int) NoiseColor::white:
            return white;

        case (int) NoiseColor::pink:
        {
            auto* b = pinkState;
            b[0] = 0.99886f * b[0] + 0.0555179f * white;
            b[1] = 0.99332f * b[1] + 0.0750759f * white;
            b[2] = 0.969f * b[2] + 0.153852f * white;
            b[3] = 0.8665f * b[3] + 0.3104856f * white;
            b[4] = 0.55f * b[4] + 0.5329522f * white;
            b[5] = -0.7616f * b[5] - 0.016898f * white;
            const float out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * white) * 0.11f;
            b[6] = 0.115926f * white;
            return out;
        }

        case (int) NoiseColor::red:
            redState = 0.98f * redState + 0.02f * white;
            return std::clamp (4.0f * redState, -1.0f, 1.0f);

        default:
        {
            const float out = (white - blueLastWhite) * 0.5f;
            blueLastWhite = white;
            return std::clamp (out, -1.0f, 1.0f);
        }
    }
}

void Voice::writeIdleSources (int numSamples, ModSourcePointers* sourcesOut) const noexcept
{
    const float values[ModSourcePointers::kNumSources] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                           velocity, (float) (note - 60) / 24.0f };
    for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        if (auto* buffer = sourcesOut->buffers[s])
            std::fill (buffer, buffer + numSamples, values[s]);
}

namespace
{
float loadOr (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load() : fallback;
}

int unisonCount (float raw) noexcept
{
    return (int) std::clamp (std::round (raw), 1.0f, (float) kMaxUnison);
}

float envelopeReach (float cutoff) noexcept
{
    return std::clamp ((cutoff - 20.0f) / 480.0f, 0.0f, 1.0f);
}

void setResonance (TptFilter& filter, float resonance)
{
    if (! juce::exactlyEqual (filter.getResonance(), resonance))
        filter.setResonance (resonance);
}

// The voice renders in chunks: oscillators, mixer and envelopes for every sample of a chunk first, then the
// filter over the chunk, then the amplifier. Each sample meets the very operations of one-at-a-time rendering;
// only the order across samples changes, so the filter's coefficient work (a tangent and a division per moving
// cutoff) and its shaper's exponential no longer wait on the oscillators or on each other.
constexpr int kChunk = 32;

// One filter's cutoff and coefficients as a chunk moves the cutoff: taken anew only when the cutoff changes, as
// setting it sample by sample would, and handed back to the filter at the chunk's end.
struct CutoffTrack
{
    explicit CutoffTrack (const TptFilter& filter) noexcept
        : hz (filter.getCutoffFrequency()), gain (filter.getGain()), h (filter.getH()) {}

    bool moves (float to) const noexcept { return ! juce::exactlyEqual (hz, to); }

    void take (const TptFilter& filter, float to, float newGain) noexcept
    {
        hz = to;
        gain = newGain;
        h = filter.hFor (newGain);
    }

    void commit (TptFilter& filter) const noexcept { filter.setCoefficients (hz, gain, h); }

    float hz, gain, h;
};

// The two lowpass stages with the shaper between them over a chunk, coefficients first; both stages share the
// cutoff's tangent.
void lowpassChunk (TptFilter& first, TptFilter& second, float* x, const float* cutoffs, int n) noexcept
{
    float gains1[kChunk], hs1[kChunk], gains2[kChunk], hs2[kChunk];
    CutoffTrack track1 (first), track2 (second);
    for (int i = 0; i < n; ++i)
    {
        const float hz = cutoffs[i];
        const bool firstMoves = track1.moves (hz);
        const bool secondMoves = track2.moves (hz);
        if (firstMoves || secondMoves)
        {
            const float gain = first.gainFor (hz);
            if (firstMoves)
                track1.take (first, hz, gain);
            if (secondMoves)
                track2.take (second, hz, gain);
        }
        gains1[i] = track1.gain;
        hs1[i] = track1.h;
        gains2[i] = track2.gain;
        hs2[i] = track2.h;
    }

    for (int i = 0; i < n; ++i)
    {
        const float shaped = 0.85f * smoothTanh (1.4f * first.processSample (x[i], gains1[i], hs1[i]));
        x[i] = second.processSample (shaped, gains2[i], hs2[i]);
    }

    track1.commit (first);
    track2.commit (second);
}

// The band-pass or high-pass filter over a chunk, coefficients first as above.
void modeFilterChunk (TptFilter& filter, float* x, const float* cutoffs, int n, float scale) noexcept
{
    float gains[kChunk], hs[kChunk];
    CutoffTrack track (filter);
    for (int i = 0; i < n; ++i)
    {
        if (track.moves (cutoffs[i]))
            track.take (filter, cutoffs[i], filter.gainFor (cutoffs[i]));
        gains[i] = track.gain;
        hs[i] = track.h;
    }

    for (int i = 0; i < n; ++i)
        x[i] = filter.processSample (x[i], gains[i], hs[i]) * scale;

    track.commit (filter);
}

// The patch-routing matrix as 0/1 weights, one row per source and one column per slot (padded to eight so a row
// is two vector operations). Summing value x weight over the sources in index order gives each slot exactly the
// in-order sum of its routed sources: unrouted sources add an exact zero.
struct PatchWeights
{
    static constexpr int kColumns = 8;

    alignas (16) float weights[kNumPatchSources][kColumns] {};
    bool routed[kNumPatchDestinations] {};
    bool anyRouted = false;

    explicit PatchWeights (std::uint64_t mask) noexcept
    {
        const auto routing = PatchRouting::fromMask (mask);
        for (int s = 0; s < kNumPatchSources; ++s)
            for (int d = 0; d < kNumPatchDestinations; ++d)
                if (routing.routes[s][d])
                {
                    weights[s][d] = 1.0f;
                    routed[d] = anyRouted = true;
                }
    }

    void sum (const float* values, float* sums) const noexcept
    {
        alignas (16) float total[kColumns] {};
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 12 // keeps the running sums in registers
#endif
        for (int s = 0; s < kNumPatchSources; ++s)
            for (int d = 0; d < kColumns; ++d)
                total[d] += values[s] * weights[s][d];
        for (int d = 0; d < kNumPatchDestinations; ++d)
            sums[d] = total[d];
    }
};
} // namespace

void Voice::render (juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                    const float* lfo1, const float* lfo2, std::uint64_t routingMask,
                    const ModSourcePointers* sourcesIn, ModSourcePointers* sourcesOut)
{
    if (! active)
    {
        if (sourcesOut != nullptr)
            writeIdleSources (numSamples, sourcesOut);
        return;
    }

    // Pitch factors for the whole block.
    const float bendRange = params.pitchBendRange != nullptr ? std::clamp (params.pitchBendRange->load(), 0.0f, 24.0f) : 2.0f;
    const float bend = std::clamp (loadOr (params.midiPitchBend, 0.0f) + loadOr (params.pitchWheel, 0.0f), -1.0f, 1.0f);
    const float masterTune = loadOr (params.masterTune, 0.0f);
    const float shared = std::pow (2.0f, bend * bendRange / 12.0f) * std::pow (2.0f, masterTune / 12.0f);
    const float ratio1 = std::pow (2.0f, loadParam (params.osc1Octave)) * shared
                         * std::pow (2.0f, loadParam (params.osc1Tune) / 12.0f)
                         * std::pow (2.0f, loadParam (params.osc1Detune) / 1200.0f);
    const float ratio2 = std::pow (2.0f, loadParam (params.osc2Octave)) * shared
                         * std::pow (2.0f, loadParam (params.osc2Tune) / 12.0f)
                         * std::pow (2.0f, loadParam (params.osc2Detune) / 1200.0f);
    const float subRatio = std::pow (2.0f, loadParam (params.subOctave));

    const int count1 = unisonCount (loadParam (params.osc1Voices));
    const int count2 = unisonCount (loadParam (params.osc2Voices));
    const float spread1 = loadParam (params.osc1Spread);
    const float spread2 = loadParam (params.osc2Spread);
    const float rootCount1 = std::sqrt ((float) count1);
    const float rootCount2 = std::sqrt ((float) count2);

    const Waveform wave1 = waveformFromIndex (choiceIndex (loadParam (params.osc1Wave)));
    const Waveform wave2 = waveformFromIndex (choiceIndex (loadParam (params.osc2Wave)));
    const Waveform subWave = waveformFromIndex (kSubWaveTable[std::clamp (choiceIndex (loadParam (params.subWave)), 0, 2)]);
    const int noiseColour = choiceIndex (loadParam (params.noiseColor));

    UnisonBank bank1, bank2;
    bank1.load (osc1Unison, count1);
    bank2.load (osc2Unison, count2);
    for (int i = 0; i < kMaxUnison; ++i)
    {
        bank1.ratio[i] = i < count1 ? unisonDetuneRatio (i, count1, spread1) : 1.0f;
        bank2.ratio[i] = i < count2 ? unisonDetuneRatio (i, count2, spread2) : 1.0f;
    }

    // Mixer and amplifier.
    const float mix1 = isOn (loadParam (params.osc1On)) ? loadParam (params.mixOsc1) / 10.0f : 0.0f;
    const float mix2 = isOn (loadParam (params.osc2On)) ? loadParam (params.mixOsc2) / 10.0f : 0.0f;
    const bool subNoiseOn = isOn (loadParam (params.subNoiseOn));
    const float mixSub = subNoiseOn ? loadParam (params.mixSub) / 10.0f : 0.0f;
    const float mixNoise = subNoiseOn ? loadParam (params.mixNoise) / 10.0f : 0.0f;
    const float masterVolume = loadParam (params.masterVolume);
    const float masterGain = masterVolume > -24.0f ? std::pow (10.0f, masterVolume / 20.0f) : 0.0f;

    // Filter.
    const bool filterOn = isOn (loadParam (params.filterOn));
    const int filterMode = choiceIndex (loadParam (params.filterMode));
    const float resonanceFraction = loadParam (params.filterResonance) / 10.0f;
    const float q = kMinFilterQ + 27.2929f * (resonanceFraction * resonanceFraction);
    const bool lowpass = filterMode == (int) FilterMode::lowpass;
    if (filterOn && ! lowpass)
    {
        modeFilter.setType (filterMode == (int) FilterMode::bandpass ? TptFilter::Type::bandpass
                                                                     : TptFilter::Type::highpass);
        setResonance (modeFilter, q);
    }
    if (filterOn && lowpass)
    {
        setResonance (lowpassStage1, 0.5f);
        setResonance (lowpassStage2, q);
    }
    const float bandpassScale = filterMode == (int) FilterMode::bandpass ? 1.0f / q : 1.0f;
    // Below Nyquist so that low sample rates keep stable coefficients; 44.1 kHz and up never reach it.
    const float cutoffCeiling = std::min (20000.0f, 0.49f * (float) sampleRate);

    // Patch bay: the mask expanded once; the slot sums are formed once per sample, only when something is routed.
    const PatchWeights patch (routingMask);
    float sourceValues[kNumPatchSources] {};
    float slotSums[kNumPatchDestinations] {};
    const auto isDestinationRouted = [&patch] (int slot) noexcept { return patch.routed[slot]; };
    const auto sumRoutedSources = [&slotSums] (int slot) noexcept { return slotSums[slot]; };

    const float trigStep = 1.0f / (kTrigPulseSeconds * (float) sampleRate);
    const float keyboard = (float) (note - 60) / 24.0f;

    float* left = output.getWritePointer (0);
    float* right = output.getWritePointer (1);

    float pitchLevel = 0.0f, pitchRatio = 1.0f; // the last pitch-envelope level and its ratio, reused while it holds

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += kChunk)
    {
        const int chunkLength = std::min (kChunk, numSamples - chunkStart);
        float mixed[kChunk], cutoffs[kChunk], amplitudes[kChunk];

        for (int i = 0; i < chunkLength; ++i)
        {
            const int v = chunkStart + i;
            // 1. This sample's patch sources; envelopes and own oscillator outputs one sample late.
            sourceValues[kPatchLfo1Out] = lfo1 != nullptr ? lfo1[v] : 0.0f;
            sourceValues[kPatchLfo2Out] = lfo2 != nullptr ? lfo2[v] : 0.0f;
            sourceValues[kPatchEnvOut] = ampEnv.isIdle() ? 0.0f : ampEnv.level;
            sourceValues[kPatchEgOut] = filterEnv.isIdle() ? 0.0f : filterEnv.level;
            sourceValues[kPatchOsc1] = lastOsc1Out;
            sourceValues[kPatchOsc2] = lastOsc2Out;
            sourceValues[kPatchSub] = lastSubOut;
            sourceValues[kPatchNoise] = lastNoiseOut;
            sourceValues[kPatchGate] = gate ? 1.0f : 0.0f;
            sourceValues[kPatchTrig] = trigLevel;
            sourceValues[kPatchVel] = velocity;
            sourceValues[kPatchKybd] = keyboard;
            if (sourcesIn != nullptr)
                for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
                    if (const float* buffer = sourcesIn->buffers[s])
                        sourceValues[ModSourcePointers::kFirstSource + s] = buffer[v];
            if (patch.anyRouted)
                patch.sum (sourceValues, slotSums);

            // 2. Glide, linear in Hz, landing exactly on the target.
            if (glideSamplesLeft > 0)
            {
                currentFrequency += glideStep;
                if (--glideSamplesLeft == 0)
                    currentFrequency = targetFrequency;
            }

            // 3. Pitch envelope.
            pitchEnv.getNextSample();
            float envelopeRatio = 1.0f;
            if (isOn (params.pitchEnvOn->load()))
            {
                if (v == 0 || ! juce::exactlyEqual (pitchEnv.level, pitchLevel))
                {
                    pitchLevel = pitchEnv.level;
                    pitchRatio = std::pow (2.0f, pitchLevel * kPitchEnvDepth / 12.0f);
                }
                envelopeRatio = pitchRatio;
            }

            // 4. Frequencies.
            const float base = envelopeRatio * currentFrequency;
            float hz1 = base * ratio1;
            if (isDestinationRouted (kPatchPitch1))
                hz1 += 8.0f * sumRoutedSources (kPatchPitch1);
            float hz2 = base * ratio2;
            if (isDestinationRouted (kPatchPitch2))
                hz2 += 8.0f * sumRoutedSources (kPatchPitch2);
            const float subHz = base * ratio1 * subRatio;

            // 5.-7. Bank 1, then sync and FM from its first sub-voice, then bank 2.
            float fmSource = 0.0f, unusedFirst = 0.0f;
            const float sum1 = bank1.step (hz1, wave1, false, fmSource);
            const bool sync = isOn (params.osc2Sync->load()) && bank1.firstWrapped();
            const float fmAmount = params.fmAmount->load();
            if (fmAmount > 0.0f)
                hz2 += fmAmount * fmSource * kFmHzPerUnit;
            const float sum2 = bank2.step (hz2, wave2, sync, unusedFirst);

            // 8.-10. Sub, noise, bank outputs.
            const float sub = subOsc.step (subHz, subWave);
            const float noise = nextNoiseSample (noiseColour);
            const float out1 = sum1 / rootCount1;
            const float out2 = sum2 / rootCount2;
            lastOsc1Out = out1;
            lastOsc2Out = out2;
            lastSubOut = sub;
            lastNoiseOut = noise;

            // 11. Mixer; ring modulation ignores the oscillator switches and levels.
            float x = out2 * mix2 + out1 * mix1 + sub * mixSub + noise * mixNoise;
            const float ring = params.ringModMix->load() / 10.0f;
            if (ring > 0.0f)
                x += out2 * out1 * ring;
            if (isDestinationRouted (kPatchMixIn))
                x += sumRoutedSources (kPatchMixIn);

            // 12. Cutoff from the knob, the filter envelope and MOD3.
            filterEnv.getNextSample();
            const float cutoffKnob = params.filterCutoff->load();
            float cutoff = filterEnv.level * kFilterEnvDepth * envelopeReach (cutoffKnob) + cutoffKnob;
            if (isDestinationRouted (kPatchMod3))
                cutoff += 3000.0f * sumRoutedSources (kPatchMod3);
            cutoffs[i] = std::min (std::clamp (cutoff, 20.0f, 20000.0f), cutoffCeiling);
            mixed[i] = x;

            // 13. The filter runs over the chunk below; 14. the amplifier's level.
            ampEnv.getNextSample();
            float amplitude = ampEnv.level;
            if (isDestinationRouted (kPatchMod4))
                amplitude = std::max (0.0f, amplitude + 0.3f * sumRoutedSources (kPatchMod4));
            amplitudes[i] = amplitude;

            // 16.-17. Publish this sample's sources, then let the trigger pulse fall.
            if (sourcesOut != nullptr)
            {
                const float published[ModSourcePointers::kNumSources] = { out1, out2, sub, noise, gate ? 1.0f : 0.0f,
                                                                          trigLevel, velocity, keyboard };
                for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
                    if (float* buffer = sourcesOut->buffers[s])
                        buffer[v] = published[s];
            }
            trigLevel = std::max (0.0f, trigLevel - trigStep);
        }

        // 13. Filter.
        if (filterOn)
        {
            if (lowpass)
                lowpassChunk (lowpassStage1, lowpassStage2, mixed, cutoffs, chunkLength);
            else
                modeFilterChunk (modeFilter, mixed, cutoffs, chunkLength, bandpassScale);
        }

        // 15. Amplifier.
        for (int i = 0; i < chunkLength; ++i)
        {
            const float y = amplitudes[i] * masterGain * mixed[i];
            left[chunkStart + i] += y;
            right[chunkStart + i] += y;
        }
    }

    bank1.store (osc1Unison);
    bank2.store (osc2Unison);

    if (ampEnv.isIdle())
        active = false;
}
