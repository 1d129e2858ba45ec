#pragma once

// The loops built for the baseline x86-64 and for AVX2 each carry this attribute: GCC builds the function twice,
// and the dynamic loader picks the build the CPU runs once, when the program loads (a machine without AVX2 runs
// the baseline). AVX2 comes without FMA, so both builds take the very same float operations and the sound does
// not depend on the CPU. Other compilers and CPUs get the one plain build.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define VANTARO_LANE_BUILDS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VANTARO_LANE_BUILDS
#endif
