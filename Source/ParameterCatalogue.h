#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The instrument's 122 parameters, in the order the host lists them. This table is the one place where an
// ID, its display name, range, step, skew, choices and default are written; the layout is built from it.
namespace vant
{
enum class ParameterKind { Float, Choice, Bool };

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum = 0.0f;       // floats
    float maximum = 1.0f;       // floats
    float step = 0.0f;          // floats: 0 is continuous
    float skew = 1.0f;          // floats: 1 is linear
    float defaultValue = 0.0f;  // float value, choice index, or 0/1 for a switch
    const char* const* choices = nullptr; // null-terminated labels, choices only
};

extern const ParameterSpec kParameterCatalogue[];
extern const int kNumParameters;

// The labels of a choice parameter as JUCE wants them.
juce::StringArray choiceLabels (const ParameterSpec& spec);

// Looks a parameter up by ID (null when it isn't in the catalogue); not for the audio thread.
const ParameterSpec* findParameterSpec (juce::StringRef id);
} // namespace vant
