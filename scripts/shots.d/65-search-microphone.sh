# The search field's microphone: with another window (xlogo) focused under
# openbox, the pointer brings the search field, a click on the microphone
# starts listening, and a sentence spoken by espeak-ng into a private sound
# server's microphone appears in the field as it is recognised; two seconds
# of silence end it and leave the text in the field. No keyboard reports Fn
# here, so the speech model loads with this first dictation.
for tool in pulseaudio pactl paplay espeak-ng openbox xlogo; do
    if ! command -v "$tool" >/dev/null; then
        echo "shots: $tool is needed for the search microphone scene"
        return 0
    fi
done

voice_microphone
espeak-ng -v en-us+m1 -s 140 -w "$work/search.wav" "${SEARCH_SENTENCE:-what is the weather in paris}"

# A window manager already on this screen (from an earlier scene) keeps it; this one then ends.
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
xlogo -geometry 300x200+606+600 &
pids+=($!)
sleep 1
xdotool search --class xlogo windowactivate --sync >/dev/null 2>&1 || true

start_app
xdotool mousemove 756 120
sleep 0.1
xdotool mousemove 756 3
shot search-mic-01-field 1
xdotool mousemove 877 95 click 1
shot search-mic-02-listening 0.5
paplay "$work/search.wav" &
speaking=$!
# The running text, as soon as the first words are recognised (the model
# loads meanwhile, so on a busy machine that may be after the voice ended).
for _ in $(seq 200); do grep -q 'Partial Result' "$work/app.log" && break; sleep 0.1; done
shot search-mic-03-running-text 0.3
wait "$speaking" || true
# Two seconds of silence end the listening; the final text follows.
for _ in $(seq 300); do grep -q 'Dictated into the search field' "$work/app.log" && break; sleep 0.1; done
shot search-mic-04-final-text 0.5
# The field kept the keyboard: typing goes on after the dictated words.
xdotool type --delay 50 " now"
shot search-mic-05-typed-after 0.5
grep -E 'SpeechManager|SpeechRecognizer|EvdevFnKey' "$work/app.log" | tail -n 20
stop_app
