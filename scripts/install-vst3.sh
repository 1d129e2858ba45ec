#!/usr/bin/env bash
# Builds the optimised VST3 bundle (as scripts/run.sh does) and copies it into the folder that Linux VST3
# hosts search for the user's plug-ins: ~/.vst3, or the folder given as the first argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VANTARO_BUILD_DIR=${VANTARO_BUILD_DIR:-$root/build-release}
export VANTARO_BUILD_TYPE=${VANTARO_BUILD_TYPE:-RelWithDebInfo}
target=${1:-$HOME/.vst3}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Vantaro_VST3
bundle="$VANTARO_BUILD_DIR/Vantaro_artefacts/$VANTARO_BUILD_TYPE/VST3/Vantaro.vst3"
mkdir -p "$target"
# Replace an older copy whole, so no file of a previous build stays inside the bundle.
rm -rf "$target/Vantaro.vst3"
cp -R "$bundle" "$target/"
echo "installed $target/Vantaro.vst3"
