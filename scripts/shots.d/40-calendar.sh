# The calendar tab over calendars and to-dos written into the calendars folder
# by the command-line tools (khal and todoman when they are installed, else
# the same items as files): a weekly meeting, an all-day event and an event
# with a place, notes and a link today; to-dos overdue, due later, undated and
# one done. The left ear opens the tab: the month, days with and without
# events, the reminders, both cards, and the access prompt.
cal="$XDG_DATA_HOME/calendars"
rm -rf "$cal" "$work/tools"
mkdir -p "$cal/home" "$cal/tasks" "$work/tools"
printf '#30d158\n' > "$cal/home/color"
printf 'Home\n' > "$cal/home/displayname"
printf '#ff9f0a\n' > "$cal/tasks/color"
today=$(date +%Y-%m-%d)

if command -v khal >/dev/null && command -v todoman >/dev/null; then
    cat > "$work/tools/khal.conf" <<CONF
[calendars]
[[home]]
path = $cal/home
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[default]
default_calendar = home
CONF
    cat > "$work/tools/todoman.py" <<CONF
path = "$cal/*"
date_format = "%Y-%m-%d"
time_format = "%H:%M"
default_list = "tasks"
default_due = 0
cache_path = "$work/tools/todoman.sqlite3"
CONF
    khal() { command khal -c "$work/tools/khal.conf" "$@" >/dev/null; }
    todo() { command todoman -c "$work/tools/todoman.py" "$@" >/dev/null; }
    khal new -a home -r weekly "$today" 09:30 10:00 "Team standup"
    khal new -a home "$today" "Company offsite"
    khal new -a home -l "Dr. Weiss, Hauptstr. 5" --url "https://clinic.example.org/visit" "$today" 14:00 15:30 \
        "Dentist :: Bring the insurance card. Ask about <b>the crown</b>."
    todo new -l tasks --due "$(date -d yesterday +%Y-%m-%d) 17:00" --priority high "Pay the rent"
    todo new -l tasks --due "$(date -d '+3 days' +%Y-%m-%d) 17:00" "Water the plants"
    todo new -l tasks --due "$(date -d '+1 day' +%Y-%m-%d)" "Renew passport"
    todo new -l tasks "Call grandma"
    todo new -l tasks --due "$today 08:00" "Buy milk"
    done_id=$(command todoman -c "$work/tools/todoman.py" --porcelain list \
        | python3 -c 'import json, sys; print([t["id"] for t in json.load(sys.stdin) if t["summary"] == "Buy milk"][0])')
    todo done "$done_id"
    echo "shots: calendar items written by khal and todoman"
else
    day=$(date +%Y%m%d)
    item() { printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//shots//EN\r\n%sEND:VCALENDAR\r\n' "$2" > "$1"; }
    item "$cal/home/standup.ics" "$(printf 'BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Team standup\r\nDTSTART:%sT093000\r\nDTEND:%sT100000\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n' "$day" "$day")"
    item "$cal/home/offsite.ics" "$(printf 'BEGIN:VEVENT\r\nUID:offsite\r\nSUMMARY:Company offsite\r\nDTSTART;VALUE=DATE:%s\r\nDTEND;VALUE=DATE:%s\r\nEND:VEVENT\r\n' "$day" "$(date -d '+1 day' +%Y%m%d)")"
    item "$cal/home/dentist.ics" "$(printf 'BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist\r\nLOCATION:Dr. Weiss\\, Hauptstr. 5\r\nDESCRIPTION:Bring the insurance card. Ask about <b>the crown</b>.\r\nURL:https://clinic.example.org/visit\r\nDTSTART:%sT140000\r\nDTEND:%sT153000\r\nEND:VEVENT\r\n' "$day" "$day")"
    item "$cal/tasks/rent.ics" "$(printf 'BEGIN:VTODO\r\nUID:rent\r\nSUMMARY:Pay the rent\r\nPRIORITY:4\r\nDUE:%sT170000\r\nEND:VTODO\r\n' "$(date -d yesterday +%Y%m%d)")"
    item "$cal/tasks/plants.ics" "$(printf 'BEGIN:VTODO\r\nUID:plants\r\nSUMMARY:Water the plants\r\nDUE:%sT170000\r\nEND:VTODO\r\n' "$(date -d '+3 days' +%Y%m%d)")"
    item "$cal/tasks/passport.ics" "$(printf 'BEGIN:VTODO\r\nUID:passport\r\nSUMMARY:Renew passport\r\nDUE;VALUE=DATE:%s\r\nEND:VTODO\r\n' "$(date -d '+1 day' +%Y%m%d)")"
    item "$cal/tasks/grandma.ics" "$(printf 'BEGIN:VTODO\r\nUID:grandma\r\nSUMMARY:Call grandma\r\nEND:VTODO\r\n')"
    item "$cal/tasks/milk.ics" "$(printf 'BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Buy milk\r\nDUE:%sT080000\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n' "$day")"
    echo "shots: calendar items written as files (khal or todoman missing)"
fi

# Where the panel's pieces lie on the 1512-point screen (the window's left
# edge is at 256); a day's cell by its place in the month's grid.
day_x() { echo $((256 + 306 + ($1 % 7) * 2971 / 100)); }
day_y() { echo $((77 + 12 + ($1 / 7) * 32)); }
first_blanks=$(date -d "$(date +%Y-%m-01)" +%w)

# Starts the panel and opens the tab from the left ear.
open_calendar() {
    start_app '{"kLeftNotchAction": {"text": "Calendar"}, "enableHotZones": {"bool": true}}'
    # On a busy machine the window may take longer than the start allows.
    timeout 30 xdotool search --sync --onlyvisible --class zorim >/dev/null 2>&1 || true
    sleep 1
    xdotool mousemove 60 600
    sleep 0.5
    xdotool mousemove 640 20
    sleep 0.6
    xdotool mousemove 700 300
}

open_calendar
shot calendar-01-month-today
# The same weekday next week: the weekly meeting again, nothing else.
place=$((first_blanks + 10#$(date +%d) - 1 + 7))
if [ "$place" -lt 42 ] && [ "$(date -d '+7 days' +%m)" = "$(date +%m)" ]; then
    xdotool mousemove "$(day_x $place)" "$(day_y $place)" click 1
    xdotool mousemove 700 300
    shot calendar-02-next-week
    place=$((place - 7))
    xdotool mousemove "$(day_x $place)" "$(day_y $place)" click 1
fi
xdotool mousemove 875 64 click 1
xdotool mousemove 700 300
shot calendar-03-reminders
xdotool mousemove 805 64 click 1
# The third row of the day: the dentist, with a place, notes and a link.
xdotool mousemove 832 210 click 1
shot calendar-04-event-card
xdotool mousemove 560 60 click 1
xdotool mousemove 954 38 click 1
xdotool mousemove 700 300
shot calendar-05-next-month
# A day of the next month off the weekly meeting's weekday: nothing that day.
next_blanks=$(date -d "$(date -d "$(date +%Y-%m-01) +1 month" +%Y-%m-%d)" +%w)
place=$next_blanks
[ "$next_blanks" -eq 1 ] && place=2
xdotool mousemove "$(day_x $place)" "$(day_y $place)" click 1
xdotool mousemove 700 300
shot calendar-06-empty-day
# The overdue to-do's card: its due time, notes and priority.
xdotool mousemove 875 64 click 1
xdotool mousemove 835 122 click 1
shot calendar-07-reminder-card
xdotool mousemove 560 60 click 1
stop_app

# No calendars folder to read (a plain file in its place, since permissions
# do not stop root): the access prompt, then access once the folder is back
# and the prompt's button is clicked.
mv "$cal" "$cal.away"
: > "$cal"
open_calendar
shot calendar-08-access-required
rm "$cal"
mv "$cal.away" "$cal"
xdotool mousemove 758 145 click 1
xdotool mousemove 700 300
shot calendar-09-access-granted
stop_app
unset -f khal todo open_calendar 2>/dev/null || true
