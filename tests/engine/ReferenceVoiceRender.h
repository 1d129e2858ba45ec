/*
 * Adds one voice's samples to the left and right output channels. render reads most knobs once
 * before its loop. For each sample it then gathers the patch sources, advances glide and
 * envelopes, runs oscillator 1 before oscillator 2, mixes, filters and applies the amplitude.
 * stepBank and stepEnvelope advance the voice's own oscillators and envelopes, so successive
 * blocks continue where the last one stopped. Patch cables read the outputs stored on the previous
 * sample, which is what lets an oscillator modulate its own pitch.
 */
#pragma once

// The voice's render as it was written before the voices were rendered together, kept as the reference that the
// faster form is held against: one voice, one sample at a time, every sub-voice through Oscillator::step, every
// filter through TptFilter's own coefficients, the shaper through the double exponential, every envelope sample
// from the curve's own exponential. The bank sum keeps the
// order the engine has always summed in (sub-voice i into partial sum i % 4), since oscillator outputs feed back
// into the pitch through the patch bay and FM, where any other rounding would grow into a different sound.

#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace reference
{
inline float shaperTanh (float x) noexcept
{
    const double a = std::abs ((double) x);
    // Equals tanh(a). For large input the exponential overflows to infinity, the quotient becomes
    // 0 and the result settles at 1.
    const double viaExp = 1.0 - 2.0 / (std::exp (2.0 * a) + 1.0);
    const double a2 = a * a;
    const double series = a * (1.0 - a2 * (1.0 / 3.0 - a2 * (2.0 / 15.0)));
    // Near zero viaExp subtracts two almost equal numbers and loses its relative precision, so
    // tiny inputs take the first three terms of the Taylor series.
    const double magnitude = a < 1.0e-4 ? series : viaExp;
    return (float) (x < 0.0f ? -magnitude : magnitude);
}

// One sample of a unison bank: the sum over the first `count` sub-voices in the engine's order, and sub-voice 0's
// value.
inline float stepBank (Oscillator (&bank)[kMaxUnison], const float (&ratios)[kMaxUnison], int count, float hz,
                       Waveform wave, bool sync, float& first) noexcept
{
    // Float addition is not associative, so the grouping is part of the result. With six
    // sub-voices, 0 and 4 share the first partial, 1 and 5 the second, while 2 and 3 stand alone.
    float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < count; ++i)
    {
        // Sync restarts the phase of every sounding sub-voice before it steps, so this sample is
        // already taken from the restarted cycle.
        if (sync)
            bank[i].phase = 0.0f;
        const float value = bank[i].step (ratios[i] * hz, wave);
        if (i == 0)
            first = value;
        partial[i % 4] += value;
    }
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// One envelope sample straight from the segment's formula: the clock's quotient and the curve's exponential at
// every sample.
inline void stepEnvelope (Envelope& env) noexcept
{
    using Stage = Envelope::Stage;
    // The clock moves before the level is computed, so the first sample of a stage already lies
    // one sample period into it.
    env.time += (float) (1.0 / env.sampleRate);
    const auto progress = [&env] (float segmentSeconds) noexcept
    {
        // The lower bound keeps a zero-length segment from dividing by zero; the cap at 1 makes p
        // >= 1 the end-of-segment test.
        return std::min (1.0f, env.time / std::max (segmentSeconds, kMinSegmentSeconds));
    };

    switch (env.stage)
    {
        case Stage::idle:
            env.level = 0.0f;
            break;

        case Stage::attack:
        {
            const float p = progress (env.attack);
            // A straight line from startLevel, so a note may begin above zero: from 0.2 towards a
            // peak of 1, p = 0.5 gives 0.6.
            env.level = env.startLevel + (env.peak - env.startLevel) * p;
            if (p >= 1.0f)
            {
                // Decay measures its fall from startLevel and its progress from time, so both must
                // be reset here or the level would jump.
                env.startLevel = env.level;
                env.stage = Stage::decay;
                env.time = 0.0f;
            }
            break;
        }

        case Stage::decay:
        {
            const float p = progress (env.decay);
            const float target = env.peak * env.sustain;
            env.level = target + (env.startLevel - target) * std::exp (-kEnvCurve * p);
            if (p >= 1.0f)
            {
                // At p = 1 the exponential still leaves a remainder of exp(-kEnvCurve) of the
                // distance; setting the target removes it before sustain begins.
                env.level = target;
                env.stage = Stage::sustain;
            }
            break;
        }

        case Stage::sustain:
            // Recomputed at every sample, so a change of peak or sustain during a held note takes
            // effect at once, without a ramp.
            env.level = env.peak * env.sustain;
            break;

        case Stage::release:
        {
            const float p = progress (env.release);
            env.level = env.startLevel * std::exp (-kEnvCurve * p);
            if (p >= 1.0f)
            {
                // Idle on the amplitude envelope is also what lets render retire the voice at the
                // end of the block.
                env.stage = Stage::idle;
                env.level = 0.0f;
            }
            break;
        }
    }
}

inline float loadOr (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load() : fallback;
}

// Adds to output, which needs two channels of at least numSamples. A null LFO pointer counts as 0,
// and either source set, or single buffers within it, may be null.
inline void render (Voice& voice, juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                    const float* lfo1, const float* lfo2, std::uint64_t routingMask,
                    const ModSourcePointers* sourcesIn, ModSourcePointers* sourcesOut)
{
    if (! voice.active)
    {
        if (sourcesOut != nullptr)
            voice.writeIdleSources (numSamples, sourcesOut);
        return;
    }

    const float bendRange = params.pitchBendRange != nullptr ? std::clamp (params.pitchBendRange->load(), 0.0f, 24.0f) : 2.0f;
    // The two bend sources are summed before the clamp, so together they cannot exceed the range.
    // A bend of 0.5 with a range of 2 is one semitone, a ratio of about 1.0595.
    const float bend = std::clamp (loadOr (params.midiPitchBend, 0.0f) + loadOr (params.pitchWheel, 0.0f), -1.0f, 1.0f);
    const float shared = std::pow (2.0f, bend * bendRange / 12.0f) * std::pow (2.0f, loadOr (params.masterTune, 0.0f) / 12.0f);
    const float ratio1 = std::pow (2.0f, loadParam (params.osc1Octave)) * shared * std::pow (2.0f, loadParam (params.osc1Tune) / 12.0f)
                         * std::pow (2.0f, loadParam (params.osc1Detune) / 1200.0f);
    const float ratio2 = std::pow (2.0f, loadParam (params.osc2Octave)) * shared * std::pow (2.0f, loadParam (params.osc2Tune) / 12.0f)
                         * std::pow (2.0f, loadParam (params.osc2Detune) / 1200.0f);
    const float subRatio = std::pow (2.0f, loadParam (params.subOctave));

    // Rounding comes first, so 2.5 gives 3 voices and 0 gives 1. A minimum of 1 keeps the later
    // division by the square root of the count valid.
    const auto count = [] (float raw) { return (int) std::clamp (std::round (raw), 1.0f, (float) kMaxUnison); };
    const int count1 = count (loadParam (params.osc1Voices));
    const int count2 = count (loadParam (params.osc2Voices));
    float ratios1[kMaxUnison], ratios2[kMaxUnison];
    for (int i = 0; i < kMaxUnison; ++i)
    {
        ratios1[i] = unisonDetuneRatio (i, count1, loadParam (params.osc1Spread));
        ratios2[i] = unisonDetuneRatio (i, count2, loadParam (params.osc2Spread));
    }

    const Waveform wave1 = waveformFromIndex (choiceIndex (loadParam (params.osc1Wave)));
    const Waveform wave2 = waveformFromIndex (choiceIndex (loadParam (params.osc2Wave)));
    const Waveform subWave = waveformFromIndex (kSubWaveTable[std::clamp (choiceIndex (loadParam (params.subWave)), 0, 2)]);
    const int noiseColour = choiceIndex (loadParam (params.noiseColor));

    // A switched-off oscillator only loses its mix gain. It still runs, so it keeps feeding sync,
    // FM, ring modulation and the patch bay.
    const float mix1 = isOn (loadParam (params.osc1On)) ? loadParam (params.mixOsc1) / 10.0f : 0.0f;
    const float mix2 = isOn (loadParam (params.osc2On)) ? loadParam (params.mixOsc2) / 10.0f : 0.0f;
    const bool subNoiseOn = isOn (loadParam (params.subNoiseOn));
    const float mixSub = subNoiseOn ? loadParam (params.mixSub) / 10.0f : 0.0f;
    const float mixNoise = subNoiseOn ? loadParam (params.mixNoise) / 10.0f : 0.0f;
    const float masterVolume = loadParam (params.masterVolume);
    // The bottom of the knob is true silence: -24 dB or less gives 0, while -6 dB gives about 0.5.
    const float masterGain = masterVolume > -24.0f ? std::pow (10.0f, masterVolume / 20.0f) : 0.0f;

    const bool filterOn = isOn (loadParam (params.filterOn));
    const int filterMode = choiceIndex (loadParam (params.filterMode));
    const float resonanceFraction = loadParam (params.filterResonance) / 10.0f;
    // Squaring gives finer control at low settings: a knob at 5 adds a quarter of 27.2929, about
    // 6.82, to the minimum.
    const float q = kMinFilterQ + 27.2929f * (resonanceFraction * resonanceFraction);
    if (filterOn && filterMode != 0)
    {
        voice.modeFilter.setType (filterMode == 1 ? TptFilter::Type::bandpass : TptFilter::Type::highpass);
        voice.modeFilter.setResonance (q);
    }
    if (filterOn && filterMode == 0)
    {
        voice.lowpassStage1.setResonance (0.5f);
        voice.lowpassStage2.setResonance (q);
    }
    const float bandpassScale = filterMode == 1 ? 1.0f / q : 1.0f;
    // Holds the cutoff just below half the sample rate. At 44100 the 20000 limit applies, at 32000
    // the ceiling is 15680.
    const float cutoffCeiling = std::min (20000.0f, 0.49f * (float) voice.sampleRate);

    const auto routing = PatchRouting::fromMask (routingMask);
    bool routed[kNumPatchDestinations] {};
    for (int s = 0; s < kNumPatchSources; ++s)
        for (int d = 0; d < kNumPatchDestinations; ++d)
            routed[d] = routed[d] || routing.routes[s][d];
    float sources[kNumPatchSources] {};
    const auto sum = [&] (int slot)
    {
        float total = 0.0f;
        for (int s = 0; s < kNumPatchSources; ++s)
            if (routing.routes[s][slot])
                total += sources[s];
        return total;
    };

    const float trigStep = 1.0f / (kTrigPulseSeconds * (float) voice.sampleRate);
    // Note 60 gives 0, and two octaves up or down give 1 or -1.
    const float keyboard = (float) (voice.note - 60) / 24.0f;
    float* left = output.getWritePointer (0);
    float* right = output.getWritePointer (1);

    for (int v = 0; v < numSamples; ++v)
    {
        sources[kPatchLfo1Out] = lfo1 != nullptr ? lfo1[v] : 0.0f;
        sources[kPatchLfo2Out] = lfo2 != nullptr ? lfo2[v] : 0.0f;
        // Envelopes and oscillators have not stepped yet here, so cables see their values from one
        // sample earlier.
        sources[kPatchEnvOut] = voice.ampEnv.isIdle() ? 0.0f : voice.ampEnv.level;
        sources[kPatchEgOut] = voice.filterEnv.isIdle() ? 0.0f : voice.filterEnv.level;
        sources[kPatchOsc1] = voice.lastOsc1Out;
        sources[kPatchOsc2] = voice.lastOsc2Out;
        sources[kPatchSub] = voice.lastSubOut;
        sources[kPatchNoise] = voice.lastNoiseOut;
        sources[kPatchGate] = voice.gate ? 1.0f : 0.0f;
        sources[kPatchTrig] = voice.trigLevel;
        sources[kPatchVel] = voice.velocity;
        sources[kPatchKybd] = keyboard;
        if (sourcesIn != nullptr)
            for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
                if (const float* buffer = sourcesIn->buffers[s])
                    sources[ModSourcePointers::kFirstSource + s] = buffer[v];

        // Glide moves in equal steps of Hz; the last step sets the target itself, so accumulated
        // rounding does not leave the note off pitch.
        if (voice.glideSamplesLeft > 0)
        {
            voice.currentFrequency += voice.glideStep;
            if (--voice.glideSamplesLeft == 0)
                voice.currentFrequency = voice.targetFrequency;
        }

        // Steps even when its switch is off, so switching it on mid-note joins the envelope at its
        // current position.
        stepEnvelope (voice.pitchEnv);
        const float pitchRatio = isOn (params.pitchEnvOn->load()) ? std::pow (2.0f, voice.pitchEnv.level * kPitchEnvDepth / 12.0f) : 1.0f;

        const float base = pitchRatio * voice.currentFrequency;
        float hz1 = base * ratio1;
        // The cable adds Hz rather than scaling the pitch: a source at 1 moves 440 to 448, and the
        // same 8 Hz is a larger interval on a low note.
        if (routed[kPatchPitch1])
            hz1 += 8.0f * sum (kPatchPitch1);
        float hz2 = base * ratio2;
        if (routed[kPatchPitch2])
            hz2 += 8.0f * sum (kPatchPitch2);
        const float subHz = base * ratio1 * subRatio;

        float fmSource = 0.0f, unused = 0.0f;
        const float sum1 = stepBank (voice.osc1Unison, ratios1, count1, hz1, wave1, false, fmSource);
        // Must follow oscillator 1's step and precede oscillator 2's. Sub-voice 0 alone decides
        // the sync, however many are sounding.
        const bool sync = isOn (params.osc2Sync->load()) && voice.osc1Unison[0].wrapped;
        const float fmAmount = params.fmAmount->load();
        if (fmAmount > 0.0f)
            hz2 += fmAmount * fmSource * kFmHzPerUnit;
        const float sum2 = stepBank (voice.osc2Unison, ratios2, count2, hz2, wave2, sync, unused);

        const float sub = voice.subOsc.step (subHz, subWave);
        const float noise = voice.nextNoiseSample (noiseColour);
        // Detuned voices add roughly in power, so dividing by the square root keeps loudness
        // steady: the sum of four is halved.
        const float out1 = sum1 / std::sqrt ((float) count1);
        const float out2 = sum2 / std::sqrt ((float) count2);
        voice.lastOsc1Out = out1;
        voice.lastOsc2Out = out2;
        voice.lastSubOut = sub;
        voice.lastNoiseOut = noise;

        float x = out2 * mix2 + out1 * mix1 + sub * mixSub + noise * mixNoise;
        const float ring = params.ringModMix->load() / 10.0f;
        if (ring > 0.0f)
            x += out2 * out1 * ring;
        if (routed[kPatchMixIn])
            x += sum (kPatchMixIn);

        stepEnvelope (voice.filterEnv);
        const float cutoffKnob = params.filterCutoff->load();
        // The envelope's reach grows with the knob: none at 20 Hz, half at 260 Hz, full from 500
        // Hz up.
        float cutoff = voice.filterEnv.level * kFilterEnvDepth * std::clamp ((cutoffKnob - 20.0f) / 480.0f, 0.0f, 1.0f) + cutoffKnob;
        if (routed[kPatchMod3])
            cutoff += 3000.0f * sum (kPatchMod3);
        cutoff = std::min (std::clamp (cutoff, 20.0f, 20000.0f), cutoffCeiling);

        if (filterOn && filterMode == 0)
        {
            voice.lowpassStage1.setCutoffFrequency (cutoff);
            voice.lowpassStage2.setCutoffFrequency (cutoff);
            // The shaper sits between the stages, so the second one receives at most 0.85 in
            // magnitude and also filters the harmonics the shaping adds.
            x = voice.lowpassStage2.processSample (0.85f * shaperTanh (1.4f * voice.lowpassStage1.processSample (x)));
        }
        else if (filterOn)
        {
            voice.modeFilter.setCutoffFrequency (cutoff);
            x = voice.modeFilter.processSample (x) * bandpassScale;
        }

        stepEnvelope (voice.ampEnv);
        float amplitude = voice.ampEnv.level;
        // The floor at 0 stops a negative source from inverting the signal.
        if (routed[kPatchMod4])
            amplitude = std::max (0.0f, amplitude + 0.3f * sum (kPatchMod4));
        const float y = amplitude * masterGain * x;
        left[v] += y;
        right[v] += y;

        if (sourcesOut != nullptr)
        {
            // The order must match the patch sources from kFirstSource on, because sourcesIn is
            // read back by the same index. Oscillator values here belong to the current sample,
            // not the previous one.
            const float published[ModSourcePointers::kNumSources] = { out1, out2, sub, noise, voice.gate ? 1.0f : 0.0f,
                                                                      voice.trigLevel, voice.velocity, keyboard };
            for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
                if (float* buffer = sourcesOut->buffers[s])
                    buffer[v] = published[s];
        }
        voice.trigLevel = std::max (0.0f, voice.trigLevel - trigStep);
    }

    // Tested once per block, so a release that ends midway still renders the remaining samples;
    // the next call takes the inactive path.
    if (voice.ampEnv.isIdle())
        voice.active = false;
}
} // namespace reference
