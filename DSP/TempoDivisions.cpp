#include "TempoDivisions.h"

#include <cmath>

namespace vant
{
const juce::StringArray tempoDivisions (kTempoDivisionNames, kNumTempoDivisions);

juce::String tempoDivisionName (float choiceValue)
{
    // Range-check before truncating: converting a float outside int's range is undefined.
    if (! (choiceValue > -1.0f && choiceValue < (float) tempoDivisions.size()))
        return {};
    return tempoDivisions[static_cast<int> (choiceValue)];
}

double divisionToSeconds (const juce::String& division, double bpm)
{
    // The tempo parameter spans 40..240. A value that arrives outside any sane range (zero, negative,
    // infinite, nan, or so small that a beat overflows) falls back to 120, so no caller divides by zero
    // or gets a zero or non-finite time.
    if (! std::isfinite (bpm) || bpm <= 0.0 || ! std::isfinite (60.0 / bpm))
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
