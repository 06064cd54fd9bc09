// The render pass of the frame loop: brings the back buffer up to date in
// the order of composition (layers 0-127, the message window, the system
// scene's layers 128-255, the screen-change layer 256) and copies the
// picture to the window.  Layers 0-127 are recomposed only while something
// moves or the layer cache is not valid; after two quiet passes the cache
// holds them and passes in which only the message window, its text or the
// choices change restore the picture from it.
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_gdi.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_msgpass.h"
#include "sound/snd_globals.h"

#define SCENARIO_LAYER_END 128
#define SYSTEM_LAYER_END 256

// ---- what moves --------------------------------------------------------------------------

static bool LayerMoves(u16 layer) {
    const LayerStateRec& l = LayerState[layer];
    return ImageSlot[2 * layer].TransProgress || ImageSlot[2 * layer + 1].TransProgress ||
           l.AnimRunning != l.AnimLoop || l.PoseChanged || l.PanActiveX || l.PanActiveY || l.QuakeActiveX ||
           l.QuakeActiveY || l.PanPathActive || l.MoveActiveX || l.MoveActiveY || l.MoveActiveZ || l.RotActiveX ||
           l.RotActiveY || l.RotActiveZ || l.ZoomActive || l.SwayActiveX || l.SwayActiveY || l.SwayActiveZ ||
           l.KeyActive;
}

static bool LayerSpins(const LayerStateRec& l) { return l.SpinActiveX || l.SpinActiveY || l.SpinActiveZ; }

u32 SYS_LayersMoving(u16 first, u16 end) {
    u32 moves = 0;
    for (u16 layer = first; layer < end; layer++) {
        const LayerStateRec& l = LayerState[layer];
        moves |= LayerMoves(layer) ? 1 : 0;
        AnyAnimRunning |= l.AnimRunning ? 1 : 0;
        AnyAnimLoop |= l.AnimLoop ? 1 : 0;
        AnySpin |= LayerSpins(l) ? 1 : 0;
    }
    return moves;
}

u32 SYS_ParticlesInTransition(void) {
    for (const SnowGroupRec& g : SnowGroup)
        if (g.TransRunning) return 1;
    return 0;
}

// A quiet pass: nothing of the layers moves, a running animation and a spin
// counted as moving.
static bool LayersQuiet(u16 first, u16 end) {
    for (u16 layer = first; layer < end; layer++) {
        const LayerStateRec& l = LayerState[layer];
        if (LayerMoves(layer) || l.AnimRunning || LayerSpins(l)) return false;
    }
    return true;
}

// ---- drawing -----------------------------------------------------------------------------------

static bool SlotDrawn(u16 layer, u16 slot) {
    const ImageSlotRec& s = ImageSlot[slot];
    return s.Shown && (s.Present || LayerState[layer].SerialBound);
}

static void StepLevel(u16 layer) {
    u8 type = LayerState[layer].TransType;
    DISP_Routine step = type < TRANS_TYPE_COUNT ? LayerStepTable[type] : nullptr;
    if (step) step();
}

// The layers first..end - 1 in order: each layer's tweens and animation,
// then its two slots in slot order (the level computed once, before the
// first drawn slot), then the particle groups that belong to it.
static void DrawLayers(u16 first, u16 end, bool particles) {
    for (u16 layer = first; layer < end; layer++) {
        CurLayer = layer;
        DISP_StepEffects();
        u16 base = (u16)(2 * layer);
        bool firstDrawn = SlotDrawn(layer, base);
        if (firstDrawn) {
            CurSlot = base;
            StepLevel(layer);
            DISP_DrawLayer();
        }
        if (SlotDrawn(layer, base + 1)) {
            CurSlot = (u16)(base + 1);
            if (!firstDrawn) StepLevel(layer);
            DISP_DrawLayer();
        }
        if (particles) {
            for (u16 g = 0; g < SNOW_GROUP_COUNT; g++) {
                const SnowGroupRec& s = SnowGroup[g];
                if (s.Layer != layer || !s.Active) continue;
                CurSnow = g;
                CurLayer = layer;
                DISP_Routine step = s.TransType < TRANS_TYPE_COUNT ? SnowStepTable[s.TransType] : nullptr;
                if (step) step();
                DISP_SnowMove();
            }
        }
        LayerState[layer].PoseChanged = 0;
    }
}

void SYS_StoreLayerCache(void) {
    if (LayerCache && BackBuffer) memcpy(LayerCache, BackBuffer, BACKBUFFER_BYTES);
}

static void RestoreFromCache(void) {
    if (LayerCache && BackBuffer) memcpy(BackBuffer, LayerCache, BACKBUFFER_BYTES);
}

void SYS_Recompose(void) {
    LayerCacheValid = 0;
    WaitIconSaved = 0;
    CurSlot = 0;
    if (BackBuffer) memset(BackBuffer, 0, BACKBUFFER_BYTES);
    ForceRedraw = 0;
    DrawLayers(0, SCENARIO_LAYER_END, true);
    if (SysSceneActive) SysLayersRedraw = 1;
}

static bool ScreenChangeRuns(bool withLoadFinished) {
    return LoadPending || LoadFadeIn || TitlePending || TitleFadeIn || (withLoadFinished && LoadFinished);
}

// Restore: the lower layers from the cache (or a recomposition asked for),
// and the message window, its text and the choices drawn again over them.
static void Restore(void) {
    if (LayerCacheValid)
        RestoreFromCache();
    else
        FullRedraw = 1;
    WindowRedraw |= PageHasName;
    TextRedraw |= PageHasText;
    ChoiceRedraw |= ChoiceActive;
}

// The layer cache: after two quiet passes it takes the layers; anything
// that moves asks for recompositions until it is quiet again.
static void CacheStep(bool withScreenChange) {
    bool quiet = LayerAnimSticky == 0 && LayersQuiet(0, SCENARIO_LAYER_END);
    for (const SnowGroupRec& g : SnowGroup)
        if (SnowAnimation ? g.Active : g.TransRunning) quiet = false;
    if (withScreenChange && (ImageSlot[2 * SCREEN_CHANGE_LAYER].TransProgress ||
                             ImageSlot[2 * SCREEN_CHANGE_LAYER + 1].TransProgress))
        quiet = false;
    if (!quiet) {
        FullRedraw = 1;
        CacheQuietPass = 0;
        LayerAnimSticky = 0;
        return;
    }
    if (LayerCacheValid) return;
    if (!CacheQuietPass) {
        CacheQuietPass = 1;
        return;
    }
    SYS_StoreLayerCache();
    LayerCacheValid = 1;
    PresentFull = 1;
    FullRedraw = 0;
    WindowRedraw |= PageHasName;
    TextRedraw |= PageHasText;
    ChoiceRedraw |= ChoiceActive;
}

// The screen-change layer 256 over everything: its level is computed for
// each drawn slot.
static void ScreenChange(void) {
    CurLayer = SCREEN_CHANGE_LAYER;
    for (u16 slot = 2 * SCREEN_CHANGE_LAYER; slot < SLOT_COUNT; slot++) {
        if (!SlotDrawn(SCREEN_CHANGE_LAYER, slot)) continue;
        CurSlot = slot;
        StepLevel(SCREEN_CHANGE_LAYER);
        DISP_DrawLayer();
    }
    LayerState[SCREEN_CHANGE_LAYER].PoseChanged = 0;
    PresentFull = 1;
}

void SYS_Present(i32 x, i32 y, i32 w, i32 h) { OS_BitBlt(WindowDC, x, y, w, h, BackBufferDC, x, y, SRCCOPY); }

static bool After(u32 now, u32 time) { return (i32)(now - time) > 0; }

void SYS_RenderScenario(void) {
    // 1. Is there drawing to do?  Then the lower layers: restore or
    // recompose.
    bool check = false, restore = false;
    bool due = After(NowMs, NextFrameTime) && (FullRedraw || PageWait || ChoiceActive || AnyAnimRunning || ParticlesDue);
    if (RenderRequest || (DrawEnabled == 1 && (TextDue || due)))
        check = true;
    else if (DrawEnabled == 1 && ScreenChangeRuns(false))
        restore = true;
    else if (DrawEnabled == 1 && LoadFinished)
        check = true;
    else if (ForceRedraw)
        check = true;
    else
        return;
    if (check && ScreenChangeRuns(false)) restore = true;
    if (restore) Restore();
    // 2.
    if (FullRedraw || LoadFadeIn || ForceRedraw) SYS_Recompose();
    // 3.
    CacheStep(true);
    // 4. The message window follows the pointer while it is dragged.
    SYS_PassDrag();
    // 5. The backlog buttons' feedback.
    SYS_PassBacklogButtons();
    // 6. The name plate and the text.
    SYS_PassMessageWindow();
    // 7. The click-wait icon.
    SYS_PassWaitIcon();
    // 8. The choices, with the highlight under the pointer.
    SYS_PassChoices();
    // 9.
    if (ScreenChangeRuns(false)) ScreenChange();
    // 10. Nothing reaches the window while a movie plays.
    if (!MoviePlaying) {
        if (FullRedraw || NameRedraw || PageRedraw || PresentFull) {
            SYS_Present(0, 0, GAME_WIDTH, GAME_HEIGHT);
            PresentFull = 0;
            SYS_PresentedChoices();
        } else {
            // Only the wait icon's square, or the two choice rows whose highlight changed.
            SYS_PresentParts();
        }
    }
    // 11.
    RenderRequest = 0;
}

void SYS_RenderSystemScene(void) {
    // 1.
    bool due = After(NowMs, NextFrameTime) && ScreenLive &&
               (PageWait || ChoiceActive || AnyAnimRunning || ParticlesDue);
    if (!(RenderRequest || (DrawEnabled == 1 && (TextDue || due || (FullRedraw && ScreenLive) || SysLayersRedraw ||
                                                  ScreenChangeRuns(true)))))
        return;
    bool loads = ScreenChangeRuns(true);
    if (!ScreenLive && !LoadFadeIn && !LoadFinished) {
        // 2. The frozen picture of the scenario stays under the system layers.
        if (SysLayersRedraw) RestoreFromCache();
        FullRedraw = 0;
    } else {
        // 3.
        bool restore = loads || (!FullRedraw && SysLayersRedraw);
        if (restore) {
            Restore();
            SysLayersRedraw = 1;
            if (FullRedraw || LoadFadeIn || LoadFinished) SYS_Recompose();
        } else if (FullRedraw) {
            SYS_Recompose();
        }
        // 4.
        CacheStep(false);
        // 5. The message window, and the choices without a highlight.
        SYS_PassMessageWindowSystemScene();
        SYS_PassChoicesSystemScene();
    }
    // 6. The system scene's layers.
    if (SysLayersRedraw || LoadFadeIn) {
        SysLayersStable = 0;
        CurSlot = 2 * SCENARIO_LAYER_END;
        DrawLayers(SCENARIO_LAYER_END, SYSTEM_LAYER_END, false);
    }
    // 7. They are redrawn until they have been quiet for two passes.
    if (SysAnimSticky || !LayersQuiet(SCENARIO_LAYER_END, SYSTEM_LAYER_END)) {
        SysLayersRedraw = 1;
        SysLayersQuietPass = 0;
        SysAnimSticky = 0;
    } else if (!SysLayersStable) {
        if (!SysLayersQuietPass) {
            SysLayersQuietPass = 1;
        } else {
            SysLayersRedraw = 0;
            SysLayersStable = 1;
            PresentFull = 1;
        }
    }
    // 8.
    if (ScreenChangeRuns(true)) ScreenChange();
    // 9. The whole picture only.
    if (!MoviePlaying && (FullRedraw || SysLayersRedraw || NameRedraw || PageRedraw || PresentFull)) {
        SYS_Present(0, 0, GAME_WIDTH, GAME_HEIGHT);
        PresentFull = 0;
    }
    // 10.
    RenderRequest = 0;
}
