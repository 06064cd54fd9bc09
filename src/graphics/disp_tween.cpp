// The per-frame steppers of a layer's effects: pans of the view, quakes,
// moves, the zoom, rotations, spins, sways, the keyframe path, the view path
// and cel animation.  Each works on CurLayer and computes its state for
// NowMs from the effect's start time, so a late frame jumps ahead instead of
// slowing the effect down.
//
// Products of a distance and an elapsed time are taken in 64 bits, so long
// effects do not wrap; a zero duration ends its effect at once (pans, moves,
// rotations and the zoom at their targets, quakes and sways without an
// offset).
#include "graphics/disp.h"
#include "raster/rast_globals.h"
#include "shell/sys_globals.h"

// dist * e / duration: how far a linear tween has come.
static u64 Progress(u32 dist, u32 e, u32 duration) { return (u64)dist * e / duration; }

// ---- linear tweens -----------------------------------------------------------------------

// One axis of the pan: the view moves from its start toward the target, in
// the direction that the target lies from the view now, and ends there.
static void PanAxis(i32* view0, i32* view1, i32 span, u32* active, i32 start, i32 target, u32 dist, u32 time,
                    u32 duration) {
    i64 v = target;
    if (duration != 0) {
        // Beyond the distance the view is at the target anyway.
        u64 d = Progress(dist, NowMs - time, duration);
        i64 step = d > 0xFFFFFFFFu ? 0xFFFFFFFFll : (i64)d;
        v = target > *view0 ? (i64)start + step : (i64)start - step;
        if (target > *view0 ? v >= target : v <= target) v = target;
    }
    if (v == target) *active = 0;
    *view0 = (i32)v;
    *view1 = DISP_Wrap(v + span);
}

void DISP_TweenPanX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    PanAxis(&l.ViewX0, &l.ViewX1, 640, &l.PanActiveX, l.PanStartX, l.PanTargetX, l.PanDistX, l.PanStartTimeX,
            l.PanDuration);
}

void DISP_TweenPanY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    PanAxis(&l.ViewY0, &l.ViewY1, 480, &l.PanActiveY, l.PanStartY, l.PanTargetY, l.PanDistY, l.PanStartTimeY,
            l.PanDuration);
}

// A move or the zoom: the value runs from start by dist in the direction
// dir; it goes on while it has not reached the target and the duration has
// not elapsed.  Returns 1 while it goes on, with the value in *value.
static u32 Linear(i64* value, i32 start, i32 target, u32 dist, u32 dir, u32 time, u32 duration) {
    u32 e = NowMs - time;
    if (duration == 0 || duration <= e) return 0;
    // Within the duration the distance covered is below dist.
    u32 d = (u32)Progress(dist, e, duration);
    i64 v = dir ? (i64)start + d : (i64)start - d;
    if (dir ? !(target > v) : !(v > target)) return 0;
    *value = v;
    return 1;
}

static void MoveAxis(i32* pos, u32* active, i32 start, i32 target, u32 dist, u32 dir, u32 time, u32 duration) {
    i64 v;
    if (Linear(&v, start, target, dist, dir, time, duration)) {
        *pos = (i32)v;
    } else {
        *pos = target;
        *active = 0;
    }
}

void DISP_TweenPosX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    MoveAxis(&l.PosX, &l.MoveActiveX, l.MoveStartX, l.MoveTargetX, l.MoveDistX, l.MoveDirX, l.MoveStartTimeX,
             l.MoveDurationX);
}

void DISP_TweenPosY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    MoveAxis(&l.PosY, &l.MoveActiveY, l.MoveStartY, l.MoveTargetY, l.MoveDistY, l.MoveDirY, l.MoveStartTimeY,
             l.MoveDurationY);
}

void DISP_TweenPosZ(void) {
    LayerStateRec& l = LayerState[CurLayer];
    MoveAxis(&l.PosZ, &l.MoveActiveZ, l.MoveStartZ, l.MoveTargetZ, l.MoveDistZ, l.MoveDirZ, l.MoveStartTimeZ,
             l.MoveDurationZ);
}

// The drawn size runs linearly; the depth follows as ZoomK / size.  A size
// of 0 draws nothing (depth 0).
void DISP_TweenZoom(void) {
    LayerStateRec& l = LayerState[CurLayer];
    i64 size;
    if (Linear(&size, l.ZoomStartSize, l.ZoomTargetSize, l.ZoomDist, l.ZoomDir, l.ZoomStartTime, l.ZoomDuration)) {
        u32 s = (u32)size;
        l.PosZ = s ? (i32)(l.ZoomK / s) : 0;
    } else {
        l.PosZ = l.ZoomTargetZ;
        l.ZoomActive = 0;
    }
}

// A rotation: the angle turns by delta over the duration, toward smaller
// angles when dir is set.
static void RotAxis(i32* rot, u32* active, i32 start, i32 delta, u32 dir, u32 time, u32 duration) {
    u32 e = NowMs - time;
    i64 d = delta;
    if (duration <= e)
        *active = 0;
    else
        d = (i64)delta * e / duration;
    *rot = DISP_WrapAngle(dir ? (i64)start - d : (i64)start + d);
}

void DISP_TweenRotX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    RotAxis(&l.RotX, &l.RotActiveX, l.RotStartX, l.RotDeltaX, l.RotDirX, l.RotStartTimeX, l.RotDurationX);
}

void DISP_TweenRotY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    RotAxis(&l.RotY, &l.RotActiveY, l.RotStartY, l.RotDeltaY, l.RotDirY, l.RotStartTimeY, l.RotDurationY);
}

void DISP_TweenRotZ(void) {
    LayerStateRec& l = LayerState[CurLayer];
    RotAxis(&l.RotZ, &l.RotActiveZ, l.RotStartZ, l.RotDeltaZ, l.RotDirZ, l.RotStartTimeZ, l.RotDurationZ);
}

// A spin turns by angle per period for ever; at each period's end its start
// time moves on by one period (once per call) and the angle starts again
// from the start angle.
static void SpinAxis(i32* rot, i32 start, i32 angle, u32 dir, u32* time, u32 period) {
    if (period == 0) {
        *rot = DISP_WrapAngle(start);
        return;
    }
    u32 e = NowMs - *time;
    if (period <= e) {
        *time += period;
        e = NowMs - *time;
    }
    i64 d = (i64)angle * e / period;
    *rot = DISP_WrapAngle(dir ? (i64)start - d : (i64)start + d);
}

void DISP_SpinX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SpinAxis(&l.RotX, l.SpinStartX, l.SpinAngleX, l.RotDirX, &l.SpinStartTimeX, l.SpinPeriodX);
}

void DISP_SpinY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SpinAxis(&l.RotY, l.SpinStartY, l.SpinAngleY, l.RotDirY, &l.SpinStartTimeY, l.SpinPeriodY);
}

void DISP_SpinZ(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SpinAxis(&l.RotZ, l.SpinStartZ, l.SpinAngleZ, l.RotDirZ, &l.SpinStartTimeZ, l.SpinPeriodZ);
}

// ---- damped sines -------------------------------------------------------------------------------

// The offset of a quake or sway at its phase (hundredths of a degree, any
// value): its magnitude, with the side flag set past the half turn, and the
// amplitude falling linearly to 0 at the end.  An amplitude below 0 is 0.
static void DampedOffset(i32* offset, u32* side, u64 phase, i32 amp, u32 e, u32 duration) {
    if (phase >= 36000) phase %= 36000;
    u32 k = (u32)phase;
    *side = k > 18000 ? 1 : 0;
    if (k > 18000) k -= 18000;
    u32 a = amp > 0 ? (u32)amp : 0;
    a -= (u32)((u64)a * e / duration);
    *offset = (i32)(((i64)a * SinTable[k]) >> 16);
}

// One axis of a quake or sway until its duration is exceeded.  The quake's
// phase is the phase per millisecond (rounded down) times the time; the
// sway's the whole phase times the time, over the duration.
static void DampedAxis(i32* offset, u32* side, u32* active, i32 amp, u32 angle, u32 time, u32 duration,
                       bool ratePerMs) {
    u32 e = NowMs - time;
    if (duration == 0 || duration < e) {
        *active = 0;
        return;
    }
    u64 phase = ratePerMs ? (u64)(angle / duration) * e : (u64)angle * e / duration;
    DampedOffset(offset, side, phase, amp, e, duration);
}

static void QuakeAxis(i32* offset, u32* side, u32* active, i32 amp, u32 angle, u32 time, u32 duration) {
    DampedAxis(offset, side, active, amp, angle, time, duration, true);
}

void DISP_TweenQuakeX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    QuakeAxis(&l.QuakeOffsetX, &l.QuakeSideX, &l.QuakeActiveX, l.QuakeAmpX, l.QuakeAngleX, l.QuakeStartTimeX,
              l.QuakeDurationX);
}

void DISP_TweenQuakeY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    QuakeAxis(&l.QuakeOffsetY, &l.QuakeSideY, &l.QuakeActiveY, l.QuakeAmpY, l.QuakeAngleY, l.QuakeStartTimeY,
              l.QuakeDurationY);
    // The row limit of the vertical-quake blitters.
    l.QuakeRowY = DISP_Wrap(480 - (i64)l.QuakeOffsetY);
}

static void SwayAxis(i32* offset, u32* sign, u32* active, i32 amp, u32 angle, u32 time, u32 duration) {
    DampedAxis(offset, sign, active, amp, angle, time, duration, false);
}

void DISP_SwingX(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SwayAxis(&l.SwayOffsetX, &l.SwaySignX, &l.SwayActiveX, l.SwayAmpX, l.SwayAngleX, l.SwayStartTimeX,
             l.SwayDurationX);
}

void DISP_SwingY(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SwayAxis(&l.SwayOffsetY, &l.SwaySignY, &l.SwayActiveY, l.SwayAmpY, l.SwayAngleY, l.SwayStartTimeY,
             l.SwayDurationY);
}

void DISP_SwingZ(void) {
    LayerStateRec& l = LayerState[CurLayer];
    SwayAxis(&l.SwayOffsetZ, &l.SwaySignZ, &l.SwayActiveZ, l.SwayAmpZ, l.SwayAngleZ, l.SwayStartTimeZ,
             l.SwayDurationZ);
}

// ---- keyframe paths ---------------------------------------------------------------------------

// The segment s of a path whose keys lie at times[0..last] with
// times[s] <= e < times[s + 1]; last when there is none.
static u32 Segment(const u32* times, u32 last, u32 e) {
    for (u32 s = 0; s < last; s++)
        if (times[s] <= e && e < times[s + 1]) return s;
    return last;
}

// A value of segment s at es ms into it: from the key's value by the
// segment's distance over its duration.
static i32 Along(i32 from, u32 dist, u32 increases, u32 es, u32 seg) {
    u64 d = seg ? Progress(dist, es, seg) : dist;
    return DISP_Wrap(increases ? (i64)from + (i64)d : (i64)from - (i64)d);
}

static u32 Last(u8 last, u32 size) { return last < size ? last : size - 1; }

void DISP_PathTransform(void) {
    LayerStateRec& l = LayerState[CurLayer];
    u32 last = Last(l.KeyLast, KEY_TABLE_SIZE);
    u32 e = NowMs - l.KeyStartTime;
    i32* pos[3] = {&l.PosX, &l.PosY, &l.PosZ};
    i32* rot[3] = {&l.RotX, &l.RotY, &l.RotZ};
    const i32* keyPos[3] = {l.KeyPosX, l.KeyPosY, l.KeyPosZ};
    const u32* keyDir[3] = {l.KeyPosDirX, l.KeyPosDirY, l.KeyPosDirZ};
    const u32* keyDist[3] = {l.KeyPosDistX, l.KeyPosDistY, l.KeyPosDistZ};
    const i32* keyRot[3] = {l.KeyRotX, l.KeyRotY, l.KeyRotZ};
    const u32* keyMode[3] = {l.KeyRotModeX, l.KeyRotModeY, l.KeyRotModeZ};
    const u32* keyDelta[3] = {l.KeyRotDeltaX, l.KeyRotDeltaY, l.KeyRotDeltaZ};
    if (l.KeyTime[last] <= e) {
        l.KeyActive = 0;
        for (u32 a = 0; a < 3; a++) {
            *pos[a] = keyPos[a][last];
            *rot[a] = keyRot[a][last];
        }
        return;
    }
    u32 s = Segment(l.KeyTime, last, e);
    if (s == last) return;
    u32 es = e - l.KeyTime[s], seg = l.KeySegTime[s];
    for (u32 a = 0; a < 3; a++) {
        // An axis whose two keys are equal is left to other effects.
        if (keyPos[a][s] != keyPos[a][s + 1]) *pos[a] = Along(keyPos[a][s], keyDist[a][s], keyDir[a][s], es, seg);
        // Mode 0 holds the angle; 1 adds, any other subtracts.
        if (keyMode[a][s] == 0 || keyDelta[a][s] == 0) continue;
        // The stored delta is a signed angle, turned like a rotation's.
        i64 delta = (i32)keyDelta[a][s], d = seg ? delta * es / seg : delta;
        *rot[a] = DISP_WrapAngle(keyMode[a][s] == 1 ? (i64)keyRot[a][s] + d : (i64)keyRot[a][s] - d);
    }
}

void DISP_PathPan(void) {
    LayerStateRec& l = LayerState[CurLayer];
    u32 last = Last(l.PanPathLast, PATH_TABLE_SIZE);
    u32 e = NowMs - l.PanPathStartTime;
    if (l.PanPathTime[last] <= e) {
        l.PanPathActive = 0;
        l.ViewX0 = l.PanPathX[last];
        l.ViewY0 = l.PanPathY[last];
        l.ViewX1 = DISP_Wrap((i64)l.ViewX0 + 640);
        l.ViewY1 = DISP_Wrap((i64)l.ViewY0 + 480);
        return;
    }
    u32 s = Segment(l.PanPathTime, last, e);
    if (s == last) return;
    u32 es = e - l.PanPathTime[s], seg = l.PanPathSegTime[s];
    if (l.PanPathX[s] != l.PanPathX[s + 1]) {
        l.ViewX0 = Along(l.PanPathX[s], l.PanPathDistX[s], l.PanPathDirX[s], es, seg);
        l.ViewX1 = DISP_Wrap((i64)l.ViewX0 + 640);
    }
    if (l.PanPathY[s] != l.PanPathY[s + 1]) {
        l.ViewY0 = Along(l.PanPathY[s], l.PanPathDistY[s], l.PanPathDirY[s], es, seg);
        l.ViewY1 = DISP_Wrap((i64)l.ViewY0 + 480);
    }
}

// ---- cel animation -------------------------------------------------------------------------------

u32 DISP_AnimListLength(u16 layer) {
    const LayerStateRec& l = LayerState[layer];
    u32 n = 0;
    while (n < ANIM_LIST_MAX && l.AnimEndTimes[n] != ANIM_LIST_END) n++;
    return n;
}

u32 DISP_AnimEntryAt(u16 layer, u32 n, u32 e) {
    const LayerStateRec& l = LayerState[layer];
    u32 k = 0;
    while (k < n && l.AnimEndTimes[k] < e) k++;
    return k;
}

// Entry k's frame in the serial slot; a frame beyond those loaded leaves
// the picture as it was.
static void ShowEntry(u16 layer, u32 k) {
    LayerStateRec& l = LayerState[layer];
    DISP_ShowSerialFrame(layer, l.SerialSlot, l.AnimFrameList[k]);
    l.AnimFrame = k;
}

// A one-shot list has run out: frame f stays for good as the slot's own
// picture, independent of the serial buffer.
static void EndOneShot(u16 layer, u32 frame) {
    LayerStateRec& l = LayerState[layer];
    if (DISP_KeepSerialFrame(layer, frame)) {
        ImageSlot[l.SerialSlot].TransProgress = 0;
        DISP_QuadSetup(l.SerialSlot);
    }
    l.AnimRunning = 0;
    l.AnimLoop = 0;
}

void DISP_AnimStep(void) {
    u16 layer = CurLayer;
    LayerStateRec& l = LayerState[layer];
    u32 n = DISP_AnimListLength(layer);
    u32 e = NowMs - l.AnimStartTime;
    u32 k = DISP_AnimEntryAt(layer, n, e);
    if (k < n) {
        if (k != l.AnimFrame) ShowEntry(layer, k);
        return;
    }
    // The list has run out.  An empty one shows frame 0, as at its start:
    // looping, it stays so; once, it ends there.
    if (n == 0) {
        if (!l.AnimLoop) EndOneShot(layer, 0);
        return;
    }
    k = n - 1;
    if (!l.AnimLoop) {
        EndOneShot(layer, l.AnimFrameList[k]);
        return;
    }
    // Looping: the start moves on by as many whole cycles as have passed
    // (e > cycle here).  A cycle of no time cannot advance: its last entry
    // stays.
    u32 cycle = l.AnimEndTimes[k];
    if (cycle != 0) {
        l.AnimStartTime += (e - 1) / cycle * cycle;
        k = DISP_AnimEntryAt(layer, n, NowMs - l.AnimStartTime);
    }
    ShowEntry(layer, k);
}

void DISP_StepEffects(void) {
    if (CurLayer >= LAYER_COUNT) return;
    const LayerStateRec& l = LayerState[CurLayer];
    if (l.AnimRunning) DISP_AnimStep();
    if (l.PanActiveX) DISP_TweenPanX();
    if (l.PanActiveY) DISP_TweenPanY();
    if (l.QuakeActiveX) DISP_TweenQuakeX();
    if (l.QuakeActiveY) DISP_TweenQuakeY();
    if (l.MoveActiveX) DISP_TweenPosX();
    if (l.MoveActiveY) DISP_TweenPosY();
    if (l.MoveActiveZ) DISP_TweenPosZ();
    if (l.ZoomActive) DISP_TweenZoom();
    if (l.RotActiveX) DISP_TweenRotX();
    if (l.RotActiveY) DISP_TweenRotY();
    if (l.RotActiveZ) DISP_TweenRotZ();
    if (l.SpinActiveX) DISP_SpinX();
    if (l.SpinActiveY) DISP_SpinY();
    if (l.SpinActiveZ) DISP_SpinZ();
    if (l.SwayActiveX) DISP_SwingX();
    if (l.SwayActiveY) DISP_SwingY();
    if (l.SwayActiveZ) DISP_SwingZ();
    if (l.KeyActive) DISP_PathTransform();
    if (l.PanPathActive) DISP_PathPan();
}
