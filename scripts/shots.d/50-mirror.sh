# The mirror tab opened from the right ear. Without a camera (as under Xvfb)
# the pane is black with its four round buttons at the top right; the photo
# button flashes it white; the flip and level buttons change nothing visible
# but their faces.
start_app '{"kRightNotchAction": {"text": "Mirror"}, "enableHotZones": {"bool": true}}'
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 880 15
shot mirror-01-no-camera 1.5
# The level-view button shows its struck-through face.
xdotool mousemove 1008 102 click 1
shot mirror-02-waveform-off 0.5
xdotool click 1
# The photo button: the white flash rises and falls within half a second, so
# it is pressed again and again while the picture is taken.
xdotool mousemove 936 102
(for _ in $(seq 20); do xdotool click 1; sleep 0.08; done) &
clicking=$!
shot mirror-03-flash 0.3
wait "$clicking"
stop_app
start_app '{"kRightNotchAction": {"text": "Mirror"}, "enableHotZones": {"bool": true}, "kMirrorSize": {"text": "2XL (Large)"}}'
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 880 15
shot mirror-04-2xl 1.5
