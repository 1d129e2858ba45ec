#pragma once

#include <juce_core/juce_core.h>
#include "ParameterTables.h"
#include "Voice.h"

#include <cstdint>
#include <vector>

namespace vant
{
// Placeholder until the arpeggiator lands: its state and the step's signature.
struct Arpeggiator
{
    Arpeggiator() { random.setSeedRandomly(); }

    // One step per block while "arpOn" is on: plays the held notes on voice 0.
    void process (int numSamples, double sampleRate, const ArpParams& params, Voice& voice0,
                  const VoiceParams& voiceParams, bool& arpWasActive)
    {
        juce::ignoreUnused (numSamples, sampleRate, params, voice0, voiceParams);
        arpWasActive = ! heldNotes.empty();
    }

    std::vector<int> heldNotes;
    std::uint64_t step = 0;
    double samplesToNextStep = 0.0;
    double samplesToGateOff = -1.0;
    juce::Random random;
};
} // namespace vant
