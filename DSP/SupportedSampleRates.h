#pragma once

#include <cmath>

// The sample rates the engine runs at, from the lowest rate audio hardware offers to the highest. The effects hold
// their lines for these rates; outside them the reverb's shortest line has no sample left (below about 200 Hz) or
// its longest overflows (above about 1.3 MHz). Any other rate, or none, plays as the fallback.
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kMaxSampleRate = 768000.0;
inline constexpr double kFallbackSampleRate = 44100.0;

// The rate to run at for one a host announces.
inline double playableSampleRate (double announced) noexcept
{
    return std::isfinite (announced) && announced >= kMinSampleRate && announced <= kMaxSampleRate
               ? announced
               : kFallbackSampleRate;
}
