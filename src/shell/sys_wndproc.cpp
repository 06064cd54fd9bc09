// The main window's procedure: the quit question and the shutdown on a
// confirmed or forced WM_CLOSE, WM_DESTROY, and the dispatch of the keys,
// the mouse, the menu commands and the window messages to their handlers.
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"
#include "shell/sys_input.h"
#include "shell/sys_main.h"
#include "sound/snd_mixer.h"
#include "sound/snd_sound.h"

static OS_LRESULT OnClose(void) {
    if (GameThreadStop) return 0;
    if (AskBeforeQuit == 1) {
        FocusChangeExpected = 1;
        DialogOpen = 1;
        SYS_OpenEndDialog();
        if (!QuitConfirmed && !ForcedQuit) return 0;
    }
    if (!ForcedQuit && !QuitConfirmed) return 0;

    // The game thread leaves at the top of its next iteration, so it does not
    // hold GameLock once it has ended.
    GameThreadStop = 1;
    OS_WaitForThread(GameThreadHandle, OS_INFINITE);
    OS_CloseThread(GameThreadHandle);
    GameThreadHandle = nullptr;

    SUB_SaveSettings();

    // Open text-input boxes go without keeping their text.
    for (int k = 0; k < 2; k++)
        if (TextBoxes[k].InUse) SYS_CloseTextBox(&TextBoxes[k], 0);
    for (int k = 0; k < 2; k++)
        if (EditBoxes[k].InUse) SYS_CloseTextBox(&EditBoxes[k], 0);

    // 7. The movie, with the player that played it.
    MOV_Shutdown();
    // 8, 9. Every sound channel and its thread, then the device.
    SND_Shutdown();

    SND_MixerRestore();

    // Back to the window; FullScreen stays 1, the settings were written.
    if (FullScreen == 1) {
        SYS_RestoreWindowMode(0x10CA0000, 0);
        SYS_RestoreOtherWindows();
    }

    SYS_FreeGdi();
    SYS_FreeAll();
    OS_CloseMutex(SingleInstanceMutex);
    SingleInstanceMutex = 0;
    OS_DestroyWindow(MainWnd);
    return 0;
}

OS_LRESULT SYS_WndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE: return OnClose();
        case WM_SETCURSOR:
            if (GameThreadStop) return 0;
            OS_EnterCriticalSection(&CursorLock);
            if (CursorShown == 1) OS_SetCursor(GameCursor);
            OS_LeaveCriticalSection(&CursorLock);
            return 0;
        case WM_GETMINMAXINFO:
        case WM_MOVE:
            // The window position kept for the next start and for placing
            // dialogs over the game area; also after a move, so the position
            // saved at exit is where the window is.
            if (GameThreadStop) return 0;
            if (!FullScreen && !Minimized && !MinimizedFromFullScreen) {
                OS_RECT rc;
                if (OS_GetWindowRect(MainWnd, &rc)) {
                    OS_EnterCriticalSection(&GameLock);
                    WindowX = rc.left;
                    WindowY = rc.top;
                    OS_LeaveCriticalSection(&GameLock);
                }
            }
            return 0;
        case WM_KEYDOWN: return SYS_OnKeyDown((u32)wParam);
        case WM_KEYUP: return SYS_OnKeyUp((u32)wParam);
        case WM_SYSKEYDOWN: return SYS_OnSysKeyDown((u32)wParam);
        case WM_SYSKEYUP: return SYS_OnSysKeyUp((u32)wParam);
        case WM_COMMAND: return SYS_OnCommand(wParam, lParam);
        case WM_MENUSELECT: return SYS_OnMenuSelect(wParam);
        case WM_MOUSEMOVE: return SYS_OnMouseMove();
        case WM_LBUTTONDOWN: return SYS_OnLeftDown(OS_GET_X_LPARAM(lParam), OS_GET_Y_LPARAM(lParam));
        case WM_LBUTTONUP: return SYS_OnLeftUp(OS_GET_X_LPARAM(lParam), OS_GET_Y_LPARAM(lParam));
        case WM_RBUTTONDOWN: return SYS_OnRightDown(OS_GET_X_LPARAM(lParam), OS_GET_Y_LPARAM(lParam));
        case WM_RBUTTONUP: return SYS_OnRightUp(OS_GET_X_LPARAM(lParam), OS_GET_Y_LPARAM(lParam));
        case WM_MOUSEWHEEL: return SYS_OnMouseWheel(wParam);
        case WM_SIZE: return SYS_OnSize((u32)wParam);
        case WM_KILLFOCUS: return SYS_OnKillFocus((OS_HWND)wParam);
        case WM_PAINT: return SYS_OnPaint(wnd, msg, wParam, lParam);
        case WM_IME_SETCONTEXT:
            // No default processing: the input method's own window never shows.
            if (GameThreadStop) return 0;
            return FullScreen ? 1 : 0;
        case MCIWNDM_NOTIFYMODE:
            // The MCI movie stopped: played again when it loops, else ended.
            MOV_OnNotifyMode((u32)lParam);
            return 0;
        case WM_DESTROY:
            OS_DeleteCriticalSection(&GameLock);
            OS_DeleteCriticalSection(&CursorLock);
            // A game ended by a fatal error exits with a failure.
            OS_PostQuitMessage(FatalQuit ? 1 : 0);
            return 0;
        default: return OS_DefWindowProc(wnd, msg, wParam, lParam);
    }
}
