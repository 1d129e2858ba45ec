#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "ParameterTables.h"

// Placeholder until the effects chain lands.
struct MasterEffects
{
    void prepare (double, int) {}
    void process (juce::AudioBuffer<float>&, const EffectParams&) {}
};
