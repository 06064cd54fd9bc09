#!/usr/bin/env bash
# The demo's movie in the real window: the title's "動きの見本" first plays
# Mov/SAMPLE.OGV (colour bars) over the whole game area; its frames reach
# the screen, and when it has ended the motion sample goes on.
#
# Then a table of movies made here with GStreamer's own encoders, which a
# scene plays one after another, each waited for: VP8 in WebM, MJPEG in AVI
# and in QuickTime, each of one colour, which must reach the screen in
# turn; a truncated file, an empty file and a FIFO named as a movie, which
# must not stop the scene.  The scene then ends the program.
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

# ---- the table of movies ----------------------------------------------------------
command -v gst-launch-1.0 > /dev/null || dt_fail "gst-launch-1.0 is not installed (gstreamer1.0-tools)"
rm -rf "$DT_GAME"
dt_copy_demo registry
MOV="$DT_GAME/Mov"
# make_movie NAME PATTERN ENCODER MUXER: two seconds of one colour, 320 by 240.
make_movie() {
    gst-launch-1.0 -q videotestsrc num-buffers=40 pattern="$2" \
        ! video/x-raw,width=320,height=240,framerate=20/1 ! "$3" ! "$4" ! filesink location="$MOV/$1" ||
        dt_fail "cannot make $1"
}
make_movie RED.WEBM red vp8enc webmmux
make_movie GREEN.AVI green jpegenc avimux
make_movie BLUE.MOV blue jpegenc qtmux
make_movie WHOLE.WEBM white vp8enc webmmux
head -c $(($(stat -c %s "$MOV/WHOLE.WEBM") / 2)) "$MOV/WHOLE.WEBM" > "$MOV/CUT.WEBM"
: > "$MOV/EMPTY.MOV"
mkfifo "$MOV/PIPE.AVI"
cat > "$DT_TMP/movies.txt" << 'SCENE'
    MOVIEWAIT "RED.WEBM"
    MOVIEWAIT "CUT.WEBM"
    MOVIEWAIT "GREEN.AVI"
    MOVIEWAIT "EMPTY.MOV"
    MOVIEWAIT "PIPE.AVI"
    MOVIEWAIT "BLUE.MOV"
    END
SCENE
"$DT_BUILD/talvek-tool" seen asm "$DT_TMP/movies.txt" "$DT_GAME/TXT/SEEN0000.TXT" || dt_fail "cannot assemble the scene"
dt_start movies "$DT_BUILD/talvek35" "$DT_GAME"
MOVIES_PID=$DT_PID
dt_wait_window "$(dt_demo_title)" 20 "$MOVIES_PID"
read -r mx my _ mh < <(dt_window_geometry "$DT_WID")
mtop=$((my + mh - 480))

# colour SHOT: the colour (red, green, blue) that covers most of the game
# area, or "-".
colour() {
    python3 - "$1" << 'PY'
import sys
d = open(sys.argv[1], "rb").read()
if len(d) < 640 * 480 * 3:
    print("-"); sys.exit()
want = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255)}
n = dict.fromkeys(want, 0)
total = 0
for y in range(0, 480, 8):
  for x in range(0, 640, 8):
    i = (y * 640 + x) * 3
    total += 1
    for k, w in want.items():
        if all(abs(d[i + j] - w[j]) <= 64 for j in range(3)):
            n[k] += 1
best = max(n, key=n.get)
print(best if n[best] > total // 2 else "-")
PY
}

# Each colour in turn on screen, then the end of the program (the FIFO, the
# broken and the empty file only pass on).
seen=""
end=$((SECONDS + 40))
while kill -0 "$MOVIES_PID" 2> /dev/null && [ $SECONDS -lt $end ]; do
    dt_game_shot "$mx" "$mtop" "$DT_TMP/movie.rgb"
    c=$(colour "$DT_TMP/movie.rgb")
    if [ "$c" != - ] && [ "${seen##* }" != "$c" ]; then
        seen="$seen $c"
        dt_note "on screen: $c"
    fi
    sleep 0.1
done
dt_expect_exit "$MOVIES_PID" 0 5
[ "$seen" = " red green blue" ] || dt_fail "the movies shown were '$seen', not ' red green blue'"
dt_note "the three movies played in turn; the truncated, empty and FIFO files passed"
echo "ok"
