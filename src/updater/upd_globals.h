// Global state of the update installer: declared here, defined once in
// upd_globals.cpp with its initial values (see shared/globals.h).
// UPD_ResetGlobals closes what the globals hold open and puts every value
// back to its initial one (tests use it).
#pragma once

#include "platform/os_file.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "platform/os_window.h"
#include "shared/globals.h"

// The package's picture: a copy of its bytes, the header at the start of the
// block and the pixel rows right after the header.
struct UPD_Picture {
    OS_BITMAPINFOHEADER* Header;
    u8* Bits;
    u32 Size;
};

// The command line holds any path the system can open, between quotes.
#define UPD_COMMAND_LINE_SIZE 4100u
// An install folder as long as the system's paths.
#define UPD_INSTALL_PATH_SIZE 4096u

// The process: its command line, own path, single-instance mutex, windows;
// UpdRunning is set while the install run writes (the dialog then takes no
// command and the windows do not close).
#define UPD_GLOBALS_SHELL(G, A)                     \
    A(char, UpdCommandLine, UPD_COMMAND_LINE_SIZE)  \
    G(char*, UpdOwnPath, nullptr)         \
    G(OS_HMUTEX, UpdInstanceMutex, 0)     \
    G(OS_HWND, UpdMainWnd, 0)             \
    G(OS_HWND, UpdDialog, 0)              \
    G(void*, UpdInstance, nullptr)        \
    G(u8, UpdRunning, 0)

// What the package header and the registry said.
#define UPD_GLOBALS_PACKAGE(G, A)           \
    A(char, UpdTitle, 260)                  \
    A(char, UpdVersion, 260)                \
    A(char, UpdProduct, 264)                \
    G(u8, UpdSavesBreak, 0)                 \
    A(char, UpdInstallPath, UPD_INSTALL_PATH_SIZE) \
    G(OS_HFILE, UpdPackageFile, nullptr)    \
    G(UPD_Picture, UpdPicture, {})          \
    G(OS_RECT, UpdPictureSource, {})        \
    G(OS_RECT, UpdPictureDest, {})

UPD_GLOBALS_SHELL(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
UPD_GLOBALS_PACKAGE(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void UPD_ResetGlobals(void);
