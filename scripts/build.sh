#!/usr/bin/env bash
# Configures (first time only) and builds into one build folder; re-runs are incremental.
# Usage: scripts/build.sh [target...]   (no target: everything, tests included)
# Environment: VANTARO_BUILD_DIR (default build), VANTARO_BUILD_TYPE (default Debug: assertions on),
#              VANTARO_JOBS (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_BUILD_DIR:-$root/build}
type=${VANTARO_BUILD_TYPE:-Debug}
jobs=${VANTARO_JOBS:-$(nproc)}

# Paths below the checkout are hashed relative to it, so another clone of the repository reuses the objects.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

configured_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ ! -f "$build/build.ninja" ] || [ "$configured_type" != "$type" ]; then
  # LTO stays off (JUCE's LTO flags make every relink serial and slow).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF
fi

targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
