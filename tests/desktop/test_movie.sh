#!/usr/bin/env bash
# The demo's movie in the real window: the title's "動きの見本" first plays
# Mov/SAMPLE.OGV (colour bars) over the whole game area; its frames reach
# the screen, and when it has ended the motion sample goes on.
set -u
source "$2/tests/desktop/lib.sh"
source "$2/tests/desktop/play_lib.sh"
dt_init "$1" "$2"
# The headless run composes the title's menu (then plays on through the
# story, which the tool needs; the movie cannot play there).
play_start 3,0,0,2
read -r name ms choice rows < "$DT_TMP/frames.txt"
read -r -a rows <<< "$rows"
play_wait_for "$name"
xdotool mousemove --window "$PLAY_WID" 320 $((PLAY_MENU + rows[choice]))
sleep 0.6
play_click 320 "${rows[$choice]}"
xdotool mousemove --window "$PLAY_WID" 320 $((PLAY_MENU + 120)) 2> /dev/null

# bars SHOT: of every fourth pixel of every fourth row, how many show each
# of the bars yellow, cyan and magenta (the decoder's colours within a
# tolerance): the smallest count.
bars() {
    python3 - "$1" << 'PY'
import sys
d = open(sys.argv[1], "rb").read()
want = [(255, 255, 0), (0, 255, 255), (255, 0, 255)]
n = [0, 0, 0]
for y in range(0, 480, 4):
  for x in range(0, 640, 4):
    i = (y * 640 + x) * 3
    p = d[i], d[i + 1], d[i + 2]
    for k, w in enumerate(want):
        if all(abs(p[j] - w[j]) <= 48 for j in range(3)):
            n[k] += 1
print(min(n))
PY
}

# A frame of the movie within 10 seconds: each bar covers about a seventh of
# the picture's upper two thirds (some 1400 of the 19200 pixels looked at).
seen=0
end=$((SECONDS + 10))
while [ $SECONDS -lt $end ]; do
    kill -0 "$PLAY_PID" 2> /dev/null || dt_fail "the program ended during the movie"
    play_shot "$DT_TMP/shot.rgb"
    count=$(bars "$DT_TMP/shot.rgb")
    if [ "$count" -gt 600 ]; then
        seen=1
        break
    fi
    sleep 0.05
done
[ $seen = 1 ] || dt_fail "no frame of the movie on screen (at most $count pixels of a bar)"
dt_note "a movie frame on screen ($count pixels of the smallest bar)"

# The movie lasts three seconds; then the sample's sky takes the screen.
end=$((SECONDS + 15))
while [ $SECONDS -lt $end ]; do
    kill -0 "$PLAY_PID" 2> /dev/null || dt_fail "the program ended after the movie"
    play_shot "$DT_TMP/shot.rgb"
    count=$(bars "$DT_TMP/shot.rgb")
    [ "$count" -lt 20 ] && break
    sleep 0.5
done
[ "$count" -lt 20 ] || dt_fail "the movie never ended"
dt_note "the movie ended"
kill -TERM "$PLAY_PID"
dt_wait_exit "$PLAY_PID" 10
echo "ok"
