#!/usr/bin/env bash
# The demo's title in the real window: every picture it rests on after a
# transition has ended is, pixel for pixel (the alpha byte aside), the frame
# that the headless back end composes for the same scene at the same point.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

# The frames of every rest, composed headless, and the game for the window.
dt_compose_frames 120
game=$DT_GAME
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

# Each rest in turn, within 30 seconds of the one before (the chime and the
# voice play between some of them).
for frame in "${frames[@]}"; do
    dt_wait_frame "$wx" "$top" "$DT_TMP/frames/$frame" "$pid" 30
    dt_note "$frame on screen"
done

# The title rests on its last picture, its menu.
sleep 1
dt_game_shot "$wx" "$top" "$DT_TMP/shot.rgb"
cmp -s "$DT_TMP/shot.rgb" "$DT_TMP/frames/${frames[-1]}" || dt_fail "the last picture did not stay"
echo "ok"
