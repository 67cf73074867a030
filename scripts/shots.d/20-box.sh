# The file box tab, opened through the right ear: empty, with one file, with
# five files, a text copied while the panel is open (filed as a note and shown
# in the clipboard section), the clipboard section grown under the pointer,
# its editor kept by a click inside its card, and the send tile's share menu.
box_dir="$HOME/Desktop/ZORIM Box"
mkdir -p "$box_dir"
# Sharing tools a desktop installs, standing in for the real ones.
tools="$work/tools"
mkdir -p "$tools"
for tool in xdg-email bluetooth-sendto; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/shared.log"\n' "$tool" "$work" > "$tools/$tool"
    chmod +x "$tools/$tool"
done
box_prefs='{"enableHotZones": {"bool": true}, "kRightNotchAction": {"text": "Box"}, "kBoxDelay": {"number": 30}, "kBoxEmptyDelay": {"number": 30}}'
# The box lists its folder when it starts: each state starts the panel afresh.
start_box() {
    PATH="$tools:$PATH" start_app "$box_prefs"
    # On a busy machine the window may take longer than the start allows.
    timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
    sleep 1
    # Through the right ear, then into the panel.
    xdotool mousemove 60 600
    sleep 0.3
    xdotool mousemove 885 20
    sleep 0.5
    xdotool mousemove 700 100
}

start_box
shot box-01-empty

printf 'Quarterly report\n' > "$box_dir/report.pdf"
start_box
shot box-02-one-file

printf 'Meeting notes: budget, hiring\nand the offsite.\n' > "$box_dir/Meeting notes 1717243200.txt"
printf 'x' > "$box_dir/a very long file name that does not fit on one line of the box list.txt"
convert -size 400x300 gradient:'#ff9500-#af52de' "$box_dir/sunset.png" 2>/dev/null || true
convert -size 300x300 plasma:fractal "$box_dir/photo.jpg" 2>/dev/null || true
start_box
shot box-03-five-files

# A copy while the panel is open files the text as a note and shows it in the
# clipboard section; its lines run down to the panel's slanted lower edges.
for i in $(seq 1 14); do printf 'line %d of a text copied while the panel is open\n' "$i"; done \
    | xclip -selection clipboard
shot box-04-copied-text 1.5
# Six entries: the list keeps 340 points, the section starts below them and
# grows after the pointer rests on it for 2 seconds.
xdotool mousemove 700 430
shot box-05-clipboard-expanded 2.8
xdotool mousemove 700 430 click --repeat 2 --delay 80 1
shot box-06-editor
# Typed into, then clicked beside its buttons: a click inside the card keeps
# the edit and the keys, only the backdrop beyond the card cancels.
xdotool mousemove 600 20 click 1
xdotool key ctrl+End
xdotool type --delay 20 'edited here'
xdotool mousemove 880 290 click 1
xdotool type --delay 20 ', and on'
shot box-07-editor-kept-after-card-click
# Cancel, leave the section, then a click on the send symbol.
xdotool mousemove 734 290 click 1
xdotool mousemove 756 150
sleep 1
xdotool mousemove 621 205 click 1
shot box-08-send-menu 1.2
xdotool key Escape
stop_app

# Groups and text notes never come from the box folder: the box tests draw them.
if [ -x build/test/tests_box ]; then
    ZORIM_SHOTS_DIR="$out" QT_QPA_PLATFORM=offscreen ./build/test/tests_box --gtest_filter='BoxGallery.*' >/dev/null
    ls "$out"/box-g*.png | sed 's/^/shots: /'
fi
