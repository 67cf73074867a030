#!/usr/bin/env bash
# Measures how long the panel takes to end after it is told to: on a virtual
# screen under openbox with xlogo focused (and xcompmgr with --compositor),
# it starts the application in a private home folder with its own session
# bus, lets it settle, clicks the notch so the panel holds the keyboard, then
# times from the key press (or the signal) to the end of the process. Prints
# one line per run in milliseconds with the exit status; a process still
# running after LIMIT seconds (10) is reported so and killed. SETTLE is the
# wait in seconds after start-up (4; 0 quits while the speech model still
# loads).
#   --signal TERM|INT   end it with the signal instead of Control-Q
#   --mirror            with the mirror tab open (from the right ear)
#   --drop MB           during the copy of a dropped file of MB megabytes
#                       (zorim_drag_source from the application's folder
#                       drags it); the box is listed after the end
#   [ZORIM_APP=build/rel/zorim] [SETTLE=4] [LIMIT=10] scripts/quit-timing.sh [runs] [--compositor] [options]
set -euo pipefail
cd "$(dirname "$0")/.."

app=${ZORIM_APP:-./build/test/zorim}
# The test build's sanitizer would report the toolkit's own allocations at a
# regular end and change the status; the test build checks no leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
settle=${SETTLE:-4}
limit=${LIMIT:-10}
runs=5
compositor=""
signal=""
mirror=""
drop_mb=""
while [ $# -gt 0 ]; do
    case "$1" in
        --compositor) compositor=1 ;;
        --signal) signal=$2; shift ;;
        --mirror) mirror=1 ;;
        --drop) drop_mb=$2; shift ;;
        *) runs=$1 ;;
    esac
    shift
done
# shellcheck source=scripts/virtual-screen.sh
source scripts/virtual-screen.sh
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | { read -r a; read -r p; echo "export DBUS_SESSION_BUS_ADDRESS='$a'; bus=$p"; })"
pids+=($bus)
if [ -n "$compositor" ]; then
    xcompmgr >/dev/null 2>&1 &
    pids+=($!)
fi
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
xlogo -geometry 360x240+120+420 >/dev/null 2>&1 &
pids+=($!)
sleep 1

box="$HOME/Desktop/ZORIM Box"
big="$HOME/Documents/big.bin"
if [ -n "$drop_mb" ]; then
    mkdir -p "$HOME/Documents"
    head -c "$((drop_mb << 20))" /dev/urandom > "$big"
fi

# Whether the process holds the file open.
holds() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "-> $2"; }

for run in $(seq "$runs"); do
    : > "$work/app.log"
    mkdir -p "$XDG_CONFIG_HOME/zorim"
    if [ -n "$mirror" ]; then
        echo '{"kRightNotchAction": {"text": "Mirror"}, "enableHotZones": {"bool": true}}' > "$XDG_CONFIG_HOME/zorim/defaults.json"
    fi
    # With job control, so that SIGINT is not ignored as in a background job.
    set -m
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    set +m
    pids+=($app_pid)
    for _ in $(seq 300); do
        grep -q "Updated Notch Frame" "$work/app.log" && break
        sleep 0.1
    done
    sleep "$settle"
    xdotool search --class xlogo windowactivate --sync >/dev/null 2>&1 || true
    if [ -n "$mirror" ]; then
        xdotool mousemove 880 15
        for _ in $(seq 100); do
            grep -q "SpeechManager: Monitoring" "$work/app.log" && break
            sleep 0.1
        done
    fi
    if [ -n "$drop_mb" ]; then
        "$(dirname "$app")/zorim_drag_source" "$big" --at 40,500 > "$work/source.log" 2>&1 &
        source_pid=$!
        pids+=($source_pid)
        for _ in $(seq 100); do grep -q ready "$work/source.log" && break; sleep 0.1; done
        eval "$(xdotool search --sync --name "Drag source" getwindowgeometry --shell | tail -n +2)"
        xdotool mousemove $((X + 60)) $((Y + 40)) mousedown 1
        for step in "200 400" "500 200" "700 60" "750 20" "756 16"; do
            # shellcheck disable=SC2086
            xdotool mousemove $step
            sleep 0.2
        done
        xdotool mouseup 1
        # The panel takes the keyboard with a click; the quit follows as
        # soon as the copy is seen under way.
        xdotool click 1
        for _ in $(seq 300); do holds "$app_pid" "$big" && break; sleep 0.01; done
        holds "$app_pid" "$big" && echo "run $run: the copy is under way" || echo "run $run: the copy was not seen under way"
    else
        xdotool mousemove 756 25
        sleep 0.5
        xdotool click 1
        sleep 1
    fi
    start=$(date +%s%N)
    if [ -n "$signal" ]; then
        kill -"$signal" "$app_pid"
    else
        xdotool key ctrl+q
    fi
    ended=""
    while [ $(( $(date +%s%N) - start )) -lt $((limit * 1000000000)) ]; do
        if ! kill -0 "$app_pid" 2>/dev/null; then ended=1; break; fi
        sleep 0.01
    done
    end=$(date +%s%N)
    if [ -n "$ended" ]; then
        status=0
        wait "$app_pid" || status=$?
        echo "run $run: $(( (end - start) / 1000000 )) ms, exit status $status"
    else
        echo "run $run: still running after $(( (end - start) / 1000000 )) ms; killed"
        kill -9 "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [ -n "$drop_mb" ]; then
        kill "$source_pid" 2>/dev/null || true
        echo "run $run: in the box: $(ls -A "$box" 2>/dev/null | tr '\n' ' ')"
        grep -E "Error copying|ZORIM:" "$work/app.log" | sed "s/^/run $run:   /" || true
        rm -rf "${box:?}"/* "${box:?}"/.[!.]* 2>/dev/null || true
    fi
    xdotool mousemove 300 600
    sleep 1
done
