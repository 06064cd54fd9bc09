// The END and RESTART questions, and the control procedures that show the
// game's cursor over the controls of the system's dialogs.
#include <cstdio>

#include "platform/os_dialog.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"

// Asks the player to confirm quitting or going back to the title, in two modeless dialogs that
// share their layout, answering and opening code. Opening one creates its window, which lays
// itself out on WM_INITDIALOG, and then disables the main window. An answer is not returned to the
// caller: it is left in global flags together with a close request, and the dialog window itself
// is not destroyed here. The buttons are subclassed while a question is open, and a small table
// keeps the procedure each control had before.
#define END_TEXT 30
#define END_YES 31
#define END_NO 32
#define RESTART_TEXT 40
#define RESTART_YES 41
#define RESTART_NO 42

// ---- control subclassing ------------------------------------------------------------
// One saved old procedure per subclassed control.
#define SUBCLASS_SLOTS 64
struct SubclassSlot {
    OS_HWND Control;
    OS_WNDPROC OldProc;
};
// A zero Control marks a free slot, so the zero-initialised table starts out empty.
static SubclassSlot Subclassed[SUBCLASS_SLOTS];

// A null result means the control is not subclassed; SYS_SubclassControl relies on this to avoid
// saving its own procedure as the old one, which would make the call recurse without end.
static OS_WNDPROC OldProcOf(OS_HWND wnd) {
    for (const SubclassSlot& s : Subclassed)
        if (s.Control == wnd) return s.OldProc;
    return nullptr;
}

void SYS_SubclassControl(OS_HWND dlg, int id, OS_WNDPROC proc) {
    OS_HWND ctrl = OS_GetDlgItem(dlg, id);
    if (!ctrl || OldProcOf(ctrl)) return;
    // Slots of destroyed windows are taken again, so a control that went away without being
    // unsubclassed does not use one up for good. With all 64 held by live windows the control
    // simply keeps its own procedure.
    for (SubclassSlot& s : Subclassed)
        if (!s.Control || !OS_IsWindow(s.Control)) {
            // The slot is filled before the new procedure goes in, so that procedure can find its
            // predecessor from its first message on.
            s.Control = ctrl;
            s.OldProc = (OS_WNDPROC)OS_GetWindowLong(ctrl, GWL_WNDPROC);
            OS_SetWindowLong(ctrl, GWL_WNDPROC, (intptr_t)proc);
            return;
        }
}

void SYS_UnsubclassControl(OS_HWND dlg, int id) {
    OS_HWND ctrl = OS_GetDlgItem(dlg, id);
    for (SubclassSlot& s : Subclassed)
        if (ctrl && s.Control == ctrl) {
            OS_SetWindowLong(ctrl, GWL_WNDPROC, (intptr_t)s.OldProc);
            s.Control = 0;
            s.OldProc = nullptr;
        }
}

OS_LRESULT SYS_CursorSubclassProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    // The message ends here: passing it on would let the default handling put the class cursor
    // back.
    if (msg == WM_SETCURSOR) {
        OS_SetCursor(GameCursor);
        return 0;
    }
    return OS_CallWindowProc(OldProcOf(wnd), wnd, msg, wParam, lParam);
}

OS_LRESULT SYS_EditCursorSubclassProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    if (msg == WM_SETCURSOR) {
        // The low word of lParam is the hit-test code, signed because some codes are negative.
        // Only the text area gets the I-beam; borders and scroll bars keep the game's cursor.
        OS_SetCursor((i16)OS_LOWORD(lParam) == HTCLIENT ? OS_LoadCursor(IDC_IBEAM) : GameCursor);
        return 0;
    }
    return OS_CallWindowProc(OldProcOf(wnd), wnd, msg, wParam, lParam);
}

// ---- the two questions -------------------------------------------------------------------

// Fonts, rectangles, caption, size and position shared by both dialogs.
static void LayOut(OS_HWND dlg, int textId, int yesId, int noId, int textX, int textW, const char* captionFormat,
                   bool isEnd) {
    OS_SendMessage(OS_GetDlgItem(dlg, textId), WM_SETFONT, (OS_WPARAM)DialogFont, TRUE);
    OS_SendMessage(OS_GetDlgItem(dlg, yesId), WM_SETFONT, (OS_WPARAM)DialogFont, TRUE);
    OS_SendMessage(OS_GetDlgItem(dlg, noId), WM_SETFONT, (OS_WPARAM)DialogFont, TRUE);
    OS_MoveWindow(OS_GetDlgItem(dlg, textId), textX, 18, textW, 12, FALSE);
    OS_MoveWindow(OS_GetDlgItem(dlg, yesId), 18, 48, 70, 24, FALSE);
    OS_MoveWindow(OS_GetDlgItem(dlg, noId), 112, 48, 70, 24, FALSE);
    // The END question moves the focus to its "no" button at once.
    if (isEnd) OS_SetFocus(OS_GetDlgItem(dlg, noId));

    char caption[300];
    snprintf(caption, sizeof caption, captionFormat, ShortTitle);
    OS_SetWindowText(dlg, caption);

    i32 frameX = OS_GetSystemMetrics(SM_CXFIXEDFRAME), frameY = OS_GetSystemMetrics(SM_CYFIXEDFRAME);
    // The client area is 200 by 90: the buttons span 18 to 88 and 112 to 182, and end at row 72,
    // which leaves a margin of 18 at the right and at the bottom.
    i32 width = 2 * frameX + 200;
    i32 height = OS_GetSystemMetrics(SM_CYCAPTION) + 2 * frameY + 90;
    i32 x, y;
    // Tested before FullScreen, so a game minimised from full screen gets its END question centred
    // on the desktop, not in the 640 by 480 screen.
    if (isEnd && (Minimized || MinimizedFromFullScreen)) {
        OS_RECT desk;
        OS_GetWindowRect(OS_GetDesktopWindow(), &desk);
        x = (desk.right - width) / 2;
        y = (desk.bottom - height) / 2;
    } else if (FullScreen) {
        x = (640 - width) / 2;
        y = (480 - height) / 2;
    } else {
        // Centred over the game area, then moved to screen coordinates. With a 3 pixel frame,
        // width is 206 and x is 217 + WindowX + 3.
        x = (640 - width) / 2 + WindowX + frameX;
        y = (480 - height) / 2 + WindowY + OS_GetSystemMetrics(SM_CYCAPTION) + OS_GetSystemMetrics(SM_CYMENU) + frameY;
    }
    OS_MoveWindow(dlg, x, y, width, height, FALSE);

    SYS_SubclassControl(dlg, yesId, SYS_CursorSubclassProc);
    SYS_SubclassControl(dlg, noId, SYS_CursorSubclassProc);
    OS_SetCursor(GameCursor);
    OS_SetFocus(OS_GetDlgItem(dlg, noId));
}

int SYS_OtherGameDialogOpen(OS_HWND dlg) {
    const struct {
        OS_HWND Wnd;
        u32 Closing;
    } dialogs[] = {{EndDlgWnd, EndDlgCloseRequest},
                   {RestartDlgWnd, RestartDlgCloseRequest},
                   {OptionDlgWnd, OptionDlgCloseRequest}};
    // A dialog already asked to close counts as gone even while its window still exists, and
    // OS_IsWindow rules out handles left from destroyed ones.
    for (const auto& d : dialogs)
        if (d.Wnd && d.Wnd != dlg && !d.Closing && OS_IsWindow(d.Wnd)) return 1;
    return 0;
}

// The answer of either dialog: the old procedures back, then the close.  The
// main window stays disabled while another dialog of the game is open.
static intptr_t Answer(OS_HWND dlg, int yesId, int noId, u32* yesFlag, u32* closeRequest, bool yes) {
    SYS_UnsubclassControl(dlg, yesId);
    SYS_UnsubclassControl(dlg, noId);
    // A "no" leaves the flag as it was; only the close request tells that an answer came.
    if (yes) *yesFlag = 1;
    FocusMainRequest = 1;
    *closeRequest = 1;
    // With both questions open, the first answer leaves the main window disabled and the second
    // enables it, even if the first window has not gone yet.
    if (!SYS_OtherGameDialogOpen(dlg)) OS_EnableWindow(MainWnd, TRUE);
    return TRUE;
}

intptr_t SYS_EndDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM) {
    switch (msg) {
        case WM_SETCURSOR: OS_SetCursor(GameCursor); return TRUE;
        case WM_INITDIALOG: LayOut(dlg, END_TEXT, END_YES, END_NO, 62, 80, "%s - 終了", true); return TRUE;
        case WM_COMMAND:
            switch (OS_LOWORD(wParam)) {
                case END_YES: return Answer(dlg, END_YES, END_NO, &EndDlgYes, &EndDlgCloseRequest, true);
                case END_NO:
                // IDCANCEL is what the dialog manager sends for Esc and the close box, so both
                // count as "no".
                case IDCANCEL: return Answer(dlg, END_YES, END_NO, &EndDlgYes, &EndDlgCloseRequest, false);
                default: return FALSE;
            }
        default: return FALSE;
    }
}

intptr_t SYS_RestartDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM) {
    switch (msg) {
        case WM_SETCURSOR: OS_SetCursor(GameCursor); return TRUE;
        case WM_INITDIALOG:
            LayOut(dlg, RESTART_TEXT, RESTART_YES, RESTART_NO, 42, 120, "%s - タイトルに戻る", false);
            return TRUE;
        case WM_COMMAND:
            switch (OS_LOWORD(wParam)) {
                case RESTART_YES:
                    return Answer(dlg, RESTART_YES, RESTART_NO, &RestartDlgYes, &RestartDlgCloseRequest, true);
                case RESTART_NO:
                case IDCANCEL:
                    return Answer(dlg, RESTART_YES, RESTART_NO, &RestartDlgYes, &RestartDlgCloseRequest, false);
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// Opens a question over the main window, or brings it forward when it is
// open already (one window per question).
static void OpenQuestion(OS_HWND* wnd, const char* templateName, OS_DLGPROC proc, int noId) {
    if (*wnd && OS_IsWindow(*wnd)) {
        OS_ShowWindow(*wnd, SW_SHOW);
        OS_SetFocus(OS_GetDlgItem(*wnd, noId));
        return;
    }
    *wnd = OS_CreateDialogParam(templateName, MainWnd, proc, 0);
    OS_ShowWindow(*wnd, SW_SHOW);
    // A modeless dialog does not disable its owner by itself; Answer undoes this.
    OS_EnableWindow(MainWnd, FALSE);
}

void SYS_OpenEndDialog(void) { OpenQuestion(&EndDlgWnd, "END", SYS_EndDlgProc, END_NO); }

void SYS_OpenRestartDialog(void) { OpenQuestion(&RestartDlgWnd, "RESTART", SYS_RestartDlgProc, RESTART_NO); }
