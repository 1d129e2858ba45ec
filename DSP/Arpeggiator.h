#pragma once

#include <juce_core/juce_core.h>
#include "ParameterTables.h"
#include "Voice.h"

#include <cstdint>
#include <vector>

namespace vant
{
// The arpeggiator modes, by the value of "arpMode" truncated to int.
enum ArpMode { arpUp = 0, arpDown = 1, arpUpDown = 2, arpRandom = 3, kNumArpModes };

// Plays the notes held while "arpOn" is set as a stepped sequence on voice 0. It runs once per block, so its
// timing has block resolution.
struct Arpeggiator
{
    Arpeggiator();

    // The held notes sorted ascending over the octaves, then ordered by the mode.
    static std::vector<int> buildSequence (const std::vector<int>& notes, int mode, int octaves);

    // The same into a caller's vector; allocates nothing while the result fits its capacity.
    static void buildSequenceInto (const std::vector<int>& notes, int mode, int octaves, std::vector<int>& result);

    // One step per block while "arpOn" is on: releases or starts voice 0 and updates arpWasActive.
    void process (int numSamples, double sampleRate, const ArpParams& params, Voice& voice0,
                  const VoiceParams& voiceParams, bool& arpWasActive);

    // The block's call while "arpOn" is off. At the change from on to off it releases the note the
    // arpeggiator still holds on voice 0, so switching off never leaves a note hanging; the held notes
    // and the counters stay for when it is switched on again.
    void processWhileOff (Voice& voice0, bool& arpWasActive);

    std::vector<int> heldNotes;
    std::uint64_t step = 0;
    double samplesToNextStep = 0.0;
    double samplesToGateOff = -1.0;
    juce::Random random;

    // Room for every distinct MIDI note, so neither the held notes nor a step's sequence allocate on the
    // audio thread.
    static constexpr int kMaxHeldNotes = 128;
    static constexpr int kMaxOctaves = 3;
    static constexpr int kSequenceCapacity = 2 * kMaxHeldNotes * kMaxOctaves;

private:
    std::vector<int> sequence; // rebuilt at every step
};
} // namespace vant
