# Push-to-talk: a private sound server whose only microphone hears what its
# null sink plays; Fn held while espeak-ng speaks into it shows the overlay's
# level and running text, the release pastes the text into a focused text box.
# The display has no keyboard device, so Fn comes through zorim_fn_scene.
scene=${ZORIM_FN_SCENE:-$(dirname "$app")/zorim_fn_scene}
for tool in pulseaudio pactl paplay espeak-ng openbox python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "shots: $tool is needed for the dictation scene"
        return 0
    fi
done
[ -x "$scene" ] || { echo "shots: $scene is not built"; return 0; }

voice_microphone
espeak-ng -v en-us+m1 -s 140 -w "$work/sentence.wav" "hello world, this is a test of dictation"

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
# A text box that pastes on Control-V, as most text fields do.
python3 -c 'import tkinter as t; r = t.Tk(className="notes"); r.geometry("640x120+436+520")
b = t.Text(r, font=("DejaVu Sans", 16)); b.pack(fill="both"); b.focus_set(); r.mainloop()' &
pids+=($!)
sleep 1.5
xdotool search --class notes windowactivate --sync >/dev/null 2>&1 || true

stop_app
mkfifo "$work/fn"
"$scene" < "$work/fn" >> "$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
exec 3>"$work/fn"
sleep 3

echo "fn down" >&3
sleep 0.5
paplay "$work/sentence.wav" &
speaking=$!
shot dictation-01-level 0.8
shot dictation-02-running-text 1.2
wait "$speaking" || true
shot dictation-03-sentence-heard 0.8
echo "fn up" >&3
shot dictation-04-released 0.3
shot dictation-05-pasted 1.5
grep 'SpeechManager' "$work/app.log" | tail -n 12
exec 3>&-
stop_app
