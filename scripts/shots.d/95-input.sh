# Input as this desktop delivers it, under a window manager with another
# application focused (openbox, xlogo): after a search a click anywhere in
# the search field takes the keys; a file manager's drag that proposes Move
# is answered Copy and the file is filed while the original stays; after a
# drop the panel collapses once the pointer has jumped away, with a
# compositor and without.
start_desktop || return 0
source_app=${ZORIM_DRAG_SOURCE:-$(dirname "$app")/zorim_drag_source}

start_app '{"kBoxDelay": {"number": 3}, "kBoxEmptyDelay": {"number": 3}}'
focus_logo
input_logo_window=$(active)

# A search through the top strip: Return gives up the field's focus and keys.
xdotool mousemove 756 120
sleep 0.1
xdotool mousemove 756 25
sleep 0.3
xdotool mousemove 756 2
sleep 1
xdotool type --delay 80 "notes"
xdotool key Return
shot input-01-after-search
# A click near the field's right end, far past its empty text, then typing.
xdotool mousemove 840 95 click 1
sleep 0.3
xdotool type --delay 80 "calendar"
shot input-02-clicked-beside-the-text-and-typed
[ "$(active)" = "$input_logo_window" ] && echo "shots: xlogo stayed the active window" || echo "shots: the active window changed"
xdotool key Escape
xdotool mousemove 300 700
sleep 4

# A file manager's drag, Move proposed, from a window beside xlogo onto the notch.
mkdir -p "$HOME/Documents"
printf 'Quarterly report\n' > "$HOME/Documents/report.txt"
"$source_app" "$HOME/Documents/report.txt" --at 1100,420 > "$work/drag-source.log" 2>&1 &
input_source=$!
pids+=($input_source)
sleep 2
focus_logo
# Carries the file from the drag source to the notch, drops it, and shows the
# result: the box lists it and the source says it was told Copy.
input_drop() {
    xdotool mousemove 1190 480
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for p in "1150 430" "1050 330" "900 180" "800 60" "760 25" "756 20" "757 21"; do
        xdotool mousemove $p
        sleep 0.15
    done
    shot "$1" 0.5
    xdotool mouseup 1
}
input_drop input-03-dragging-move-proposed
shot input-04-dropped-filed-source-told-copy 1
# The pointer leaves in one jump: the box collapses after its own delay (3 s here).
xdotool mousemove 756 760
shot input-05-jumped-away-collapsed 4

# The same without a compositor, where the window is cut to the panel.
stop_compositor
input_drop input-06-plain-dragging
shot input-07-plain-dropped 1
xdotool mousemove 756 760
shot input-08-plain-jumped-away-collapsed 4
start_compositor

echo "shots: drag source: $(tr '\n' ' ' < "$work/drag-source.log")"
ls "$HOME/Desktop/ZORIM Box" | sed 's/^/shots: filed: /'
[ -f "$HOME/Documents/report.txt" ] && echo "shots: the original is still in Documents" || echo "shots: the original is gone"
stop_app
kill "$input_source" 2>/dev/null || true
wait "$input_source" 2>/dev/null || true
stop_desktop
