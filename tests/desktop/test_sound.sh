#!/usr/bin/env bash
# The real program's sound: with SDL's disk audio driver a scene plays the
# demo's chime (an effect), its voice and its music (looping from its loop
# point) one after another, and each part of the capture is compared with
# the plain WAVE file the game's file was made from: its normalised
# correlation with the file (resampled to the device rate) must be high,
# which a wrong descrambling, rate or loop point does not give.  Without an
# audio device the start-up shows its message and ends, neither hanging nor
# crashing.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

# A copy of the demo game with a registry file naming it, whose first scene
# plays the three sounds apart (the voice ends before the music starts, so
# nothing is lowered under it) and then rests.
dt_copy_demo registry
game=$DT_GAME
title=$(dt_demo_title)
cat > "$DT_TMP/sounds.txt" << 'SCENE'
    SE "CHIME" 0
    WAIT 1000
    KOE "0001" 0
    WAIT 4500
    BGMLOOP 0 0
idle:
    WAIT 60000
    JUMP idle
SCENE
"$DT_BUILD/talvek-tool" seen asm "$DT_TMP/sounds.txt" "$game/TXT/SEEN0000.TXT" || dt_fail "cannot assemble the scene"

# ---- the capture ------------------------------------------------------------------
capture="$DT_TMP/audio.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" dt_start game "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
# 5.5 s until the music starts, then its five seconds and two more of its loop.
sleep 14
kill -0 "$pid" 2>/dev/null || dt_fail "the program ended while playing"
kill -TERM "$pid"
dt_wait_exit "$pid" 10
[ -s "$capture" ] || dt_fail "nothing was written to the capture file"
python3 - "$capture" "$DT_SRC/demo/sound" << 'PY' || dt_fail "the capture does not match the sound files"
import array, math, sys, wave

RATE = 44100  # the demo asks for 44100 Hz, 16-bit stereo
raw = array.array("h")
raw.frombytes(open(sys.argv[1], "rb").read())
cap = [(raw[i] + raw[i + 1]) / 2 for i in range(0, len(raw) - 1, 2)]
print("-- captured %.1f s" % (len(cap) / RATE), file=sys.stderr)

def plain(name):
    """The plain file (22050 Hz mono), linearly resampled to the device rate."""
    w = wave.open(sys.argv[2] + "/" + name)
    assert w.getframerate() * 2 == RATE and w.getnchannels() == 1 and w.getsampwidth() == 2
    p = array.array("h")
    p.frombytes(w.readframes(w.getnframes()))
    out = []
    for i in range(len(p)):
        nxt = p[i + 1] if i + 1 < len(p) else p[i]
        out += [p[i], (p[i] + nxt) / 2]
    return out

def corr(a, b):
    n = min(len(a), len(b))
    sab = sum(a[i] * b[i] for i in range(n))
    saa = sum(a[i] * a[i] for i in range(n))
    sbb = sum(b[i] * b[i] for i in range(n))
    return sab / math.sqrt(saa * sbb) if saa > 0 and sbb > 0 else 0.0

def onset(x, start):
    """The first sample from start on that is clearly not silence."""
    for i in range(start, len(x)):
        if abs(x[i]) > 200:
            return i
    return None

def place(ref, start):
    """Where ref begins in the capture, searched around the first sound
    from start on: the offset whose first tenth of a second correlates best."""
    o = onset(cap, start)
    if o is None:
        return None
    head = ref[onset(ref, 0):][: RATE // 10]
    lead = onset(ref, 0)
    best, at = -2.0, None
    for d in range(-400, 401):
        s = o + d
        if s < 0 or s + len(head) > len(cap):
            continue
        c = corr(cap[s:s + len(head)], head)
        if c > best:
            best, at = c, s - lead
    return at

ok = True
def check(what, ref, at):
    global ok
    part = cap[at:at + len(ref)] if at is not None and at >= 0 else []
    if len(part) < len(ref):
        print("-- %s: not in the capture" % what, file=sys.stderr)
        ok = False
        return
    c = corr(part, ref)
    print("-- %s: correlation %.3f" % (what, c), file=sys.stderr)
    if c < 0.9:
        ok = False

chime = plain("se_chime.wav")
at = place(chime, 0)
check("chime", chime, at)
voice = plain("koe_0001.wav")
at = place(voice, (at or 0) + len(chime))
check("voice", voice, at)
music = plain("bgm01.wav")
at = place(music, (at or 0) + len(voice))
check("music", music, at)
# After its end the music goes on at its loop point, 22050 frames in.
if at is not None:
    check("music from its loop point", music[2 * 22050:][: 2 * RATE], at + len(music))
sys.exit(0 if ok else 1)
PY

# ---- no device ----------------------------------------------------------------------
SDL_AUDIODRIVER=no_such_driver dt_start nosound "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.BPX" 20 "$pid"
box=$DT_WID
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
echo "ok"
