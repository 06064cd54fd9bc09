// The main window's handlers of keys, menu commands, window messages and the
// mouse, which SYS_WndProc dispatches.  Each returns at once with 0 while
// GameThreadStop is set, takes GameLock for its changes (unless it says
// otherwise) and never runs script commands: it changes shared state that
// the frame loop and the idle pass act on.
#pragma once

#include "platform/os_thread.h"
#include "platform/os_types.h"
#include "shell/sys_globals.h"

// Holds GameLock for a handler's changes.
struct SYS_GameLocked {
    SYS_GameLocked() { OS_EnterCriticalSection(&GameLock); }
    ~SYS_GameLocked() { OS_LeaveCriticalSection(&GameLock); }
};

OS_LRESULT SYS_OnKeyDown(u32 vk);
OS_LRESULT SYS_OnKeyUp(u32 vk);
// Alt, F4 and the other system keys.
OS_LRESULT SYS_OnSysKeyDown(u32 vk);
OS_LRESULT SYS_OnSysKeyUp(u32 vk);
// Menu commands and the edit boxes' focus notifications.
OS_LRESULT SYS_OnCommand(OS_WPARAM wParam, OS_LPARAM lParam);
OS_LRESULT SYS_OnMenuSelect(OS_WPARAM wParam);
OS_LRESULT SYS_OnSize(u32 sizeType);
OS_LRESULT SYS_OnKillFocus(OS_HWND receiver);
OS_LRESULT SYS_OnPaint(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

// The mouse: moves, presses and releases of both buttons at client
// position x, y, and one wheel notch (wParam's high word is the delta).
OS_LRESULT SYS_OnMouseMove(void);
OS_LRESULT SYS_OnLeftDown(i32 x, i32 y);
OS_LRESULT SYS_OnLeftUp(i32 x, i32 y);
OS_LRESULT SYS_OnRightDown(i32 x, i32 y);
OS_LRESULT SYS_OnRightUp(i32 x, i32 y);
OS_LRESULT SYS_OnMouseWheel(OS_WPARAM wParam);

// A running drag of the message window ends and the pointer is free again.
void SYS_EndMsgDrag(void);
// None of Enter, Space, Esc, Home, End, Page Up and Page Down is held (Ctrl
// may be); NoKeyHeld: Ctrl is not held either.
bool SYS_KeysFree(void);
bool SYS_NoKeyHeld(void);
// The player hid the message window over a page of text.
bool SYS_WindowHiddenByUser(void);
// Skipping ends: HoldSkip, SkipMode and CtrlHeld cleared, the page redrawn.
void SYS_EndSkipping(void);
// The commands that the window menu and the full-screen menu bar share: each
// returns whether it acted.  Skip: SkipMode on, when skipping may start;
// Save and Load: their request, unless a system scene runs (or a snapshot
// waits, for Save).
bool SYS_SkipFromMenu(void);
bool SYS_SaveFromMenu(void);
bool SYS_LoadFromMenu(void);
// Auto/Manual: the mode toggled and the item's text with it, in the menu
// given (by item id), and the window's menu bar drawn.
void SYS_ToggleAutoMenu(OS_HMENU menu, u32 id, OS_HWND wnd);
// The window that takes the focus belongs to the game (the main window, the
// full-screen menu bar, an editable text-input box).
bool SYS_FocusStaysWithGame(OS_HWND receiver);
// The redraws after a skip ends: the name plate, the text and the choices
// that the page shows.
void SYS_RedrawAfterSkip(void);
