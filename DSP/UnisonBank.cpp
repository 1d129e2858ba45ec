// Both sides of every lane select are computed anyway; telling GCC that float operations don't trap lets it
// turn the selects into vector blends instead of branches, and without jump threading it keeps the one BLEP
// division per lane instead of duplicating it into both branches. IEEE results are unchanged.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("no-trapping-math", "no-thread-jumps")
#endif

#include "UnisonBank.h"

#include "CpuFeatures.h"

namespace
{
// Floor by truncation: SSE2 converts whole vectors to integers but has no floor instruction.
inline float floorByTruncation (float x) noexcept
{
    const float whole = (float) (int) x;
    return whole > x ? whole - 1.0f : whole;
}
} // namespace

#define VANTARO_LANES_NAMESPACE baselineLanes
#define VANTARO_LANES_FLOOR floorByTruncation
#include "UnisonBankLanes.inc"
#undef VANTARO_LANES_FLOOR
#undef VANTARO_LANES_NAMESPACE

// On x86-64 with GCC the lanes are also built for AVX2, eight at a time, and used when the CPU has it. AVX2
// without FMA performs the very same float operations, so the sound does not depend on the CPU.
#if VANTARO_AVX2_BUILDS
 #pragma GCC push_options
 #pragma GCC target ("avx2")
 #define VANTARO_LANES_NAMESPACE avx2Lanes
 #define VANTARO_LANES_FLOOR std::floor
 #include "UnisonBankLanes.inc"
 #undef VANTARO_LANES_FLOOR
 #undef VANTARO_LANES_NAMESPACE
 #pragma GCC pop_options
#endif

float UnisonBank::step (float hz, Waveform wave, bool sync, float& firstValue) noexcept
{
#if VANTARO_AVX2_BUILDS
    if (cpuHasAvx2)
        return avx2Lanes::step (*this, hz, wave, sync, firstValue);
#endif
    return baselineLanes::step (*this, hz, wave, sync, firstValue);
}
