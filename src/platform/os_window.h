// Windows, the message queue, menus, the pointer, keys and the input method.
//
// The layer keeps a retained model of every window: top-level windows (one
// real window per program, plus message boxes), dialogs drawn over it, and
// controls inside dialogs or over the game area.  Window procedures receive
// the messages the system handles; window-state changes that the program
// makes itself (show, minimise, restore, maximise, position, full screen,
// focus) deliver WM_SIZE, WM_GETMINMAXINFO, WM_MOVE and WM_KILLFOCUS inside
// the call.  Window procedures are never called with a layer lock held.
#pragma once

#include "platform/os_types.h"

// ---- messages ------------------------------------------------------------------
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETCURSOR 0x0020u
#define WM_GETMINMAXINFO 0x0024u
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_NOTIFY 0x004Eu
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_MENUSELECT 0x011Fu
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MOUSEWHEEL 0x020Au
#define WM_IME_SETCONTEXT 0x0281u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// The MCI movie window's messages, as the movie player sends and receives them.
#define MCIWNDM_NOTIFYMODE 0x0488u
#define MCIWNDM_PLAYFROM 0x047Au

// WM_SIZE types
#define SIZE_RESTORED 0u
#define SIZE_MINIMIZED 1u
#define SIZE_MAXIMIZED 2u

// WM_SETCURSOR hit-test codes (low word of lParam)
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTBORDER 18

// WM_COMMAND notification codes (high word of wParam)
#define BN_CLICKED 0u
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_MAXTEXT 0x0501u
#define CBN_SELCHANGE 1u

// Dialog command ids
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// WM_SYSCOMMAND and system-menu commands
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u

// ---- window styles (numbers as the program and its resources give them) -------
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TABSTOP 0x00010000u
#define DS_MODALFRAME 0x00000080u

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_MAXIMIZE 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define OS_HWND_TOP ((OS_HWND)0)
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u

// Get/SetWindowLong indices
#define GWL_WNDPROC (-4)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CYMENU 15
i32 OS_GetSystemMetrics(int index);

// ---- virtual keys ----------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F12 0x7B
// Letters and digits are their upper-case ASCII codes.

// 0x8000 set while the key is down (as the input events last told).
i16 OS_GetKeyState(int vk);
i16 OS_GetAsyncKeyState(int vk);

// ---- window classes and windows ------------------------------------------------
struct OS_WNDCLASS {
    const char* className;
    OS_WNDPROC proc;
    OS_HICON icon;        // from OS_LoadIcon
    OS_HCURSOR cursor;    // 0: the program sets it on WM_SETCURSOR
    const char* menuName; // menu resource given to windows of this class, may be null
};
// Returns 1; 0 when the class is already registered or lacks a procedure.
int OS_RegisterClass(const OS_WNDCLASS* wc);

// Built-in control classes: "EDIT", "BUTTON", "STATIC", and those of
// os_dialog.h.  Top-level windows use their outer rectangle in screen
// coordinates (OS_GetSystemMetrics gives the frame, caption and menu sizes
// that turn it into the client area); children use their parent's client
// coordinates.  For a child, menuOrId is its control id.
OS_HWND OS_CreateWindowEx(u32 exStyle, const char* className, const char* caption, u32 style, i32 x, i32 y,
                          i32 width, i32 height, OS_HWND parent, u32 menuOrId, void* param);
// Position or size chosen by the layer (top-level windows).
#define CW_USEDEFAULT ((i32)0x80000000)
int OS_DestroyWindow(OS_HWND wnd);
int OS_IsWindow(OS_HWND wnd);
int OS_ShowWindow(OS_HWND wnd, int cmd);  // returns 1 when it was visible
int OS_UpdateWindow(OS_HWND wnd);
int OS_IsWindowVisible(OS_HWND wnd);
int OS_IsIconic(OS_HWND wnd);
int OS_IsZoomed(OS_HWND wnd);
int OS_EnableWindow(OS_HWND wnd, int enable);  // returns 1 when it was disabled
int OS_IsWindowEnabled(OS_HWND wnd);
int OS_SetWindowText(OS_HWND wnd, const char* text);
int OS_GetWindowText(OS_HWND wnd, char* buf, int size);  // returns the length copied
int OS_GetWindowTextLength(OS_HWND wnd);
int OS_SetWindowPos(OS_HWND wnd, OS_HWND insertAfter, i32 x, i32 y, i32 cx, i32 cy, u32 flags);
int OS_MoveWindow(OS_HWND wnd, i32 x, i32 y, i32 width, i32 height, int repaint);
int OS_GetWindowRect(OS_HWND wnd, OS_RECT* rect);  // screen coordinates
int OS_GetClientRect(OS_HWND wnd, OS_RECT* rect);  // (0, 0, width, height)
// Grows a client rectangle to the outer rectangle of a top-level window of
// that style, with a menu bar when menu is 1.
int OS_AdjustWindowRect(OS_RECT* rect, u32 style, int menu);
int OS_ScreenToClient(OS_HWND wnd, OS_POINT* pt);
int OS_ClientToScreen(OS_HWND wnd, OS_POINT* pt);
intptr_t OS_GetWindowLong(OS_HWND wnd, int index);
// GWL_WNDPROC takes and returns an OS_WNDPROC (the subclassing of controls).
intptr_t OS_SetWindowLong(OS_HWND wnd, int index, intptr_t value);
OS_HWND OS_GetParent(OS_HWND wnd);
OS_HWND OS_GetDesktopWindow(void);
// Other programs' windows are not visible to the program: these find nothing
// (FindWindow returns 0, EnumWindows calls the callback for no window).
OS_HWND OS_FindWindow(const char* className, const char* caption);
typedef int (*OS_WNDENUMPROC)(OS_HWND wnd, OS_LPARAM param);
int OS_EnumWindows(OS_WNDENUMPROC proc, OS_LPARAM param);
struct OS_WINDOWPLACEMENT {
    u32 length;  // 44
    u32 flags, showCmd;
    OS_POINT minPosition, maxPosition;
    OS_RECT normalPosition;
};
int OS_GetWindowPlacement(OS_HWND wnd, OS_WINDOWPLACEMENT* wp);
int OS_SetWindowPlacement(OS_HWND wnd, const OS_WINDOWPLACEMENT* wp);

OS_HWND OS_SetFocus(OS_HWND wnd);  // returns the window that had it
OS_HWND OS_GetFocus(void);
OS_HWND OS_GetActiveWindow(void);
// The window the user works with: the program's top-level window or dialog
// that holds the focus; 0 while another program has it.
OS_HWND OS_GetForegroundWindow(void);

// Window icon from the program's resources ("Talvek35", "M_ICON").
OS_HICON OS_LoadIcon(const char* name);

// ---- messages and the queue -----------------------------------------------------
// Any thread may post; the queue belongs to the UI thread.  Peeking also
// gathers the real window's input events into the queue and, in the real back
// end, redraws the window when something changed.
int OS_PeekMessage(OS_MSG* msg, int remove);  // 1 when a message waits
#define PM_NOREMOVE 0
#define PM_REMOVE 1
// Waits for a message; returns 0 for WM_QUIT, else 1.
int OS_GetMessage(OS_MSG* msg);
int OS_PostMessage(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Calls the window's procedure at once and returns its result.
OS_LRESULT OS_SendMessage(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
void OS_PostQuitMessage(int exitCode);
int OS_TranslateMessage(const OS_MSG* msg);
OS_LRESULT OS_DispatchMessage(const OS_MSG* msg);
OS_LRESULT OS_DefWindowProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
OS_LRESULT OS_CallWindowProc(OS_WNDPROC proc, OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

// ---- menus (one row of command items, no submenus) ---------------------------------
#define MF_BYCOMMAND 0x0000u
#define MF_ENABLED 0x0000u
#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_BYPOSITION 0x0400u
#define MFT_STRING 0x0000u
#define MIIM_ID 0x0002u
#define MIIM_TYPE 0x0010u
#define MIIM_STATE 0x0001u

struct OS_MENUITEMINFO {
    u32 cbSize;  // 48
    u32 fMask;
    u32 fType;
    u32 fState;
    u32 wID;
    const char* dwTypeData;  // text (CP932)
    u32 cch;
};

OS_HMENU OS_LoadMenu(const char* name);  // from the program's resources
OS_HMENU OS_GetMenu(OS_HWND wnd);
int OS_SetMenu(OS_HWND wnd, OS_HMENU menu);
OS_HMENU OS_GetSystemMenu(OS_HWND wnd, int revert);
// Returns the item's previous state (MF_GRAYED | MF_DISABLED bits), or -1.
int OS_EnableMenuItem(OS_HMENU menu, u32 idOrPos, u32 flags);
int OS_DeleteMenu(OS_HMENU menu, u32 idOrPos, u32 flags);
int OS_InsertMenuItem(OS_HMENU menu, u32 idOrPos, int byPosition, const OS_MENUITEMINFO* info);
int OS_GetMenuItemCount(OS_HMENU menu);
// Item text and state by position, for drawing and tests; 0 past the end.
int OS_GetMenuItemAt(OS_HMENU menu, u32 pos, u32* id, u32* state, char* text, u32 textSize);
int OS_DrawMenuBar(OS_HWND wnd);
int OS_DestroyMenu(OS_HMENU menu);

// ---- pointer -----------------------------------------------------------------------
// Animated cursors (.ANI, RIFF "ACON") and plain .CUR files; 0 when the file is
// missing or malformed.  The layer animates the current cursor itself.
OS_HCURSOR OS_LoadCursorFromFile(const char* path);
#define IDC_ARROW 32512
#define IDC_IBEAM 32513
#define IDC_WAIT 32514
OS_HCURSOR OS_LoadCursor(int systemCursor);
OS_HCURSOR OS_SetCursor(OS_HCURSOR cursor);  // returns the previous one
OS_HCURSOR OS_GetCursor(void);
// The visibility counter: the pointer shows while it is 0 or more.
int OS_ShowCursor(int show);
int OS_GetCursorPos(OS_POINT* pt);  // screen coordinates
int OS_ClipCursor(const OS_RECT* rect);  // null frees it
int OS_DestroyCursor(OS_HCURSOR cursor);

// ---- input method ------------------------------------------------------------------
OS_HIMC OS_ImmAssociateContext(OS_HWND wnd, OS_HIMC imc);  // returns the previous one
OS_HIMC OS_ImmGetContext(OS_HWND wnd);
int OS_ImmSetOpenStatus(OS_HIMC imc, int open);
int OS_ImmGetOpenStatus(OS_HIMC imc);
int OS_ImmReleaseContext(OS_HWND wnd, OS_HIMC imc);
