// Sorvic, the update installer: its entry point, window and dialog, the
// registry, picture and folder-tree routines, the package reader and the
// install run.
#pragma once

#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_registry.h"
#include "updater/upd_globals.h"

// The package starts this far into the update file.
#define UPD_PACKAGE_OFFSET 61440u
// Every text field of the package, and every entry name, takes this many bytes.
#define UPD_FIELD_SIZE 260u
// Paths the installer builds (install folder, backup folder and a name).
#define UPD_PATH_SIZE 5120u

// Controls of the dialog "MAIN_MENU".
#define UPD_IDC_RUN 1
#define UPD_IDC_CANCEL 2
#define UPD_IDC_TEXT 1000

// The main window: caption, system menu and minimise box.
#define UPD_MAIN_STYLE 0x00CA0000u

// The caption of every message box.
#define UPD_CAPTION "Talvek_Update"

// ---- entry point, window and dialog -------------------------------------------------
int UPD_WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
// The start of UPD_WinMain: own path, mutexes, class, window and dialog, placed
// and shown.  Returns 1 when the message loop is to run, 0 when the program
// ends at once.
int UPD_InitInstance(void* instance, const char* commandLine, int showCommand);
// The message loop; returns the exit code WM_QUIT carries.
int UPD_MessageLoop(void);
OS_LRESULT UPD_MainWndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
intptr_t UPD_DialogProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

// ---- registry --------------------------------------------------------------------------
struct UPD_RegKey {
    char Path[260];
    OS_HKEY Key;
};
void UPD_RegKeyInit(UPD_RegKey* holder);
void UPD_RegKeyClose(UPD_RegKey* holder);
int UPD_RegKeyExists(UPD_RegKey* holder, OS_HKEY root, const char* text);
OS_HKEY UPD_RegCreateKey(OS_HKEY parent, const char* subkey);
int UPD_RegQueryValue(OS_HKEY key, const char* valueName, char* buffer, u32 size);
void UPD_RegOpenCompany(UPD_RegKey* holder, OS_HKEY root, const char* company);
void UPD_RegReadString(UPD_RegKey* holder, const char* subkey, const char* valueName, const char* defaultText,
                       char* buffer, u32 size);

// ---- picture ----------------------------------------------------------------------------
// The bytes must already have passed UPD_CheckPicture.  Bits is where the
// rows start, after the header, its masks and its colour table.
void UPD_PictureLoad(UPD_Picture* holder, const u8* bytes, u32 length);
void UPD_PictureFree(UPD_Picture* holder);
void UPD_PicturePaint(OS_HDC dc, const OS_BITMAPINFOHEADER* header, const u8* bits, const OS_RECT* dest,
                      const OS_RECT* source);

// ---- folder trees ----------------------------------------------------------------------
// keep 1 copies, keep 0 moves (each source file is deleted once its copy is
// made).  Only entries that are exactly folders are descended into; links
// and everything else are handled as files.  Return 0 when a folder cannot
// be listed, or is not a folder itself (a link to one is not walked).
int UPD_CopyTree(const char* sourceRoot, const char* destRoot, const char* subPath, int keep);
// 1 for the entries "." and ".." of a folder listing.
int UPD_IsDotEntry(const char* name);
int UPD_DeleteTree(const char* root, const char* subPath);

// ---- the package -----------------------------------------------------------------------
// What a check of the whole package found.  Problem is null for a sound
// package; otherwise it says (in English, for the tools) what is wrong at
// ProblemOffset (bytes from the start of the update file).
struct UPD_PackageInfo {
    char Title[UPD_FIELD_SIZE];
    char Version[UPD_FIELD_SIZE];
    char Company[UPD_FIELD_SIZE];
    char Product[UPD_FIELD_SIZE];
    char TextInstalled[UPD_FIELD_SIZE];
    char TextNotInstalled[UPD_FIELD_SIZE];
    u32 PictureSize;
    i32 PictureWidth, PictureHeight;
    u16 PictureBits;
    u8 SavesBreak;
    u32 EntryCount;
    u64 EntryBytes;
    const char* Problem;
    u64 ProblemOffset;
};
// Called for each entry the check passes, with its name as the installer
// will use it (see UPD_NormalizeName).
typedef void (*UPD_EntryVisitor)(void* context, const char* name, u32 size, u64 dataOffset);
// Reads the whole package of an update file (from UPD_PACKAGE_OFFSET to the
// end) and checks every field, the picture and every entry.  Returns 1 when
// the package is sound.  The file position is left anywhere.
int UPD_CheckPackage(OS_HFILE file, UPD_PackageInfo* info, UPD_EntryVisitor visit, void* context);
// A picture of the package: empty (no picture), or a packed DIB (header,
// masks, colour table, rows) in a form the picture's drawing takes, whose
// rows fit in the bytes.  Returns null when it is sound, else what is wrong.
const char* UPD_CheckPicture(const u8* bytes, u32 size);
// No drawable picture is larger: 4096 x 4096 pixels of 32 bits, a header
// and a colour table.
#define UPD_PICTURE_MAX (4096u * 4096u * 4u + 0x50000u)
// An entry name as it is joined to the install folder: relative, no drive,
// no control bytes, valid CP932, naming a file; "." components dropped and
// ".." components folded into the name, which must stay inside the folder.
// Separators become '\'.  Returns 1 and the name in out, or 0.
int UPD_NormalizeName(const char* name, char* out, u32 outSize);

// ---- the dialog's package and install branches -------------------------------------------
// WM_INITDIALOG: checks and reads the package header, looks the game up.
void UPD_ReadHeader(OS_HWND dlg);
// WM_COMMAND id 1: the install run.  All or nothing: every file it replaces
// is kept until the whole run succeeded, and any failure puts the install
// folder back as it was.
void UPD_InstallRun(OS_HWND dlg);
// Formats into a buffer of `size` bytes; 0 when the text does not fit.
int UPD_Format(char* out, u32 size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
