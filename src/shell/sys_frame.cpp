// The game thread: one loop for the life of the program, each iteration
// under GameLock, dispatching at most one command per script context and
// sleeping a little outside the lock.
#include "graphics/disp.h"
#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_thread.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_save.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

#define LOW(x) ((u8)((x) & 0xFF))

u8 SYS_ScenarioBusy(void) {
    ClickWait = (PageWait && !MsgNoClickWait) ? 1 : 0;
    SoundWait = SND_ScenarioSoundWait();
    u8 b = LOW(LayersAnimating) | LOW(TimeWait.Active) | LOW(TimerWait.Active) | LOW(PageTimeWait) | LOW(ClickWait) |
           LOW(SoundWait) | LOW(MainWait) | LOW(ImageLoadBusy) | LOW(MaskLoadBusy) | LOW(LayerFlipBusy) |
           LOW(SnowImageLoadBusy) | LOW(SnowMaskLoadBusy) | LOW(MsgTextWait) | LOW(ChoiceActive) |
           LOW(MouseWait.Active) | LOW(EditBoxes[0].CheckBusy) | LOW(EditBoxes[1].CheckBusy) | LOW(MovieWait) |
           LOW(LoadPending) | LOW(LoadFinished) | LOW(TitlePending) | LOW(Quitting);
    // While a system scene runs, the scenario also waits for its loads.
    if (SysSceneActive) b |= LOW(ImageLoadBusy2nd) | LOW(MaskLoadBusy2nd) | LOW(LayerFlipBusy2nd);
    return b;
}

u8 SYS_SystemSceneBusy(void) {
    return LOW(LayersAnimating2nd) | LOW(TimeWait2nd.Active) | LOW(TimerWait2nd.Active) | LOW(SysWait) |
           LOW(MouseWait2nd.Active) | LOW(ImageLoadBusy) | LOW(MaskLoadBusy) | LOW(LayerFlipBusy) |
           LOW(SnowImageLoadBusy) | LOW(SnowMaskLoadBusy) | LOW(ImageLoadBusy2nd) | LOW(MaskLoadBusy2nd) |
           LOW(LayerFlipBusy2nd) | LOW(EditBoxes[0].CheckBusy) | LOW(EditBoxes[1].CheckBusy) | LOW(MovieWait) |
           LOW(LoadPending) | LOW(TitlePending) | LOW(Quitting);
}

static u32 ClampInterval(u32 dt) {
    u32 f = dt + (dt >> 2);
    if (f < 42) f = 42;
    if (f > 500) f = 500;
    return f;
}

void SYS_FrameIntervalScenario(u32 dt, u32 activityTerms) {
    FrameInterval = ClampInterval(dt);
    NextFrameTime = NowMs + FrameInterval + activityTerms * (dt >> 2);
}

void SYS_FrameIntervalSystemScene(u32 dt) {
    FrameInterval = ClampInterval(dt);
    NextFrameTime = NowMs + FrameInterval;
}

// The timed waits of a context end once their time has passed.
static void ExpireWaits(TimeWaitRec* time, TimerWaitRec* timer, u32 scriptTimer) {
    if (time->Active && NowMs - time->Start > time->Length) time->Active = 0;
    if (timer->Active && NowMs - scriptTimer > timer->Length) timer->Active = 0;
}

// Fetch and run one scenario command, keeping the resume points of a save
// and taking away a finished page before any command above 4.  A fetch
// outside the loaded file stops the game (the fetch reports it).
static void DispatchScenario(bool bookkeeping) {
    PrevOpcode = CurOpcode;
    u32 at = ScriptPc;
    u32 op = SUB_FetchOpcode(0);
    if (op == SUB_FETCH_FAILED) return;
    CurOpcode = (u16)op;
    if (bookkeeping) {
        // Each with the scene it belongs to.
        if (CurOpcode == 0x0000) {
            LastMessagePc = at;
            LastMessageScene = SceneNumber;
        }
        if (CurOpcode == 0x0001) {
            LastNamePc = at;
            LastNameScene = SceneNumber;
        }
        if (CurOpcode == 0x0010) {
            LastSetVarPc = at;
            LastSetVarScene = SceneNumber;
        }
        if (CurOpcode > 4 && MsgAutoClose == 1 && (NameClosePending || TextClosePending)) {
            SYS_UpdateSaveLoadMenu();
            if (NameClosePending) {
                NameClosePending = 0;
                PageHasName = 0;
                NameRedraw = 0;
                WindowRedraw = 1;
                PageRedraw = 0;
                TextRedraw = 1;
                LayerAnimSticky = 1;
            }
            if (TextClosePending) {
                TextClosePending = 0;
                PageHasText = 0;
                PageRedraw = 0;
                TextRedraw = 1;
                LayerAnimSticky = 1;
            }
        }
    }
    ScriptContext = 0;
    OpcodeTable[CurOpcode]();
    DispatchedThisPass = 1;
    if (ScriptYield == 0) SkipSleep = 1;
}

static void DispatchSystemScene(void) {
    if (!SUB_StepContext(1)) return;
    DispatchedThisPass = 1;
    if (ScriptYield == 0) SkipSleep = 1;
}

// The timed page wait ends the page once its time has passed.
static void ExpirePageTime(void) {
    if (PageTimeWait && NowMs - PageTimeStart > PageTimeLength) {
        PageTimeWait = 0;
        SUB_PageNext();
    }
}

// Auto mode ends a waiting page after its time, once no voice speaks.
static void AutoAdvance(void) {
    if (AutoMode != 1 || SkipMode || HoldSkip || !PageWait || !(NowMs > AutoDeadline)) return;
    bool speaking = VoicePending != 0;
    for (u32 k = SND_VOICE_FIRST; k <= SND_VOICE_LAST; k++) speaking |= SndChannels[k].Buffer != nullptr;
    if (HasVoice == 1 && speaking) return;
    VoicePending = 0;
    SUB_PageNext();
}

// What moves on layers 0-127 and the particle groups, and the running and
// looping animations and spins that the frame interval counts.
static void ScenarioActivity(void) {
    AnyAnimRunning = AnyAnimLoop = AnySpin = 0;
    LayersAnimating = SYS_LayersMoving(0, 128) | SYS_ParticlesInTransition();
    if (LayersAnimating) LayerAnimSticky = 1;
    if (NoWaitEffects) LayersAnimating = 0;
}

static bool FrameTimeCome(void) { return (i32)(NowMs - NextFrameTime) > 0; }

// Particles are drawn while they animate, or with every recomposition when
// their animation is off.
static u32 AnyParticleGroupActive(void) {
    for (const SnowGroupRec& g : SnowGroup)
        if (g.Active) return 1;
    return 0;
}

static void ScenarioOnly(void) {
    if (BacklogActive == 0) {
        ExpireWaits(&TimeWait, &TimerWait, ScriptTimer);
        ExpirePageTime();
        AutoAdvance();
        ScenarioActivity();
        ScriptBusy = SYS_ScenarioBusy();
        if (ScriptBusy == 0) DispatchScenario(true);
    }
    // 2. The save, load and title requests (also while the backlog is
    // shown); the two menu commands start their system scene themselves.
    if (CurOpcode != 0x00C0 && CurOpcode != 0x00C2) {
        if (SaveRequest) SUB_SaveSceneEnter();
        if (LoadRequest) CMD_LOADMENU();
        if (TitleRequest) SUB_ReturnTitle();
    }
    if (LayerAnimSticky) FullRedraw = 1;
    // 4. Text is due while the typewriter has a step to take.
    TextDue = NowMs - TextRevealTime > TextSpeed && (TextRedraw || WindowRedraw || MessageWindowShown) &&
              CurOpcode < 3 && PageWait == 0 && BacklogActive == 0 && PageHasText;
    ParticlesDue = ((SnowAnimation && AnyParticleGroupActive()) || (SnowAnimation == 0 && FullRedraw)) ? 1 : 0;
    // 5. The render decision.
    bool render = ((ScriptYield || NoWaitEffects) && FrameTimeCome() &&
                   ((DrawEnabled && (FullRedraw || PageWait || ChoiceActive || AnyAnimRunning || ParticlesDue)) ||
                    HoldSkip || SkipMode || TimerWait.Active)) ||
                  (DrawEnabled && TextDue) || ForceRedraw;
    if (!render) return;
    // 6, 7.
    SYS_RenderScenario();
    u32 terms = (TextBoxes[0].InUse || TextBoxes[1].InUse ? 1 : 0) + (ParticlesDue ? 1 : 0) + (AnySpin ? 1 : 0) +
                (AnyAnimLoop ? 1 : 0);
    SYS_FrameIntervalScenario(NowMs - PrevFrameTime, terms);
}

static void WithSystemScene(void) {
    ScenarioYielded = 0;
    LayersAnimating2nd = 0;
    if (BacklogActive == 0) {
        ExpireWaits(&TimeWait, &TimerWait, ScriptTimer);
        ExpirePageTime();
        ScenarioActivity();
        ScriptBusy = SYS_ScenarioBusy();
        if (ScriptBusy == 0) {
            DispatchScenario(false);
            ScenarioYielded = ScriptYield;
        }
    }
    ExpireWaits(&TimeWait2nd, &TimerWait2nd, ScriptTimer2nd);
    // 4. The system scene's layers 128-255.
    u32 moves2nd = SYS_LayersMoving(128, 256);
    if (moves2nd) SysAnimSticky = 1;
    LayersAnimating2nd = NoWaitEffects2nd ? 0 : moves2nd;
    SoundWait = SND_ScenarioSoundWait();
    ScriptBusy2nd = SYS_SystemSceneBusy();
    if (ScriptBusy2nd == 0) DispatchSystemScene();
    if (ScreenLive && ScenarioYielded) ScriptYield = 1;
    if (LayerAnimSticky) FullRedraw = 1;
    if (SysAnimSticky) SysLayersRedraw = 1;
    // 7.
    TextDue = NowMs - TextRevealTime > TextSpeed && CurOpcode < 3 && PageWait == 0 && BacklogActive == 0 &&
              MessageWindowShown && PageHasText && ScreenLive;
    ParticlesDue =
        (((SnowAnimation && AnyParticleGroupActive()) || (SnowAnimation == 0 && FullRedraw)) && ScreenLive) ? 1 : 0;
    // 8. The render decision.
    bool render = ((ScriptYield || NoWaitEffects || NoWaitEffects2nd) && FrameTimeCome() &&
                   ((DrawEnabled && ((FullRedraw && ScreenLive) || SysLayersRedraw || (ScreenLive && PageWait) ||
                                     AnyAnimRunning || ParticlesDue)) ||
                    HoldSkip || SkipMode || TimerWait.Active)) ||
                  (DrawEnabled && TextDue);
    if (!render) return;
    // 9, 10.
    SYS_RenderSystemScene();
    SYS_FrameIntervalSystemScene(NowMs - PrevFrameTime);
}

// The overlay of a screen change is gone once its fade-out has run; the
// layers under it are composed again (a clear blanked the back buffer, and
// the cache may hold the overlay).
static void OverlayGone(u32* fading) {
    DISP_ResetLayer256();
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    *fading = 0;
    FullRedraw = 1;
}

void SYS_GameFrame(void) {
    // 2, 3.
    OS_EnterCriticalSection(&GameLock);
    PrevFrameTime = NowMs;
    NowMs = OS_timeGetTime();
    OS_POINT pt;
    OS_GetCursorPos(&pt);
    OS_ScreenToClient(MainWnd, &pt);
    MouseX = pt.x;
    MouseY = pt.y;

    // 4. A right press held for 500 ms starts skipping.
    if (RightHoldPending) {
        if (SkipAllowed == 0) {
            RightHoldPending = 0;
        } else if (RightHoldStart == 0) {
            RightHoldStart = NowMs;
        } else if (NowMs - RightHoldStart > 500) {
            HoldSkip = 1;
            RightHoldPending = 0;
        }
    }

    // 5 to 7.
    LayersAnimating = 0;
    DispatchedThisPass = 0;
    if (SysSceneActive == 0)
        ScenarioOnly();
    else
        WithSystemScene();

    // 8. Sound levels: voice ducking and the fades, every iteration.
    SND_LevelStep();
    // 9. Screen changes: the overlay goes once its fade has run, and the
    // second halves of a load and of the return to the title.
    if (LoadFadeIn && NowMs - ScreenFadeStart >= ScreenFadeTime) {
        CMD_CLEARHIGH();
        OverlayGone(&LoadFadeIn);
    }
    if (LoadPending) SUB_Loading();
    if (TitleFadeIn && NowMs - ScreenFadeStart >= ScreenFadeTime) OverlayGone(&TitleFadeIn);
    if (TitlePending) SUB_TitleLoading();

    // 10.
    u32 moviePlaying = MoviePlaying;
    bool dispatched = DispatchedThisPass != 0;
    OS_LeaveCriticalSection(&GameLock);

    // 11. At most one sleep per 42 ms of the loop's own clock, only after a
    // yielding command; and a short one whenever nothing was dispatched, so
    // that a waiting game leaves the processor alone.
    if (moviePlaying) {
        OS_Sleep(420);
        return;
    }
    if (ScriptYield == 1 && (DialogOpen == 1 || SkipSleep == 0) && (i32)(NowMs - EarliestSleepTime) > 0) {
        OS_Sleep((SkipSleep == 0 ? 1 : 0) + 21 * DialogOpen);
        EarliestSleepTime = NowMs + 42;
        SkipSleep = 0;
    } else if (!dispatched) {
        OS_Sleep(1 + 21 * DialogOpen);
    }
}

u32 SYS_GameThread(void*) {
    OS_timeBeginPeriod(1);
    NowMs = OS_timeGetTime();
    EarliestSleepTime = NowMs + 40;
    ScriptYield = 1;
    while (!GameThreadStop) SYS_GameFrame();
    OS_timeEndPeriod(1);
    return 1;
}
