#!/bin/sh
# Runs the web-view test program (or the editor-opening benchmark) in a private X session
# (tests/support/run_in_private_x_session.sh), with an empty development folder in its home: the page's
# files come from the embedded set, except what a test puts there.
# usage: run_webview_tests.sh <program> <artefact folder> [its arguments...]
set -eu
if [ -z "${VANTARO_WEBVIEW_INNER:-}" ]; then
    VANTARO_WEBVIEW_INNER=1 exec sh "$(dirname "$0")/../support/run_in_private_x_session.sh" "-screen 0 1920x1200x24" \
        sh "$0" "$@"
fi
unset VANTARO_WEBVIEW_INNER

program="$1"
artefacts="$2"
shift 2

mkdir -p "$artefacts" "$HOME/webui-dev"
export VANTARO_WEBVIEW_ARTEFACTS="$artefacts"
export VANTARO_WEBUI_DEV_FOLDER="$HOME/webui-dev"
exec "$program" "$@"
