// The message window's and the choices' steps of the render pass (see
// sys_msgpass.h).
#include "shell/sys_msgpass.h"

#include "graphics/disp_message.h"
#include "graphics/disp_screen.h"
#include "platform/os_gdi.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"

namespace {

// Strictly inside a hit area.
u32 Inside(const UiRect& r, i32 x, i32 y) { return r.Left < x && x < r.Right && r.Top < y && y < r.Bottom; }

// One backlog button: a press arms it, a step taken releases it; while armed
// it shows pressed when the pointer is on it.
void Button(u32* pressed, u32* armed, u32* done, u32* once, u32* hover, const UiRect& area) {
    if (*pressed) {
        *pressed = 0;
        *armed = 1;
        WindowRedraw = TextRedraw = 1;
    } else if (*done) {
        *done = 0;
        *armed = 0;
        *once = 0;
        WindowRedraw = TextRedraw = 1;
    }
    if (*armed) {
        u32 h = Inside(area, MouseX, MouseY);
        if (h != *hover) {
            *hover = h;
            WindowRedraw = TextRedraw = 1;
        }
    }
}

// The name plate and the text; the scenario form asks also for the
// script's consent and uses the text routine's result.
void MessageWindow(bool scenario) {
    if (!(FullRedraw || PageRedraw || TextRedraw || NameRedraw || WindowRedraw)) return;
    bool shown = MessageWindowShown && (!scenario || MsgScriptShown);
    if (LayerCacheValid) DISP_RestoreWindowBack();
    if (PageHasName && PageHasText && shown) DISP_DrawNamePlate();
    if (WindowRedraw) {
        WindowRedraw = 0;
        PresentFull = 1;
    }
    if (!(FullRedraw || PageRedraw || TextRedraw)) return;
    if (LayerCacheValid) DISP_RestoreTextBack();
    if (PageHasText && shown && DISP_DrawMessageText() && scenario) SkipSleep = 1;
    if (TextRedraw) {
        TextRedraw = 0;
        PresentFull = 1;
    }
}

// The pointer lies on choice i's normal bar.
bool InRow(u8 i) {
    return i < ChoiceCount && i < CHOICE_MAX && ChoiceHoverLeftX < MouseX && MouseX < ChoiceHoverRightX &&
           ChoiceRow[i].TopY < MouseY && MouseY < ChoiceRow[i].BottomY;
}

// Presents one choice's highlighted rectangle.
void PresentRow(u8 i) {
    if (i >= ChoiceCount || i >= CHOICE_MAX) return;
    ScreenRect r;
    if (DISP_ClipRect(ChoiceLeftX, ChoiceHiRow[i].TopY, ChoiceBarWidth, ChoiceSaveRows, &r))
        SYS_Present(r.X0, r.Y0, r.X1 - r.X0, r.Y1 - r.Y0);
}

}  // namespace

void SYS_PassDrag(void) {
    OS_EnterCriticalSection(&CursorLock);
    if (MsgDragActive) {
        i32 dx = MouseX - MsgDragLastX, dy = MouseY - MsgDragLastY;
        if (dx > 0) MsgWindowDirX = 1;
        if (dx < 0) MsgWindowDirX = 0;
        MsgWindowDirY = MouseY >= MsgDragLastY ? 1 : 0;
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        if (dx) SUB_WindowMoveX(dx);
        if (dy) SUB_WindowMoveY(dy);
        if (dx || dy) {
            // The window is erased at its old place before it moves there.
            if (LayerCacheValid) {
                DISP_RestoreWindowBack();
                DISP_RestoreTextBack();
            }
            SUB_WindowLayout();
            WindowRedraw = TextRedraw = 1;
            WaitIconSaved = 0;
            MsgDragLastX = MouseX;
            MsgDragLastY = MouseY;
        }
    }
    OS_LeaveCriticalSection(&CursorLock);
}

void SYS_PassBacklogButtons(void) {
    Button(&BacklogBackPressed, &BacklogBackArmed, &BacklogBackDone, &BacklogBackOnce, &BacklogBackHover,
           UiGeometry.MsgButtonAArea);
    Button(&BacklogFwdPressed, &BacklogFwdArmed, &BacklogFwdDone, &BacklogFwdOnce, &BacklogFwdHover,
           UiGeometry.MsgButtonBArea);
}

void SYS_PassMessageWindow(void) { MessageWindow(true); }
void SYS_PassMessageWindowSystemScene(void) { MessageWindow(false); }

void SYS_PassWaitIcon(void) {
    bool skipAllowed = SkipUnreadAllowed || MsgAlreadyRead;
    WaitIconOn = (HoldSkip == 0 || (skipAllowed && (SkipMode || HoldSkip))) && BacklogActive == 0 &&
                 MessageWindowShown && PageHasText && MsgScriptShown && PageWait;
    if (WaitIconOn) DISP_DrawWaitIcon();
}

void SYS_PassChoices(void) {
    if (!ChoiceActive) return;
    // 1. The choice under the pointer, while the game is in front.
    bool front = OS_GetForegroundWindow() == MainWnd;
    u8 scan = CHOICE_NONE;
    if (front && ChoiceKeyHover < ChoiceCount && ChoiceKeyHover < CHOICE_MAX)
        scan = ChoiceKeyHover;  // the keyboard's choice, until the pointer moves
    else if (front && ChoiceHoverLeftX < MouseX && MouseX < ChoiceHoverRightX)
        for (u32 i = 0; i < ChoiceCount && i < CHOICE_MAX; i++)
            if (ChoiceRow[i].TopY < MouseY && MouseY < ChoiceRow[i].BottomY) scan = (u8)i;
    // 2. A pressed choice stays highlighted only while the pointer is on it.
    if (ChoiceUnderCursor != CHOICE_NONE && InRow(ChoiceHover)) {
        if (!front) ChoiceHover = ChoiceUnderCursor = CHOICE_NONE;
    } else {
        ChoiceUnderCursor = scan;
        ChoiceHover = !ChoicePressPending ? scan : scan == ChoicePressIndex ? ChoicePressIndex : CHOICE_NONE;
    }
    if (!FullRedraw && !ChoiceRedraw) {
        // 3. Only the two bars whose highlight changed.
        if (ChoiceHover != ChoiceHoverPrev) {
            if (LayerCacheValid) DISP_RestoreChoiceHover();
            DISP_DrawChoiceHover();
            ChoiceHoverChanged = 1;
            if (ChoiceHover != CHOICE_NONE) SUB_ChoiceSound(ChoiceHoverSe, "qsn");
        } else {
            ChoiceHoverChanged = 0;
        }
        return;
    }
    // 4. Every bar.
    if (LayerCacheValid) DISP_RestoreChoices();
    DISP_DrawChoices();
    if (ChoiceHover != ChoiceHoverPrev && ChoiceHover != CHOICE_NONE) SUB_ChoiceSound(ChoiceHoverSe, "QSN");
    ChoiceHoverPrev = ChoiceUnderCursor;
    ChoiceRedraw = 0;
    PresentFull = 1;
}

void SYS_PassChoicesSystemScene(void) {
    if (!ChoiceActive) return;
    ChoiceHover = CHOICE_NONE;
    if (!FullRedraw && !ChoiceRedraw) return;
    if (LayerCacheValid) DISP_RestoreChoices();
    DISP_DrawChoices();
    ChoiceHoverPrev = ChoiceHover;
    ChoiceRedraw = 0;
    PresentFull = 1;
}

void SYS_PresentParts(void) {
    if (WaitIconOn && WaitIconSaved) {
        ScreenRect r;
        if (WaitIconChanged && DISP_ClipRect(WaitIconPosX, WaitIconPosY, FontSize, FontSize, &r))
            SYS_Present(r.X0, r.Y0, r.X1 - r.X0, r.Y1 - r.Y0);
        return;
    }
    if (ChoiceActive && LayerCacheValid && ChoiceHoverChanged) {
        PresentRow(ChoiceHover);
        PresentRow(ChoiceHoverPrev);
        ChoiceHoverPrev = ChoiceHover;
    }
}

void SYS_PresentedChoices(void) {
    if (ChoiceActive && ChoiceHoverChanged) ChoiceHoverPrev = ChoiceHover;
}
