#!/bin/sh
# Starts the standalone program under a private X server, lets it open its editor and load the page,
# keeps a screenshot and checks that the program is still running and draws more than a blank window.
# usage: run_standalone_smoke.sh <standalone program> <artefact folder>
set -eu
program="$1"
artefacts="$2"
mkdir -p "$artefacts"

if [ -z "${VANTARO_SMOKE_INNER:-}" ]; then
    VANTARO_SMOKE_INNER=1 exec sh "$(dirname "$0")/../support/run_in_private_x_session.sh" "-screen 0 1920x1200x24" \
        sh "$0" "$program" "$artefacts"
fi

# The program re-runs itself as WebKit's GTK child: run it in a process group of its own and end the group.
# (dash's kill takes a negative process-group number directly; it refuses "--".)
setsid "$program" > "$artefacts/standalone.log" 2>&1 &
pid=$!
sleep 15

alive=0
kill -0 "$pid" 2>/dev/null && alive=1
import -window root "$artefacts/standalone.png"
kill -TERM "-$pid" 2>/dev/null || true
sleep 2
kill -KILL "-$pid" 2>/dev/null || true

if [ "$alive" != 1 ]; then
    echo "the standalone program ended early; see $artefacts/standalone.log"
    exit 1
fi

# A page that loaded has dark plates and light keys: the picture is far from one flat colour.
spread=$(convert "$artefacts/standalone.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
echo "grey-level spread of the screenshot: $spread"
awk -v s="$spread" 'BEGIN { exit (s > 0.08) ? 0 : 1 }' || { echo "the window looks blank"; exit 1; }
