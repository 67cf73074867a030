# Sourced by the scripts that run the panel as a user would: a private home
# folder in $work and a virtual 1512 x 982 screen on a free display. Every
# process whose id goes into pids ends with the script, and $work goes too.
work=$(mktemp -d)
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share XDG_CACHE_HOME=$work/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display: the server writes the number it took.
Xvfb -displayfd 1 -screen 0 1512x982x24 -nolisten tcp > "$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
number=$(head -n1 "$work/display")
[ -n "$number" ] || { echo "$(basename "$0"): the virtual screen did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset QT_QPA_PLATFORM
