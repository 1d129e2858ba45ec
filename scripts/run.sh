#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and plug-in and starts the program.
# Arguments go to the program.
# The optimised build has a folder of its own (build-release), so the tests' Debug build in build/ is
# never reconfigured by it; the same folder holds the optimised VST3 bundle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VANTARO_BUILD_DIR=${VANTARO_BUILD_DIR:-$root/build-release}
export VANTARO_BUILD_TYPE=${VANTARO_BUILD_TYPE:-RelWithDebInfo}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Vantaro_Standalone Vantaro_VST3
exec "$VANTARO_BUILD_DIR/Vantaro_artefacts/$VANTARO_BUILD_TYPE/Standalone/Vantaro" "$@"
