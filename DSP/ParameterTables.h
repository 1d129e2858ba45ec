/*
 * Turns four lists of names into four plain structs of atomic pointers, each with a compile-time
 * count of its slots. A list is expanded twice: once to declare one pointer per name, once to add
 * up the names, so members and count cannot drift apart. Readers load a slot through the helpers
 * at the end, then interpret the raw float as a number, a switch or a choice.
 */
#pragma once

#include <atomic>

// Raw pointers to the parameters' atomic values, bound once by the processor. Each slot is named after the
// parameter ID it binds; the lists below fix the slot order and are the only place that order is written.
// Floats hold their unit, choices their index, switches 0 or 1 (on from 0.5 up).

#define VANTARO_VOICE_PARAM_SLOTS(X)                                                                   \
    X(masterVolume) X(masterTune) X(pitchWheel) X(midiPitchBend) X(pitchBendRange)                     \
    X(osc1On) X(osc1Wave) X(osc1Tune) X(osc1Detune) X(osc1Octave)                                      \
    X(osc2On) X(osc2Wave) X(osc2Tune) X(osc2Detune) X(osc2Octave) X(osc2Sync)                          \
    X(osc1Voices) X(osc1Spread) X(osc2Voices) X(osc2Spread)                                            \
    X(subNoiseOn) X(subWave) X(subOctave) X(noiseColor)                                                \
    X(mixOsc1) X(mixOsc2) X(mixSub) X(mixNoise)                                                        \
    X(filterOn) X(filterCutoff) X(filterResonance) X(filterMode)                                       \
    X(envAttack) X(envDecay) X(envSustain) X(envRelease)                                               \
    X(filterEnvAttack) X(filterEnvDecay) X(filterEnvSustain) X(filterEnvRelease)                       \
    X(pitchEnvOn) X(pitchEnvAttack) X(pitchEnvDecay) X(pitchEnvSustain) X(pitchEnvRelease)             \
    X(ringModMix) X(fmAmount)

// Units differ between slots: the effects chain reads delayTime in seconds but reverbPreDelay in
// milliseconds. distTone is a position rather than a frequency: 5 gives 5 / 10 * 11600 + 400 =
// 6200 Hz.
#define VANTARO_EFFECT_PARAM_SLOTS(X)                                                                  \
    X(eqOn) X(eqLowType) X(eqLowFreq) X(eqLowGain) X(eqLowQ) X(eqLowSlope)                             \
    X(eqLowMidFreq) X(eqLowMidGain) X(eqLowMidQ) X(eqHiMidFreq) X(eqHiMidGain) X(eqHiMidQ)             \
    X(eqHighType) X(eqHighFreq) X(eqHighGain) X(eqHighQ) X(eqHighSlope)                                \
    X(distOn) X(distType) X(distDrive) X(distTone) X(distMix) X(distStereo) X(distOversample)          \
    X(distFilterOn) X(distFilterType) X(distFilterFreq) X(distFilterRes)                               \
    X(delayOn) X(delayTime) X(delayFeedback) X(delayMix) X(delaySync) X(delayDivision) X(bpm)          \
    X(chorusOn) X(chorusRate) X(chorusDepth) X(chorusMix)                                              \
    X(flangerOn) X(flangerRate) X(flangerDepth) X(flangerFeedback) X(flangerMix)                       \
    X(reverbOn) X(reverbSize) X(reverbDecay) X(reverbMix) X(reverbPreDelay) X(reverbLowCut)            \
    X(reverbHighCut) X(reverbWidth) X(reverbFreeze)

// bpm is also in the effects list; the two are separate members, so binding one leaves the other
// null.
#define VANTARO_ARP_PARAM_SLOTS(X)                                                                     \
    X(arpOn) X(arpMode) X(arpRate) X(arpSync) X(arpDivision) X(arpOctaves) X(arpSwing) X(arpGate) X(bpm)

#define VANTARO_LFO_PARAM_SLOTS(X)                                                                     \
    X(lfo1Rate) X(lfo1Shape) X(lfo1Amount) X(lfo1Division)                                             \
    X(lfo2Rate) X(lfo2Shape) X(lfo2Amount) X(lfo2Division)                                             \
    X(modSync) X(modWheel) X(modOn) X(lfo1ModWheelLink) X(lfo2ModWheelLink)

// The null default lets a reader tell an unbound slot from a bound one. The pointer owns nothing,
// so the atomic must outlive the struct.
#define VANTARO_DECLARE_PARAM_SLOT(name) std::atomic<float>* name = nullptr;
// Ignores the name and leaves a signed term, as list entries have no separators: three entries
// after the leading 0 give 0 +1 +1 +1 = 3.
#define VANTARO_COUNT_PARAM_SLOT(name) +1

struct VoiceParams
{
    VANTARO_VOICE_PARAM_SLOTS (VANTARO_DECLARE_PARAM_SLOT)
    static constexpr int kNumSlots = 0 VANTARO_VOICE_PARAM_SLOTS (VANTARO_COUNT_PARAM_SLOT);
};

// MasterEffects tests some slots for null and falls back, such as distFilterFreq to 2000 Hz; those
// it reads through loadParam, such as distOn, must be bound before it processes.
struct EffectParams
{
    VANTARO_EFFECT_PARAM_SLOTS (VANTARO_DECLARE_PARAM_SLOT)
    static constexpr int kNumSlots = 0 VANTARO_EFFECT_PARAM_SLOTS (VANTARO_COUNT_PARAM_SLOT);
};

struct ArpParams
{
    VANTARO_ARP_PARAM_SLOTS (VANTARO_DECLARE_PARAM_SLOT)
    static constexpr int kNumSlots = 0 VANTARO_ARP_PARAM_SLOTS (VANTARO_COUNT_PARAM_SLOT);
};

struct LfoParams
{
    VANTARO_LFO_PARAM_SLOTS (VANTARO_DECLARE_PARAM_SLOT)
    static constexpr int kNumSlots = 0 VANTARO_LFO_PARAM_SLOTS (VANTARO_COUNT_PARAM_SLOT);
};

// Adding or removing a name stops the build until its number here is changed too. Swapping two
// names still passes, since only the count is compared.
static_assert (VoiceParams::kNumSlots == 47);
static_assert (EffectParams::kNumSlots == 53);
static_assert (ArpParams::kNumSlots == 9);
static_assert (LfoParams::kNumSlots == 13);

// One atomic load of a bound slot; the helpers name the reading rules shared by every reader.
inline float loadParam (const std::atomic<float>* slot) noexcept { return slot->load(); }
// Not-a-number compares false and so reads as off.
inline bool isOn (float raw) noexcept { return raw >= 0.5f; }
// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. The value must fit an int; the result is
// not checked against any table.
inline int choiceIndex (float raw) noexcept { return static_cast<int> (raw); }
