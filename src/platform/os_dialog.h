// Dialogs, their controls, message boxes and the program's resources.
//
// A dialog is made from a template of the program's resources: a caption,
// a style and controls with ids and texts (sizes may be 0; the dialog
// procedure places them).  The layer keeps each dialog as a retained model:
// controls with ids, client rectangles, text, check state, enabled and visible
// state, trackbar range and position, combo and tab items.  The real back end
// draws the model over the game area; the headless one lets tests press,
// type and drag by control id.
//
// Notification rules: setting a trackbar position or a combo or tab
// selection from code sends nothing; setting an edit's text from code sends
// EN_CHANGE at once; a user's trackbar drag sends WM_HSCROLL with TB_THUMBTRACK
// and ends with TB_ENDTRACK.  Enter presses the default button, Esc and the
// close box send WM_COMMAND IDCANCEL (when the message loop offers messages
// to OS_IsDialogMessage).
#pragma once

#include "platform/os_gdi.h"
#include "platform/os_window.h"

// ---- control classes ------------------------------------------------------------
enum OS_ControlKind {
    OS_CTRL_STATIC,
    OS_CTRL_BUTTON,       // push button
    OS_CTRL_DEFBUTTON,    // default push button
    OS_CTRL_CHECKBOX,     // automatic check box
    OS_CTRL_RADIO,        // automatic radio button
    OS_CTRL_GROUPBOX,
    OS_CTRL_EDIT,
    OS_CTRL_TRACKBAR,
    OS_CTRL_COMBOBOX,     // drop-down list
    OS_CTRL_TAB,
    OS_CTRL_PICTURE,      // static that shows a bitmap
};

// Static styles
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
// Edit styles
#define ES_LEFT 0x0000u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define ES_NUMBER 0x2000u
#define ES_CENTER 0x0001u
// Button styles: a radio button with BS_RADIOBUTTON is a plain one, which
// the dialog checks and clears itself (without it radios are automatic).
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_RADIOBUTTON 0x0004u
// Trackbar styles: TBS_AUTOTICKS draws a tick at every TBM_SETTICFREQ step
// of the range (both ends have one in any case).
#define TBS_AUTOTICKS 0x0001u
// Combo box styles: CBS_SORT keeps the list sorted (without regard to case).
#define CBS_SORT 0x0100u

struct OS_DialogControl {
    OS_ControlKind kind;
    u16 id;
    const char* text;  // CP932
    u32 style;         // WS_* and the kind's own style bits
    i16 x, y, cx, cy;  // template units (see OS_DialogTemplate.units)
};

struct OS_DialogTemplate {
    const char* name;     // resource name, compared without regard to case
    const char* caption;  // CP932
    u32 style;            // WS_POPUP, WS_CHILD, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME ...
    i16 x, y, cx, cy;     // template units
    const char* menuName; // menu resource shown in the dialog, or null
    const char* fontFace; // null: the controls get the font the procedure sets
    u16 fontPoints;
    u8 units;             // 0: client pixels; 1: dialog units of the template font
    u8 controlCount;
    const OS_DialogControl* controls;
};

struct OS_MenuItemTemplate {
    u16 id;
    const char* text;  // CP932, '&' marks the mnemonic
};

struct OS_MenuTemplate {
    const char* name;
    u8 itemCount;
    const OS_MenuItemTemplate* items;
};

// An embedded file (bitmap, icon) by name; bytes in the file's own format
// (BMP or PNG).
struct OS_BinaryResource {
    const char* name;
    const u8* data;
    u32 size;
};

struct OS_ResourceTable {
    const OS_DialogTemplate* dialogs;
    u32 dialogCount;
    const OS_MenuTemplate* menus;
    u32 menuCount;
    const OS_BinaryResource* binaries;
    u32 binaryCount;
};

// The program's resources; each program registers its table once at start.
void OS_RegisterResources(const OS_ResourceTable* table);

// ---- dialogs ------------------------------------------------------------------------
// Sends WM_INITDIALOG (wParam: the control that gets the focus, lParam: param)
// before it returns.  The dialog is shown at once when its template style has
// WS_VISIBLE.  Returns 0 when the template is unknown.
OS_HWND OS_CreateDialogParam(const char* templateName, OS_HWND owner, OS_DLGPROC proc, OS_LPARAM param);
// Modeless dialogs end with OS_DestroyWindow; this marks the result and
// hides the dialog (and ends the loop of a modal one).
int OS_EndDialog(OS_HWND dlg, intptr_t result);
// A modal dialog: made and shown like OS_CreateDialogParam, with the owner
// disabled while it runs its own message loop until the procedure calls
// OS_EndDialog; returns that result, -1 when the dialog could not be made.
intptr_t OS_DialogBoxParam(const char* templateName, OS_HWND owner, OS_DLGPROC proc, OS_LPARAM param);
OS_HWND OS_GetDlgItem(OS_HWND dlg, int id);
int OS_GetDlgCtrlID(OS_HWND ctrl);
int OS_SetDlgItemText(OS_HWND dlg, int id, const char* text);
int OS_GetDlgItemText(OS_HWND dlg, int id, char* buf, int size);
// Offered each message by the message loop: handles the dialog's keyboard
// (Enter, Esc) and dispatches what belongs to the dialog or its controls.
// Returns 0 for other windows' messages and for destroyed dialogs.
int OS_IsDialogMessage(OS_HWND dlg, OS_MSG* msg);
// Default procedure of dialogs (called after the dialog procedure answered
// FALSE); exposed for completeness.
OS_LRESULT OS_DefDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Converts template dialog units to pixels for a dialog made with units 1.
int OS_MapDialogRect(OS_HWND dlg, OS_RECT* rect);

// ---- timers ---------------------------------------------------------------------------
// WM_TIMER (wParam: the id) comes to the window every `periodMs` through its
// message queue when nothing else waits, as the window system's timers do;
// setting an id again restarts it.  Timers end with the window.
int OS_SetTimer(OS_HWND wnd, uintptr_t id, u32 periodMs);
int OS_KillTimer(OS_HWND wnd, uintptr_t id);

// ---- control messages -------------------------------------------------------------------
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u
#define BM_SETSTYLE 0x00F4u
#define BM_SETIMAGE 0x00F7u
#define IMAGE_BITMAP 0u
#define DM_SETDEFID (WM_USER + 1)
#define EM_LIMITTEXT 0x00C5u
#define EM_SETSEL 0x00B1u
#define TBM_GETPOS (WM_USER + 0)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TB_THUMBTRACK 5u
#define TB_ENDTRACK 8u
#define CB_ADDSTRING 0x0143u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_RESETCONTENT 0x014Bu
#define CB_SETCURSEL 0x014Eu
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_ERR (-1)
#define TCM_GETCURSEL 0x130Bu
#define TCM_SETCURSEL 0x130Cu
#define TCM_INSERTITEMA 0x1307u
#define TCN_SELCHANGE ((u32)-551)
#define STM_SETIMAGE 0x0172u

// WM_NOTIFY's header.
struct OS_NMHDR {
    OS_HWND hwndFrom;
    uintptr_t idFrom;
    u32 code;
};
// TCM_INSERTITEMA's item (text only).
struct OS_TCITEM {
    u32 mask;
    const char* pszText;
};

// ---- message boxes --------------------------------------------------------------------
#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_YESNO 0x0004u
#define MB_ICONERROR 0x0010u
#define MB_ICONQUESTION 0x0020u
#define MB_ICONWARNING 0x0030u
#define MB_ICONINFORMATION 0x0040u
// Callable from any thread, also while that thread holds the program's own
// locks: it needs nothing from the UI thread.  Returns IDOK, IDCANCEL, IDYES
// or IDNO.
int OS_MessageBox(OS_HWND owner, const char* text, const char* caption, u32 type);
