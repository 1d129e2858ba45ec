#!/bin/sh
# Runs the web-view test program (or the editor-opening benchmark) under a private X server with a
# throw-away home, cache and config.
# usage: run_webview_tests.sh <program> <artefact folder> [its arguments...]
set -eu
program="$1"
artefacts="$2"
shift 2

mkdir -p "$artefacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

mkdir -p "$scratch/home" "$scratch/cache" "$scratch/config" "$scratch/data"
export HOME="$scratch/home"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export MESA_SHADER_CACHE_DISABLE=true
export VANTARO_WEBVIEW_ARTEFACTS="$artefacts"
# An empty development folder: the page's files come from the embedded set, except what a test puts there.
mkdir -p "$scratch/webui-dev"
export VANTARO_WEBUI_DEV_FOLDER="$scratch/webui-dev"
# The editor starts an update check: point it at a closed loopback port so it ends at once, offline.
export VANTARO_UPDATE_SERVICE_URL="http://127.0.0.1:9/api"

status=0
xvfb-run -a -s "-screen 0 1920x1200x24" "$program" "$@" || status=$?
exit $status
