#!/bin/sh
# Runs a command under a private X server with a throw-away home, cache, config and data folder, a null
# ALSA output (so the standalone program opens a device and plays), and the update check pointed at a
# closed loopback port, so it ends at once, offline.
# usage: run_in_private_x_session.sh "<Xvfb arguments>" command [arguments...]
set -eu
server_args="$1"
shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/cache"
printf 'pcm.vnull { type null hint { show on description "null" } }\n' > "$scratch/home/.asoundrc"

status=0
HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/home/.config" \
XDG_DATA_HOME="$scratch/home/.local/share" MESA_SHADER_CACHE_DISABLE=true \
VANTARO_UPDATE_SERVICE_URL="http://127.0.0.1:9/api" \
    xvfb-run -a -s "$server_args" "$@" || status=$?
exit $status
