#!/usr/bin/env bash
# Quorbel's editor in a real host under Xvfb: jalv.gtk3 with the LV2 build,
# or the JACK standalone. A 1 kHz tone (jack_metro) plays into the left
# input only, so that mid and side both carry it; the test drags band 2's
# handle (a bell at 1 kHz, Q 1, on side) straight up with xdotool and checks
#   - the window opens at the editor's size for the scale factor;
#   - the drag reaches the DSP: the recorded left output rises by
#     20 log10((1 + g) / 2), g the bell's gain at its centre, the gain that
#     the drag's distance gives on the plot's dB axis;
#   - the curve follows: the side curve's colour is drawn an octave above
#     the bell, at the bell's closed-form gain there, where it was flat
#     before;
#   - the editor resizes: made larger, it lays out afresh and band 2's handle
#     stands where the larger layout puts it;
#   - the keys reach the DSP: 24 presses of Down (0.5 dB each) on the band
#     last touched bring the output back to its level before the drag.
# Screenshots before and after go to OUT. `showcase` opens jalv on the
# showcase preset with the tone playing and only takes a screenshot: the
# docs' pictures.
#
#   editor-in-host.sh jalv|standalone|showcase BUILD PROBE OUT [SCALE]
#
# Everything is picked free at run time: the X display (-displayfd), the
# JACK server's name, the temporary folder.

set -euo pipefail

host=$1
build=$(cd "$2" && pwd)
probe=$3
out=$4
scale=${5:-1}
rate=48000
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-editor.XXXXXX")
export JACK_DEFAULT_SERVER="quorbel-editor-$$-$RANDOM"
pids=()
# Stops what the test started, last first, each gone before the next: the
# JACK clients before the server, so that the server leaves the machine's
# JACK registry as it found it.
running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat"; }
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do
        running "$1" || break
        sleep 0.1
    done
    if running "$1"; then kill -9 "$1" 2>/dev/null || true; fi
    wait "$1" 2>/dev/null || true
}
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    if strings /dev/shm/jack-shm-registry 2>/dev/null | grep -q ":$JACK_DEFAULT_SERVER:"; then
        echo "warning: JACK server $JACK_DEFAULT_SERVER is still in the JACK registry" >&2
    fi
    # The semaphores of our server's clients, which JACK leaves behind.
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* 2>/dev/null || true
    cp "$work/host.log" "$out/$host-$scale.log" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($host, scale $scale): $*" >&2
    for log in "$work"/*.log; do
        if [ -s "$log" ]; then
            echo "--- $(basename "$log")" >&2
            tr -d '\000' <"$log" | grep -av "outputPeak" | tail -n 15 >&2 || true
        fi
    done
    exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tries=$1
    shift
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# --- an X server and a JACK server of our own ---------------------------------
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 2400x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# JACK keeps a few servers per machine; when other runs hold every slot,
# wait for one to come free.
for attempt in $(seq 30); do
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 256 >"$work/jack.log" 2>&1 &
    jack_pid=$!
    if wait_for 50 jack_lsp; then break; fi
    kill "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    grep -q "Too many servers" "$work/jack.log" || fail "jackd did not start"
    [ "$attempt" -lt 30 ] || fail "jackd found no free server slot in a minute"
    sleep 1.5
done
pids+=("$jack_pid")

# --- the host ----------------------------------------------------------------
export DPF_SCALE_FACTOR=$scale
case $host in
jalv | showcase)
    client=Quorbel
    # A search folder that holds the bundle alone.
    mkdir "$work/lv2"
    ln -s "$build/plugins/Quorbel.lv2" "$work/lv2/Quorbel.lv2"
    # The showcase's values from the bundle's presets, as -c options.
    preset=()
    if [ "$host" = showcase ]; then
        mapfile -t preset < <(awk '/#preset002>/ { on = 1 } on && /lv2:symbol/ { gsub(/[";]/, "", $2); s = $2 }
            on && /pset:value/ { gsub(/;/, "", $2); print "-c"; print s "=" $2 } on && /^$/ { exit }' \
            "$build/plugins/Quorbel.lv2/presets.ttl")
        [ "${#preset[@]}" -ge 44 ] || fail "no showcase preset in presets.ttl"
    fi
    LV2_PATH="$work/lv2" jalv.gtk3 --no-menu "${preset[@]}" urn:quorbel:mid-side-eq \
        >"$work/host.log" 2>&1 &
    pids+=($!)
    ;;
standalone)
    client=Quorbel
    "$build/plugins/quorbel-jack" >"$work/host.log" 2>&1 &
    pids+=($!)
    ;;
*)
    echo "usage: editor-in-host.sh jalv|standalone|showcase BUILD PROBE OUT [SCALE]" >&2
    exit 2
    ;;
esac

find_window() { xdotool search --name '^Quorbel$' | head -n 1 | grep .; }
wait_for 200 find_window || fail "no editor window"
window=$(find_window)
eval "$(xdotool getwindowgeometry --shell "$window")"
expected_width=$(awk -v s="$scale" 'BEGIN { printf "%d", 880 * s }')
expected_height=$(awk -v s="$scale" 'BEGIN { printf "%d", 520 * s }')
[ "$WIDTH" = "$expected_width" ] && [ "$HEIGHT" = "$expected_height" ] ||
    fail "window ${WIDTH}x$HEIGHT, expected ${expected_width}x$expected_height"

ports() { jack_lsp | grep "^$client:" | grep -i "$1"; }
wait_for 100 ports in || fail "no JACK ports for $client"
in_left=$(ports in | head -n 1)
mapfile -t outs < <(ports out)
[ "${#outs[@]}" -ge 2 ] || fail "fewer than two outputs: ${outs[*]}"

jack_metro -n qtone -f 1000 -b 300 -D 150 -A 0.25 >"$work/tone.log" 2>&1 &
pids+=($!)
wait_for 100 jack_connect qtone:300_bpm "$in_left" || fail "could not connect the tone"

probe() { "$probe" "$WIDTH" "$HEIGHT" "$scale" "$rate" "$@"; }
# The peak of the left output in dBFS over two seconds (several beeps); the
# tone at -12 dBFS leaves room for the bell without clipping the recording.
left_peak() {
    jack_rec -f "$work/$1.wav" -b 24 -d 2 "${outs[0]}" "${outs[1]}" >"$work/rec.log" 2>&1
    sox "$work/$1.wav" -n remix 1 stats 2>&1 | awk '/^Pk lev dB/ { print $4 }'
}
# Whether the side curve's orange is drawn within 3 pixels of (x, y) in a
# screenshot (ImageMagick's text lines: "x,y: (r,g,b) ...").
side_colour_near() {
    convert "$1" -crop "7x7+$(($2 - 3))+$(($3 - 3))" txt:- |
        awk -F'[(),]' 'NR > 1 && $3 > 200 && $4 > 120 && $4 < 210 && $5 < 140 { found = 1 } END { exit !found }'
}

sleep 1
if [ "$host" = showcase ]; then
    sleep 1
    import -window "$window" "$out/editor-$scale.png"
    echo "showcase, scale $scale: $out/editor-$scale.png"
    exit 0
fi
import -window "$window" "$out/$host-$scale-before.png"
before_db=$(left_peak before)

# --- the drag: band 2 straight up by about 12 dB --------------------------------
read -r hx hy < <(probe handle 2)
per_db=$(probe pixels-per-db)
rise=$(awk -v p="$per_db" 'BEGIN { printf "%d", 12 * p + 0.5 }')
steps=8
xdotool mousemove --window "$window" "$hx" "$hy" sleep 0.2 mousedown 1
for ((i = 1; i <= steps; i++)); do
    xdotool mousemove --window "$window" "$hx" $((hy - rise * i / steps)) sleep 0.03
done
xdotool mouseup 1
# Moved away, so that no pop-up covers the curve.
xdotool mousemove --window "$window" 5 5
# The gain the plot's axis gives for that distance, to a tenth of a dB.
gain=$(awk -v r="$rise" -v p="$per_db" 'BEGIN { printf "%.1f", r / p }')

sleep 1
import -window "$window" "$out/$host-$scale-after.png"
after_db=$(left_peak after)

expected_rise=$(awk -v g="$gain" 'BEGIN { print 20 * log((1 + 10 ^ (g / 20)) / 2) / log(10) }')
awk -v b="$before_db" -v a="$after_db" -v e="$expected_rise" 'BEGIN { d = a - b - e; exit !(b > -13 && b < -11 && d * d < 0.04) }' ||
    fail "left output peak $before_db -> $after_db dBFS, expected a rise of $expected_rise dB for a $gain dB bell"

# An octave above the bell: the closed-form bell gain (Q 1) there.
octave_db=$(awk -v g="$gain" 'BEGIN {
    pi = atan2(0, -1); fs = 48000; a = 10 ^ (g / 40); w0 = 2 * pi * 1000 / fs; al = sin(w0) / 2; w = 2 * pi * 2000 / fs
    # |H(e^jw)| of (1 + al a, -2 cos w0, 1 - al a) / (1 + al / a, -2 cos w0, 1 - al / a)
    nr = (1 + al * a) - 2 * cos(w0) * cos(w) + (1 - al * a) * cos(2 * w); ni = 2 * cos(w0) * sin(w) - (1 - al * a) * sin(2 * w)
    dr = (1 + al / a) - 2 * cos(w0) * cos(w) + (1 - al / a) * cos(2 * w); di = 2 * cos(w0) * sin(w) - (1 - al / a) * sin(2 * w)
    printf "%.3f", 10 * log((nr * nr + ni * ni) / (dr * dr + di * di)) / log(10) }')
read -r cx cy < <(probe point 2000 "$octave_db")
side_colour_near "$out/$host-$scale-after.png" "$cx" "$cy" || fail "no side curve at 2 kHz, $octave_db dB ($cx,$cy) after the drag"
side_colour_near "$out/$host-$scale-before.png" "$cx" "$cy" && fail "the side curve was already at ($cx,$cy) before the drag"

# --- resized: the layout follows the window --------------------------------------
resized_width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1100 * s }')
resized_height=$(awk -v s="$scale" 'BEGIN { printf "%d", 640 * s }')
xdotool windowsize "$window" "$resized_width" "$resized_height"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = "$resized_width" ] && [ "$HEIGHT" = "$resized_height" ] ||
    fail "resized to ${WIDTH}x$HEIGHT, asked ${resized_width}x$resized_height"
import -window "$window" "$out/$host-$scale-resized.png"
# Band 2's handle, yellow, where the larger layout puts 1 kHz at the dragged gain.
read -r bx by < <(probe point 1000 "$gain")
convert "$out/$host-$scale-resized.png" -crop "15x15+$((bx - 7))+$((by - 7))" txt:- |
    awk -F'[(),]' 'NR > 1 && $3 > 230 && $4 > 190 && $4 < 235 && $5 < 110 { found = 1 } END { exit !found }' ||
    fail "no band 2 handle at ($bx,$by) in the ${WIDTH}x$HEIGHT window"

# --- the keys: 24 presses of Down take the band last touched back by 12 dB ------
xdotool mousemove --window "$window" 5 5
for ((i = 0; i < 24; i++)); do xdotool key Down; done
sleep 0.5
keyed_db=$(left_peak keyed)
awk -v b="$before_db" -v k="$keyed_db" 'BEGIN { d = k - b; exit !(d * d < 0.04) }' ||
    fail "after 24 presses of Down the left output peak is $keyed_db dBFS, expected $before_db as before the drag"

echo "$host, scale $scale: window ${expected_width}x$expected_height, resized to ${WIDTH}x$HEIGHT; band 2 dragged to +$gain dB; left output $before_db -> $after_db dBFS (expected +$expected_rise dB); side curve at 2 kHz, $octave_db dB; Down keys back to $keyed_db dBFS"
