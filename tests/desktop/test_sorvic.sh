#!/usr/bin/env bash
# Sorvic under Xvfb on a fixture installation: a second Sorvic, or one
# started while "Talvek_UpdateCreate" is held, ends at once; the window shows
# the package's picture; pressing the run button installs the files and the
# completion box appears.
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

# Dismiss the box; the program then ends by itself.
xdotool key --window "$BOX" Return 2>/dev/null
wait_for 10 not_running "$PID" || {
    xdotool windowclose "$BOX" 2>/dev/null
    wait_for 10 not_running "$PID" || fail "sorvic did not end after the completion box"
}
wait "$PID"
rc=$?
[ "$rc" = 0 ] || fail "sorvic ended with $rc"
echo "PASS"
