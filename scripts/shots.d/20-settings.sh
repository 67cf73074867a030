# The settings tab, opened from the left ear: every page, "Launch at Login"
# turned on (the autostart entry appears), the zoom buttons growing the
# panel, the ear menu, a mode row dragged, and the clear-history alert.
# Points are on the 1512-point-wide screen; the tab is 500 x 370 at x 506.
settings_tab() { xdotool mousemove "$1" 77 click 1; }
start_app '{"kLeftNotchAction": {"text": "Settings"}, "enableHotZones": {"bool": true}}'
# On a busy machine the window may take longer than the start allows.
timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
sleep 1
xdotool mousemove 60 600
sleep 0.5
xdotool mousemove 630 20
shot settings-01-home 1
xdotool mousemove 961 183 click 1
shot settings-02-launch-at-login-on
echo "shots: autostart: $(ls "$XDG_CONFIG_HOME/autostart" 2>&1 || true)"
xdotool mousemove 961 272 click 1
shot settings-03-zoomed-in-110
xdotool mousemove 955 299 click 1
xdotool mousemove 756 250 click --repeat 10 --delay 30 5
shot settings-04-home-scrolled
xdotool mousemove 903 149 click 1
shot settings-05-ear-menu
xdotool mousemove 880 60
shot settings-06-ear-menu-hover 0.4
xdotool mousemove 640 330 click 1
xdotool mousemove 756 250 click --repeat 10 --delay 30 4
settings_tab 654
shot settings-07-media
settings_tab 713
shot settings-08-mirror
settings_tab 771
shot settings-09-clock
xdotool mousemove 560 223 mousedown 1 mousemove 560 212 mousemove 560 180 mousemove 560 163
shot settings-10-clock-dragging 0.3
xdotool mouseup 1
shot settings-11-clock-reordered
settings_tab 822
shot settings-12-box
xdotool mousemove 756 250 click --repeat 5 --delay 30 5
shot settings-13-box-scrolled
settings_tab 867
shot settings-14-search
xdotool mousemove 756 366 click 1
shot settings-15-clear-history-alert
xdotool mousemove 699 232 click 1
settings_tab 947
shot settings-16-hud
xdotool mousemove 967 183 click 1
shot settings-17-hud-master-off
xdotool mousemove 967 183 click 1
# Each HUD test shows its kind of HUD bar for the HUD's two seconds; then the
# tab is back as it was, under the pointer that pressed the button, and it
# stays open while the pointer rests there.
hud_test() {
    xdotool mousemove 952 "$2" click 1
    shot "settings-$3-hud-test-$1" 0.6
    shot "settings-$4-hud-test-$1-back" 2.2
}
hud_test volume 269 18 19
hud_test brightness 310 20 21
hud_test keyboard 351 22 23
shot settings-24-hud-test-still-open 6
unset -f hud_test
