// Selects remain selects without trapping math, as in the unison banks; IEEE results are unchanged.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("no-trapping-math")
#endif

#include "VoiceFilterLanes.h"

#include "CpuFeatures.h"

#define VANTARO_FILTER_ROWS_NAMESPACE baselineFilterRows
#include "VoiceFilterLanesRows.inc"
#undef VANTARO_FILTER_ROWS_NAMESPACE

// The AVX2 build holds a row in one register instead of two (four for the double steps); without FMA it takes
// the very same float operations.
#if VANTARO_AVX2_BUILDS
 #pragma GCC push_options
 #pragma GCC target ("avx2")
 #define VANTARO_FILTER_ROWS_NAMESPACE avx2FilterRows
 #include "VoiceFilterLanesRows.inc"
 #undef VANTARO_FILTER_ROWS_NAMESPACE
 #pragma GCC pop_options
#endif

void VoiceFilterLanes::lowpass (float* x, const float* cutoffs, int rows) noexcept
{
#if VANTARO_AVX2_BUILDS
    if (cpuHasAvx2)
        return avx2FilterRows::lowpass (*this, x, cutoffs, rows);
#endif
    baselineFilterRows::lowpass (*this, x, cutoffs, rows);
}

void VoiceFilterLanes::bandOrHighpass (bool bandpass, float scale, float* x, const float* cutoffs, int rows) noexcept
{
#if VANTARO_AVX2_BUILDS
    if (cpuHasAvx2)
        return avx2FilterRows::bandOrHighpass (*this, bandpass, scale, x, cutoffs, rows);
#endif
    baselineFilterRows::bandOrHighpass (*this, bandpass, scale, x, cutoffs, rows);
}
