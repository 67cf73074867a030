# The control center, opened from the left ear: the Default tile on first
# use, the progress while Presentation applies, the Presentation switches,
# a switch turned off, all of it in sight, a drag from a tile closing the
# tab, then Default again; the domain file and the control center's log
# lines after each profile.
# Points are on the 1512-point-wide screen; the tab is 450 wide at x 531.
dock_state() {
    echo "shots: dock.json: $(tr -d ' \n' < "$XDG_CONFIG_HOME/zorim/dock.json" 2>/dev/null || echo none)"
}
start_app '{"kLeftNotchAction": {"text": "Control Center"}, "enableHotZones": {"bool": true}}'
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 60 600
sleep 0.5
xdotool mousemove 630 20
shot control-01-default 1
dock_state
# A jump straight into the panel from the ear is taken for leaving it.
xdotool mousemove 700 40
sleep 0.3
xdotool mousemove 864 112
sleep 0.3
xdotool click 1
shot control-02-applying 0.2
shot control-03-presentation 1.5
dock_state
# Disable Hot Corners off: Presentation again, now restoring the backup.
xdotool mousemove 917 233 click 1
shot control-04-corners-kept 1.5
dock_state
# The tab is as tall as its content: the tiles, the Presentation switches and
# the demo button are all in sight, nothing scrolled.
xdotool mousemove 756 420
shot control-05-presentation-all-in-sight 0.5
# A sideways drag that starts on a tile closes the tab and applies nothing.
xdotool mousemove 647 112 mousedown 1
for x in 670 700 730 760; do xdotool mousemove "$x" 112; sleep 0.05; done
xdotool mouseup 1
shot control-06-dragged-closed 1
dock_state
# Open again through the ear, and back to Default.
xdotool mousemove 60 600
sleep 1
xdotool mousemove 630 20
sleep 1
xdotool mousemove 700 40
sleep 0.3
xdotool mousemove 647 112 click 1
shot control-07-default-again 1.5
dock_state
grep '^ControlCenter' "$work/app.log" | sed 's/^/shots: log: /' || true
