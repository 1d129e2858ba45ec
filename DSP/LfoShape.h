#pragma once

#include <cmath>

namespace vant
{
// The LFO shapes, by the value of "lfo1Shape" / "lfo2Shape" truncated to int.
enum LfoShape { lfoSine = 0, lfoSquare = 1, lfoTriangle = 2, lfoRandom = 3 };

// One LFO value at phase p (0 <= p < 1); the random shape shows the value held since the last wrap.
// Any shape outside the table gives the sine.
inline float lfoShapeValue (float phase, int shape, float heldValue) noexcept
{
    switch (shape)
    {
        case lfoSquare:   return phase < 0.5f ? 1.0f : -1.0f;
        case lfoTriangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case lfoRandom:   return heldValue;
        default:          return std::sin (6.2831855f * phase);
    }
}
} // namespace vant
