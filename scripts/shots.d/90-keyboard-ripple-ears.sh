# Under a window manager with another application focused (openbox, xlogo):
# the panel takes the keyboard when clicked while xlogo stays the active
# window, hands it back when the pointer leaves, and quits on Control-Q; the
# copy ripple; every hover of an ear opens its tab, with a compositor and without.
start_desktop || return 0

start_app '{"kLeftNotchAction": {"text": "Box"}, "kRightNotchAction": {"text": "Clock"}, "enableHotZones": {"bool": true}}'
focus_logo
logo_window=$(active)

# Keys while hovering but before a click still reach xlogo; a click gives them to the panel.
xdotool mousemove 756 25
sleep 0.8
xdotool key ctrl+equal
shot panel-keys-01-hover-no-click-no-zoom
xdotool click 1
xdotool key ctrl+equal ctrl+equal
shot panel-keys-02-clicked-zoomed-xlogo-still-active
[ "$(active)" = "$logo_window" ] && echo "shots: xlogo stayed the active window" || echo "shots: the active window changed"
xdotool key ctrl+0
shot panel-keys-03-reset
# Away from the panel, the keys are xlogo's again.
xdotool mousemove 300 600
shot panel-keys-04-left-collapsed 1.2

# The copy ripple: the ring shows at once, then grows and fades.
printf 'copied %s' "$RANDOM" | xclip -selection clipboard
for i in 1 2 3 4 5 6; do shot "panel-ripple-0$i" 0.1; done

# Each ear opens its tab every time the pointer enters it.
for round in 1 2; do
    xdotool mousemove 300 600
    sleep 5
    xdotool mousemove 880 20
    shot "panel-ears-0$round-right-clock" 1.2
    xdotool mousemove 300 600
    sleep 5
    xdotool mousemove 632 20
    shot "panel-ears-0$round-left-box" 1.2
done

# Without a compositor the window is cut to the notch; the ears beside the
# cut still open their tabs, every time.
stop_compositor
for round in 1 2; do
    xdotool mousemove 300 600
    sleep 5
    xdotool mousemove 880 20
    shot "panel-ears-plain-0$round-right-clock" 1.2
    xdotool mousemove 300 600
    sleep 5
    xdotool mousemove 632 20
    shot "panel-ears-plain-0$round-left-box" 1.2
done
start_compositor

# Control-Q quits the panel once it has the keyboard; xlogo stays.
xdotool mousemove 300 600
sleep 5
focus_logo
xdotool mousemove 756 25
sleep 0.8
xdotool click 1 key ctrl+q
shot panel-keys-05-quit-xlogo-stays 1
stop_app
stop_desktop
