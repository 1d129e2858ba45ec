#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Envelope.h"
#include "Oscillator.h"
#include "ParameterTables.h"
#include "PatchBay.h"
#include "TptFilter.h"
#include "UnisonBank.h"

#include <cstdint>

inline constexpr float kUnisonPhaseSpacing = 1.0f / (float) kMaxUnison; // start phases 0, 1/16 .. 15/16
inline constexpr float kFmHzPerUnit = 200.0f;      // per unit of "fmAmount" and of oscillator 1's sample
inline constexpr float kPitchEnvDepth = 12.0f;     // semitones at envelope level 1
inline constexpr float kFilterEnvDepth = 6000.0f;  // Hz at envelope level 1 and full reach
inline constexpr float kMinFilterQ = 0.7071f;
inline constexpr float kMaxFilterQ = 28.0f;
inline constexpr float kTrigPulseSeconds = 0.05f;

// "subWave" choice (Square, Sine, Triangle) to the waveform it plays.
inline constexpr int kSubWaveTable[3] = { 1, 3, 2 };

enum class NoiseColor : int { white = 0, pink = 1, red = 2, blue = 3 };
enum class FilterMode : int { lowpass = 0, bandpass = 1, highpass = 2 };

// Per-block buffers of the voice-derived patch sources OSC1, OSC2, SUB, NOISE, GATE, TRIG, VEL, KYBD, indexed by
// patch source minus kPatchOsc1; any pointer may be null.
struct ModSourcePointers
{
    static constexpr int kFirstSource = kPatchOsc1;
    static constexpr int kNumSources = kNumPatchSources - kFirstSource;

    float* buffers[kNumSources] {};
};

// Sub-voice index's detune ratio: N sub-voices spread evenly from -spreadCents to +spreadCents.
float unisonDetuneRatio (int index, int count, float spreadCents) noexcept;

// Frequency of a MIDI note with a detune in cents.
float noteFrequency (int note, float detuneCents) noexcept;

// One sounding note: two unison oscillator banks, sub oscillator, noise, three envelopes, the multimode filter
// and the amplifier, with the patch bay applied inside the voice. Plain data, audio thread only.
struct Voice
{
    Voice();

    void prepare (double newSampleRate);
    void noteOn (int newNote, float newVelocity, const VoiceParams& params, float detuneCents);
    void legato (int newNote, float glideSeconds, float detuneCents);
    void setTargetFrequency (float hz, float glideSeconds);
    void noteOff();

    // Out of play at once, without a release: gate off and all three envelopes at rest at 0, as a fresh voice's,
    // so its next note starts alike whatever it played before. The note stays for the keyboard value it publishes.
    void stop() noexcept;

    float nextNoiseSample (int colour) noexcept;

    // The noise of a colour from a white sample in -1 .. 1; only that colour's filter state advances.
    float colourNoise (float white, int colour) noexcept;

    // What an idle voice publishes: 0 for the signals, its last velocity and keyboard value.
    void writeIdleSources (int numSamples, ModSourcePointers* sourcesOut) const noexcept;

    double sampleRate = 44100.0;
    bool active = false;
    bool gate = false;
    int note = -1;
    float currentFrequency = 440.0f;
    float targetFrequency = 440.0f;
    float glideStep = 0.0f;
    int glideSamplesLeft = 0;
    float velocity = 0.0f;
    float trigLevel = 0.0f;
    float lastOsc1Out = 0.0f;
    float lastOsc2Out = 0.0f;
    float lastSubOut = 0.0f;
    float lastNoiseOut = 0.0f;
    Oscillator osc1Unison[kMaxUnison];
    Oscillator osc2Unison[kMaxUnison];
    Oscillator subOsc;
    juce::Random noiseRandom;
    float pinkState[7] {};
    float redState = 0.0f;
    float blueLastWhite = 0.0f;
    Envelope ampEnv, filterEnv, pitchEnv;
    TptFilter modeFilter, lowpassStage1, lowpassStage2;
};

// Renders voices[0 .. count - 1] (at most eight) together, as block processing does: voice 0 publishes its
// voice-derived sources into `sources` and the others read them; their filters run side by side.
void renderVoices (Voice* voices, int count, juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                   const float* lfo1, const float* lfo2, std::uint64_t routingMask, ModSourcePointers& sources);

// The same for voices given one by one, each with the sources it reads (sourcesIn[v]) and the buffers it publishes
// its own into (sourcesOut[v]); either may be null. Adds the voices to channels 0 and 1 of output; lfo1/lfo2 may
// be null (modulation off).
void renderVoiceGroup (Voice* const* voices, const ModSourcePointers* const* sourcesIn, ModSourcePointers* const* sourcesOut,
                       int count, juce::AudioBuffer<float>& output, int numSamples, const VoiceParams& params,
                       const float* lfo1, const float* lfo2, std::uint64_t routingMask);
