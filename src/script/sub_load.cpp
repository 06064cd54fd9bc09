// Loading a save and returning to the title: screen changes in two halves.
// The first covers the screen with an overlay on layer 256 that fades in
// while every sound fades out; once the fade time has passed, the second
// resets layers and sounds, restores or restarts the scenario context, and
// the overlay fades away again.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "graphics/disp_message.h"
#include "platform/os_dialog.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_operand.h"
#include "script/sub_save.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "sound/snd_globals.h"

#define OVERLAY_SLOT (2 * SCREEN_CHANGE_LAYER + 1)

namespace {

bool FadeTimePassed(void) { return NowMs - ScreenFadeStart >= ScreenFadeTime; }

// The overlay's picture: a 640 by 480 canvas of one opaque colour.
void PlainOverlay(u32 color, const TransitionPresetRec& p) {
    ImageSlotRec& s = ImageSlot[OVERLAY_SLOT];
    if (!DISP_GrowSlotBuffer(OVERLAY_SLOT, 640 * 480 * 4)) return;
    u32* px = (u32*)s.Buffer;
    for (u32 i = 0; i < 640 * 480; i++) px[i] = color;
    s.Present = 1;
    s.Pixels = px;
    s.HasAlpha = 0;
    s.Width = s.SubW = 640;
    s.Height = s.SubH = 480;
    s.SubX = s.SubY = 0;
    DISP_SizeLayer(SCREEN_CHANGE_LAYER, OVERLAY_SLOT);
    DISP_PlaceSlot(SCREEN_CHANGE_LAYER, OVERLAY_SLOT);
    DISP_QuadSetup(OVERLAY_SLOT);
    LayerStateRec& l = LayerState[SCREEN_CHANGE_LAYER];
    l.PendingTransType = DISP_PresetType(p);
    l.PendingTransDuration = p.Duration;
    l.CommitPending = 1;
}

// The mask of a wipe on layer 256: the preset's softness, and its mask
// loaded at once when always, or when the layer holds another one.
void OverlayMask(const TransitionPresetRec& p, bool always) {
    LayerStateRec& l = LayerState[SCREEN_CHANGE_LAYER];
    if (DISP_PresetMask(SCREEN_CHANGE_LAYER, p) || always) {
        DISP_LoadMsk(SCREEN_CHANGE_LAYER);
    } else {
        l.TransSoft = l.PendingTransSoft;
        l.TransRange = (u16)(l.TransSoft + 256);
    }
}

// The overlay on layer 256 (plain white, plain black or an image) fading in
// with the preset.  With maskRequest, a mask wipe also asks the UI thread for
// its mask.
void OverlaySetUp(const char* name, u8 index, bool maskRequest) {
    const TransitionPresetRec& p = DISP_Preset(index);
    u8 type = DISP_PresetType(p);
    LayerStateRec& l = LayerState[SCREEN_CHANGE_LAYER];
    ImageSlotRec& s = ImageSlot[OVERLAY_SLOT];
    // 1.
    DISP_ResetLayer256();
    TransPresetIndex = index;
    l.TransType = type;
    s.PosX = s.PosY = 0;
    if (maskRequest && type == TRANS_MASK && index != LoadTransPreset) {
        LoadTransPreset = index;
        LoadLayer = SCREEN_CHANGE_LAYER;
        LoadSlot = OVERLAY_SLOT;
        int n = snprintf(LoadPath, sizeof LoadPath, "%s%s.msk", MskFolder, p.MaskName);
        if (n < 0 || (size_t)n >= sizeof LoadPath) LoadPath[0] = 0;
        MaskLoadRequest = MaskLoadBusy = 1;
    }
    // 2.
    if (!strcasecmp(name, "WHITE")) {
        PlainOverlay(0xFFFFFFFFu, p);
    } else if (!strcasecmp(name, "BLACK")) {
        PlainOverlay(0, p);
    } else {
        CurLayer = SCREEN_CHANGE_LAYER;
        int n = snprintf(PathBuffer, sizeof PathBuffer, "%s%s.bpx", BpxFolder, name);
        if (n < 0 || (size_t)n >= sizeof PathBuffer) PathBuffer[0] = 0;
        DISP_LoadBpx();
        // The load ended the layer's effects; the overlay still fades in.
        l.TransType = type;
    }
    // 3.
    if (s.Present) {
        s.Shown = 1;
        if (type == TRANS_MASK) OverlayMask(p, false);
        if (type != TRANS_CUT) {
            l.TransDuration = p.Duration;
            l.TransStartTime = NowMs;
        }
    }
    // 4.
    ScreenFadeTime = p.Duration;
    s.Outgoing = s.FlipAtEnd = 0;
}

// The overlay goes out with the preset, uncovering the game.  For the
// title the layer's mask is kept when it is the preset's and its name is
// cleared for the other types; after a load the preset's mask is loaded.
void OverlayFadeAway(u8 index, bool title) {
    const TransitionPresetRec& p = DISP_Preset(index);
    u8 type = DISP_PresetType(p);
    LayerStateRec& l = LayerState[SCREEN_CHANGE_LAYER];
    ImageSlotRec& s = ImageSlot[OVERLAY_SLOT];
    TransPresetIndex = index;
    l.TransType = type;
    if (s.Present) {
        s.Outgoing = 1;
        s.Shown = 1;
        if (type != TRANS_CUT) {
            l.TransDuration = p.Duration;
            l.TransStartTime = NowMs;
        }
        if (type == TRANS_MASK)
            OverlayMask(p, !title);
        else if (title)
            l.MaskName[0] = 0;
    }
    ScreenFadeTime = p.Duration;
}

// Every channel fades out over the screen change, or stops when it has no time.
void SoundsAway(void) {
    for (SndChannel& c : SndChannels) {
        if (ScreenFadeTime == 0) {
            c.StopRequest = 1;
        } else {
            c.FadeTimeRequest = ScreenFadeTime;
            c.FadeOutRequest = 1;
        }
    }
}

void StopAllChannels(void) {
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++)
        if (SndStreamStopTable[k]) SndStreamStopTable[k]();
}

// Under the overlay: every effect finished, layers 0 to last and the
// particle groups reset, the overlay's own effect finished, every sound
// stopped at once, and the clock read again.
void ScreenReset(u32 last) {
    DISP_LayerFinishAll();
    SUB_ClearLayers(0, last, 1);
    DISP_LayerFinish(SCREEN_CHANGE_LAYER);
    FullRedraw = 1;
    StopAllChannels();
    NowMs = OS_timeGetTime();
}

void BoxesAway(void) {
    for (u32 k = 0; k < 2; k++) {
        TextBoxes[k].DestroyRequest = 1;
        EditBoxes[k].DestroyRequest = 1;
    }
}

// The message window, the backlog and the choices of the old game go: the
// backlog view is left, a waiting choice dropped and a shown page ended.
void PageReset(void) {
    if (BacklogActive) SUB_BacklogExit();
    if (ChoiceActive) {
        ChoiceActive = 0;
        ChoiceImagesInUse = 0;
    }
    if (PageHasText) {
        PageHasName = 0;
        PageStartPending = 1;
        PageWait = 1;
        SUB_PageNext();
        PageHasText = 0;
        MsgTextWait = 0;
    }
}

void ClearScratchVars(void) { memset(&IntVars[20000], 0, 10000 * sizeof IntVars[0]); }

void ScenarioWaitsEnd(void) {
    TimerWait.Active = 0;
    TimeWait.Active = 0;
    MainWait = 0;
}

// The path of the slot being loaded.
bool LoadSlotPath(char* out, u32 size) { return SUB_SlotNamePath(out, size, LoadSlotName) != 0; }

void LoadingFailed(const char* path) { DISP_LoadFailed("SUB_Loading", path); }

}  // namespace

void CMD_LOAD(void) {
    // 1.
    u16 slot = SUB_CtxArgWord();
    SUB_CtxArgString();
    snprintf(LoadOverlayName, sizeof LoadOverlayName, "%s", ArgStringBuffer);
    LoadTransition = SUB_CtxArgByte();
    ScriptYield = 1 - ScriptYield;
    if (ScriptFault) return;
    // 2 to 4.  A slot is checked whole before anything changes.
    char path[PATH_BUFFER_SIZE];
    u32 r = SUB_SlotName(LoadSlotName, sizeof LoadSlotName, slot) && LoadSlotPath(path, sizeof path)
                ? SUB_ReadSlot(path, nullptr)
                : (u32)SLOT_MISSING;
    if (r == SLOT_MISSING) return SYS_Fatal("ERROR : CMD_LOAD : セーブデータが見つかりません｡");
    if (r == SLOT_UNREADABLE) return SYS_Fatal("ERROR : CMD_LOAD : セーブデータを読み込めません｡");
    if (r != SLOT_OK) return SYS_Fatal("ERROR : CMD_LOAD : セーブデータが壊れています｡");
    // 5.
    OverlaySetUp(LoadOverlayName, LoadTransition, true);
    MouseTrack.On = 0;
    MouseTrack2nd.On = 0;
    // 6, 7.
    SoundsAway();
    LoadPending = 1;
    ScreenFadeStart = NowMs;
}

void SUB_Loading(void) {
    if (!FadeTimePassed()) return;
    // 1.
    BoxesAway();
    ScreenReset(127);
    LoadPending = 0;
    // 2, 3.  The state is taken only when it resumes inside its scenes.
    char path[PATH_BUFFER_SIZE];
    static SlotStateRec State;
    if (!LoadSlotPath(path, sizeof path)) path[0] = 0;
    if (!path[0] || SUB_ReadSlot(path, &State) != SLOT_OK || !SUB_CheckSlotState(&State)) return LoadingFailed(path);
    // 4.
    SceneNumber = State.Scene;
    if (!SUB_LoadScene(0)) return;  // the user chose to quit
    if ((u64)State.ResumePc + 2 > ScriptLength) return LoadingFailed(path);
    ScriptPc = State.ResumePc;
    memcpy(IntVars, State.Vars, sizeof State.Vars);
    for (u32 i = 0; i < SCRIPT_STACK_DEPTH; i++) {
        SceneStack[i].Scene = State.StackScene[i];
        SceneStack[i].Pc = State.StackPc[i];
        ScriptCallStack[i].RetPc = State.RetPc[i];
    }
    // 5 to 7.
    PageReset();
    // 8.  The scenario waits for the end of the load screen; a load with no
    // load screen running goes on as if it had ended.
    ClearScratchVars();
    LoadFinished = 1;
    ScenarioWaitsEnd();
    if (!SysSceneActive) SUB_LoadFadeStart();
}

void SUB_LoadFadeStart(void) {
    OverlayFadeAway(LoadTransition, false);
    LoadFadeIn = 1;
    LoadFinished = 0;
    ScreenFadeStart = NowMs;
}

void SUB_ReturnTitle(void) {
    // 1.
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    // 2.
    OverlaySetUp(TitleOverlayName, TitleTransition, false);
    // 3.
    TitleRequest = 0;
    ScreenFadeStart = NowMs;
    SoundsAway();
    BoxesAway();
    TitlePending = 1;
}

void SUB_TitleLoading(void) {
    if (!FadeTimePassed()) return;
    // 1.
    ScreenReset(255);
    // 2.
    SceneNumber = TitleSceneNumber;
    SUB_LoadScene(0);
    ScriptPc = 2;
    // 3.  Variables 0 to 19999 and the stacks stay.
    PageReset();
    ClearScratchVars();
    // 4, 5.
    OverlayFadeAway(TitleTransition, true);
    ScreenFadeStart = NowMs;
    TitleFadeIn = 1;
    TitlePending = 0;
    ScenarioWaitsEnd();
}

void SUB_EndSystemScene(void) {
    // 1.
    SysScriptLoaded = 0;
    FullRedraw = 1;
    ForceRedraw = 1;
    SnapshotReady = 0;
    SysSceneActive = 0;
    SysLayersRedraw = 0;
    if (ChoiceActive) ChoiceRedraw = 1;
    // 2.
    SUB_ClearLayers(128, 255, 0);
    // 3, 4.
    if (LoadFinished) {
        SUB_LoadFadeStart();
    } else {
        SYS_UpdateTitleMenu();
        SYS_UpdateSaveLoadMenu();
        DISP_ResetLayer256();
    }
}
