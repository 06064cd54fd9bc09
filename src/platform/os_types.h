// Handles, records and constants shared by every area of the platform layer.
//
// The system calls the layer the way it once called the operating system:
// window handles, device contexts, message codes and result codes keep their
// familiar names.  The values are the layer's own except where a value is
// written into a file or given as a number by the callers (window styles,
// message numbers that scripts or resources carry).
#pragma once

#include <cstdint>

#include "shared/types.h"

// ---- handles -------------------------------------------------------------
// Small integers; 0 is "none".  Each kind is numbered in its own table.
typedef u32 OS_HWND;     // windows, dialogs and controls
typedef u32 OS_HMENU;    // menu models
typedef u32 OS_HDC;      // device contexts
typedef u32 OS_HGDIOBJ;  // bitmaps, fonts, regions
typedef OS_HGDIOBJ OS_HBITMAP;
typedef OS_HGDIOBJ OS_HFONT;
typedef OS_HGDIOBJ OS_HRGN;
typedef u32 OS_HCURSOR;  // cursors (animated or system)
typedef u32 OS_HICON;
typedef u32 OS_HIMC;     // input-method contexts

typedef uintptr_t OS_WPARAM;
typedef intptr_t OS_LPARAM;
typedef intptr_t OS_LRESULT;

typedef OS_LRESULT (*OS_WNDPROC)(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Dialog procedures answer TRUE when they handled the message.
typedef intptr_t (*OS_DLGPROC)(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

struct OS_RECT {
    i32 left, top, right, bottom;
};

struct OS_POINT {
    i32 x, y;
};

struct OS_MSG {
    OS_HWND hwnd;
    u32 message;
    OS_WPARAM wParam;
    OS_LPARAM lParam;
    u32 time;
};

#define OS_LOWORD(v) ((u16)((uintptr_t)(v) & 0xFFFF))
#define OS_HIWORD(v) ((u16)(((uintptr_t)(v) >> 16) & 0xFFFF))
#define OS_MAKELONG(lo, hi) ((u32)(((u32)(u16)(lo)) | (((u32)(u16)(hi)) << 16)))
#define OS_MAKELPARAM(lo, hi) ((OS_LPARAM)(i32)OS_MAKELONG(lo, hi))
// Signed coordinates packed into an lParam (mouse messages).
#define OS_GET_X_LPARAM(lp) ((i32)(i16)OS_LOWORD(lp))
#define OS_GET_Y_LPARAM(lp) ((i32)(i16)OS_HIWORD(lp))

// ---- last error ------------------------------------------------------------
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_HANDLE_EOF 38
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_ALREADY_EXISTS 183
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259

u32 OS_GetLastError(void);
void OS_SetLastError(u32 code);
