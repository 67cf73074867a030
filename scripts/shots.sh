#!/usr/bin/env bash
# Runs the panel on a virtual 1512 x 982 screen with a compositor, moves the
# pointer and presses keys as a user would, and saves a screenshot of each
# step into shots/ (or $SHOTS_DIR). Each scene is a file in scripts/shots.d/;
# `scripts/shots.sh clock` runs only the scenes whose names hold "clock". Preferences start from their defaults in
# a private home folder. Needs Xvfb, xcompmgr, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

app=${ZORIM_APP:-./build/app/zorim}
out=${SHOTS_DIR:-shots}
mkdir -p "$out"
# shellcheck source=scripts/virtual-screen.sh
source scripts/virtual-screen.sh

compositor=""
start_compositor() {
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
    pids+=($compositor)
}
stop_compositor() {
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null || true
    compositor=""
}
start_compositor
# A light desktop, so the dark panel shows its outline.
xsetroot -solid '#9aa7b8' 2>/dev/null || true

app_pid=""
# Starts the panel afresh. With an argument, the preferences file starts as
# that JSON document (type-tagged, as the application writes it).
start_app() {
    stop_app
    mkdir -p "$XDG_CONFIG_HOME/zorim"
    if [ $# -gt 0 ]; then
        printf '%s\n' "$1" > "$XDG_CONFIG_HOME/zorim/defaults.json"
    else
        rm -f "$XDG_CONFIG_HOME/zorim/defaults.json"
    fi
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    sleep 2
}
stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    app_pid=""
}

# A window manager with another application focused (openbox, xlogo), for
# the scenes that need one; fails with a note when either is missing.
desktop_pids=()
start_desktop() {
    if ! command -v openbox >/dev/null || ! command -v xlogo >/dev/null; then
        echo "shots: openbox and xlogo are needed for this scene (scripts/install-deps.sh)"
        return 1
    fi
    openbox >/dev/null 2>&1 &
    desktop_pids+=($!)
    sleep 1
    xlogo -geometry 360x240+120+420 >/dev/null 2>&1 &
    desktop_pids+=($!)
    pids+=("${desktop_pids[@]}")
    sleep 1
    xsetroot -solid '#9aa7b8' 2>/dev/null || true
}
stop_desktop() {
    kill "${desktop_pids[@]}" 2>/dev/null || true
    wait "${desktop_pids[@]}" 2>/dev/null || true
    desktop_pids=()
}
focus_logo() { xdotool search --class xlogo windowactivate --sync >/dev/null 2>&1 || true; }
active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'; }

# A private sound server whose only microphone hears what its null sink
# "voice" plays (paplay speaks into it); started once for the scenes that need it.
voice_microphone() {
    pactl info >/dev/null 2>&1 && return 0
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --disable-shm=yes --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=voice" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    # Qt lists no monitor sources: a virtual microphone hears the sink's monitor.
    pactl load-module module-virtual-source source_name=microphone master=voice.monitor >/dev/null
    pactl set-default-source microphone
}

shot() {
    sleep "${2:-0.8}"
    import -window root "$out/$1.png"
    echo "shots: $out/$1.png"
}

filter=${1:-}
for scene in scripts/shots.d/*.sh; do
    case "$(basename "$scene")" in *"$filter"*) ;; *) continue ;; esac
    echo "shots: scene $(basename "$scene" .sh)"
    # shellcheck source=/dev/null
    source "$scene"
done
stop_app

# States the pointer alone cannot reach (timers, HUD, dictation, status dots),
# drawn offscreen by the panel's gallery test.
if [ -d build/test ]; then
    cmake --build build/test --target tests_panel >/dev/null
    ZORIM_SHOTS_DIR="$out" QT_QPA_PLATFORM=offscreen ./build/test/tests_panel --gtest_filter='Gallery.*' >/dev/null
    ls "$out"/g*.png | sed 's/^/shots: /'
else
    echo "shots: run 'make test' once to draw the gallery states too"
fi

echo "shots: log"
sed 's/^/  /' "$work/app.log"
