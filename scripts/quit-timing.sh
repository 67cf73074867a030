#!/usr/bin/env bash
# Measures how long the panel takes to end after Control-Q: on a virtual
# screen under openbox with xlogo focused (and xcompmgr with --compositor),
# it starts the application in a private home folder with its own session
# bus, lets it settle, clicks the notch so the panel holds the keyboard, then
# times from the key press to the end of the process. Prints one line per
# run in milliseconds. SETTLE is the wait in seconds after start-up (4; 0
# quits while the speech model still loads).
#   [ZORIM_APP=build/rel/zorim] [SETTLE=4] scripts/quit-timing.sh [runs] [--compositor]
set -euo pipefail
cd "$(dirname "$0")/.."

app=${ZORIM_APP:-./build/test/zorim}
runs=${1:-5}
settle=${SETTLE:-4}
# shellcheck source=scripts/virtual-screen.sh
source scripts/virtual-screen.sh
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | { read -r a; read -r p; echo "export DBUS_SESSION_BUS_ADDRESS='$a'; bus=$p"; })"
pids+=($bus)
if [ "${2:-}" = "--compositor" ]; then
    xcompmgr >/dev/null 2>&1 &
    pids+=($!)
fi
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
xlogo -geometry 360x240+120+420 >/dev/null 2>&1 &
pids+=($!)
sleep 1

for run in $(seq "$runs"); do
    : > "$work/app.log"
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 300); do
        grep -q "Updated Notch Frame" "$work/app.log" && break
        sleep 0.1
    done
    sleep "$settle"
    xdotool search --class xlogo windowactivate --sync >/dev/null 2>&1 || true
    xdotool mousemove 756 25
    sleep 0.5
    xdotool click 1
    sleep 1
    start=$(date +%s%N)
    xdotool key ctrl+q
    status=0
    wait "$app_pid" || status=$?
    end=$(date +%s%N)
    echo "run $run: $(( (end - start) / 1000000 )) ms, exit status $status"
    xdotool mousemove 300 600
    sleep 1
done
