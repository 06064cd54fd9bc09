// The main window's mouse: a click ends the page, makes a choice, drags the
// message window or steps through the backlog; the right button's hold
// skips and its click shows the window or leaves the backlog; the wheel
// steps through the backlog; and the presses and releases reach the scripts'
// mouse waits and click tracking.  A press is taken only while no
// conflicting key or button is held, and only a taken press's release acts.
#include "graphics/disp.h"
#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"
#include "shell/sys_input.h"

namespace {

#define BUTTON_LEFT 1
#define BUTTON_RIGHT 2

// IntVars[n] = v, written through to the system save file when persistent.
void WriteVar(u16 n, i32 v) {
    if (n < INTVAR_COUNT) IntVars[n] = v;
    SUB_SaveGlobalAt(n, v);
}

// Strictly inside a hit area of the message window.
u32 Inside(const UiRect& r, i32 x, i32 y) { return r.Left < x && x < r.Right && r.Top < y && y < r.Bottom ? 1 : 0; }

// Any input shows the pointer that the idle pass hid in full screen.
void PointerSeen(void) {
    OS_EnterCriticalSection(&CursorLock);
    if (CursorShown == 0) {
        OS_ShowCursor(TRUE);
        CursorShown = 1;
    }
    OS_LeaveCriticalSection(&CursorLock);
    LastInputTime = NowMs;
}

// A press: the first one of a mouse wait records its point and button; a
// press of click tracking, when the script has taken the last one, stores
// its point and button.
void PressReachesScript(MouseWaitRec& wait, MouseTrackRec& track, u8 button, i32 x, i32 y) {
    if (wait.Active && wait.PressButton == 0) {
        wait.PressButton = button;
        wait.PressX = (u16)x;
        wait.PressY = (u16)y;
    }
    if (track.On && SUB_VarValue(track.PressButton) == 0) {
        WriteVar(track.PressX, x);
        WriteVar(track.PressY, y);
        WriteVar(track.PressButton, button);
    }
}

// The release of the button that pressed: the mouse wait stores the point
// (the release point in the scenario, the press point in the system scene)
// and the button and ends; click tracking stores the release.
void ReleaseReachesScript(MouseWaitRec& wait, MouseTrackRec& track, u8 button, i32 x, i32 y, bool pressPoint) {
    if (wait.Active && wait.PressButton == button) {
        WriteVar(wait.X, pressPoint ? wait.PressX : x);
        WriteVar(wait.Y, pressPoint ? wait.PressY : y);
        WriteVar(wait.Button, button);
        wait.Active = 0;
    }
    if (track.On && SUB_VarValue(track.PressButton) == button) {
        WriteVar(track.ReleaseX, x);
        WriteVar(track.ReleaseY, y);
        WriteVar(track.ReleaseButton, button);
    }
}

// A press on the drag handle: the pointer is kept where the window's
// reference position stays within 0 to its limits.
void StartDrag(i32 x, i32 y) {
    OS_POINT tl{x - (i32)MsgWindowX, y - (i32)MsgWindowY};
    OS_POINT br{tl.x + (i32)MsgWindowMaxX, tl.y + (i32)MsgWindowMaxY};
    OS_ClientToScreen(MainWnd, &tl);
    OS_ClientToScreen(MainWnd, &br);
    MsgDragOrigin = OS_RECT{tl.x, tl.y, br.x, br.y};
    OS_ClipCursor(&MsgDragOrigin);
    OS_EnterCriticalSection(&CursorLock);
    MsgDragActive = 1;
    MsgDragLastX = x;
    MsgDragLastY = y;
    OS_LeaveCriticalSection(&CursorLock);
}

void LeftDownScenario(i32 x, i32 y) {
    PressReachesScript(MouseWait, MouseTrack, BUTTON_LEFT, x, y);
    if (RightDown || !SYS_KeysFree()) return;
    // The release shows the window the player hid.
    if (SYS_WindowHiddenByUser()) {
        LeftDown = 1;
        return;
    }
    if (ChoiceActive) {
        SUB_ChoicePress(x, y);
        LeftDown = 1;
        return;
    }
    const UiGeometryRec& g = UiGeometry;
    MsgWindowArea = (u8)((PageWait ? 1 : 0) * (3 * Inside(g.MsgButtonBArea, x, y) + 2 * Inside(g.MsgButtonAArea, x, y) +
                                               Inside(g.MsgDragArea, x, y)));
    if (MsgWindowArea == 1 && !MsgDragActive) StartDrag(x, y);
    if (MsgWindowArea == 2) BacklogBackPressed = 1;
    if (MsgWindowArea == 3) BacklogFwdPressed = 1;
    LeftDown = 1;
}

void LeftDownSystemScene(i32 x, i32 y) {
    PressReachesScript(MouseWait2nd, MouseTrack2nd, BUTTON_LEFT, x, y);
    if (RightDown || !SYS_KeysFree()) return;
    if (!SYS_WindowHiddenByUser()) {
        // A click ends the system scene's waits that may be skipped.
        if (!TimeWait2nd.NotSkippable) TimeWait2nd.Active = 0;
        if (!TimerWait2nd.NotSkippable) TimerWait2nd.Active = 0;
        SysWait = 0;
        if (HoldSkip || SkipMode) {
            DISP_LayerFinishAll();
            ChoiceRedraw |= ChoiceActive;
        }
    }
    LeftDown = 1;
}

void LeftUpScenario(i32 x, i32 y) {
    ReleaseReachesScript(MouseWait, MouseTrack, BUTTON_LEFT, x, y, false);
    if (MsgDragActive) {
        SYS_EndMsgDrag();
        LeftDown = 0;
        return;
    }
    if (ChoicePressPending) {
        // Made when the pointer is still on the pressed choice; otherwise the
        // highlight follows the pointer again.
        SUB_ChoiceRelease();
        LeftDown = 0;
        return;
    }
    if (SYS_WindowHiddenByUser()) {
        SUB_MsgWindowShow();
        MsgWindowArea = 0;
        LeftDown = 0;
        return;
    }
    const UiGeometryRec& g = UiGeometry;
    if (MsgWindowArea == 2) {
        if (Inside(g.MsgButtonAArea, x, y))
            SUB_BacklogBack();
        else
            BacklogBackArmed = 0;
    } else if (MsgWindowArea == 3) {
        if (Inside(g.MsgButtonBArea, x, y))
            SUB_BacklogNext();
        else
            BacklogFwdArmed = 0;
    } else {
        SUB_PageNext();
        if (BacklogActive) {
            SUB_BacklogExit();
            WindowRedraw = TextRedraw = 1;
        }
    }
    MsgWindowArea = 0;
    LeftDown = 0;
}

}  // namespace

OS_LRESULT SYS_OnMouseMove(void) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    PointerSeen();
    // The pointer takes the choice highlight back from the keyboard.
    ChoiceKeyHover = CHOICE_NONE;
    return 0;
}

OS_LRESULT SYS_OnLeftDown(i32 x, i32 y) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    PointerSeen();
    if (!ChoiceActive && SkipMode) SkipMode = 0;
    if (!SysSceneActive)
        LeftDownScenario(x, y);
    else
        LeftDownSystemScene(x, y);
    return 0;
}

OS_LRESULT SYS_OnLeftUp(i32 x, i32 y) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (!LeftDown) return 0;
    if (!SysSceneActive) {
        LeftUpScenario(x, y);
    } else {
        ReleaseReachesScript(MouseWait2nd, MouseTrack2nd, BUTTON_LEFT, x, y, true);
        LeftDown = 0;
    }
    return 0;
}

OS_LRESULT SYS_OnRightDown(i32 x, i32 y) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    PointerSeen();
    if (!SysSceneActive) {
        PressReachesScript(MouseWait, MouseTrack, BUTTON_RIGHT, x, y);
        if (LeftDown || !SYS_KeysFree()) return 0;
        // The hold of the button skips (the frame loop times it).
        if (!SYS_WindowHiddenByUser() && !LoadPending && !TitlePending && !TitleFadeIn && !BacklogActive &&
            !ChoiceActive && !HoldSkip && SkipAllowed)
            RightHoldPending = 1;
    } else {
        PressReachesScript(MouseWait2nd, MouseTrack2nd, BUTTON_RIGHT, x, y);
    }
    if (!LeftDown && SYS_KeysFree()) RightDown = 1;
    return 0;
}

OS_LRESULT SYS_OnRightUp(i32 x, i32 y) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (!RightDown) return 0;
    RightHoldPending = 0;
    RightHoldStart = 0;
    if (HoldSkip && !CtrlHeld) {
        HoldSkip = 0;
        SYS_RedrawAfterSkip();
    }
    if (!SysSceneActive) {
        ReleaseReachesScript(MouseWait, MouseTrack, BUTTON_RIGHT, x, y, false);
        if (!MessageWindowShown) {
            SUB_MsgWindowShow();
        } else if (BacklogActive) {
            SUB_BacklogExit();
            WindowRedraw = TextRedraw = 1;
        }
    } else {
        ReleaseReachesScript(MouseWait2nd, MouseTrack2nd, BUTTON_RIGHT, x, y, true);
    }
    RightDown = 0;
    return 0;
}

OS_LRESULT SYS_OnMouseWheel(OS_WPARAM wParam) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (SYS_WindowHiddenByUser() || CursorShown == 0) return 0;
    LastInputTime = NowMs;
    if (!MessageWindowShown || !PageWait || !SYS_NoKeyHeld() || LeftDown) return 0;
    // One notch a step; a delta of several notches at once does nothing.
    u16 delta = OS_HIWORD(wParam);
    if (delta == 0x0078)
        SUB_BacklogBack();
    else if (delta == 0xFF88)
        SUB_BacklogNext();
    return 0;
}
