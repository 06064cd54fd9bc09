// Start-up in its fixed order, the initialisation of everything the rest of
// the system assumes, and the two clean-up routines of the shutdown.
#include "shell/sys_main.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_file.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "script/sub_globals.h"
#include "shared/crt_rand.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"
#include "shell/sys_menu.h"
#include "shell/sys_paths.h"
#include "sound/snd_sound.h"

extern const OS_ResourceTable SYS_Resources;

void SYS_CreateLocks(void) {
    OS_InitializeCriticalSection(&GameLock);
    OS_InitializeCriticalSection(&CursorLock);
}

void SYS_RequestQuit(void) {
    PageHasName = 0;
    PageHasText = 0;
    Quitting = 1;
    AskBeforeQuit = 0;
    ForcedQuit = 1;
}

void SYS_Fatal(const char* text) {
    // The box is shown before the lock is taken: a loader of the idle pass
    // calls this without GameLock, and the game runs on under the box.
    if (text) OS_MessageBox(0, text, GameTitle, MB_OK);
    OS_EnterCriticalSection(&GameLock);
    SYS_RequestQuit();
    FatalQuit = 1;
    OS_LeaveCriticalSection(&GameLock);
    OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
}

int SYS_StartUp(void* instance, int showCommand) {
    OS_RegisterResources(&SYS_Resources);
    // The locks exist before anything can take them (the full-screen entry
    // of the start-up screen mode takes GameLock).
    SYS_CreateLocks();

    // 1. One instance only: a second one ends at once, without a box (a line
    // tells a terminal why).
    SingleInstanceMutex = OS_CreateMutex("StudioTalvekTalvek35");
    if (SingleInstanceMutex && OS_GetLastError() == ERROR_ALREADY_EXISTS) {
        OS_TerminalLine("another TALVEK35 is running");
        return 1;
    }

    // 2. The Windows version chooses the cursor file.
    OS_OSVERSIONINFO version;
    version.size = 148;
    OS_GetVersionEx(&version);
    OsAlphaCursor = (version.majorVersion >= 5 && version.minorVersion >= 1) ? 1 : 0;

    // 3. DirectX 5 or later.  A start-up that stops after its message ends
    // the program with a failure (exit code 1), not as a success.
    DxVersion = SYS_GetDXVersion();
    if (DxVersion < 0x500) {
        OS_TerminalLine("DirectX %x.%x found, 5 or later is needed", DxVersion >> 8, DxVersion & 0xFF);
        OS_MessageBox(0,
                      DxVersion == 0 ? "ＤｉｒｅｃｔＸがインストールされていません。\n"
                                       "このゲームをお楽しみになるには、ＤｉｒｅｃｔＸ５以上が必要です。"
                                     : "ＤｉｒｅｃｔＸ５がインストールされていません。\n"
                                       "このゲームをお楽しみになるには、ＤｉｒｅｃｔＸ５以上が必要です。",
                      "TALVEK35.EXE", MB_OK);
        return STARTUP_FAILED;
    }

    // 4. Folders, the engine configuration, the install paths, the system
    // save file and the user-interface sheet (each failing step has shown
    // its message).
    if (!SYS_InitPaths()) {
        SYS_FreeAll();
        return STARTUP_FAILED;
    }

    // 5. System metrics.
    AppInstance = instance;
    FrameCx = OS_GetSystemMetrics(SM_CXFIXEDFRAME);
    FrameCy = OS_GetSystemMetrics(SM_CYFIXEDFRAME);
    FrameCx2 = FrameCx * 2;
    FrameCy2 = FrameCy * 2;
    CaptionCy = OS_GetSystemMetrics(SM_CYCAPTION);
    MenuCy = OS_GetSystemMetrics(SM_CYMENU);
    CaptionMenuCy = CaptionCy + MenuCy;
    FullScreenMenuHideY = MenuCy + 1;

    // 6. The window class, with its icon and menu.
    OS_WNDCLASS wc = {};
    wc.className = "Talvek35";
    wc.proc = SYS_WndProc;
    wc.icon = OS_LoadIcon("Talvek35");
    wc.cursor = 0;
    wc.menuName = "Talvek35";
    OS_RegisterClass(&wc);

    // 7. The main window: a 640 by 480 client area below the menu bar.
    MainWnd = OS_CreateWindowEx(0, "Talvek35", GameTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                WindowX, WindowY, 2 * FrameCx + GAME_WIDTH, 2 * FrameCy + CaptionMenuCy + GAME_HEIGHT, 0,
                                0, nullptr);

    // 8. The audio device (its failure has shown its message, and the
    // layer has told the terminal why).
    if (!SND_InitDirectSound()) {
        SYS_FreeAll();
        OS_DestroyWindow(MainWnd);
        return STARTUP_FAILED;
    }

    // 9. No Restore and no Size in the system menu.
    SystemMenu = OS_GetSystemMenu(MainWnd, FALSE);
    OS_DeleteMenu(SystemMenu, SC_RESTORE, MF_BYCOMMAND);
    OS_DeleteMenu(SystemMenu, SC_SIZE, MF_BYCOMMAND);

    // 10, 11.
    SYS_Initialize();
    OS_ShowWindow(MainWnd, showCommand);
    OS_UpdateWindow(MainWnd);
    return -1;
}

int WinMain(void* instance, void*, const char*, int showCommand) {
    int r = SYS_StartUp(instance, showCommand);
    return r >= 0 ? r : SYS_MessageLoop();
}

// The missing-cursor fallback: the other animated cursor, then the arrow, so
// that the pointer never disappears over the window.
OS_HCURSOR SYS_LoadGameCursor(void) {
    char path[300];
    snprintf(path, sizeof path, OsAlphaCursor ? "%sTALVEK32.ANI" : "%sTALVEK08.ANI", CurFolder);
    OS_HCURSOR c = OS_LoadCursorFromFile(path);
    if (c) return c;
    snprintf(path, sizeof path, OsAlphaCursor ? "%sTALVEK08.ANI" : "%sTALVEK32.ANI", CurFolder);
    c = OS_LoadCursorFromFile(path);
    return c ? c : OS_LoadCursor(IDC_ARROW);
}

void SYS_Initialize(void) {
    // 1.
    OS_ImmAssociateContext(MainWnd, 0);
    MainMenu = OS_GetMenu(MainWnd);
    WindowDC = OS_GetDC(MainWnd);
    GlyphDC = OS_CreateCompatibleDC(WindowDC);
    DefaultTextColor = BaseTextColor;

    // 2.
    CRT_Srand(OS_timeGetTime());

    // 3. The back buffer: a bottom-up 640 by 480 32-bit DIB section.
    BackBufferInfo = (OS_BITMAPINFOHEADER*)OS_VirtualAlloc(sizeof(OS_BITMAPINFOHEADER));
    BackBufferInfo->biSize = 40;
    BackBufferInfo->biWidth = GAME_WIDTH;
    BackBufferInfo->biHeight = GAME_HEIGHT;
    BackBufferInfo->biPlanes = 1;
    BackBufferInfo->biBitCount = 32;
    BackBufferInfo->biCompression = BI_RGB;
    BackBufferInfo->biSizeImage = BACKBUFFER_BYTES;
    void* bits = nullptr;
    BackBufferBitmap = OS_CreateDIBSection(WindowDC, BackBufferInfo, DIB_RGB_COLORS, &bits);
    BackBufferBits = (u32*)bits;
    BackBufferDC = OS_CreateCompatibleDC(WindowDC);
    BackBufferOldBitmap = OS_SelectObject(BackBufferDC, BackBufferBitmap);
    BackBuffer = BackBufferBits;
    BackBufferRow1 = BackBufferBits + GAME_WIDTH;

    // 4. The 1-bit glyph bitmap and the block of its header, two colours
    // and bits (sized from the font, so that large fonts fit).
    DISP_MakeGlyphBitmap();

    // 5. Work buffers; the glyph coverage and wait-icon buffers are sized by
    // the configuration.
    LayerCache = (u32*)OS_VirtualAlloc(BACKBUFFER_BYTES);
    WrittenMap = (u8*)OS_VirtualAlloc(GAME_WIDTH * GAME_HEIGHT);
    RowFullFlags = (u8*)OS_VirtualAlloc(GAME_HEIGHT);
    NameCoverage = (u8*)OS_VirtualAlloc(NameCoverageBytes);
    TextCoverage = (u8*)OS_VirtualAlloc(TextCoverageBytes);
    WaitIconSave = (u32*)OS_VirtualAlloc(WaitIconSaveBytes);

    // 6. The positions of the message window's parts.
    SUB_WindowLayout();

    // 7. The message font and the dialog fonts.
    MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                MessageFontFace);
    DialogFont = OS_CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "ＭＳ Ｐゴシック");
    DialogFontBold = OS_CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "ＭＳ Ｐゴシック");

    // 8.
    AutoMenuItemInfo = OS_MENUITEMINFO{};
    AutoMenuItemInfo.cbSize = 48;
    AutoMenuItemInfo.fMask = MIIM_TYPE | MIIM_ID;
    AutoMenuItemInfo.fType = MFT_STRING;

    // 9. Is there a 640 by 480 mode at the desktop's depth?
    u32 depth = (u32)OS_GetDeviceCaps(WindowDC, BITSPIXEL);
    FullScreenPossible = 0;
    for (u32 i = 0;; i++) {
        if (!OS_EnumDisplaySettings(i, &FullScreenMode)) break;
        if (FullScreenMode.pelsWidth == 640 && FullScreenMode.pelsHeight == 480 && FullScreenMode.bitsPerPel == depth) {
            FullScreenPossible = 1;
            break;
        }
    }

    // 10. The start-up screen mode: full screen when chosen, or as at the
    // last exit, and when the display has the mode; else the window.
    u32 wantFull = FullScreenPossible && (StartupScreenMode == 2 || (StartupScreenMode != 1 && FullScreen == 1));
    FullScreen = 0;
    if (wantFull) SYS_EnterFullScreen();

    // 11. The maker's banner of the settings dialog.
    BannerBitmap = OS_LoadBitmap("BMP_BUNNER");

    // 12. The game's cursor.
    GameCursor = SYS_LoadGameCursor();
    OS_SetCursor(GameCursor);

    // 13. Scene 0 from its first command; a "No" to the retry question has
    // asked for the forced quit, which the message loop then carries out.
    SceneNumber = 0;
    ScriptPc = 2;
    SUB_LoadScene(0);

    // 14.
    SYS_InitMainMenu();
    SYS_UpdateTitleMenu();

    // 16, 17. The tables of routines, then the game thread.
    SYS_FillTables();
    GameThreadStop = 0;
    GameThreadHandle = OS_CreateThread(SYS_GameThread, nullptr, &GameThreadId);
}

void SYS_FreeGdi(void) {
    if (WindowDC) OS_ReleaseDC(MainWnd, WindowDC);
    if (GlyphDC) OS_DeleteDC(GlyphDC);
    if (BackBufferDC) {
        OS_SelectObject(BackBufferDC, BackBufferOldBitmap);
        OS_DeleteDC(BackBufferDC);
    }
    if (BackBufferBitmap) OS_DeleteObject(BackBufferBitmap);
    if (GlyphBitmap) OS_DeleteObject(GlyphBitmap);
    if (DialogFont) OS_DeleteObject(DialogFont);
    if (MessageFont) OS_DeleteObject(MessageFont);
    GlyphBitmap = 0;
    MessageFont = 0;
    if (DialogFontBold) OS_DeleteObject(DialogFontBold);
    if (BannerBitmap) OS_DeleteObject(BannerBitmap);
    BannerBitmap = 0;
    if (OptionInfoBitmap) OS_DeleteObject(OptionInfoBitmap);
    OptionInfoBitmap = 0;
    WindowDC = GlyphDC = BackBufferDC = 0;
    BackBufferBitmap = 0;
    DialogFont = DialogFontBold = 0;
    BackBuffer = BackBufferBits = BackBufferRow1 = nullptr;
    OS_VirtualFree(WaitIconSave);
    OS_VirtualFree(TextCoverage);
    OS_VirtualFree(NameCoverage);
    WaitIconSave = nullptr;
    TextCoverage = NameCoverage = nullptr;
    OS_VirtualFree(RowFullFlags);
    OS_VirtualFree(WrittenMap);
    OS_VirtualFree(LayerCache);
    OS_VirtualFree(GlyphBitmapInfo);
    OS_VirtualFree(BackBufferInfo);
    DISP_FreeSheetPieces();
    GlyphBitmapInfo = nullptr;
    RowFullFlags = nullptr;
    WrittenMap = nullptr;
    LayerCache = nullptr;
    BackBufferInfo = nullptr;
}

void SYS_FreeAll(void) {
    SYS_FreeConfigBuffers();
    DISP_FreeBuffers();
    SUB_FreeScriptMemory();
}
