# The panel at rest, hovered, at the top strip, zoomed, mid-spring, and
# without a compositor.
start_app
xdotool mousemove 60 600
shot 01-rest
xdotool mousemove 756 25
shot 02-hover-expanded
xdotool mousemove 756 2
shot 03-top-strip-search-bar
xdotool key ctrl+equal ctrl+equal
shot 04-zoomed-in
xdotool key ctrl+0 ctrl+minus ctrl+minus
shot 05-zoomed-out
xdotool key ctrl+0
xdotool mousemove 60 600
shot 06-collapsed-again 1.2
xdotool mousemove 756 25
sleep 0.12
shot 07-mid-spring 0
xdotool mousemove 640 20
shot 08-left-ear-none

# Without a compositor the window is cut to the outline: no black rectangle.
stop_compositor
xdotool mousemove 60 600
shot 09-no-compositor-rest 1.2
xdotool mousemove 756 25
shot 10-no-compositor-expanded
start_compositor
