#!/usr/bin/env bash
# Sorvic under Xvfb on a fixture installation: a second Sorvic, or one
# started while "Talvek_UpdateCreate" is held, ends at once; the window shows
# the package's picture; pressing the run button installs the files and the
# completion box appears; during a long run the dialog shows its running
# state (waiting text, greyed buttons).
#
# Arguments: the build folder and the source folder.  Exit 77 (skipped) while
# sorvic is linked with a back end that draws no window.
set -u
BUILD=$1
SORVIC=$BUILD/sorvic
TOOL=$BUILD/talvek-tool
TITLE='Desktop Test  Ver.1.0'

TMP=$(mktemp -d)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$TMP"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
# wait_for SECONDS COMMAND...: polls the command until it succeeds.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

export XDG_CONFIG_HOME=$TMP/config XDG_RUNTIME_DIR=$TMP/run SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME/talvek" "$XDG_RUNTIME_DIR" "$TMP/games/Game/TXT" "$TMP/desc/files/TXT"
chmod 700 "$XDG_RUNTIME_DIR"

# The installed game and its registry entry.
INSTALL=$TMP/games/Game
printf 'old exe' >"$INSTALL/TALVEK35.EXE"
printf '\0\0\0\0' >"$INSTALL/install.log"
cat >"$XDG_CONFIG_HOME/talvek/registry.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\DeskCo\\DeskGame]
"Path"="$INSTALL"
EOF

# The update: a picture with a magenta upper half and a cyan lower half.
printf 'new exe' >"$TMP/desc/files/TALVEK35.EXE"
printf 'scene 2' >"$TMP/desc/files/TXT/SEEN0002.TXT"
python3 - "$TMP/desc/title.png" <<'EOF' || fail "cannot write the picture"
import struct, sys, zlib
w, h = 320, 240
rows = b"".join(b"\0" + (b"\xff\x00\xff" if y < h // 2 else b"\x00\xff\xff") * w for y in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF
cat >"$TMP/desc/update.json" <<'EOF'
{"title": "Desktop Test", "version": "1.0", "picture": "title.png", "company": "DeskCo", "product": "DeskGame",
 "installed_text": "Ready to update", "not_installed_text": "Not installed", "saves_break": false, "files": "files"}
EOF
"$TOOL" pkg build "$TMP/desc/update.json" "$TMP/update.bin" || fail "talvek-tool pkg build"

# ---- single instance ----------------------------------------------------------------
"$SORVIC" "$TMP/update.bin" >"$TMP/first.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")
wait_for 10 test -e "$XDG_RUNTIME_DIR/Talvek_Update.lock" || fail "the first sorvic made no mutex"
sleep 1
running "$FIRST" || fail "the first sorvic ended: $(cat "$TMP/first.log")"
timeout 10 "$SORVIC" "$TMP/update.bin"
rc=$?
[ "$rc" = 0 ] || fail "a second sorvic did not end at once with 0 (it gave $rc)"
kill "$FIRST" 2>/dev/null
wait "$FIRST" 2>/dev/null

# Another process holds "Talvek_UpdateCreate" (a POSIX record lock on its file).
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("held", flush=True)
time.sleep(60)' "$XDG_RUNTIME_DIR/Talvek_UpdateCreate.lock" >"$TMP/holder.out" 2>&1 &
HOLDER=$!
PIDS+=("$HOLDER")
wait_for 10 grep -q held "$TMP/holder.out" || fail "cannot hold the mutex: $(cat "$TMP/holder.out")"
timeout 10 "$SORVIC" "$TMP/update.bin"
rc=$?
kill "$HOLDER" 2>/dev/null
wait "$HOLDER" 2>/dev/null
[ "$rc" = 0 ] || fail "sorvic did not end at once while Talvek_UpdateCreate is held (it gave $rc)"
[ "$(cat "$INSTALL/TALVEK35.EXE")" = "old exe" ] || fail "an instance that ended at once changed the game"

# ---- the window -------------------------------------------------------------------------
if ! grep -aq ImGui "$SORVIC"; then
    echo "SKIP: sorvic is linked with a back end that draws no window"
    exit 77
fi

"$SORVIC" "$TMP/update.bin" >"$TMP/sorvic.log" 2>&1 &
PID=$!
PIDS+=("$PID")
find_window() { WID=$(xdotool search --onlyvisible --name "^${TITLE}\$" 2>/dev/null | head -1) && [ -n "$WID" ]; }
wait_for 30 find_window || fail "no window titled '$TITLE' (log: $(cat "$TMP/sorvic.log"))"
sleep 1  # let it draw

eval "$(xdotool getwindowgeometry --shell "$WID")"  # WIDTH, HEIGHT
[ "$WIDTH" -gt 0 ] && [ "$HEIGHT" -gt 0 ] || fail "the window has no size"
import -window "$WID" -depth 8 "rgb:$TMP/shot.rgb" || fail "cannot take a screenshot"
import -window "$WID" "$TMP/shot.png" 2>/dev/null
# The picture's two colours cover much of the window (320 x 120 pixels each).
count_colour() {
    od -An -v -tu1 -w3 "$TMP/shot.rgb" | awk -v r="$1" -v g="$2" -v b="$3" \
        '($1 >= r - 8 && $1 <= r + 8 && $2 >= g - 8 && $2 <= g + 8 && $3 >= b - 8 && $3 <= b + 8) { n++ } END { print n + 0 }'
}
MAGENTA=$(count_colour 255 0 255)
CYAN=$(count_colour 0 255 255)
echo "window ${WIDTH}x${HEIGHT}: $MAGENTA magenta and $CYAN cyan pixels"
[ "$MAGENTA" -gt 20000 ] && [ "$CYAN" -gt 20000 ] || fail "the picture is not shown (see $TMP/shot.png)"

# The run button: dialog units 55,201 size 50x16 in a dialog of 230x224
# units, so its centre is at 80/230 and 209/224 of the client area.
X=$((WIDTH * 80 / 230))
Y=$((HEIGHT * 209 / 224))
xdotool mousemove --window "$WID" "$X" "$Y" click 1
# The message box is a window of its own without a class, which xdotool's
# search does not list: look among the top-level windows by name.
find_box() {
    local w
    for w in $(xwininfo -root -children 2>/dev/null | grep -oE '^ +0x[0-9a-f]+' ); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Talvek_Update" ]; then
            BOX=$((w))
            return 0
        fi
    done
    return 1
}
wait_for 30 find_box || fail "no completion box after pressing run at $X,$Y (log: $(cat "$TMP/sorvic.log"))"

[ "$(cat "$INSTALL/TALVEK35.EXE")" = "new exe" ] || fail "TALVEK35.EXE was not replaced"
[ "$(cat "$INSTALL/TXT/SEEN0002.TXT")" = "scene 2" ] || fail "TXT/SEEN0002.TXT was not written"
printf '\1\0\0\0TXT\\SEEN0002.TXT\0' | cmp -s - "$INSTALL/install.log" || fail "the install log does not name the new file"
[ ! -e "$TMP/games/DeskGame_old(1.0)" ] || fail "a backup folder was made without save data"

# Dismiss the box; the program then ends by itself, with 0.
dismiss_and_end() {  # what
    xdotool key --window "$BOX" Return 2>/dev/null
    wait_for 10 not_running "$PID" || {
        xdotool windowclose "$BOX" 2>/dev/null
        wait_for 10 not_running "$PID" || fail "sorvic did not end after $1"
    }
    wait "$PID"
    local rc=$?
    [ "$rc" = 0 ] || fail "sorvic ended with $rc after $1"
}
dismiss_and_end "the completion box"

# ---- a long run shows that it runs ------------------------------------------------------
# Thousands of small files: a screenshot taken during the run shows the
# waiting text and both buttons greyed, and the window keeps answering.
COUNT=3000
mkdir -p "$TMP/desc2/files/MANY" "$INSTALL/MANY"
python3 - "$TMP/desc2/files/MANY" "$COUNT" <<'EOF' || fail "cannot write the files of the long update"
import os, sys
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], "F%04d.DAT" % i), "w") as f:
        f.write("data %d" % i)
EOF
cp "$TMP/desc/title.png" "$TMP/desc2/title.png"
cat >"$TMP/desc2/update.json" <<'EOF'
{"title": "Desktop Long", "version": "2.0", "picture": "title.png", "company": "DeskCo", "product": "DeskGame",
 "installed_text": "Ready to update", "not_installed_text": "Not installed", "saves_break": false, "files": "files"}
EOF
"$TOOL" pkg build "$TMP/desc2/update.json" "$TMP/update2.bin" || fail "talvek-tool pkg build (the long update)"

TITLE='Desktop Long  Ver.2.0'
"$SORVIC" "$TMP/update2.bin" >"$TMP/sorvic2.log" 2>&1 &
PID=$!
PIDS+=("$PID")
wait_for 30 find_window || fail "no window titled '$TITLE' (log: $(cat "$TMP/sorvic2.log"))"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WID")"
import -window "$WID" -depth 8 "rgb:$TMP/before.rgb" || fail "cannot take a screenshot"
X=$((WIDTH * 80 / 230))
Y=$((HEIGHT * 209 / 224))
# Press run, then take the pointer off the buttons.
xdotool mousemove --window "$WID" "$X" "$Y" click 1 mousemove --window "$WID" 5 5
written() { find "$INSTALL/MANY" -name 'F*.DAT' | wc -l; }
started() { [ "$(written)" -ge 200 ]; }
wait_for 30 started || fail "the run did not start (log: $(cat "$TMP/sorvic2.log"))"
import -window "$WID" -depth 8 "rgb:$TMP/during.rgb" || fail "cannot take a screenshot during the run"
import -window "$WID" "$TMP/during.png" 2>/dev/null
AT=$(written)
echo "screenshot during the run after $AT of $COUNT files"
if [ "$AT" -ge "$COUNT" ] || find_box; then fail "the run had ended before the screenshot; nothing to see"; fi
# The buttons' area: enabled faces (225,225,225) before, none while the run
# greys them (face 240 and grey labels); the text line changed.
shot_faces() {  # before during: counts for the two screenshots
    python3 - "$1" "$2" "$WIDTH" "$HEIGHT" <<'EOF'
import sys
before, during = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
w, h = int(sys.argv[3]), int(sys.argv[4])
def pixels(buf, x0, y0, x1, y1):
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * w + x) * 3
            yield buf[i], buf[i + 1], buf[i + 2]
def near(p, c, d):
    return all(abs(a - b) <= d for a, b in zip(p, c))
buttons = (w * 55 // 230, h * 201 // 224, w * 176 // 230, h * 217 // 224)
def faces(buf):
    return sum(near(p, (225, 225, 225), 2) for p in pixels(buf, *buttons))
grey = sum(near(p, (109, 109, 109), 12) for p in pixels(during, *buttons))
line = (0, h * 187 // 224, w, h * 199 // 224)
changed = sum(any(abs(a - b) > 40 for a, b in zip(p, q)) for p, q in zip(pixels(before, *line), pixels(during, *line)))
print(faces(before), faces(during), grey, changed)
EOF
}
read -r FACE_BEFORE FACE_DURING GREY_LABELS TEXT_CHANGED < <(shot_faces "$TMP/before.rgb" "$TMP/during.rgb")
echo "button faces before $FACE_BEFORE, during $FACE_DURING; grey label pixels $GREY_LABELS; text pixels changed $TEXT_CHANGED"
[ "${FACE_BEFORE:-0}" -gt 500 ] || fail "the buttons were not found before the run (see $TMP/before.rgb)"
[ "${FACE_DURING:-9999}" -lt 200 ] && [ "${GREY_LABELS:-0}" -gt 10 ] ||
    fail "the buttons are not greyed during the run (see $TMP/during.png)"
[ "${TEXT_CHANGED:-0}" -gt 50 ] || fail "the waiting text is not shown during the run (see $TMP/during.png)"

wait_for 120 find_box || fail "no completion box after the long run (log: $(cat "$TMP/sorvic2.log"))"
[ "$(written)" = "$COUNT" ] || fail "the long run wrote $(written) of $COUNT files"
# The box stands over the finished dialog, not over one that looks ready.
import -window "$WID" -depth 8 "rgb:$TMP/done.rgb" || fail "cannot take a screenshot with the box"
read -r _ FACE_DONE _ _ < <(shot_faces "$TMP/before.rgb" "$TMP/done.rgb")
[ "${FACE_DONE:-9999}" -lt 200 ] || fail "the completion box stands over buttons that look ready"
dismiss_and_end "the long run's completion box"
[ ! -e "$TMP/games/DeskGame_old(2.0)" ] || fail "the long run left its folder of originals"
[ ! -e "$INSTALL/.sorvic-run" ] || fail "the long run left its own folder in the game"
LEFT=$(find "$TMP/games" -name '*.tmp-*' | head -3)
[ -z "$LEFT" ] || fail "the long run left temporary files: $LEFT"
NAMES=$(tail -c +5 "$INSTALL/install.log" | tr -cd '\0' | wc -c)
COUNTED=$(od -An -tu4 -N4 "$INSTALL/install.log" | tr -d ' ')
[ "$COUNTED" = "$NAMES" ] && [ "$NAMES" = $((COUNT + 1)) ] || fail "the log counts $COUNTED and holds $NAMES names"
echo "PASS"
