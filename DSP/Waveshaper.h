/*
 * Stateless shaping of one sample: the drive is scaled to 0 ... 1, the chosen curve bends the
 * sample, and a final clamp bounds the result.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The distortion's waveshaping curves, by the value of "distType".
enum class DistortionType : int { soft = 0, hard = 1, overdrive = 2, fold = 3, tube = 4, bitcrush = 5 };

// One shaped sample in -1 ... 1 for drive 0 ... 10. A type outside the list shapes as soft.
inline float waveshape (float x, int distType, float distDrive) noexcept
{
    constexpr float pi = 3.1415927f;
    const float d = distDrive / 10.0f;
    float y;

    switch (static_cast<DistortionType> (distType))
    {
        case DistortionType::hard:
        {
            const float t = 1.0f - 0.9f * d;
            // Dividing by the threshold brings the clipped peak back to 1: at drive 10 the limit
            // is 0.1 and the gain 10.
            y = juce::jlimit (-t, t, (9.0f * d + 1.0f) * x) / t;
            break;
        }
        case DistortionType::overdrive:
        {
            const float v = (25.0f * d + 1.0f) * x;
            y = v >= 0.0f ? std::tanh (1.3f * v) : std::tanh (0.75f * v);
            break;
        }
        case DistortionType::fold:
        {
            // fmod keeps the sign, so the value is first wrapped into -2 ... 2, then reflected at
            // 1 and -1: 2.6 becomes -1.4, then -0.6.
            float c = std::fmod ((12.0f * d + 1.0f) * x, 4.0f);
            if (c < -2.0f) c += 4.0f;
            if (c > 2.0f)  c -= 4.0f;
            if (c > 1.0f)       c = 2.0f - c;
            else if (c < -1.0f) c = -2.0f - c;
            y = c;
            break;
        }
        case DistortionType::tube:
        {
            const float v = (10.0f * d + 1.0f) * x;
            y = v >= 0.0f ? std::tanh (0.9f * v) : 0.92f * std::tanh (1.1f * v);
            break;
        }
        case DistortionType::bitcrush:
        {
            // Steps per unit fall from 65536 at drive 0 to 8 at drive 10, where 0.3 becomes 0.25.
            const float q = std::exp2 (16.0f - 13.0f * d);
            y = std::round (q * x) / q;
            break;
        }
        case DistortionType::soft:
        default:
            y = (100.0f * d + pi) * x / (100.0f * d * std::abs (x) + pi);
            break;
    }

    // Soft and bitcrush can pass 1 when the input does.
    return juce::jlimit (-1.0f, 1.0f, y);
}
