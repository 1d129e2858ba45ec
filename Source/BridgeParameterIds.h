#pragma once

#include <juce_core/juce_core.h>

// The parameter IDs the editor bridges to the page, one list per control kind. The order gives the
// relay and attachment indices and the order of the "getAllParams" reply; together the lists hold every
// catalogue ID exactly once, each in the list of its parameter's kind.
namespace vant
{
    extern const juce::StringArray sliderParamIds; // 78 float parameters
    extern const juce::StringArray comboParamIds;  // 21 choice parameters
    extern const juce::StringArray toggleParamIds; // 23 on/off parameters
}
