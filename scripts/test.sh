#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (in parallel, each bounded by its time-out).
# Arguments go to ctest, e.g. scripts/test.sh -R Validator
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_BUILD_DIR:-$root/build}
jobs=${VANTARO_JOBS:-$(nproc)}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs" --timeout 900 "$@"
