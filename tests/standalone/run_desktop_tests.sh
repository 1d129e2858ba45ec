#!/usr/bin/env bash
# The standalone program on a desktop: a private X server of 1920x1200 with a real window manager
# (openbox), a throw-away home, and the program in a process group of its own.
# usage: run_desktop_tests.sh <standalone program> <artefact folder> <case>
#   window         the window opens with its whole title bar on the work area and carries its UTF-8 name
#   close-button   the first click on the title bar's close button ends the program, at any moment
#   close-request  the window manager's close request (WM_DELETE_WINDOW, alt+F4) ends it with the pointer still
#   killed         a program that is killed or crashes leaves no process of its group running, and the web
#                  view's child ends when its command pipe closes
# Every wait below waits for a state (a window, an exit, an empty group) up to a generous bound; the only
# fixed pauses are the moments after the window shows at which the close button is clicked.
set -euo pipefail
program="$1"
artefacts="$2"
case="$3"
mkdir -p "$artefacts"

if [ -z "${VANTARO_DESKTOP_INNER:-}" ]; then
    # -noreset: the server outlives each program, so the window manager's atoms stay.
    VANTARO_DESKTOP_INNER=1 exec sh "$(dirname "$0")/../support/run_in_private_x_session.sh" "-screen 0 1920x1200x24 -noreset" \
        bash "$0" "$@"
fi

log="$artefacts/desktop-$case.log"
: > "$log"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Polls a condition (a shell command) every 50 ms until it holds or the bound (ms) has passed.
wait_until() {
    local bound=$1; shift
    local end=$(( $(now_ms) + bound ))
    until "$@"; do
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

openbox --sm-disable >> "$log" 2>&1 &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 60000 wm_running || { echo "openbox did not start"; exit 1; }

# Processes of a group that still run (a zombie has ended; it only waits for its parent).
running_in_group() { ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/' | wc -l; }
group_empty() { [ "$(running_in_group "$1")" -eq 0 ]; }
has_ended() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null || true); [ -z "$s" ] || [[ "$s" == Z* ]]; }
web_process_runs() { ps -eo pgid=,args= | awk -v g="$1" '$1 == g' | grep -q WebKitWebProcess; }

pid=""
window=""
start_program() {
    setsid "$program" >> "$log" 2>&1 &
    pid=$!
    window=""
}
stop_program() {
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
trap 'kill -KILL -- "-$pid" 2>/dev/null || true; kill "$wm" 2>/dev/null || true' EXIT

geometry() { xwininfo -id "$1" | awk -v k="$2" '$0 ~ k {print $NF}'; }
# The program's editor window, once it is viewable (its smaller helper windows are passed over).
find_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        if [ "$(geometry "$w" 'Width:')" -gt 400 ]; then window=$w; return 0; fi
    done
    return 1
}
wait_for_window() { wait_until 60000 find_window || { fail "no window of the program showed"; return 1; }; }

# Ends the program the given way (a command) and measures until it has gone; false when it stays.
closes_within() {
    local bound=$1; shift
    local t0; t0=$(now_ms)
    "$@"
    if wait_until "$bound" has_ended "$pid"; then
        echo "    closed after $(( $(now_ms) - t0 )) ms"
        return 0
    fi
    return 1
}

# JUCE's own title bar (no frame from the window manager): a border of 4, a bar 26 high, and the close
# button 1.2 bar heights wide at its right end.
readonly border=4 title_height=26
click_close_button() {
    local x y w
    x=$(geometry "$window" 'Absolute upper-left X'); y=$(geometry "$window" 'Absolute upper-left Y')
    w=$(geometry "$window" 'Width:')
    xdotool mousemove $(( x + w - border - title_height * 12 / 20 )) $(( y + border + title_height / 2 )) click 1
}

case "$case" in
window)
    start_program
    wait_for_window
    read -r ax ay aw ah _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    check_on_work_area() {
        local x y w h
        x=$(geometry "$window" 'Absolute upper-left X'); y=$(geometry "$window" 'Absolute upper-left Y')
        w=$(geometry "$window" 'Width:'); h=$(geometry "$window" 'Height:')
        echo "  $1: window ${w}x${h} at $x,$y; work area ${aw}x${ah} at $ax,$ay"
        [ "$y" -ge "$ay" ] && [ $(( y + border + title_height )) -le $(( ay + ah )) ] || fail "$1: the title bar is not on the work area"
        [ "$x" -ge "$ax" ] && [ $(( x + w )) -le $(( ax + aw )) ] && [ $(( y + h )) -le $(( ay + ah )) ] \
            || fail "$1: the window reaches past the work area"
    }
    check_on_work_area "as it shows"
    wait_until 60000 web_process_runs "$pid" || fail "the web view did not start"
    check_on_work_area "with the web view running"

    name=$(xprop -id "$window" _NET_WM_NAME)
    echo "  $name"
    [ "$name" = '_NET_WM_NAME(UTF8_STRING) = "Vantaro"' ] || fail "the window has no UTF-8 _NET_WM_NAME"
    wmctrl -l | grep -q " Vantaro$" || fail "wmctrl does not find the window by its name"
    closes_within 20000 wmctrl -c Vantaro || fail "wmctrl -c Vantaro did not close the program"
    stop_program
    ;;

close-button)
    # The click comes at several moments after the window shows: while the page loads and after.
    for delay in 0 0.1 0.3 0.6 1 2 4; do
        echo "  click ${delay} s after the window shows"
        start_program
        wait_for_window || continue
        sleep "$delay"
        closes_within 10000 click_close_button || fail "the first click ${delay} s after the window showed did not close the program"
        stop_program
    done
    ;;

close-request)
    # The pointer rests outside the window the whole time: nothing but the request reaches the program.
    xdotool mousemove 1919 1199
    close_by_wm_delete() { wmctrl -i -c "$window"; }
    close_by_alt_f4() { xdotool key --clearmodifiers alt+F4; }
    # alt+F4 goes to the window the window manager has made active, as when a user presses it.
    window_active() { [ "$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')" = "$(printf '0x%x' "$window")" ]; }
    for way in close_by_wm_delete close_by_alt_f4; do
        for round in 1 2 3; do
            echo "  $way, round $round"
            start_program
            wait_for_window || continue
            wait_until 60000 web_process_runs "$pid" || fail "the web view did not start"
            if [ "$way" = close_by_alt_f4 ]; then
                wait_until 60000 window_active || fail "the window did not become active"
            fi
            closes_within 10000 "$way" || fail "$way (round $round) did not close the program"
            stop_program
        done
    done
    ;;

killed)
    ulimit -c 0
    for signal in KILL TERM SEGV; do
        echo "  SIG$signal to the program"
        start_program
        wait_for_window || continue
        wait_until 60000 web_process_runs "$pid" || fail "the web view did not start"
        echo "    $(running_in_group "$pid") processes in the group"
        t0=$(now_ms)
        kill "-$signal" "$pid"
        if wait_until 10000 group_empty "$pid"; then
            echo "    group empty after $(( $(now_ms) - t0 )) ms"
        else
            fail "after SIG$signal the group still runs: $(ps -eo pid=,pgid=,stat=,pcpu=,args= | awk -v g="$pid" '$2 == g && $3 !~ /^Z/' | tr '\n' ';')"
        fi
        stop_program
    done

    # Without its parent's death signal: the web view child alone, its command pipe closed by the other end.
    echo "  the web view child, its command pipe closed"
    fifos=$(mktemp -d)
    mkfifo "$fifos/commands" "$fifos/replies"
    "$program" --juce-gtkwebkitfork-child 3 4 3< "$fifos/commands" 4> "$fifos/replies" >> "$log" 2>&1 &
    child=$!
    exec 5> "$fifos/commands" 6< "$fifos/replies"
    exec 5>&-
    t0=$(now_ms)
    if wait_until 10000 has_ended "$child"; then
        echo "    ended after $(( $(now_ms) - t0 )) ms"
    else
        fail "the web view child still runs after its command pipe closed"
        kill -KILL "$child" 2>/dev/null || true
    fi
    wait "$child" 2>/dev/null || true
    exec 6<&-
    rm -rf "$fifos"
    ;;

*)
    echo "unknown case: $case"; exit 2 ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures failure(s); program output in $log"; exit 1; }
echo "all passed"
