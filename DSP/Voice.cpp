/*
 * Turns notes into sound: a voice's pitch, envelope and trigger state is set when a note starts,
 * changes pitch or ends, and groups of voices are rendered block by block into a stereo buffer. A
 * render reads the parameters once, wraps each active voice in a pass, then works in chunks:
 * sources and mixer first, then the filters side by side, then the amplifiers. Oscillator, noise
 * and filter states are borrowed from the voices and handed back at the end, so nothing else may
 * touch a voice meanwhile. A released voice stays active until a render finds its amplifier
 * envelope idle.
 */
#include "Voice.h"

#include "Lanes/VoiceFilterLanes.h"
#include "Lanes/VoiceLanes.h"
#include "VoicePass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

float unisonDetuneRatio (int index, int count, float spreadCents) noexcept
{
    // A lone sub-voice stays in tune, and the division by count - 1 below never meets zero.
    if (count <= 1)
        return 1.0f;
    // With three sub-voices and a spread of 10 cents the positions 0, 0.5 and 1 give -10, 0 and
    // +10 cents; an even count has no sub-voice at the centre.
    const float position = (float) index / (float) (count - 1);
    return std::pow (2.0f, (position - 0.5f) * 2.0f * spreadCents / 1200.0f);
}

float noteFrequency (int note, float detuneCents) noexcept
{
    // Dividing by 12.0 keeps the fraction of an octave: note 60 gives 440 x 2^-0.75, about 261.63
    // Hz, and note 69 exactly 440.
    const auto equalTempered = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
    return equalTempered * std::pow (2.0f, detuneCents / 1200.0f);
}

Voice::Voice()
{
    // Voices with equal seeds would play identical noise, which adds up louder than independent
    // noise.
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
        // Also clears the filter's integrator states; a band-pass or high-pass block later changes
        // the type of modeFilter, while the two lowpass stages keep theirs.
        filter->prepare (newSampleRate);
        filter->setType (TptFilter::Type::lowpass);
    }
}

void Voice::noteOn (int newNote, float newVelocity, const VoiceParams& params, float detuneCents)
{
    note = newNote;
    active = true;
    gate = true;

    // Current and target are set together and any glide is dropped; a leftover step would go on
    // pulling the new note off pitch.
    currentFrequency = targetFrequency = noteFrequency (newNote, detuneCents);
    glideStep = 0.0f;
    glideSamplesLeft = 0;

    velocity = newVelocity;
    // Falls by 1 / (0.05 x sample rate) per sample while the voice renders, so at 48 kHz the pulse
    // reaches 0 after about 2400 samples.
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

// Moves only the pitch: envelopes, oscillator phases, trigger pulse and velocity carry on from the
// note already sounding.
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
        // At 44.1 kHz, 0.1 s gives 4410 samples, so 440 to 880 Hz rises by about 0.1 Hz per
        // sample. A change during a glide starts from the frequency reached so far.
        int samples = (int) (glideSeconds * sampleRate);
        // A very short glide truncates to 0 samples, which would divide by zero below; with 1 it
        // arrives on the next sample.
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
    if (! active)
        return; // nothing sounds to be released: its envelopes stay at rest

    ampEnv.noteOff();
    filterEnv.noteOff();
    pitchEnv.noteOff();
}

void Voice::stop() noexcept
{
    active = false;
    gate = false;
    for (auto* envelope : { &ampEnv, &filterEnv, &pitchEnv })
        envelope->stop();
}

// A VoicePass draws from its own copy of the seed and writes it back when destroyed, so draws made
// here during a render that runs the noise are lost.
float Voice::nextNoiseSample (int colour) noexcept
{
    return colourNoise (2.0f * noiseRandom.nextFloat() - 1.0f, colour);
}

void Voice::writeIdleSources (int numSamples, ModSourcePointers* sourcesOut) const noexcept
{
    // The order must match the patch sources from kPatchOsc1 on. Keyboard is 0 at note 60 and 1 at
    // note 84.
    const float values[ModSourcePointers::kNumSources] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                           velocity, (float) (note - 60) / 24.0f };
    for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
        if (auto* buffer = sourcesOut->buffers[s])
            std::fill (buffer, buffer + numSamples, values[s]);
}

namespace
{
void setResonance (TptFilter& filter, float resonance)
{
    // Setting the resonance recomputes the tangent and both coefficients, so an unchanged value is
    // skipped.
    if (! juce::exactlyEqual (filter.getResonance(), resonance))
        filter.setResonance (resonance);
}
} // namespace

using namespace voicerender;

// The filters of all the voices run side by side; inactive voices only publish their idle sources.
void renderVoiceGroup (Voice* const* voices, const ModSourcePointers* const* sourcesIn, ModSourcePointers* const* sourcesOut,
                       int count, juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                       const float* lfo1, const float* lfo2, std::uint64_t routingMask)
{
    jassert (count <= kLanes);
    bool anyActive = false;
    for (int v = 0; v < count; ++v)
    {
        if (voices[v]->active)
            anyActive = true;
        else if (sourcesOut[v] != nullptr)
            voices[v]->writeIdleSources (numSamples, sourcesOut[v]);
    }
    // Idle voices have published by now, so readers of their buffers find current values even when
    // nothing sounds.
    if (! anyActive || numSamples <= 0)
        return;

    const BlockSettings block (params, routingMask);

    // Passes of the active voices, built in place (a pass holds references, so it is not assignable); each keeps
    // its voice's index as its lane.
    alignas (VoicePass) unsigned char passStorage[kLanes][sizeof (VoicePass)];
    VoicePass* passes[kLanes] {};
    int numPasses = 0;

    // The filter objects a voice runs: the lowpass pair, or the band-pass / high-pass filter.
    const auto firstStage = [&block] (Voice& voice) -> TptFilter& { return block.lowpass ? voice.lowpassStage1 : voice.modeFilter; };
    const auto secondStage = [&block] (Voice& voice) { return block.lowpass ? &voice.lowpassStage2 : nullptr; };

    VoiceFilterLanes filter;
    for (int v = 0; v < count; ++v)
    {
        auto& voice = *voices[v];
        if (! voice.active)
            continue;
        auto* pass = new (passStorage[numPasses]) VoicePass (voice, block, sourcesIn[v], sourcesOut[v]);
        // Passes are packed but lanes are not: with only voices 0 and 3 active, passes[1] has lane
        // 3.
        pass->lane = v;
        passes[numPasses++] = pass;

        if (! block.filterOn)
            continue;
        if (block.lowpass)
        {
            // The knob's resonance acts on the second stage alone; the first keeps a fixed 0.5, a
            // damping of 2.
            setResonance (voice.lowpassStage1, 0.5f);
            setResonance (voice.lowpassStage2, block.q);
        }
        else
        {
            voice.modeFilter.setType (block.bandpass ? TptFilter::Type::bandpass : TptFilter::Type::highpass);
            setResonance (voice.modeFilter, block.q);
        }
        filter.take (v, firstStage (voice), secondStage (voice));
    }

    // Rows of eight lanes, one per sample; lanes without a voice keep silence at a harmless cutoff.
    alignas (32) float mixed[kChunk * kLanes];
    alignas (32) float cutoffs[kChunk * kLanes];
    alignas (32) float amplitudes[kChunk * kLanes];
    std::fill (std::begin (mixed), std::end (mixed), 0.0f);
    std::fill (std::begin (cutoffs), std::end (cutoffs), 1000.0f);
    std::fill (std::begin (amplitudes), std::end (amplitudes), 0.0f);

    // The output needs at least two channels.
    float* left = output.getWritePointer (0);
    float* right = output.getWritePointer (1);

    // The voices that go side by side in lanes, and those rendered voice by voice, first, in their order.
    VoicePass* lanePasses[kLanes] {};
    VoicePass* onePasses[kLanes] {};
    int numLanePasses = 0, numOnePasses = 0;
    for (int p = 0; p < numPasses; ++p)
    {
        if (VoiceLanes::takes (*passes[p], numLanePasses > 0 ? lanePasses[0] : nullptr))
            lanePasses[numLanePasses++] = passes[p];
        else
            onePasses[numOnePasses++] = passes[p];
    }
    // With a route, the one voice rendered voice by voice may lead the readers in lanes instead.
    VoicePass* leader = nullptr;
    if (block.patch.anyRouted && numLanePasses > 0 && numOnePasses == 1 && VoiceLanes::leads (*onePasses[0], *lanePasses[0]))
    {
        leader = onePasses[0];
        numOnePasses = 0;
    }
    // When lanes don't pay, every pass, a leader included, goes back to voice-by-voice rendering
    // in index order, so voice 0 still publishes before the others read.
    if (! VoiceLanes::pays (block, numLanePasses + (leader != nullptr ? 1 : 0)))
    {
        numLanePasses = 0;
        leader = nullptr;
        numOnePasses = numPasses;
        std::copy (passes, passes + numPasses, onePasses);
    }

    for (int p = 0; p < numOnePasses; ++p)
        onePasses[p]->loadBanks();

    alignas (VoiceLanes) unsigned char laneStorage[sizeof (VoiceLanes)];
    VoiceLanes* lanes = numLanePasses > 0 ? new (laneStorage) VoiceLanes (lanePasses, numLanePasses, leader, block) : nullptr;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += kChunk)
    {
        // A block of 150 samples runs as chunks of 64, 64 and 22.
        const int chunkLength = std::min (kChunk, numSamples - chunkStart);

        // The voices in lanes may read what those voice by voice publish over the chunk.
        if (numOnePasses > 0)
            renderChunkSources (onePasses, numOnePasses, lfo1, lfo2, chunkStart, chunkLength, mixed, cutoffs, amplitudes);
        if (lanes != nullptr)
            renderChunkInLanes (*lanes, lfo1, lfo2, chunkStart, chunkLength, mixed, cutoffs, amplitudes);

        // 13. Filter.
        if (block.filterOn)
        {
            if (block.lowpass)
                filter.lowpass (mixed, cutoffs, chunkLength);
            else
                filter.bandOrHighpass (block.bandpass, block.bandpassScale, mixed, cutoffs, chunkLength);
        }

        // 15. Amplifier, voice by voice in index order into both channels.
        for (int i = 0; i < chunkLength; ++i)
        {
            float l = left[chunkStart + i], r = right[chunkStart + i];
            for (int p = 0; p < numPasses; ++p)
            {
                // Sample 2 of lane 3 sits at 2 x 8 + 3 = 19.
                const int k = i * kLanes + passes[p]->lane;
                const float y = amplitudes[k] * block.masterGain * mixed[k];
                l += y;
                r += y;
            }
            left[chunkStart + i] = l;
            right[chunkStart + i] = r;
        }
    }

    if (lanes != nullptr)
        lanes->~VoiceLanes(); // hands the lanes' states back to their voices
    for (int p = 0; p < numPasses; ++p)
    {
        auto& voice = passes[p]->voice;
        if (block.filterOn)
            filter.give (passes[p]->lane, firstStage (voice), secondStage (voice));
        // Placement new needs this explicit call: it returns the noise seed and any loaded banks,
        // and stops a voice whose amplifier envelope has ended.
        passes[p]->~VoicePass();
    }
}

void renderVoices (Voice* voices, int count, juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                   const float* lfo1, const float* lfo2, std::uint64_t routingMask, ModSourcePointers& sources)
{
    Voice* group[kLanes] {};
    const ModSourcePointers* ins[kLanes] {};
    ModSourcePointers* outs[kLanes] {};
    for (int v = 0; v < count; ++v)
    {
        group[v] = voices + v;
        // Voice 0 reads its own last outputs, one sample late. The arrays hold kLanes entries, so
        // count must not exceed that.
        ins[v] = v == 0 ? nullptr : &sources;
        outs[v] = v == 0 ? &sources : nullptr;
    }
    renderVoiceGroup (group, ins, outs, count, output, numSamples, params, lfo1, lfo2, routingMask);
}
