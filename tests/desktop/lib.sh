# Helpers for the desktop tests (tests/desktop/test_*.sh), which run the real
# programs under Xvfb (`xvfb-run -a`).  A test sources this file and starts
# with dt_init:
#
#     source "$2/tests/desktop/lib.sh"
#     dt_init "$1" "$2"           # build folder, source folder
#     dt_start game "$DT_BUILD/talvek35" "$DT_BUILD/demo/DEMO0"; pid=$DT_PID
#     dt_wait_window "TITLE" 20 "$pid"; wid=$DT_WID
#     dt_click "$wid" 100 120
#     dt_screenshot "$DT_TMP/a.png"
#     dt_expect_pixel "$DT_TMP/a.png" 10 20 FF0000
#     dt_close "$wid"; dt_expect_exit "$pid" 0 20
#
# The helpers that start, find or wait for something leave their result in
# DT_PID, DT_WID or DT_EXIT (not on stdout): they must run in the test's own
# shell, where the programs are its children and a failure ends the test.
#
# Coordinates given to the helpers are relative to the window's top left
# (the client area: the real window holds no frame of its own).  Every
# program started here gets private XDG_CONFIG_HOME and XDG_RUNTIME_DIR
# folders; whatever is still running when the test ends is killed.
# Needs xdotool, xwininfo, ImageMagick (import, convert) and python3.

# DT_BUILD, DT_SRC, DT_TMP, DT_GAME, DT_PID, DT_WID and DT_EXIT are for the tests that
# source this.  DT_KEEP=1 in the environment keeps the test's folder.
# shellcheck disable=SC2034
DT_PIDS=()
DT_TMP=

dt_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

dt_note() { echo "-- $*" >&2; }

# At the end of every test: whatever still runs is killed, and a message box
# that a program could not show (it then prints "message box not shown" and
# takes the box's default answer) fails the test, whatever the test checked.
dt_cleanup() {
    local status=$? pid log
    for pid in "${DT_PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    sleep 0.2
    for pid in "${DT_PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    for log in "${DT_TMP:-/nonexistent}"/*.log; do
        if [ -f "$log" ] && grep -q '^message box not shown' "$log"; then
            echo "FAIL: $(basename "$log" .log): $(grep -m1 '^message box not shown' "$log")" >&2
            status=1
        fi
    done
    if [ -n "${DT_TMP:-}" ] && [ -d "$DT_TMP" ]; then
        if [ -n "${DT_KEEP:-}" ]; then
            dt_note "kept $DT_TMP"
        else
            rm -rf "$DT_TMP"
        fi
    fi
    exit "$status"
}

# dt_init BUILD_DIR SOURCE_DIR
dt_init() {
    DT_BUILD=$(cd "$1" && pwd) || dt_fail "no build folder '$1'"
    DT_SRC=$(cd "$2" && pwd) || dt_fail "no source folder '$2'"
    [ -n "${DISPLAY:-}" ] || dt_fail "no DISPLAY: run under xvfb-run -a"
    local tool
    for tool in xdotool xwininfo import convert python3; do
        command -v "$tool" > /dev/null || dt_fail "$tool is not installed"
    done
    DT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/talvek-desktop.XXXXXX") || dt_fail "no temporary folder"
    mkdir -p "$DT_TMP/config" "$DT_TMP/runtime"
    chmod 700 "$DT_TMP/runtime"
    export XDG_CONFIG_HOME="$DT_TMP/config"
    export XDG_RUNTIME_DIR="$DT_TMP/runtime"
    export LC_ALL=C.UTF-8
    trap dt_cleanup EXIT
}

# dt_copy_demo [registry]: DT_GAME is a copy of the built demo game in the
# test's folder, without its system save file, so a run writes nothing into
# the build.  With "registry", the test's registry file names the copy.
dt_copy_demo() {
    DT_GAME="$DT_TMP/DEMO0"
    cp -r "$DT_BUILD/demo/DEMO0" "$DT_GAME" || dt_fail "no demo game in $DT_BUILD/demo"
    rm -f "$DT_GAME/SAV/TALVEK35.SAV"
    if [ "${1:-}" = registry ]; then
        mkdir -p "$XDG_CONFIG_HOME/talvek"
        sed "s|$DT_BUILD/demo/DEMO0|$DT_GAME|" "$DT_BUILD/demo/config/talvek/registry.reg" \
            > "$XDG_CONFIG_HOME/talvek/registry.reg"
    fi
}

# dt_quiet_demo: dt_copy_demo with the registry file, its first scene
# replaced by one that only waits, so that the picture stays black.
dt_quiet_demo() {
    dt_copy_demo registry
    printf 'idle:\n    WAIT 60000\n    JUMP idle\n' > "$DT_TMP/quiet.txt"
    "$DT_BUILD/talvek-tool" seen asm "$DT_TMP/quiet.txt" "$DT_GAME/TXT/SEEN0000.TXT" ||
        dt_fail "cannot assemble the scene"
}

# dt_end_yes: prints "X Y", the middle of the END question's "はい" in the
# game area (the question is 200 by 90 client pixels below its caption,
# inside a one-pixel frame, centred over the game area; "はい" is at
# (18, 48), 70 by 24).
dt_end_yes() {
    local dw=$((2 + 200)) dh=$((20 + 2 + 90))
    echo $(((640 - dw) / 2 + 1 + 18 + 35)) $(((480 - dh) / 2 + 1 + 20 + 48 + 12))
}

# dt_start NAME COMMAND [ARGS...]: runs the command in the background with
# its output in $DT_TMP/NAME.log; DT_PID is its process id.
dt_start() {
    local name=$1
    shift
    "$@" > "$DT_TMP/$name.log" 2>&1 &
    DT_PID=$!
    DT_PIDS+=("$DT_PID")
}

# dt_log NAME: the output of a program started with dt_start.
dt_log() { cat "$DT_TMP/$1.log"; }

# dt_wait_window TITLE [TIMEOUT_SECONDS] [PID]: DT_WID is the first window
# whose title is exactly TITLE (UTF-8), a program's window or a message box.
# With a PID, fails as soon as that process has ended.  Fails after the
# time-out (default 20 s).
dt_wait_window() {
    local title=$1 timeout=${2:-20} pid=${3:-}
    local end=$((SECONDS + timeout)) w ids
    while [ $SECONDS -lt $end ]; do
        ids=
        if [ -n "$pid" ]; then
            kill -0 "$pid" 2>/dev/null || dt_fail "process $pid ended before its window '$title' appeared"
            ids=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
        fi
        # Message boxes are windows without a class or process id, which
        # xdotool's search does not list: the top-level windows by name too.
        ids="$ids $(xwininfo -root -children 2>/dev/null | grep -oE '^ +0x[0-9a-f]+' | while read -r h; do echo $((h)); done)"
        for w in $ids; do
            if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] &&
                xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; then
                DT_WID=$w
                return 0
            fi
        done
        sleep 0.1
    done
    dt_fail "no window '$title' within ${timeout}s"
}

# dt_window_geometry WID: prints "X Y WIDTH HEIGHT" of the window on the screen.
dt_window_geometry() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$X $Y $WIDTH $HEIGHT"
}

# dt_demo_title: the demo's window title.
dt_demo_title() {
    python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['gameTitle'])" "$DT_SRC/demo/talvek35_dat.json"
}

# dt_screenshot FILE.png: the whole screen (the pointer is not in it).
dt_screenshot() {
    import -window root "$1" || dt_fail "no screenshot $1"
}

# dt_compose_frames SECONDS [CHOICES]: a copy of the demo game in DT_GAME
# with a registry file naming it, for the real program (which then plays to
# the dummy sound device), and the frames the headless back end composes
# over SECONDS of game time in a second copy (so that neither run finds the
# other's system save file), in $DT_TMP/frames, listed in $DT_TMP/frames.txt.
dt_compose_frames() {
    export SDL_AUDIODRIVER=dummy
    [ -x "$DT_BUILD/tests/talvek-frames" ] || dt_fail "no talvek-frames in the build"
    dt_copy_demo registry
    cp -r "$DT_GAME" "$DT_TMP/HEADLESS0"
    mkdir -p "$DT_TMP/frames"
    "$DT_BUILD/tests/talvek-frames" "$DT_TMP/HEADLESS0" "$DT_TMP/frames" "$@" > "$DT_TMP/frames.txt" ||
        dt_fail "the headless run failed: $(cat "$DT_TMP/frames.txt")"
}

# dt_game_shot X Y FILE: the 640x480 game area whose top left is at screen
# position X,Y, as RGB bytes (what talvek-frames writes).
dt_game_shot() {
    import -window root -crop "640x480+$1+$2" +repage -depth 8 "rgb:$3" 2> /dev/null
}

# dt_differing FRAME SHOT: the number of pixels in which two such files differ.
dt_differing() {
    python3 - "$1" "$2" << 'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
if len(a) != len(b):
    print(len(a) // 3)
else:
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
PY
}

# dt_wait_frame X Y FRAME PID [TIMEOUT_SECONDS]: the game area at screen
# position X,Y shows FRAME (the file talvek-frames wrote) exactly within
# the time-out (default 30 s); fails as soon as the process has ended.
dt_wait_frame() {
    local frame=$3 pid=$4 end=$((SECONDS + ${5:-30})) name
    name=$(basename "$frame")
    while [ $SECONDS -lt $end ]; do
        kill -0 "$pid" 2> /dev/null || dt_fail "the program ended before it showed $name"
        dt_game_shot "$1" "$2" "$DT_TMP/shot.rgb" || dt_fail "no screenshot"
        cmp -s "$DT_TMP/shot.rgb" "$frame" && return 0
        sleep 0.1
    done
    dt_fail "the window never showed $name; the last screenshot differs in" \
        "$(dt_differing "$frame" "$DT_TMP/shot.rgb") pixels"
}

# dt_pixel FILE X Y: the colour at screen position X,Y as RRGGBB.
dt_pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: 2> /dev/null | cut -c1-6 | tr 'a-f' 'A-F'
}

# dt_window_pixel FILE WID X Y: the colour at window position X,Y.
dt_window_pixel() {
    local g
    read -r -a g <<< "$(dt_window_geometry "$2")"
    dt_pixel "$1" $((g[0] + $3)) $((g[1] + $4))
}

# dt_expect_pixel FILE X Y RRGGBB [TOLERANCE]: fails unless each channel of
# the screen pixel is within TOLERANCE (default 0) of the colour.
dt_expect_pixel() {
    local got want=$4 tol=${5:-0} i a b
    got=$(dt_pixel "$1" "$2" "$3")
    [ -n "$got" ] || dt_fail "no pixel $2,$3 in $1"
    for i in 0 2 4; do
        a=$((16#${got:$i:2}))
        b=$((16#${want:$i:2}))
        if [ $((a > b ? a - b : b - a)) -gt "$tol" ]; then
            dt_fail "pixel $2,$3 of $1 is $got, expected $want (tolerance $tol)"
        fi
    done
}

# dt_move WID X Y: the pointer to window position X,Y.
dt_move() { xdotool mousemove --sync --window "$1" "$2" "$3"; }

# dt_click WID X Y [BUTTON]: click (left by default) at window position X,Y.
dt_click() {
    xdotool mousemove --sync --window "$1" "$2" "$3" click "${4:-1}"
}

# dt_focus WID: gives the window the keyboard (there is no window manager).
dt_focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }

# dt_key WID KEY...: presses keys (xdotool names: Return, Escape, ctrl+a ...).
dt_key() {
    local w=$1
    shift
    dt_focus "$w"
    xdotool key --delay 40 "$@"
}

# dt_type WID TEXT: types text.
dt_type() {
    dt_focus "$1"
    xdotool type --delay 40 "$2"
}

# dt_client_message WID TYPE window|root DATA...: sends an X client message
# of that type about the window, to the window itself or to the root window
# (where a window manager takes its requests); DATA are up to five numbers or
# atom names.
dt_client_message() {
    python3 - "$@" << 'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

wid, kind, dest, data = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:9]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = wid
e.xclient.message_type = x.XInternAtom(d, kind.encode(), 0)
e.xclient.format = 32
for i, v in enumerate(data):
    e.xclient.data[i] = int(v) if v.isdigit() else x.XInternAtom(d, v.encode(), 0)
if dest == "root":
    # SubstructureRedirectMask | SubstructureNotifyMask.
    x.XSendEvent(d, x.XDefaultRootWindow(d), 0, (1 << 20) | (1 << 19), ctypes.byref(e))
else:
    x.XSendEvent(d, wid, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}

# dt_close WID: asks the window to close, as a window manager's close box
# does (WM_DELETE_WINDOW).
dt_close() { dt_client_message "$1" WM_PROTOCOLS window WM_DELETE_WINDOW || dt_fail "cannot send the close request"; }

# dt_maximise WID: asks the window manager to maximise the window, as its
# maximise box does (_NET_WM_STATE: add both maximised states, from an
# application).
dt_maximise() {
    dt_client_message "$1" _NET_WM_STATE root 1 _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ 1 ||
        dt_fail "cannot send the maximise request"
}

# dt_wait_geometry WID WIDTH HEIGHT [WHAT]: the window reaches that size
# within 10 s.
dt_wait_geometry() {
    local end=$((SECONDS + 10)) gw gh
    while :; do
        read -r _ _ gw gh < <(dt_window_geometry "$1")
        [ "$gw" = "$2" ] && [ "$gh" = "$3" ] && return 0
        [ $SECONDS -lt $end ] || dt_fail "${4:-}${4:+: }window is ${gw}x${gh}, expected ${2}x${3}"
        sleep 0.1
    done
}

# dt_wait_exit PID [TIMEOUT_SECONDS]: waits for the process to end; DT_EXIT
# is its exit code.  Fails (and kills it) after the time-out (default 20 s).
dt_wait_exit() {
    local pid=$1 timeout=${2:-20}
    local end=$((SECONDS + timeout))
    while kill -0 "$pid" 2>/dev/null; do
        if [ $SECONDS -ge $end ]; then
            kill -KILL "$pid" 2>/dev/null
            dt_fail "process $pid still runs after ${timeout}s"
        fi
        sleep 0.1
    done
    wait "$pid"
    DT_EXIT=$?
}

# dt_expect_exit PID CODE [TIMEOUT_SECONDS]: fails unless the process ends
# with that exit code in time.
dt_expect_exit() {
    dt_wait_exit "$1" "${3:-20}"
    [ "$DT_EXIT" = "$2" ] || dt_fail "process $1 ended with $DT_EXIT, expected $2"
}
