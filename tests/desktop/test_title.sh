#!/usr/bin/env bash
# The demo's title in the real window: every picture it rests on after a
# transition has ended is, pixel for pixel (the alpha byte aside), the frame
# that the headless back end composes for the same scene at the same point.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy
[ -x "$DT_BUILD/tests/talvek-frames" ] || dt_fail "no talvek-frames in the build"

# Two copies of the demo game (one for each run, so that neither finds the
# other's system save file) and a registry file naming the first.
dt_copy_demo registry
game=$DT_GAME
cp -r "$game" "$DT_TMP/HEADLESS0"

# The frames of every rest, composed headless.
mkdir -p "$DT_TMP/frames"
"$DT_BUILD/tests/talvek-frames" "$DT_TMP/HEADLESS0" "$DT_TMP/frames" 120 > "$DT_TMP/frames.txt" ||
    dt_fail "the headless run failed: $(cat "$DT_TMP/frames.txt")"
mapfile -t frames < <(cut -d' ' -f1 "$DT_TMP/frames.txt")
[ "${#frames[@]}" -ge 7 ] || dt_fail "only ${#frames[@]} rests composed: $(cat "$DT_TMP/frames.txt")"
dt_note "${#frames[@]} rests composed"

title=$(dt_demo_title)
# The pointer stays off the window, so that no choice of the menu lights up.
xdotool mousemove 0 0
dt_start game "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
wid=$DT_WID
read -r wx wy w h < <(dt_window_geometry "$wid")
top=$((wy + h - 480))

# shot FILE: the game area of the window as 640x480 RGB bytes.
shot() {
    import -window root -crop "640x480+$wx+$top" +repage -depth 8 "rgb:$1" 2>/dev/null
}
# differing FRAME SHOT: the number of pixels in which the two differ.
differing() {
    python3 - "$1" "$2" << 'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
if len(a) != len(b):
    print(len(a) // 3)
else:
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
PY
}

# Each rest in turn, within 30 seconds of the one before (the chime and the
# voice play between some of them).
for frame in "${frames[@]}"; do
    end=$((SECONDS + 30))
    found=
    while [ $SECONDS -lt $end ]; do
        kill -0 "$pid" 2>/dev/null || dt_fail "the program ended during the title"
        shot "$DT_TMP/shot.rgb" || dt_fail "no screenshot"
        if cmp -s "$DT_TMP/shot.rgb" "$DT_TMP/frames/$frame"; then
            found=1
            break
        fi
        sleep 0.1
    done
    if [ -z "$found" ]; then
        cp "$DT_TMP/shot.rgb" "$DT_TMP/last.rgb"
        dt_fail "the window never showed $frame; the last screenshot differs in" \
            "$(differing "$DT_TMP/frames/$frame" "$DT_TMP/last.rgb") pixels"
    fi
    dt_note "$frame on screen"
done

# The title rests on its last picture, its menu.
sleep 1
shot "$DT_TMP/shot.rgb"
cmp -s "$DT_TMP/shot.rgb" "$DT_TMP/frames/${frames[-1]}" || dt_fail "the last picture did not stay"
echo "ok"
