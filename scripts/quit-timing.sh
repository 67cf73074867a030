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
#   --held-share        with the box holding a link to a file on a share
#                       that stopped answering (zorim_stalled_share from the
#                       application's folder), the box tab opened by a drop,
#                       so that a thread of the panel waits on the share as
#                       it is told to end: the process cannot end until the
#                       share does, and instead the time until a start made
#                       right after the quit shows its panel is printed, with
#                       how many starts before it were refused; SHOT=FILE
#                       saves the screen once it shows. The share then ends,
#                       and so does the old process.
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
held=""
while [ $# -gt 0 ]; do
    case "$1" in
        --compositor) compositor=1 ;;
        --signal) signal=$2; shift ;;
        --mirror) mirror=1 ;;
        --drop) drop_mb=$2; shift ;;
        --held-share) held=1 ;;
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
if [ -n "$held" ]; then
    # A small local file: its drop opens the box tab, whose rows look at their files.
    drop_mb=0
    mkdir -p "$HOME/Documents"
    echo "Quarterly report" > "$big"
fi

# Milliseconds since the epoch.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# A share that stops answering, with a link to its file in the box.
start_share() {
    mkdir -p "$work/share" "$box"
    rm -f "$work/share.in" "$work/share.log"
    mkfifo "$work/share.in"
    "$(dirname "$app")/zorim_stalled_share" "$work/share" --file minutes.txt:100 < "$work/share.in" > "$work/share.log" 2>&1 &
    share_pid=$!
    pids+=($share_pid)
    # Its input stays open between commands; no other process inherits it.
    sleep 100000 > "$work/share.in" &
    share_input=$!
    pids+=($share_input)
    for _ in $(seq 100); do grep -qs "^ready\|^unavailable" "$work/share.log" && break; sleep 0.1; done
    grep -q "^ready" "$work/share.log" || { echo "the share could not be mounted: $(cat "$work/share.log")"; exit 1; }
    ln -sf "$(sed -n 's/^ready //p' "$work/share.log")/minutes.txt" "$box/minutes.txt"
    echo hang > "$work/share.in"
}

end_share() {
    echo quit > "$work/share.in"
    kill "$share_input" 2>/dev/null || true
    wait "$share_pid" "$share_input" 2>/dev/null || true
}

# Whether the process holds the file open.
holds() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "-> $2"; }

for run in $(seq "$runs"); do
    : > "$work/app.log"
    mkdir -p "$XDG_CONFIG_HOME/zorim"
    [ -z "$held" ] || start_share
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
        if [ -n "$held" ]; then
            for _ in $(seq 300); do grep -q " held" "$work/share.log" && break; sleep 0.01; done
            grep -q " held" "$work/share.log" && echo "run $run: a thread of the panel waits on the share" \
                || echo "run $run: nothing waits on the share"
        else
            holds "$app_pid" "$big" && echo "run $run: the copy is under way" || echo "run $run: the copy was not seen under way"
        fi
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
    if [ -n "$held" ]; then
        # Started again at once, as a user would, until a start runs.
        quit_ms=$(now_ms)
        refused=0
        shown=""
        while [ $(( $(now_ms) - quit_ms )) -lt $((limit * 1000)) ]; do
            : > "$work/again.log"
            "$app" >> "$work/again.log" 2>&1 &
            again_pid=$!
            pids+=($again_pid)
            for _ in $(seq 600); do grep -q "Already running\|Updated Notch Frame" "$work/again.log" && break; sleep 0.01; done
            if grep -q "Updated Notch Frame" "$work/again.log"; then
                shown=$(( $(now_ms) - quit_ms ))
                break
            fi
            wait "$again_pid" 2>/dev/null || true
            refused=$((refused + 1))
            sleep 0.1
        done
        if [ -n "$shown" ]; then
            echo "run $run: a new start shows its panel $shown ms after the quit ($refused starts refused before)"
            grep "earlier process" "$work/again.log" | sed "s/^/run $run:   /" || true
            sleep 2
            [ -z "${SHOT:-}" ] || import -window root "$SHOT"
            kill "$again_pid" 2>/dev/null || true
            wait "$again_pid" 2>/dev/null || true
        else
            echo "run $run: no start ran within $limit s ($refused refused)"
        fi
        if kill -0 "$app_pid" 2>/dev/null; then
            echo "run $run: the old process is still ending: $(grep State /proc/"$app_pid"/status | tr -s '\t ' ' ')"
        fi
        end_share
        gone=""
        for _ in $(seq 1000); do kill -0 "$app_pid" 2>/dev/null || { gone=1; break; }; sleep 0.01; done
        status=0
        wait "$app_pid" || status=$?
        [ -n "$gone" ] && echo "run $run: the old process ended with the share, exit status $status" \
            || echo "run $run: the old process is still there after the share ended"
        kill "$source_pid" 2>/dev/null || true
        rm -rf "${box:?}"/* "${box:?}"/.[!.]* 2>/dev/null || true
        xdotool mousemove 300 600
        sleep 1
        continue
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
