// Layer and transition commands.  Script coordinates count from the top
// left; layers keep memory rows from the bottom and a 3D frame centred on
// the stage, so the commands turn one into the other.
#include "script/sub_layer.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"

u16 SUB_LayerOperand(void) {
    CurLayer = SUB_CtxArgIndex();
    return CurLayer;
}

i32 SUB_StageX(u16 layer, i32 x) { return DISP_Wrap((i64)x - (LayerState[layer].StageW >> 1)); }
i32 SUB_StageY(u16 layer, i32 y) { return DISP_Wrap((i64)(LayerState[layer].StageH >> 1) - y); }

namespace {

// The load parameters and request flags of the context that runs.
struct LoadSet {
    char* Path;
    u16* Layer;
    u16* Slot;
    u8* Preset;
    u32 *ImageRequest, *ImageBusy;
    u32 *MaskRequest, *MaskBusy;
    u32 *FlipRequest, *FlipBusy;
};

LoadSet Loads(void) {
    if (ScriptContext)
        return {LoadPath2nd,          &LoadLayer2nd,        &LoadSlot2nd,          &LoadTransPreset2nd,
                &ImageLoadRequest2nd, &ImageLoadBusy2nd,    &MaskLoadRequest2nd,   &MaskLoadBusy2nd,
                &LayerFlipRequest2nd, &LayerFlipBusy2nd};
    return {LoadPath,         &LoadLayer,       &LoadSlot,        &LoadTransPreset, &ImageLoadRequest,
            &ImageLoadBusy,   &MaskLoadRequest, &MaskLoadBusy,    &LayerFlipRequest, &LayerFlipBusy};
}

// "%s%s.ext" of folder and name into the load path; a path that does not
// fit is left empty, which the loader fails to read like a missing file.
void SetLoadPath(char* path, const char* folder, const char* name, const char* ext) {
    int n = snprintf(path, LOAD_PATH_SIZE, "%s%s.%s", folder, name, ext);
    if (n < 0 || n >= LOAD_PATH_SIZE) path[0] = 0;
}

void ClearSlot(ImageSlotRec& s) { s.Present = s.Outgoing = s.FlipAtEnd = s.TransProgress = s.Shown = 0; }

void ClearSlots(u16 layer) {
    ClearSlot(ImageSlot[2 * layer]);
    ClearSlot(ImageSlot[2 * layer + 1]);
}

// 0x50: a new canvas, its pages empty and its effects stopped.
void LayerNew(u16 layer, i32 width, i32 height) {
    LayerStateRec& l = LayerState[layer];
    ClearSlots(layer);
    l.MaskInUse = 0;
    DISP_SetLayerSize(layer, width, height);
    l.TransType = TRANS_CUT;
    l.CommitPending = l.OutgoingOnly = l.FlipAtEnd = 0;
    l.AnimRunning = l.AnimLoop = 0;
    l.PanActiveX = l.PanActiveY = l.QuakeActiveX = l.QuakeActiveY = 0;
    l.ClipOn = 0;
}

void StopMoves(LayerStateRec& l) {
    l.MoveActiveX = l.MoveActiveY = l.MoveActiveZ = 0;
    l.RotActiveX = l.RotActiveY = l.RotActiveZ = 0;
    l.SpinActiveX = l.SpinActiveY = l.SpinActiveZ = 0;
    l.ZoomActive = 0;
}

// 0x51: the stage and the projection; the layer at natural size.  The long
// between the stage and the focal length has no effect.
void Layer3D(u16 layer, i32 stageW, i32 stageH, i32 focal, u8 rowMode) {
    LayerStateRec& l = LayerState[layer];
    l.StageW = stageW;
    l.StageH = stageH;
    l.Focal = focal;
    l.RowMode = rowMode;
    l.PosZ = focal;
    l.PoseChanged = 0;
    StopMoves(l);
    l.SwayActiveX = l.SwayActiveY = l.SwayActiveZ = 0;
    l.PanPathActive = 0;
}


void View(u16 layer, i32 x, i32 y) {
    LayerStateRec& l = LayerState[layer];
    l.ViewX0 = x;
    l.ViewY1 = DISP_Wrap((i64)l.Height - y);
    l.ViewX1 = DISP_Wrap((i64)x + 640);
    l.ViewY0 = DISP_Wrap((i64)l.ViewY1 - 480);
    l.PoseChanged = 1;
}

// A script position relative to the stage's centre, y upward; the angles
// exactly as read.
void Pose(u16 layer, i32 x, i32 y, i32 z, i32 ax, i32 ay, i32 az) {
    LayerStateRec& l = LayerState[layer];
    l.PosX = SUB_StageX(layer, x);
    l.PosY = SUB_StageY(layer, y);
    l.PosZ = z;
    l.RotX = ax;
    l.RotY = ay;
    l.RotZ = az;
    l.PoseChanged = 1;
}

// The layer has no size, stage, view or pose any more, and its page
// change, mask, clip, animation and motions stop.
void Unmake(LayerStateRec& l) {
    l.TransType = TRANS_CUT;
    l.Initialised = 0;
    l.Width = l.Height = 0;
    l.StageW = l.StageH = l.Focal = 0;
    l.RowMode = 0;
    l.ViewX0 = l.ViewY0 = l.ViewX1 = l.ViewY1 = 0;
    l.PosX = l.PosY = l.PosZ = 0;
    l.RotX = l.RotY = l.RotZ = 0;
    l.PanActiveX = l.PanActiveY = l.QuakeActiveX = l.QuakeActiveY = 0;
    l.ClipOn = 0;
    l.AnimRunning = l.PoseChanged = 0;
    StopMoves(l);
    l.MaskInUse = 0;
}

// The operands of the stage (width, height, a long without effect, the
// focal length and the row mode), applied to the layer.
void StageOperands(u16 layer) {
    i32 sw = SUB_CtxArgLong();
    i32 sh = SUB_CtxArgLong();
    (void)SUB_CtxArgLong();
    i32 focal = SUB_CtxArgLong();
    u8 rowMode = SUB_CtxArgByte();
    Layer3D(layer, sw, sh, focal, rowMode);
}

// The operands of a pose (x, y, z and three angles), applied to the layer.
void PoseOperands(u16 layer) {
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    i32 z = SUB_CtxArgLong();
    i32 ax = SUB_CtxArgScaled();
    i32 ay = SUB_CtxArgScaled();
    i32 az = SUB_CtxArgScaled();
    Pose(layer, x, y, z, ax, ay, az);
}

// A particle group stops and is not drawn until it is loaded again.
void StopSnowGroup(SnowGroupRec& g) {
    g.Active = g.TransRunning = g.Disappear = g.MaskInUse = 0;
    g.TransType = TRANS_CUT;
    g.FieldSize = g.LimitX = g.LimitY = g.FieldHalf = g.FieldCentre = 0;
    g.Count = g.LastUpdate = g.Reinit = 0;
    g.Density = 0;
    // The window offsets that each particle step works from.
    g.OffsetX = g.OffsetY = 0;
}

// 0x60 to 0x63: the picture goes into the page that is not shown.
void LoadPicture(bool position, bool flip) {
    u16 layer = SUB_LayerOperand();
    DISP_LayerFinish(layer);
    CurSlot = OtherPageSlot;
    SUB_CtxArgString();
    LoadSet p = Loads();
    SetLoadPath(p.Path, BpxFolder, ArgStringBuffer, "bpx");
    ImageSlotRec& s = ImageSlot[CurSlot];
    s.PosX = position ? SUB_CtxArgLong() : 0;
    s.PosY = position ? SUB_CtxArgLong() : 0;
    u8 preset = SUB_CtxArgByte();
    if (ScriptFault) return;
    *p.Layer = layer;
    *p.Slot = CurSlot;
    *p.Preset = preset;
    *p.ImageRequest = *p.ImageBusy = 1;
    // With the flip the transition starts as soon as the picture (and its
    // mask) is in; without it the picture waits for a commit.
    if (flip) *p.FlipRequest = *p.FlipBusy = 1;
}

// The variants of the transition commands.
enum TransForm { TRANS_BOTH, TRANS_AWAY_FLIP, TRANS_AWAY_HIDE };

// 0x73 to 0x78.
void Transition(TransForm form, bool now) {
    u16 layer = SUB_LayerOperand();
    const TransitionPresetRec& p = DISP_Preset(SUB_CtxArgByte());
    if (ScriptFault) return;
    LayerStateRec& l = LayerState[layer];
    u8 type = DISP_PresetType(p);
    // A mask wipe needs its mask; one loaded under the same name is reused.
    if (type == TRANS_MASK && DISP_PresetMask(layer, p)) {
        LoadSet s = Loads();
        *s.Layer = layer;
        SetLoadPath(s.Path, MskFolder, l.MaskName, "msk");
        *s.MaskRequest = *s.MaskBusy = 1;
    }
    l.OutgoingOnly = !now && form != TRANS_BOTH ? 1 : 0;
    l.FlipAtEnd = !now && form == TRANS_AWAY_FLIP ? 1 : 0;
    if (!now) {
        l.PendingTransType = type;
        l.PendingTransDuration = p.Duration;
        l.CommitPending = 1;
        return;
    }
    DISP_LayerFinish(layer);
    l.TransType = type;
    ImageSlotRec& cur = ImageSlot[CurPageSlot];
    ImageSlotRec& other = ImageSlot[OtherPageSlot];
    bool start;
    if (form == TRANS_BOTH) {
        // The hidden page comes in over the shown one.
        start = other.Present != 0;
        if (start) {
            if (cur.Present) cur.Outgoing = cur.TransProgress = cur.Shown = 1;
            cur.FlipAtEnd = 0;
            other.TransProgress = other.Shown = 1;
            other.Outgoing = other.FlipAtEnd = 0;
        }
    } else if (form == TRANS_AWAY_FLIP) {
        start = cur.Present != 0;
        if (start) cur.Outgoing = cur.FlipAtEnd = cur.TransProgress = cur.Shown = 1;
    } else {
        // The shown page goes, also while it shows the frames of an animation.
        start = cur.Present || (l.SerialSlot == CurPageSlot && l.AnimRunning);
        if (start) cur.Outgoing = cur.TransProgress = cur.Shown = 1;
    }
    if (start && type != TRANS_CUT) {
        l.TransDuration = p.Duration;
        l.TransStartTime = NowMs;
    }
}

void CommitFlagged(void) {
    u8 n = SUB_CtxArgRaw8();
    for (u16 k = 0; k < n; k++) {
        if (SUB_CtxArgRaw8() == 0 || ScriptFault) continue;
        CurLayer = k;
        DISP_LayerCommit();
    }
}

}  // namespace

void SUB_ClearLayers(u16 first, u16 last, u32 particles) {
    for (u16 layer = first; layer <= last; layer++) {
        for (u16 slot = (u16)(2 * layer); slot <= 2 * layer + 1; slot++)
            if (ImageSlot[slot].Present) ClearSlot(ImageSlot[slot]);
        LayerStateRec& l = LayerState[layer];
        Unmake(l);
        l.Page = 0;
        l.CommitPending = l.OutgoingOnly = l.FlipAtEnd = 0;
        l.AnimLoop = 0;
        l.SwayActiveX = l.SwayActiveY = l.SwayActiveZ = 0;
        l.PanPathActive = 0;
        l.SerialBound = 0;
    }
    if (BackBuffer) memset(BackBuffer, 0, 640 * 480 * sizeof(u32));
    LayerCacheValid = 0;
    WaitIconSaved = 0;
    if (particles)
        for (SnowGroupRec& g : SnowGroup) StopSnowGroup(g);
}

void CMD_LAYERNEW(void) {
    u16 layer = SUB_LayerOperand();
    i32 w = SUB_CtxArgLong();
    i32 h = SUB_CtxArgLong();
    LayerNew(layer, w, h);
    ScriptYield = 1;
}

void CMD_LAYER3D(void) {
    StageOperands(SUB_LayerOperand());
    ScriptYield = 1;
}

void CMD_LAYERNEW3D(void) {
    u16 layer = SUB_LayerOperand();
    i32 w = SUB_CtxArgLong();
    i32 h = SUB_CtxArgLong();
    LayerNew(layer, w, h);
    StageOperands(layer);
    LayerState[layer].PoseChanged = 1;
    ScriptYield = 1;
}

void CMD_LAYERDEL(void) {
    u16 layer = SUB_LayerOperand();
    ClearSlots(layer);
    // The sway and the paths run on.
    Unmake(LayerState[layer]);
    ScriptYield = 1;
}

void CMD_LAYERVIEW(void) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    View(layer, x, y);
    ScriptYield = 1;
}

void CMD_LAYERPOSE(void) {
    PoseOperands(SUB_LayerOperand());
    ScriptYield = 1;
}

void CMD_LAYERVIEWPOSE(void) {
    u16 layer = SUB_LayerOperand();
    i32 vx = SUB_CtxArgLong();
    i32 vy = SUB_CtxArgLong();
    View(layer, vx, vy);
    PoseOperands(layer);
    ScriptYield = 1;
}

void CMD_CLEARALL(void) {
    SUB_ClearLayers(0, 255, 1);
    ScriptYield = 1;
}

void CMD_CLEARLOW(void) {
    SUB_ClearLayers(0, 127, 1);
    ScriptYield = 1;
}

void CMD_CLEARHIGH(void) {
    SUB_ClearLayers(128, 255, 0);
    ScriptYield = 1;
}

void CMD_BPX(void) { LoadPicture(false, false); SUB_ToggleYield(); }
void CMD_BPXPOS(void) { LoadPicture(true, false); SUB_ToggleYield(); }
void CMD_BPX2(void) { LoadPicture(false, true); ScriptYield = 1; }
void CMD_BPX2POS(void) { LoadPicture(true, true); ScriptYield = 1; }

void CMD_LAYERPIVOT(void) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    DISP_SetPageSlots(layer);
    for (u16 slot : {CurPageSlot, OtherPageSlot})
        if (ImageSlot[slot].Present) DISP_PivotSetup(slot, x, y);
    ScriptYield = 1;
}

void CMD_UPDATE(void) {
    CommitFlagged();
    ScriptYield = 1;
}

void CMD_UPDATESNOW(void) {
    CommitFlagged();
    for (u16 g = 0; g < SNOW_GROUP_COUNT; g++) {
        if (SUB_CtxArgRaw8() == 0 || ScriptFault) continue;
        DISP_SnowStart(g);
    }
    ScriptYield = 1;
}

void CMD_UPDATEALL(void) {
    for (u16 layer = 0; layer < SCREEN_CHANGE_LAYER; layer++) {
        CurLayer = layer;
        DISP_LayerCommit();
    }
    for (u16 g = 0; g < SNOW_GROUP_COUNT; g++) DISP_SnowStart(g);
    ScriptYield = 1;
}

void CMD_TRANS(void) { Transition(TRANS_BOTH, false); SUB_ToggleYield(); }
void CMD_TRANSNOW(void) { Transition(TRANS_BOTH, true); ScriptYield = 1; }
void CMD_TRANS2(void) { Transition(TRANS_AWAY_FLIP, false); SUB_ToggleYield(); }
void CMD_TRANS2NOW(void) { Transition(TRANS_AWAY_FLIP, true); ScriptYield = 1; }
void CMD_TRANS3(void) { Transition(TRANS_AWAY_HIDE, false); SUB_ToggleYield(); }
void CMD_TRANS3NOW(void) { Transition(TRANS_AWAY_HIDE, true); ScriptYield = 1; }
