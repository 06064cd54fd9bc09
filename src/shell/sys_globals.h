// Global state of the runtime shell: declared here, defined once in
// sys_globals.cpp with its initial values (see shared/globals.h).
// SYS_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "platform/os_dialog.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "shared/globals.h"

// The game's titles and registry key (read from the engine configuration).
#define SYS_GLOBALS_TITLES(G, A) \
    A(char, GameTitle, 128)      \
    A(char, ShortTitle, 128)     \
    A(char, RegistryKey, 128)

// Program folders and install paths; every folder ends in '\'.
#define SYS_GLOBALS_FOLDERS(G, A) \
    A(char, ProgramFolder, 264)   \
    A(char, GameSetFolder, 264)   \
    A(char, CurFolder, 272)       \
    A(char, TxtFolder, 272)       \
    A(char, BpxFolder, 272)       \
    A(char, MskFolder, 272)       \
    A(char, QsnFolder, 272)       \
    A(char, SaveFolder, 272)      \
    A(char, MovFolder, 272)       \
    A(char, CdPath, 264)          \
    A(char, BgmFolder, 272)       \
    A(char, VoiceFolder, 272)     \
    G(u32, VoiceInstalled, 0)     \
    G(u8, GameNumber, 0)

// Windows, device contexts, buffers, fonts, locks and the game thread.
#define SYS_GLOBALS_STARTUP(G, A)                  \
    G(OS_HMUTEX, SingleInstanceMutex, 0)           \
    G(u32, OsAlphaCursor, 0)                       \
    G(u32, DxVersion, 0)                           \
    G(i32, FrameCx, 0)                             \
    G(i32, FrameCy, 0)                             \
    G(i32, FrameCx2, 0)                            \
    G(i32, FrameCy2, 0)                            \
    G(i32, CaptionCy, 0)                           \
    G(i32, MenuCy, 0)                              \
    G(i32, CaptionMenuCy, 0)                       \
    G(i32, FullScreenMenuHideY, 0)                 \
    G(void*, AppInstance, nullptr)                 \
    G(OS_HWND, MainWnd, 0)                         \
    G(OS_HMENU, SystemMenu, 0)                     \
    G(OS_HMENU, MainMenu, 0)                       \
    G(OS_HDC, WindowDC, 0)                         \
    G(OS_HDC, GlyphDC, 0)                          \
    G(OS_HDC, BackBufferDC, 0)                     \
    G(OS_HBITMAP, BackBufferBitmap, 0)             \
    G(OS_HGDIOBJ, BackBufferOldBitmap, 0)          \
    G(OS_BITMAPINFOHEADER*, BackBufferInfo, nullptr) \
    G(u32*, BackBuffer, nullptr)                   \
    G(u32*, BackBufferBits, nullptr)               \
    G(u32*, BackBufferRow1, nullptr)               \
    G(u32*, LayerCache, nullptr)                   \
    G(u8*, WrittenMap, nullptr)                    \
    G(u8*, RowFullFlags, nullptr)                  \
    G(OS_HFONT, DialogFont, 0)                     \
    G(OS_HFONT, DialogFontBold, 0)                 \
    G(OS_MENUITEMINFO, AutoMenuItemInfo, {})       \
    G(OS_DEVMODE, FullScreenMode, {})              \
    G(u32, FullScreenPossible, 0)                  \
    G(OS_HBITMAP, BannerBitmap, 0)                 \
    G(OS_HCURSOR, GameCursor, 0)                   \
    G(OS_HTHREAD, GameThreadHandle, nullptr)       \
    G(u32, GameThreadId, 0)

// The quit hand-shake and the confirmation dialogs.
#define SYS_GLOBALS_QUIT(G, A)            \
    G(OS_AtomicFlag, GameThreadStop, 1)   \
    G(u32, AskBeforeQuit, 1)              \
    G(u32, Quitting, 0)                   \
    G(u32, ForcedQuit, 0)                 \
    G(u32, QuitConfirmed, 0)              \
    G(u32, QuitAnswered, 0)               \
    G(OS_HWND, EndDlgWnd, 0)              \
    G(OS_HWND, RestartDlgWnd, 0)          \
    G(OS_HWND, OptionDlgWnd, 0)           \
    G(u32, EndDlgYes, 0)                  \
    G(u32, EndDlgCloseRequest, 0)         \
    G(u32, RestartDlgYes, 0)              \
    G(u32, RestartDlgCloseRequest, 0)     \
    G(u32, OptionDlgCloseRequest, 0)      \
    G(u32, FocusMainRequest, 0)           \
    G(u32, DialogOpen, 0)                 \
    G(u32, FocusChangeExpected, 0)

// Window state, the menus and the held keys that the dialogs take over.
#define SYS_GLOBALS_WINDOW(G, A)          \
    G(u32, Minimized, 0)                  \
    G(u32, MinimizedFromFullScreen, 0)    \
    G(u32, FullScreenFocusLost, 0)        \
    G(u32, MenuPopupOpen, 0)              \
    G(u32, MenuBarRedrawRequest, 0)       \
    G(u32, MenuLock, 1)                   \
    G(u32, FullScreenMenuShown, 1)        \
    G(OS_HWND, FullScreenMenuWnd, 0)      \
    G(OS_HMENU, FullScreenMenu, 0)        \
    G(u32, WindowModeRequest, 0)          \
    G(u32, LastInputTime, 0)              \
    G(u32, CursorShown, 1)                \
    G(u32, ScreenSaverWasActive, 1)       \
    G(u32, EnterHeld, 0)                  \
    G(u32, CtrlHeld, 0)                   \
    G(u32, SpaceHeld, 0)                  \
    G(u32, EscHeld, 0)                    \
    G(u32, HomeHeld, 0)                   \
    G(u32, EndHeld, 0)                    \
    G(u32, PgUpHeld, 0)                   \
    G(u32, PgDnHeld, 0)                   \
    G(OS_AtomicFlag, TitleChanged, 0)

// The request hand-off from the game thread to the UI thread: a request
// flag written by the requester, a latched flag set by the idle pass and a
// busy flag the script waits on.  Kinds in the order the idle pass takes them.
#define LOAD_KIND_COUNT 8
enum LoadKind {
    LOAD_IMAGE,
    LOAD_MASK,
    LOAD_FLIP,
    LOAD_IMAGE_2ND,
    LOAD_MASK_2ND,
    LOAD_FLIP_2ND,
    LOAD_SNOW_IMAGE,
    LOAD_SNOW_MASK,
};
#define SYS_GLOBALS_LATCH(G, A)                  \
    G(u32, ImageLoadRequest, 0)                  \
    G(OS_AtomicFlag, ImageLoadLatched, 0)        \
    G(u32, ImageLoadBusy, 0)                     \
    G(u32, MaskLoadRequest, 0)                   \
    G(OS_AtomicFlag, MaskLoadLatched, 0)         \
    G(u32, MaskLoadBusy, 0)                      \
    G(u32, LayerFlipRequest, 0)                  \
    G(OS_AtomicFlag, LayerFlipLatched, 0)        \
    G(u32, LayerFlipBusy, 0)                     \
    G(u32, ImageLoadRequest2nd, 0)               \
    G(OS_AtomicFlag, ImageLoadLatched2nd, 0)     \
    G(u32, ImageLoadBusy2nd, 0)                  \
    G(u32, MaskLoadRequest2nd, 0)                \
    G(OS_AtomicFlag, MaskLoadLatched2nd, 0)      \
    G(u32, MaskLoadBusy2nd, 0)                   \
    G(u32, LayerFlipRequest2nd, 0)               \
    G(OS_AtomicFlag, LayerFlipLatched2nd, 0)     \
    G(u32, LayerFlipBusy2nd, 0)                  \
    G(u32, SnowImageLoadRequest, 0)              \
    G(OS_AtomicFlag, SnowImageLoadLatched, 0)    \
    G(u32, SnowImageLoadBusy, 0)                 \
    G(u32, SnowMaskLoadRequest, 0)               \
    G(OS_AtomicFlag, SnowMaskLoadLatched, 0)     \
    G(u32, SnowMaskLoadBusy, 0)                  \
    G(u32, AnyLoadLatched, 0)                    \
    G(u32, VoiceStarted, 0)                      \
    G(OS_AtomicFlag, VoiceStartedLatch, 0)

// One script text-input box over the game area (an edit window of the main
// window showing, and for the editable kind editing, one name).
struct TextInputBox {
    u8 NameIndex;
    u16 X, Y, W, H;
    u16 Right, Bottom;
    u32 CreateRequest;
    u32 DestroyRequest;
    u32 InUse;
    OS_HWND Window;
    u32 CheckRequest;  // editable kind only, from here to ResetRequest
    u16 ResultVar;
    u32 CheckBusy;
    u32 ResetRequest;
    OS_HFONT Font;
};
#define TEXTBOX_ID 0x1C2
#define EDITBOX0_ID 0x1C4
#define EDITBOX1_ID 0x1C5
#define TEXTBOX_MAX_BYTES 79

#define SYS_GLOBALS_BOXES(G, A)         \
    A(TextInputBox, TextBoxes, 2)       \
    A(TextInputBox, EditBoxes, 2)

// The game thread's frame loop.
#define SYS_GLOBALS_FRAME(G, A)         \
    G(u32, NowMs, 0)                    \
    G(u32, PrevFrameTime, 0)            \
    G(i32, MouseX, 0)                   \
    G(i32, MouseY, 0)                   \
    G(u32, RightHoldPending, 0)         \
    G(u32, RightHoldStart, 0)           \
    G(u32, HoldSkip, 0)                 \
    G(u32, SkipMode, 0)                 \
    G(u32, SkipAllowed, 1)              \
    G(u32, FrameInterval, 0)            \
    G(u32, NextFrameTime, 0)            \
    G(u32, SkipSleep, 0)                \
    G(u32, EarliestSleepTime, 0)        \
    G(u32, LayersAnimating, 0)          \
    G(u32, LayersAnimating2nd, 0)       \
    G(u32, LayerAnimSticky, 0)          \
    G(u32, SysAnimSticky, 0)            \
    G(u32, ClickWait, 0)                \
    G(u32, SoundWait, 0)                \
    G(u32, ScenarioYielded, 0)          \
    G(u32, LastMessagePc, 0)            \
    G(u32, LastNamePc, 0)               \
    G(u32, LastSetVarPc, 0)             \
    G(u32, DispatchedThisPass, 0)       \
    G(u32, DrawEnabled, 1)              \
    G(u32, ScreenLive, 1)               \
    G(u32, FullRedraw, 1)               \
    G(u32, ForceRedraw, 0)              \
    G(u32, SysLayersRedraw, 0)          \
    G(u32, WindowRedraw, 0)             \
    G(u32, TextRedraw, 0)               \
    G(u32, PageRedraw, 0)               \
    G(u32, NameRedraw, 0)               \
    G(u32, ChoiceRedraw, 0)

SYS_GLOBALS_TITLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_STARTUP(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_QUIT(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_WINDOW(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_LATCH(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_BOXES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FRAME(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// The one lock of all shared state, and the lock of the pointer's visibility
// and the message-window drag (taken inside GameLock or alone).  Made by
// SYS_CreateLocks before anything can take them; the reset routine leaves
// them as they are.
extern OS_CRITICAL_SECTION GameLock;
extern OS_CRITICAL_SECTION CursorLock;

void SYS_ResetGlobals(void);
