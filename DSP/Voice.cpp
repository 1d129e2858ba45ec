#include "Voice.h"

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

    const juce::dsp::ProcessSpec spec { newSampleRate, 512, 2 };
    for (auto* filter : { &modeFilter, &lowpassStage1, &lowpassStage2 })
    {
        filter->prepare (spec);
        filter->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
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

void Voice::render (juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                    const float* lfo1, const float* lfo2, std::uint64_t routingMask,
                    const ModSourcePointers* sourcesIn, ModSourcePointers* sourcesOut)
{
    juce::ignoreUnused (output, params, lfo1, lfo2, routingMask, sourcesIn);

    if (! active)
    {
        if (sourcesOut != nullptr)
            writeIdleSources (numSamples, sourcesOut);
        return;
    }

    // Sound generation lands next; until then an active voice is silent but still publishes its sources.
    if (sourcesOut != nullptr)
        writeIdleSources (numSamples, sourcesOut);
}
