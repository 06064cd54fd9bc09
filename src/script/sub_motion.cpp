// Motion commands.  The even opcode of each pair arms its motion for the
// next commit of the layer; the odd one starts it at once, from where the
// layer stands, whether or not the layer holds a picture.
#include "script/sub_motion.h"

#include "graphics/disp.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"

namespace {

// An amplitude below 0 shakes or sways nothing.
i32 Amplitude(i32 v) { return v > 0 ? v : 0; }

// 0x80, 0x81: the view toward x, y (y from the top of the canvas).  Only an
// axis whose view is not at its target moves.
void Pan(bool now) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    u32 ms = (u32)SUB_CtxArgLong();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    l.PanTargetX = x;
    l.PanTargetY = DISP_Wrap((i64)l.Height - y - 480);
    l.PanDuration = ms;
    if (ms != 0) {
        l.PanArmedX = l.ViewX0 != l.PanTargetX ? 1 : 0;
        if (l.PanArmedX) l.PanDistX = DISP_Magnitude(l.PanTargetX, l.ViewX0);
        l.PanArmedY = l.ViewY0 != l.PanTargetY ? 1 : 0;
        if (l.PanArmedY) l.PanDistY = DISP_Magnitude(l.PanTargetY, l.ViewY0);
    }
    if (now) DISP_StartPans(layer);
}

// 0x84, 0x85: the 3D position toward x, y, z, each axis in its own time.
void Move(bool now) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    u32 msX = (u32)SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    u32 msY = (u32)SUB_CtxArgLong();
    i32 z = SUB_CtxArgLong();
    u32 msZ = (u32)SUB_CtxArgLong();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    l.MoveTargetX = SUB_StageX(layer, x);
    l.MoveDurationX = msX;
    l.MoveTargetY = SUB_StageY(layer, y);
    l.MoveDurationY = msY;
    l.MoveTargetZ = z;
    l.MoveDurationZ = msZ;
    l.MoveArmedX = l.PosX != l.MoveTargetX && msX != 0 ? 1 : 0;
    l.MoveArmedY = l.PosY != l.MoveTargetY && msY != 0 ? 1 : 0;
    l.MoveArmedZ = l.PosZ != l.MoveTargetZ && msZ != 0 ? 1 : 0;
    l.MoveStartX = l.PosX;
    l.MoveStartY = l.PosY;
    l.MoveStartZ = l.PosZ;
    if (now) DISP_StartMoves(layer);
}

// The three angle axes of a layer, for the rotations and spins.
struct AngleAxis {
    i32* Rot;
    u32* Dir;
    u32 *RotArmed, *RotActive;
    i32 *RotStart, *RotDelta;
    u32 *RotTime, *RotDuration;
    u32 *SpinArmed, *SpinActive;
    i32 *SpinStart, *SpinAngle;
    u32 *SpinTime, *SpinPeriod;
};

void Axes(LayerStateRec& l, AngleAxis a[3]) {
    a[0] = {&l.RotX,        &l.RotDirX,        &l.RotArmedX,     &l.RotActiveX,     &l.RotStartX,
            &l.RotDeltaX,   &l.RotStartTimeX,  &l.RotDurationX,  &l.SpinArmedX,     &l.SpinActiveX,
            &l.SpinStartX,  &l.SpinAngleX,     &l.SpinStartTimeX, &l.SpinPeriodX};
    a[1] = {&l.RotY,        &l.RotDirY,        &l.RotArmedY,     &l.RotActiveY,     &l.RotStartY,
            &l.RotDeltaY,   &l.RotStartTimeY,  &l.RotDurationY,  &l.SpinArmedY,     &l.SpinActiveY,
            &l.SpinStartY,  &l.SpinAngleY,     &l.SpinStartTimeY, &l.SpinPeriodY};
    a[2] = {&l.RotZ,        &l.RotDirZ,        &l.RotArmedZ,     &l.RotActiveZ,     &l.RotStartZ,
            &l.RotDeltaZ,   &l.RotStartTimeZ,  &l.RotDurationZ,  &l.SpinArmedZ,     &l.SpinActiveZ,
            &l.SpinStartZ,  &l.SpinAngleZ,     &l.SpinStartTimeZ, &l.SpinPeriodZ};
}

// 0x86 to 0x89: per axis x, y, z a mode (1 toward larger angles, any other
// toward smaller ones), an angle and a time.  An axis with all three set is
// armed or started; any other axis is not armed and a running turn of it
// goes on.
void Turn(bool spin, bool now) {
    u16 layer = SUB_LayerOperand();
    u8 mode[3];
    i32 angle[3];
    u32 ms[3];
    for (u32 a = 0; a < 3; a++) {
        mode[a] = SUB_CtxArgRaw8();
        angle[a] = SUB_CtxArgScaled();
        ms[a] = (u32)SUB_CtxArgLong();
    }
    if (ScriptFault) return;
    AngleAxis axis[3];
    Axes(LayerState[layer], axis);
    for (u32 a = 0; a < 3; a++) {
        AngleAxis& x = axis[a];
        *(spin ? x.SpinAngle : x.RotDelta) = angle[a];
        *(spin ? x.SpinPeriod : x.RotDuration) = ms[a];
        u32* armed = spin ? x.SpinArmed : x.RotArmed;
        if (mode[a] == 0 || angle[a] == 0 || ms[a] == 0) {
            *armed = 0;
            continue;
        }
        // The direction is shared by the rotation and the spin of the axis:
        // mode - 1, so that only mode 1 turns toward larger angles.
        *x.Dir = (u32)mode[a] - 1;
        if (!now) {
            *armed = 1;
        } else if (spin) {
            *x.SpinActive = 1;
            *x.SpinStart = *x.Rot;
            *x.SpinTime = NowMs;
        } else {
            *x.RotActive = 1;
            *x.RotStart = *x.Rot;
            *x.RotTime = NowMs;
        }
    }
}

// 0x8a, 0x8b: the spins that run stop where they stand, at the next commit
// or at once.
void SpinStop(bool now) {
    u16 layer = SUB_LayerOperand();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    bool spins = l.SpinActiveX || l.SpinActiveY || l.SpinActiveZ;
    if (!now) {
        if (spins) l.SpinStopPending = 1;
        return;
    }
    l.SpinActiveX = l.SpinActiveY = l.SpinActiveZ = 0;
}

// 0x8c to 0x8f: the layer drawn size pixels wide (or high): its depth runs
// so that the drawn size follows a straight line in time.  A layer at depth
// 0 has no drawn size and does not zoom; a zoom to size 0 ends undrawn.
void Zoom(bool height, bool now) {
    u16 layer = SUB_LayerOperand();
    i32 size = SUB_CtxArgLong();
    u32 ms = (u32)SUB_CtxArgLong();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    l.ZoomTargetSize = size;
    l.ZoomDuration = ms;
    DISP_SetPageSlots(layer);
    CurSlot = CurPageSlot;
    const ImageSlotRec& s = ImageSlot[CurSlot];
    u32 half = (u32)(height ? s.Height : s.Width) >> 1;
    u32 k = half * (u32)l.Focal;
    l.ZoomK = 2 * k;
    if (l.PosZ == 0) {
        l.ZoomArmed = 0;
    } else {
        // The size at which the layer is drawn now.
        l.ZoomStartSize = DISP_Wrap(2 * ((i64)(i32)k / l.PosZ));
        l.ZoomArmed = l.ZoomStartSize != size && ms != 0 ? 1 : 0;
        if (l.ZoomArmed) l.ZoomTargetZ = size ? (i32)(l.ZoomK / (u32)size) : 0;
    }
    if (now) DISP_StartZoom(layer);
}

// 0x90, 0x91: per axis x, y an amplitude in pixels, a number of cycles and
// a time.  Armed: an axis with any value set.  At once: such an axis
// starts; an axis of zeros stops shaking.
void Quake(bool now) {
    u16 layer = SUB_LayerOperand();
    i32 v[6];
    for (i32& x : v) x = SUB_CtxArgLong();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    i32* amp[2] = {&l.QuakeAmpX, &l.QuakeAmpY};
    u32* angle[2] = {&l.QuakeAngleX, &l.QuakeAngleY};
    u32* duration[2] = {&l.QuakeDurationX, &l.QuakeDurationY};
    u32* armed[2] = {&l.QuakeArmedX, &l.QuakeArmedY};
    u32* active[2] = {&l.QuakeActiveX, &l.QuakeActiveY};
    i32* view0[2] = {&l.QuakeViewX0, &l.QuakeViewY0};
    i32* view1[2] = {&l.QuakeViewX1, &l.QuakeViewY1};
    DISP_SetPageSlots(layer);
    if (now) CurSlot = CurPageSlot;
    ImageSlotRec& s = ImageSlot[CurPageSlot];
    i32* drawAt[2] = {&s.QuakeDrawX, &s.QuakeDrawY};
    const i32 draw[2] = {s.DrawX, s.DrawY};
    const i32 v0[2] = {l.ViewX0, l.ViewY0};
    const i32 v1[2] = {l.ViewX1, l.ViewY1};
    for (u32 a = 0; a < 2; a++) {
        const i32* q = v + 3 * a;
        *amp[a] = Amplitude(q[0]);
        *angle[a] = (u32)q[1] * 36000u;
        *duration[a] = (u32)q[2];
        bool any = q[0] != 0 || q[1] != 0 || q[2] != 0;
        if (any) {
            *armed[a] = 1;
        } else if (now) {
            *drawAt[a] = draw[a];
            *view0[a] = v0[a];
            *view1[a] = v1[a];
            *armed[a] = 0;
            *active[a] = 0;
        }
    }
    if (now) DISP_StartQuakes(layer);
}

// 0x92, 0x93: per axis x, y, z an amplitude, a number of cycles and a
// time; an axis with any value set is armed or started, an axis of zeros
// is left as it is.
void Sway(bool now) {
    u16 layer = SUB_LayerOperand();
    i32 v[9];
    for (i32& x : v) x = SUB_CtxArgLong();
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    i32* amp[3] = {&l.SwayAmpX, &l.SwayAmpY, &l.SwayAmpZ};
    u32* angle[3] = {&l.SwayAngleX, &l.SwayAngleY, &l.SwayAngleZ};
    u32* duration[3] = {&l.SwayDurationX, &l.SwayDurationY, &l.SwayDurationZ};
    u32* armed[3] = {&l.SwayArmedX, &l.SwayArmedY, &l.SwayArmedZ};
    u32* active[3] = {&l.SwayActiveX, &l.SwayActiveY, &l.SwayActiveZ};
    u32* sign[3] = {&l.SwaySignX, &l.SwaySignY, &l.SwaySignZ};
    i32* offset[3] = {&l.SwayOffsetX, &l.SwayOffsetY, &l.SwayOffsetZ};
    u32* time[3] = {&l.SwayStartTimeX, &l.SwayStartTimeY, &l.SwayStartTimeZ};
    for (u32 a = 0; a < 3; a++) {
        const i32* q = v + 3 * a;
        *amp[a] = Amplitude(q[0]);
        *angle[a] = (u32)q[1] * 36000u;
        *duration[a] = (u32)q[2];
        if (q[0] == 0 && q[1] == 0 && q[2] == 0) continue;
        if (!now) {
            *armed[a] = 1;
            continue;
        }
        *armed[a] = 0;
        *active[a] = 1;
        *time[a] = NowMs;
        *sign[a] = 0;
        *offset[a] = 0;
    }
}

// The keys and points of a path command, read whole before anything is
// kept.  A path longer than the tables is refused.
#define PATH_KEYS_MAX (KEY_TABLE_SIZE - 1)
struct KeyOperands {
    i32 X, Y, Z;
    u8 Mode[3];
    i32 Angle[3];
    i32 Time;
};

// 0x96, 0x97: n keys of position, angle turns and time after the pose now.
// The modes and angles of key k turn segment k - 1: mode 0 holds the angle,
// 1 adds the angle, any other subtracts it.
void KeyFrames(bool now) {
    u16 layer = SUB_LayerOperand();
    (void)SUB_CtxArgRaw8();
    u8 n = SUB_CtxArgRaw8();
    KeyOperands keys[256];
    for (u32 k = 1; k <= n; k++) {
        KeyOperands& key = keys[k];
        key.X = SUB_CtxArgLong();
        key.Y = SUB_CtxArgLong();
        key.Z = SUB_CtxArgLong();
        for (u32 a = 0; a < 3; a++) {
            key.Mode[a] = SUB_CtxArgRaw8();
            key.Angle[a] = SUB_CtxArgScaled();
        }
        key.Time = SUB_CtxArgLong();
    }
    if (ScriptFault || n > PATH_KEYS_MAX) return;
    LayerStateRec& l = LayerState[layer];
    l.KeyLast = n;
    l.KeyCount = (u8)(n + 1);
    u32* mode[3] = {l.KeyRotModeX, l.KeyRotModeY, l.KeyRotModeZ};
    u32* delta[3] = {l.KeyRotDeltaX, l.KeyRotDeltaY, l.KeyRotDeltaZ};
    for (u32 k = 1; k <= n; k++) {
        const KeyOperands& key = keys[k];
        l.KeyPosX[k] = SUB_StageX(layer, key.X);
        l.KeyPosY[k] = SUB_StageY(layer, key.Y);
        l.KeyPosZ[k] = key.Z;
        for (u32 a = 0; a < 3; a++) {
            mode[a][k - 1] = key.Mode[a];
            delta[a][k - 1] = (u32)key.Angle[a];
        }
        l.KeyTime[k] = (u32)key.Time;
    }
    if (now)
        DISP_StartKeyPath(layer);
    else
        l.KeyArmed = 1;
}

// 0x9e, 0x9f: n points of the view (its left column and bottom row, as the
// layer keeps them) and time after the view now.
void ViewPath(bool now) {
    u16 layer = SUB_LayerOperand();
    (void)SUB_CtxArgRaw8();
    u8 n = SUB_CtxArgRaw8();
    i32 points[256][3];
    for (u32 k = 1; k <= n; k++)
        for (i32& v : points[k]) v = SUB_CtxArgLong();
    if (ScriptFault || n > PATH_KEYS_MAX) return;
    LayerStateRec& l = LayerState[layer];
    l.PanPathLast = n;
    l.PanPathCount = (u8)(n + 1);
    for (u32 k = 1; k <= n; k++) {
        l.PanPathX[k] = points[k][0];
        l.PanPathY[k] = points[k][1];
        l.PanPathTime[k] = (u32)points[k][2];
    }
    if (now)
        DISP_StartPanPath(layer);
    else
        l.PanPathArmed = 1;
}

}  // namespace

void CMD_PAN(void) { Pan(false); SUB_ToggleYield(); }
void CMD_PANNOW(void) { Pan(true); ScriptYield = 1; }
void CMD_MOVE3D(void) { Move(false); SUB_ToggleYield(); }
void CMD_MOVE3DNOW(void) { Move(true); ScriptYield = 1; }
void CMD_ROTATE(void) { Turn(false, false); SUB_ToggleYield(); }
void CMD_ROTATENOW(void) { Turn(false, true); ScriptYield = 1; }
void CMD_SPIN(void) { Turn(true, false); SUB_ToggleYield(); }
void CMD_SPINNOW(void) { Turn(true, true); ScriptYield = 1; }
void CMD_SPINSTOP(void) { SpinStop(false); SUB_ToggleYield(); }
void CMD_SPINSTOPNOW(void) { SpinStop(true); ScriptYield = 1; }
void CMD_ZOOMW(void) { Zoom(false, false); SUB_ToggleYield(); }
void CMD_ZOOMWNOW(void) { Zoom(false, true); ScriptYield = 1; }
void CMD_ZOOMH(void) { Zoom(true, false); SUB_ToggleYield(); }
void CMD_ZOOMHNOW(void) { Zoom(true, true); ScriptYield = 1; }
void CMD_QUAKE(void) { Quake(false); SUB_ToggleYield(); }
void CMD_QUAKENOW(void) { Quake(true); ScriptYield = 1; }
void CMD_SWAY(void) { Sway(false); SUB_ToggleYield(); }
void CMD_SWAYNOW(void) { Sway(true); ScriptYield = 1; }
void CMD_KEYFRAMES(void) { KeyFrames(false); SUB_ToggleYield(); }
void CMD_KEYFRAMESNOW(void) { KeyFrames(true); ScriptYield = 1; }
void CMD_PATH(void) { ViewPath(false); SUB_ToggleYield(); }
void CMD_PATHNOW(void) { ViewPath(true); ScriptYield = 1; }

void CMD_CLIP(void) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    i32 w = SUB_CtxArgLong();
    i32 h = SUB_CtxArgLong();
    ScriptYield = 1;
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    l.ClipX = x;
    l.ClipTop = DISP_Wrap(480 - (i64)y);
    l.ClipW = w;
    l.ClipH = h;
    l.ClipOn = 1;
    l.PoseChanged = 1;
}

void CMD_CLIPOFF(void) {
    u16 layer = SUB_LayerOperand();
    ScriptYield = 1;
    if (ScriptFault) return;
    LayerState[layer].ClipOn = 0;
    LayerState[layer].PoseChanged = 1;
}
