#!/usr/bin/env bash
# The real program's sound: with SDL's disk audio driver the demo's music,
# chime and voice reach the capture file and are not silent; without an
# audio device the start-up shows its message and ends, neither hanging nor
# crashing.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

# A copy of the demo game with a registry file naming it.
dt_copy_demo registry
game=$DT_GAME
title=$(dt_demo_title)

# ---- the capture ------------------------------------------------------------------
capture="$DT_TMP/audio.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" dt_start game "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
# The music fades in, the chime plays, the voice speaks: about eight seconds.
sleep 8
kill -0 "$pid" 2>/dev/null || dt_fail "the program ended while playing"
kill -TERM "$pid"
dt_wait_exit "$pid" 10
[ -s "$capture" ] || dt_fail "nothing was written to the capture file"
python3 - "$capture" << 'PY' || dt_fail "the capture is silent or too short"
import array, math, sys
a = array.array("h")
a.frombytes(open(sys.argv[1], "rb").read())
rate = 44100  # the demo asks for 44100 Hz, 16-bit stereo
seconds = len(a) // (2 * rate)
print("-- captured %d s" % seconds, file=sys.stderr)
if seconds < 6:
    sys.exit(1)
for s in range(seconds):
    part = a[s * 2 * rate:(s + 1) * 2 * rate]
    rms = math.sqrt(sum(x * x for x in part) / len(part))
    print("-- second %d: rms %.0f" % (s, rms), file=sys.stderr)
    # Music plays from the first second on (it fades in over two).
    if s >= 1 and rms < 300:
        sys.exit(1)
PY

# ---- no device ----------------------------------------------------------------------
SDL_AUDIODRIVER=no_such_driver dt_start nosound "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.BPX" 20 "$pid"
box=$DT_WID
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
echo "ok"
