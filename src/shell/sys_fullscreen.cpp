// Full screen: entering it, the other windows' placements around the display
// change, and the full-screen menu bar.  Leaving it is the idle pass's work
// (and the shutdown's).
#include "graphics/disp_globals.h"
#include "platform/os_dialog.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_input.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "sound/snd_sound.h"

void SYS_EnterFullScreen(void) {
    // Entered by the menu while the window still counts as minimised from
    // full screen (nothing minimised it, as without a window manager): it
    // is minimised no more, the sound comes back here, and the maximise
    // below does not enter again.
    if (MinimizedFromFullScreen) {
        MinimizedFromFullScreen = 0;
        Minimized = 0;
        SND_ApplyVolumes();
    }
    // 1, 2.
    FullScreen = 1;
    FocusChangeExpected = 1;
    SavedWindowPlacementCount = 0;
    OS_EnumWindows(SYS_SaveWindowPlacementProc, 0);
    // 3, 4.  The screen saver's setting is given back when full screen ends.
    ScreenSaverWasActive = OS_ScreenSaverActive() ? 1 : 0;
    OS_SetScreenSaverActive(FALSE);
    LastInputTime = OS_timeGetTime();
    // 5, 6.
    OS_ShowWindow(OS_FindWindow("Shell_TrayWnd", nullptr), SW_HIDE);
    OS_SetMenu(MainWnd, 0);
    FullScreenMenuShown = 0;
    OS_SetWindowLong(MainWnd, GWL_STYLE, WS_VISIBLE);
    OS_SetWindowPos(MainWnd, OS_HWND_TOP, 0, 0, GAME_WIDTH, GAME_HEIGHT, SWP_FRAMECHANGED);
    // 7, 8.
    OS_ChangeDisplaySettings(&FullScreenMode, 0);
    OS_ShowWindow(MainWnd, SW_MAXIMIZE);
    // 9, 10.  The bar is made hidden; the menu updates now work on its menu.
    FullScreenMenuWnd = OS_CreateDialogParam("FULLSCREENMENU", MainWnd, SYS_FullScreenMenuDlgProc, 0);
    FullScreenMenu = OS_GetMenu(FullScreenMenuWnd);
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    SYS_UpdateAutoMenu();
    // 11.
    OS_SetFocus(MainWnd);
    FocusChangeExpected = 0;
}

int SYS_SaveWindowPlacementProc(OS_HWND wnd, OS_LPARAM) {
    if (wnd == MainWnd || !OS_IsWindowVisible(wnd) || OS_GetWindowTextLength(wnd) < 1) return TRUE;
    if (SavedWindowPlacementCount >= SAVED_PLACEMENTS_MAX) return TRUE;
    SavedWindowPlacement& r = SavedWindowPlacements[SavedWindowPlacementCount];
    r.Window = wnd;
    r.Placement.length = 44;
    OS_GetWindowPlacement(wnd, &r.Placement);
    SavedWindowPlacementCount++;
    return TRUE;
}

int SYS_RestoreWindowPlacementProc(OS_HWND wnd, OS_LPARAM) {
    for (u32 i = 0; i < SavedWindowPlacementCount; i++)
        if (SavedWindowPlacements[i].Window == wnd) {
            OS_SetWindowPlacement(wnd, &SavedWindowPlacements[i].Placement);
            break;
        }
    return TRUE;
}

void SYS_RestoreOtherWindows(void) {
    OS_ShowWindow(OS_FindWindow("Shell_TrayWnd", nullptr), SW_SHOWNORMAL);
    OS_EnumWindows(SYS_RestoreWindowPlacementProc, 0);
}

void SYS_HideAuxWindow(void) {
    OS_ShowWindow(FullScreenMenuWnd, SW_HIDE);
    OS_SetFocus(MainWnd);
    FullScreenMenuShown = 0;
    MenuPopupOpen = 0;
    DialogOpen = 0;
}

namespace {

// A question or the settings over the game, owned by the main window.
void OpenDialogFromBar(void) {
    SYS_HideAuxWindow();
    FocusChangeExpected = 1;
    DialogOpen = 1;
}

// The focus goes to another program: the bar hides, skipping stops, and the
// idle pass leaves full screen.
void BarFocusLost(OS_HWND receiver) {
    FullScreenFocusLost = SYS_FocusStaysWithGame(receiver) ? 0 : 1;
    if (!FullScreenFocusLost) return;
    SYS_HideAuxWindow();
    if (HoldSkip || SkipMode) SYS_EndSkipping();
}

// The bar's commands, each with GameLock held; FALSE for ids it does not
// know.
intptr_t BarCommand(OS_HWND dlg, u32 id) {
    switch (id) {
        case FSMENU_TITLE:
            if (!SysSceneActive) {
                if (HoldSkip || SkipMode) SYS_EndSkipping();
                OpenDialogFromBar();
                SYS_OpenRestartDialog();
            }
            return TRUE;
        case FSMENU_WINDOW:
            SYS_HideAuxWindow();
            WindowModeRequest = 1;
            return TRUE;
        case FSMENU_SKIP:
            if (SYS_SkipFromMenu()) SYS_HideAuxWindow();
            return TRUE;
        case FSMENU_SAVE:
            if (SYS_SaveFromMenu()) SYS_HideAuxWindow();
            return TRUE;
        case FSMENU_LOAD:
            if (SYS_LoadFromMenu()) SYS_HideAuxWindow();
            return TRUE;
        case FSMENU_AUTO: SYS_ToggleAutoMenu(FullScreenMenu, FSMENU_AUTO, dlg); return TRUE;
        case FSMENU_SETTINGS:
            OpenDialogFromBar();
            SYS_OpenOptionDialog();
            return TRUE;
        default: SYS_HideAuxWindow(); return FALSE;
    }
}

}  // namespace

intptr_t SYS_FullScreenMenuDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM) {
    // Nothing after the shutdown has begun (its locks go with the window).
    if (GameThreadStop && msg != WM_INITDIALOG) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: OS_MoveWindow(dlg, 0, 0, GAME_WIDTH, FullScreenMenuHideY, FALSE); return TRUE;
        case WM_SETCURSOR:
            OS_EnterCriticalSection(&CursorLock);
            if (CursorShown) OS_SetCursor(GameCursor);
            OS_LeaveCriticalSection(&CursorLock);
            return TRUE;
        case WM_MOUSEMOVE: {
            SYS_GameLocked lock;
            if (!CursorShown) {
                OS_ShowCursor(TRUE);
                CursorShown = 1;
            }
            return FALSE;
        }
        case WM_KILLFOCUS: {
            if (FocusChangeExpected) return TRUE;
            SYS_GameLocked lock;
            BarFocusLost((OS_HWND)wParam);
            return TRUE;
        }
        case WM_SYSKEYDOWN: {
            SYS_GameLocked lock;
            if (wParam == VK_F4) {
                // Alt+F4 asks the quit question as on the main window.
                SYS_HideAuxWindow();
                OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
            }
            return TRUE;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            SYS_GameLocked lock;
            OS_POINT p;
            if (OS_GetCursorPos(&p) && OS_ScreenToClient(MainWnd, &p)) {
                MouseX = p.x;
                MouseY = p.y;
            }
            if (FullScreenMenuShown && MouseY > FullScreenMenuHideY) SYS_HideAuxWindow();
            MenuPopupOpen = 0;
            return TRUE;
        }
        case WM_MENUSELECT: {
            u32 id = OS_LOWORD(wParam), flags = OS_HIWORD(wParam);
            if ((id == FSMENU_TITLE || id == FSMENU_SAVE || id == FSMENU_LOAD || id == FSMENU_AUTO) &&
                (flags & (MF_GRAYED | MF_DISABLED))) {
                // A greyed item closes the menu; the bar keeps the focus.
                OS_SetFocus(MainWnd);
                OS_SetFocus(dlg);
            }
            return FALSE;
        }
        case WM_COMMAND: {
            u32 id = OS_LOWORD(wParam);
            if (id == FSMENU_QUIT) {
                {
                    SYS_GameLocked lock;
                    SYS_HideAuxWindow();
                }
                // As the window menu's Quit: the quit question (or the
                // shutdown, which waits for the game thread) runs without
                // GameLock.
                OS_SendMessage(MainWnd, WM_CLOSE, 0, 0);
                return TRUE;
            }
            SYS_GameLocked lock;
            return BarCommand(dlg, id);
        }
        default: return FALSE;
    }
}
