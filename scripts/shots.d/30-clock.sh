# The clock tab opened from the right ear: each mode, a stopwatch with laps,
# a timer cut to nothing and started until "Time's Up!", and a one-minute
# timer that runs out while the home tab shows.
start_app '{"kRightNotchAction": {"text": "Clock"}, "enableHotZones": {"bool": true}}'
# On a busy machine the window may take longer than the start allows.
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 880 15
shot clock-01-face 1.5
# Passing over a mode tab picks it.
xdotool mousemove 756 70
shot clock-02-timer
xdotool mousemove 906 70
shot clock-03-stopwatch

# Stopwatch: scroll its card up, start it and take four laps.
xdotool mousemove 756 150
xdotool click 5 click 5 click 5
sleep 0.3
xdotool mousemove 806 128 click 1
for pause in 1.3 0.9 0.6 0.4; do
    sleep "$pause"
    xdotool mousemove 706 128 click 1
done
xdotool mousemove 756 150 click 5
shot clock-04-stopwatch-laps 0.5

# Timer: cut the first timer to nothing and start it; it rings at the next step.
xdotool mousemove 756 70
xdotool mousemove 756 150 click 5 click 5 click 5
sleep 0.3
xdotool mousemove 806 119 click 1
xdotool mousemove 756 150 click 4 click 4 click 4
shot clock-05-timer-cleared 0.5
xdotool click 5 click 5 click 5
sleep 0.3
xdotool mousemove 806 168 click 1
sleep 2
xdotool mousemove 756 150 click 4 click 4 click 4
shot clock-06-times-up 0.5

# Silence it, make it a one-minute timer and start it; then leave the panel.
xdotool click 5 click 5
sleep 0.3
xdotool mousemove 711 163 click 1
xdotool mousemove 756 150 click 5
sleep 0.3
xdotool mousemove 756 121 click 1
xdotool mousemove 806 170 click 1
xdotool mousemove 60 600
shot clock-07-one-minute-running 1
# Back on the notch a little before the minute is up: the home tab shows;
# when the timer runs out the clock tab comes up on its card.
sleep 47
xdotool mousemove 756 15
shot clock-08-home-before-ring 1
sleep 12
shot clock-09-rings-over-home 0.5
