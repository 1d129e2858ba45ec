#pragma once

#include <cstdint>

// DSP/Lanes holds the code that runs several values side by side in vector lanes (the eight voices, a unison
// bank's sub-voices, the equaliser's two channels) and the loops over them that are built per target.
//
// The vectors the lane loops work on: eight floats, one voice per lane (two SSE registers, or one AVX2 register
// in the AVX2 build), their double and integer counterparts, and a pair for the two channels of a stereo signal.
// Every lane does the same float operations as a lone value would, so a voice sounds the same whichever lane it
// takes. Vectors are handed by reference (by value they would change the calling convention between the SSE and
// AVX builds) and the helpers are always inlined, so that each build (LaneBuilds.h) gets its own copy.

using Float8 = float __attribute__ ((vector_size (32)));
using Int32x8 = std::int32_t __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Int64x8 = std::int64_t __attribute__ ((vector_size (64)));

using Float2 = float __attribute__ ((vector_size (8)));
using Double2 = double __attribute__ ((vector_size (16)));

#define VANTARO_LANES_INLINE inline __attribute__ ((always_inline))
#define VANTARO_LANES_INLINE_LAMBDA __attribute__ ((always_inline))

// Whether any lane of a comparison's result is set, as one test of the whole vector.
VANTARO_LANES_INLINE bool anyLane (const Int32x8& mask) noexcept
{
    using Bits = std::uint64_t __attribute__ ((vector_size (32)));
    const Bits bits = (Bits) mask;
    return ((bits[0] | bits[1]) | (bits[2] | bits[3])) != 0;
}
