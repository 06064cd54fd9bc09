// Commands that reach outside the script.
#include "script/sub_system.h"

#include <cstdio>

#include "graphics/disp.h"
#include "graphics/disp_message.h"
#include "platform/os_file.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "platform/os_registry.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "script/sub_vars.h"
#include "shell/sys_config.h"
#include "script/sub_save.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "shell/sys_paths.h"

// The disc identification file is a few bytes; a larger one is read only
// this far, which holds every byte compared.
#define ENV_READ_LIMIT 4096u

// ---- install and disc queries ------------------------------------------------------------

void CMD_CHECKGAME(void) {
    u8 n = SUB_CtxArgByte();
    SUB_ToggleYield();
    OS_HKEY key = 0;
    if (OS_RegOpenKeyEx(HKEY_CURRENT_USER, RegistryKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        SYS_ShowInstallError();
        SYS_Fatal(nullptr);
        return;
    }
    u32 value = 0;
    if (n >= 1 && n <= 4) {
        char name[16];
        snprintf(name, sizeof name, "Install GAME%u", (unsigned)n);
        u32 type = 0, size = sizeof value;
        if (OS_RegQueryValueEx(key, name, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD || size != 4)
            value = 0;
    }
    OS_RegCloseKey(key);
    SUB_StoreT(value != 0 ? 1 : 0);
}

// 0 when the disc file cannot be read (or is too short to hold the compared
// bytes), 1 when its identification byte for the context is id, else 2.
static i32 DiscAnswer(u8 id) {
    char path[sizeof CdPath + 16];
    int len = snprintf(path, sizeof path, "%sTALVEK35.ENV", CdPath);
    if (len < 0 || (size_t)len >= sizeof path) return 0;
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return 0;
    u32 size = OS_GetFileSize(f);
    if (size == 0xFFFFFFFFu) size = 0;
    if (size > ENV_READ_LIMIT) size = ENV_READ_LIMIT;
    u32 done = 0;
    int ok = size >= 4 && SYS_GrowFileBuffer(size) && OS_ReadFile(f, FileBuffer, size, &done) && done == size;
    OS_CloseFile(f);
    if (!ok) return 0;
    return FileBuffer[ScriptContext ? 0 : 3] == id ? 1 : 2;
}

void CMD_CHECKDISC(void) {
    u8 id = SUB_CtxArgByte();
    SUB_ToggleYield();
    SUB_StoreT(DiscAnswer(id));
}

// ---- data sets ---------------------------------------------------------------------------

// What depends on the font size of the configuration: the coverage maps,
// the wait icon's save buffer, the glyph bitmap, the window layout and the
// message font.
static void RebuildFontSized(void) {
    OS_VirtualFree(NameCoverage);
    OS_VirtualFree(TextCoverage);
    OS_VirtualFree(WaitIconSave);
    NameCoverage = (u8*)OS_VirtualAlloc(NameCoverageBytes);
    TextCoverage = (u8*)OS_VirtualAlloc(TextCoverageBytes);
    WaitIconSave = (u32*)OS_VirtualAlloc(WaitIconSaveBytes);
    if (GlyphBitmap) OS_DeleteObject(GlyphBitmap);
    OS_VirtualFree(GlyphBitmapInfo);
    GlyphBitmap = 0;
    GlyphBitmapInfo = nullptr;
    DISP_MakeGlyphBitmap();
    SUB_WindowLayout();
    if (MessageFont) OS_DeleteObject(MessageFont);
    MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                MessageFontFace);
}

void CMD_DATASET(void) {
    u8 n = SUB_CtxArgByte();
    SUB_ToggleYield();
    if (n == GameNumber) return;
    // 1.
    SUB_SaveSettings();
    // 2.
    GameNumber = n;
    SYS_DataSetFolders(n);
    // 3. The failing routine has shown its message.
    if (!SYS_LoadConfig() || !SYS_ReadInstallPaths()) {
        SYS_Fatal(nullptr);
        return;
    }
    // 4. The settings in memory stay; names and persistent variables are the new set's.
    SUB_LoadSystemSave(0);
    // 5.
    if (!SYS_LoadSystemSheet()) {
        SYS_Fatal(nullptr);
        return;
    }
    // 6.
    RebuildFontSized();
    // 7.
    GameCursor = SYS_LoadGameCursor();
    OS_SetCursor(GameCursor);
    // 8. The UI thread retitles the window.
    TitleChanged = 1;
}

// ---- the menu lock -------------------------------------------------------------------------

void CMD_MENUENABLE(void) {
    MenuLock = 1;
    SYS_UpdateSaveLoadMenu();
    SUB_ToggleYield();
}

void CMD_MENUDISABLE(void) {
    MenuLock = 0;
    SYS_UpdateSaveLoadMenu();
    SUB_ToggleYield();
}

// ---- the end -------------------------------------------------------------------------------

void CMD_END(void) {
    ScriptYield = 1;
    if (ScriptContext == 0) {
        Quitting = 1;
        AskBeforeQuit = 0;
        ForcedQuit = 1;
        OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
        return;
    }
    SUB_EndSystemScene();
}
