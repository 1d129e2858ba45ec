#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_BUILD_DIR:-$root/build}
type=${VANTARO_BUILD_TYPE:-Debug}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Vantaro_Standalone
exec "$build/Vantaro_artefacts/$type/Standalone/Vantaro" "$@"
