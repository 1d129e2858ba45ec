#pragma once

// Whether the CPU runs AVX2, asked once at start-up; the hot loops that are also built for AVX2 pick their build
// by it.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define VANTARO_AVX2_BUILDS 1

inline const bool cpuHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif
