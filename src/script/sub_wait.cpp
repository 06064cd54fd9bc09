// Waits, timers and the mouse: each command works on the records of the
// context that runs it.  The frame loop ends the timed waits, the main
// window ends the click waits and keeps the tracking variables.
#include "script/sub_wait.h"

#include "graphics/disp.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"


// IntVars[v] = value; a number outside the variables writes nothing.
static void SetVar(u32 v, i32 value) {
    if (v < INTVAR_COUNT) IntVars[v] = value;
}

static void StartWait(u32 notSkippable) {
    i32 ms = SUB_CtxArgLong();
    TimeWaitRec& w = ScriptContext ? TimeWait2nd : TimeWait;
    w.Length = (u32)ms;
    w.Start = NowMs;
    w.Active = 1;
    w.NotSkippable = notSkippable;
    ScriptYield = 1;
}

void CMD_WAIT(void) { StartWait(1); }
void CMD_WAITSKIP(void) { StartWait(0); }

void CMD_NOWAITEFFECT(void) {
    u8 on = SUB_CtxArgByte();
    (void)SUB_CtxArgByte();
    ScriptYield = 1;
    u32 was = ScriptContext ? NoWaitEffects2nd : NoWaitEffects;
    if (ScriptContext)
        NoWaitEffects2nd = on;
    else
        NoWaitEffects = on;
    // Effects started while the context did not wait end now, so that it
    // does not wait for them.
    if (was == 1 && on == 0) {
        DISP_LayerFinishAll();
        if (ChoiceActive) ChoiceRedraw = 1;
    }
}

void CMD_GETTIME(void) {
    u16 h = SUB_CtxArgRaw16(), m = SUB_CtxArgRaw16(), s = SUB_CtxArgRaw16();
    SUB_ToggleYield();
    OS_SYSTEMTIME t;
    OS_GetLocalTime(&t);
    SetVar(h, t.wHour);
    SetVar(m, t.wMinute);
    SetVar(s, t.wSecond);
    SkipSleep = 1;
}

static u32& Timer(void) { return ScriptContext ? ScriptTimer2nd : ScriptTimer; }

void CMD_TIMERSTART(void) {
    Timer() = NowMs;
    SUB_ToggleYield();
}

static void TimerWaitFor(u32 notSkippable) {
    i32 ms = SUB_CtxArgLong();
    TimerWaitRec& w = ScriptContext ? TimerWait2nd : TimerWait;
    w.Length = (u32)ms;
    w.Active = 1;
    w.NotSkippable = notSkippable;
    SUB_ToggleYield();
}

void CMD_TIMERWAIT(void) { TimerWaitFor(1); }
void CMD_TIMERWAITSKIP(void) { TimerWaitFor(0); }

void CMD_TIMERGET(void) {
    SetVar(ScriptContext ? DestVarIndex2nd : DestVarIndex, (i32)(NowMs - Timer()));
    SUB_ToggleYield();
}

void CMD_TIMERADD(void) {
    i32 ms = SUB_CtxArgLong();
    Timer() -= (u32)ms;
    SUB_ToggleYield();
}

void CMD_WAITMOUSE(void) {
    MouseWaitRec& w = ScriptContext ? MouseWait2nd : MouseWait;
    w.X = SUB_CtxArgRaw16();
    w.Y = SUB_CtxArgRaw16();
    w.Button = SUB_CtxArgRaw16();
    w.PressButton = 0;
    w.PressX = w.PressY = 0;
    w.Active = 1;
    SUB_ToggleYield();
}

// The pointer into three variables: its position and buttons while the
// main window is in front, the pointer inside the picture and (for the
// scenario) no system scene in front of it; else -1, -1, 0.
static void ReadPointer(u16 x, u16 y, u16 buttons) {
    bool seen = MainWnd && OS_GetForegroundWindow() == MainWnd && MouseX >= 1 && MouseX <= 638 && MouseY >= 1 &&
                MouseY <= 478 && (ScriptContext == 1 || SysSceneActive == 0);
    i32 b = ((OS_GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? 1 : 0) + ((OS_GetAsyncKeyState(VK_RBUTTON) & 0x8000) ? 2 : 0);
    SetVar(x, seen ? MouseX : -1);
    SetVar(y, seen ? MouseY : -1);
    SetVar(buttons, seen ? b : 0);
}

void CMD_GETMOUSE(void) {
    u16 x = SUB_CtxArgRaw16(), y = SUB_CtxArgRaw16(), b = SUB_CtxArgRaw16();
    SUB_ToggleYield();
    ReadPointer(x, y, b);
}

void CMD_MOUSEON(void) {
    MouseTrackRec& t = ScriptContext ? MouseTrack2nd : MouseTrack;
    for (u16* v : {&t.X, &t.Y, &t.Buttons, &t.PressX, &t.PressY, &t.PressButton, &t.ReleaseX, &t.ReleaseY,
                   &t.ReleaseButton})
        *v = SUB_CtxArgRaw16();
    t.On = 1;
    SUB_ToggleYield();
    ReadPointer(t.X, t.Y, t.Buttons);
}

// The variable written through to the system save file when persistent.
static void WriteVar(u16 v, i32 value) {
    SetVar(v, value);
    SUB_SaveGlobalAt(v, value);
}

void CMD_MOUSEOFF(void) {
    MouseTrackRec& t = ScriptContext ? MouseTrack2nd : MouseTrack;
    WriteVar(t.X, -1);
    WriteVar(t.Y, -1);
    WriteVar(t.Buttons, 0);
    WriteVar(t.PressX, -1);
    WriteVar(t.PressY, -1);
    WriteVar(t.PressButton, 0);
    WriteVar(t.ReleaseX, -1);
    WriteVar(t.ReleaseY, -1);
    WriteVar(t.ReleaseButton, 0);
    t.On = 0;
    SUB_ToggleYield();
}
