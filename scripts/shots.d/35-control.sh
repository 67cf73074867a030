# The control center, opened from the left ear: the Default tile on first
# use, the progress while Presentation applies, the Presentation switches,
# a switch turned off, then Default again; the domain file and the
# control center's log lines after each profile.
# Points are on the 1512-point-wide screen; the tab is 450 x 320 at x 531.
dock_state() {
    echo "shots: dock.json: $(tr -d ' \n' < "$XDG_CONFIG_HOME/zorim/dock.json" 2>/dev/null || echo none)"
    grep '^ControlCenter' "$work/app.log" | sed 's/^/shots: log: /' || true
}
start_app '{"kLeftNotchAction": {"text": "Control Center"}, "enableHotZones": {"bool": true}}'
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 60 600
sleep 0.5
xdotool mousemove 630 20
shot control-01-default 1
