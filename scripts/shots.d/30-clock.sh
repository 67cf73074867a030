# The clock tab opened from the right ear: each mode, a stopwatch with laps,
# a timer cut to nothing and started until "Time's Up!", and a one-minute
# timer that runs out while the home tab shows. The first card of each list
# shows whole, its buttons in sight: nothing is scrolled.
start_app '{"kRightNotchAction": {"text": "Clock"}, "enableHotZones": {"bool": true}}'
# On a busy machine the window may take longer than the start allows.
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 880 15
shot clock-01-face 1.5
# Passing over a mode tab picks it.
xdotool mousemove 756 65
shot clock-02-timer
xdotool mousemove 906 65
shot clock-03-stopwatch

# Stopwatch: start it and take four laps.
xdotool mousemove 806 213 click 1
for pause in 1.3 0.9 0.6 0.4; do
    sleep "$pause"
    xdotool mousemove 706 213 click 1
done
shot clock-04-stopwatch-laps 0.5

# Timer: cut the first timer to nothing and start it; it rings at once.
xdotool mousemove 756 65
xdotool mousemove 808 204 click 1
shot clock-05-timer-cleared 0.5
xdotool mousemove 806 253 click 1
shot clock-06-times-up 2

# Silence it, make it a one-minute timer and start it; then leave the panel.
xdotool mousemove 711 218 click 1
sleep 0.3
xdotool mousemove 756 204 click 1
xdotool mousemove 806 253 click 1
xdotool mousemove 60 600
shot clock-07-one-minute-running 1
# Back on the notch a little before the minute is up: the home tab shows;
# when the timer runs out the clock tab comes up on its card.
sleep 47
xdotool mousemove 756 15
shot clock-08-home-before-ring 1
sleep 12
shot clock-09-rings-over-home 0.5
