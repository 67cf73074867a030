# The home tab: the launcher row, the row of a real player's track (mpv with
# its MPRIS plugin, on a private session bus) with its cover, and one without
# (the placeholder), the search field with its placeholder, typed searches
# with and without matches, a hovered result, a marquee title, a launcher
# drag, and a row with some launchers turned off.
if ! command -v sox >/dev/null || ! command -v mpv >/dev/null || [ ! -e /usr/lib/mpv-mpris/mpris.so ]; then
    echo "shots: sox, mpv and mpv-mpris are needed for the home scene"
    return 0
fi
home_bus="$work/home-bus"
dbus-daemon --session --nofork --address="unix:path=$home_bus" >/dev/null 2>&1 &
home_bus_pid=$!
pids+=($home_bus_pid)
for _ in $(seq 50); do [ -S "$home_bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home_bus"

home_player=""
# Plays a quiet tagged tone through mpv, announced over MPRIS; with a third
# argument, a cover of that colour lies beside the file, as album folders have.
home_track=0
home_play() {
    home_stop_player
    home_track=$((home_track + 1))
    local dir="$work/home-album-$home_track"
    mkdir -p "$dir"
    sox -n -r 8000 -c 1 --comment "TITLE=$1" --add-comment "ARTIST=$2" "$dir/song.flac" synth 600 sine 440 gain -30
    if [ $# -gt 2 ]; then
        convert -size 300x300 "radial-gradient:$3-#1b1b3a" "$dir/cover.jpg"
    fi
    mpv --ao=null --no-video --really-quiet --script=/usr/lib/mpv-mpris/mpris.so "$dir/song.flac" >/dev/null 2>&1 &
    home_player=$!
    pids+=($home_player)
    sleep 2.5
}
home_stop_player() {
    [ -n "$home_player" ] && kill "$home_player" 2>/dev/null || true
    home_player=""
}
# The pointer comes in from below, as a hand does.
home_hover() {
    xdotool mousemove 756 120
    sleep 0.1
    xdotool mousemove 756 60
    sleep 0.1
    xdotool mousemove 756 25
    sleep 0.1
    xdotool mousemove 757 24
    sleep 0.1
    xdotool mousemove 756 25
}
home_leave() {
    xdotool mousemove 756 500
    sleep 0.1
    xdotool mousemove 60 600
    sleep 1.5
}

start_app
home_hover
shot home-01-no-music
home_leave

home_play "Night Drive" "The Owls" "#f0a040"
home_hover
shot home-02-media-row 1.5
xdotool mousemove 756 2
shot home-03-search-field
xdotool type --delay 80 "d"
shot home-04-search-results
# Onto the first result; the glass turns, grows and glows.
xdotool mousemove 700 180
sleep 0.1
xdotool mousemove 700 167
shot home-05-result-hovered
xdotool mousemove 756 130
xdotool type --delay 80 "zzz"
shot home-06-no-results
xdotool key Escape
home_leave

home_play "Midnight Drive Along The Coastal Highway (Extended Version)" "The Night Owls and Friends"
home_hover
shot home-07-marquee-held 1.2
shot home-08-marquee-sliding 3

# The camera icon dragged over the clock onto the box: the row reorders as it passes.
xdotool mousemove 666 62 mousedown 1
sleep 0.3
for x in 672 680 690 700 711 720 735 750 756; do
    xdotool mousemove "$x" 62
    sleep 0.08
done
shot home-09-dragging 0.5
xdotool mouseup 1
shot home-10-reordered
home_stop_player
home_leave

start_app '{"kShowClockButton": {"bool": false}, "kButtonOrder": {"list": ["box", "mirror", "calendar", "nonsense", "box"]}}'
home_hover
shot home-11-launchers-from-settings
home_leave

stop_app
kill "$home_bus_pid" 2>/dev/null || true
unset DBUS_SESSION_BUS_ADDRESS
