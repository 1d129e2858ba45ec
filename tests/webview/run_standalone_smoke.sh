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

# A page that loaded has dark plates and light keys: the picture is far from one flat colour. Look until
# it shows, while the program keeps running, for at most two minutes (a busy machine is slow to start it).
spread_of() { convert "$1" -colorspace Gray -format "%[fx:standard_deviation]" info:; }
alive=1 shown=0 spread=0
deadline=$(( $(date +%s) + 120 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || { alive=0; break; }
    if import -window root "$artefacts/standalone.png" 2>/dev/null; then
        spread=$(spread_of "$artefacts/standalone.png")
        awk -v s="$spread" 'BEGIN { exit (s > 0.08) ? 0 : 1 }' && { shown=1; break; }
    fi
    sleep 1
done
# Still running once the page shows: it did not end on the way there.
[ "$alive" = 1 ] && ! kill -0 "$pid" 2>/dev/null && alive=0
kill -TERM "-$pid" 2>/dev/null || true
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
kill -KILL "-$pid" 2>/dev/null || true

if [ "$alive" != 1 ]; then
    echo "the standalone program ended early; see $artefacts/standalone.log"
    exit 1
fi
echo "grey-level spread of the screenshot: $spread"
[ "$shown" = 1 ] || { echo "the window looks blank"; exit 1; }
