// Single instance, version and DirectX probes, display modes, the screen
// saver, opening a web page, and zeroed memory blocks.
#pragma once

#include "platform/os_types.h"

// ---- named mutexes -----------------------------------------------------------
// An exclusive POSIX record lock on $XDG_RUNTIME_DIR (or /tmp) "/NAME.lock".
// When another process (or another handle of this one) holds it, the call
// still returns a handle and OS_GetLastError() reports ERROR_ALREADY_EXISTS;
// that handle owns nothing.  The lock ends with its handle or with the
// process, and a forked child never holds it.
typedef u32 OS_HMUTEX;
OS_HMUTEX OS_CreateMutex(const char* name);
void OS_CloseMutex(OS_HMUTEX m);

// ---- version -----------------------------------------------------------------
struct OS_OSVERSIONINFO {
    u32 size;  // 148, as the callers set it
    u32 majorVersion, minorVersion, buildNumber, platformId;
    char csdVersion[128];
};
int OS_GetVersionEx(OS_OSVERSIONINFO* info);

// ---- DirectX presence probe ----------------------------------------------------
// Each question of the probe, asked in the caller's order.  The answers
// describe DirectX 8.1 here; the headless back end can be told another version.
enum OS_DxQuestion {
    OS_DX_DDRAW_DLL,            // DDRAW.DLL loads
    OS_DX_DIRECTDRAWCREATE,     // it exports DirectDrawCreate
    OS_DX_DDRAW_OBJECT,         // a DirectDraw object can be made
    OS_DX_IDIRECTDRAW2,         // it answers IDirectDraw2
    OS_DX_DINPUT_DLL,           // DINPUT.DLL loads
    OS_DX_DIRECTINPUTCREATE,    // it exports DirectInputCreateA
    OS_DX_PRIMARY_SURFACE,      // normal cooperative level and a primary surface
    OS_DX_SURFACE3,             // the surface answers IDirectDrawSurface3
    OS_DX_SURFACE4,             // ... and IDirectDrawSurface4
    OS_DX_DIRECTMUSIC,          // DirectMusic can be made
    OS_DX_DIRECTDRAWCREATEEX,   // DDRAW.DLL exports DirectDrawCreateEx (IDirectDraw7)
    OS_DX_D3D8_DLL,             // D3D8.DLL loads
    OS_DX_DPNHPAST_DLL,         // dpnhpast.dll loads
};
int OS_DxProbe(OS_DxQuestion q);

// ---- display -------------------------------------------------------------------
struct OS_DEVMODE {
    u32 pelsWidth, pelsHeight, bitsPerPel, displayFrequency;
};
// Modes by index from 0; returns 0 past the last one.
int OS_EnumDisplaySettings(u32 index, OS_DEVMODE* mode);
#define DISP_CHANGE_SUCCESSFUL 0
// mode: switch to it (desktop full screen of the main window, the picture
// scaled with its aspect kept); null: back to the desktop's own mode.
int OS_ChangeDisplaySettings(const OS_DEVMODE* mode, u32 flags);
// Bits per pixel of the desktop.
u32 OS_DesktopBitsPerPixel(void);
// Screen saver on or off; OS_ScreenSaverActive tells the current state.
void OS_SetScreenSaverActive(int active);
int OS_ScreenSaverActive(void);

// ---- shell ---------------------------------------------------------------------
// Opens an http(s) address in the user's browser (no shell is involved).
// Returns 1 when the opener was started.
int OS_ShellOpenUrl(const char* url);

// ---- the terminal ----------------------------------------------------------------
// One line "<program>: <text>" on standard error, for the person who started
// the program from a terminal, beside the message box that stops it.  The
// format and its arguments are UTF-8 (OS_NativePath and OS_Cp932ToUtf8 give
// the system's paths and texts in that form).
void OS_TerminalLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Why the file at a native path cannot be read: the system's text ("No such
// file or directory", "Is a directory", "Permission denied"), or null when it
// can be opened for reading.
const char* OS_FileReason(const char* nativePath);

// ---- memory --------------------------------------------------------------------
// Zeroed blocks (the system's VirtualAlloc); null when out of memory.
void* OS_VirtualAlloc(size_t size);
void OS_VirtualFree(void* block);
