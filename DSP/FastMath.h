#pragma once

#include <cmath>

// tanh for the filter's inter-stage shaper. The library's float tanh branches on the size of its argument (and
// goes through expm1), which an audio signal makes unpredictable; this evaluates one double exponential and a
// short series for tiny arguments, both always, and agrees with the library to within a float rounding step.
inline float smoothTanh (float x) noexcept
{
    const double a = std::abs ((double) x);
    const double viaExp = 1.0 - 2.0 / (std::exp (2.0 * a) + 1.0); // relative error < 1e-11 once a >= 1e-4
    const double a2 = a * a;
    const double series = a * (1.0 - a2 * (1.0 / 3.0 - a2 * (2.0 / 15.0))); // error below a^7, so < 1e-28 here
    const double magnitude = a < 1.0e-4 ? series : viaExp;
    return (float) (x < 0.0f ? -magnitude : magnitude);
}
