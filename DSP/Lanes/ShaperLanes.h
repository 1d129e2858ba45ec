#pragma once

// The distortion's waveshaper over a run of samples: out[i] = waveshape (in[i], distType, distDrive), the same
// floats, with the tanh curves eight samples at a time. Built for the baseline and for AVX2 (LaneBuilds.h).
void waveshapeRun (const float* in, float* out, int n, int distType, float distDrive) noexcept;
