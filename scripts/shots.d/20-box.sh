# The file box tab, opened through the right ear: files, images and a note
# in the list, a text copied while the panel is open, the clipboard section
# grown under the pointer, its editor, and the send tile's share menu.
box_dir="$HOME/Desktop/ZORIM Box"
mkdir -p "$box_dir"
printf 'Quarterly report\n' > "$box_dir/report.pdf"
printf 'Meeting notes: budget, hiring\nand the offsite.\n' > "$box_dir/Meeting notes 1717243200.txt"
printf 'x' > "$box_dir/a very long file name that does not fit on one line of the box list.txt"
convert -size 400x300 gradient:'#ff9500-#af52de' "$box_dir/sunset.png" 2>/dev/null || true
convert -size 300x300 plasma:fractal "$box_dir/photo.jpg" 2>/dev/null || true
mkdir -p "$box_dir/Project folder"
# Sharing tools a desktop installs, standing in for the real ones.
tools="$work/tools"
mkdir -p "$tools"
for tool in xdg-email bluetooth-sendto; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/shared.log"\n' "$tool" "$work" > "$tools/$tool"
    chmod +x "$tools/$tool"
done
PATH="$tools:$PATH" start_app '{"enableHotZones": {"bool": true}, "kRightNotchAction": {"text": "Box"}, "kBoxDelay": {"number": 30}}'
# On a busy machine the window may take longer than the start allows.
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 885 20
sleep 0.5
xdotool mousemove 756 120
shot box-01-list
printf 'Copied while the panel is open' | xclip -selection clipboard
shot box-02-copied-text 1.5
# The clipboard section grows after the pointer rests on it for 2 seconds.
xdotool mousemove 800 300
shot box-03-clipboard-expanded 2.8
xdotool mousemove 800 300 click --repeat 2 --delay 80 1
shot box-04-editor
# Cancel, leave the grown section, then a click on the send symbol.
xdotool mousemove 734 290 click 1
xdotool mousemove 756 600
sleep 1
xdotool mousemove 621 130 click 1
shot box-05-send-menu 1.2
xdotool key Escape
stop_app

# Groups and text notes never come from the box folder: the box tests draw them.
if [ -x build/test/tests_box ]; then
    ZORIM_SHOTS_DIR="$out" QT_QPA_PLATFORM=offscreen ./build/test/tests_box --gtest_filter='BoxGallery.*' >/dev/null
    ls "$out"/box-g*.png | sed 's/^/shots: /'
fi
