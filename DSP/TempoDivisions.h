#pragma once

#include <juce_core/juce_core.h>

namespace vant
{
// The seven tempo divisions in choice order; the index is the value of every division parameter.
inline constexpr const char* kTempoDivisionNames[] = { "1/1", "1/2", "1/4", "1/8", "1/16", "1/8t", "1/4t" };
inline constexpr int kNumTempoDivisions = (int) std::size (kTempoDivisionNames);

// Built once, before any processor exists, and only read afterwards.
extern const juce::StringArray tempoDivisions;

// The division name at a choice value; an index outside the list gives the empty name (one beat).
juce::String tempoDivisionName (float choiceValue);

// Length of a division at a tempo in beats per minute. An unknown name gives one beat.
double divisionToSeconds (const juce::String& division, double bpm);
} // namespace vant
