#include "TempoDivisions.h"

#include <cmath>

namespace vant
{
const juce::StringArray tempoDivisions (kTempoDivisionNames, kNumTempoDivisions);

juce::String tempoDivisionName (float choiceValue)
{
    if (! std::isfinite (choiceValue))
        return {};
    const auto index = static_cast<int> (choiceValue);
    return juce::isPositiveAndBelow (index, tempoDivisions.size()) ? tempoDivisions[index] : juce::String();
}

double divisionToSeconds (const juce::String& division, double bpm)
{
    // The tempo parameter spans 40..240; anything that arrives outside a sane range (zero, negative, nan)
    // falls back to 120 so that no caller ever divides by zero or gets a non-finite time.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;

    const double beat = 60.0 / bpm;

    if (division == "1/1")  return beat * 4.0;
    if (division == "1/2")  return beat * 2.0;
    if (division == "1/4")  return beat;
    if (division == "1/8")  return beat * 0.5;
    if (division == "1/16") return beat * 0.25;
    if (division == "1/4t") return (beat * 2.0) / 3.0;
    if (division == "1/8t") return beat / 3.0;
    return beat;
}
} // namespace vant
