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

// The back buffer and the layer cache: 640 by 480 32-bit pixels, bottom-up.
#define GAME_WIDTH 640
#define GAME_HEIGHT 480
#define BACKBUFFER_BYTES (GAME_WIDTH * GAME_HEIGHT * 4)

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
    G(OS_HBITMAP, GlyphBitmap, 0)                  \
    G(u8*, GlyphBitmapInfo, nullptr)               \
    G(u32*, LayerCache, nullptr)                   \
    G(u8*, NameCoverage, nullptr)                  \
    G(u8*, TextCoverage, nullptr)                  \
    G(u32*, WaitIconSave, nullptr)                 \
    G(OS_HFONT, MessageFont, 0)                    \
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

// The glyph bits start this many bytes into GlyphBitmapInfo (after the
// header and the two colours).
#define GLYPH_BITS_OFFSET 48

// The quit hand-shake and the confirmation dialogs.
#define SYS_GLOBALS_QUIT(G, A)            \
    G(OS_AtomicFlag, GameThreadStop, 1)   \
    G(u32, AskBeforeQuit, 1)              \
    G(u32, Quitting, 0)                   \
    G(u32, ForcedQuit, 0)                 \
    G(u32, FatalQuit, 0)                  \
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

// Another program's window and where it was before full screen changed the
// display.
struct SavedWindowPlacement {
    OS_HWND Window;
    OS_WINDOWPLACEMENT Placement;
};
#define SAVED_PLACEMENTS_MAX 8192
// The settings dialog: the page shown, the settings of the last opening or
// Apply, and the tracking of the system mixer.
struct OptionSettingsRec {
    u32 SkipUnreadAllowed, SkipThroughChoices, StartupScreenMode, SnowAnimation;
    u32 TextSpeed, AutoSpeed;
    u8 WindowColor[3];
    u8 WindowOpacity;
    char MessageFontFace[128];
    u32 MasterReading, WaveReading;
    u16 SeVolume, BgmVolume, VoiceVolume;
    u32 VoiceDucking;
};
#define SYS_GLOBALS_OPTION(G, A)                      \
    G(u32, OptionDlgPage, 0)                          \
    G(OptionSettingsRec, OptionSavedSettings, {})     \
    G(u32, OptionLastMasterReading, 0)                \
    G(u32, OptionLastWaveReading, 0)                  \
    G(u32, OptionMasterSetByDialog, 0)                \
    G(u32, OptionWaveSetByDialog, 0)                  \
    G(u32, OptionMasterEditGuard, 0)                  \
    G(u32, OptionWaveEditGuard, 0)                    \
    G(u32, OptionMasterTrackbarGuard, 0)              \
    G(u32, OptionWaveTrackbarGuard, 0)                \
    G(OS_HBITMAP, OptionInfoBitmap, 0)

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
    A(SavedWindowPlacement, SavedWindowPlacements, SAVED_PLACEMENTS_MAX) \
    G(u16, SavedWindowPlacementCount, 0)  \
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

// The keys, the mouse and the menus of the main window: the action a key-down
// arms for its key-up (1 Enter, 2 Space, 3 Esc, 4 Home, 5 End, 6 Page Up,
// 7 Page Down), the presses taken, where a left press landed in the message
// window (1 drag handle, 2 backlog back, 3 backlog forward), the rectangle
// the pointer is kept in while the window is dragged, the state of the Save
// and Load items, and the choice the keyboard highlights.
#define SYS_GLOBALS_INPUT(G, A)           \
    G(u8, KeyAction, 0)                   \
    G(u32, LeftDown, 0)                   \
    G(u32, RightDown, 0)                  \
    G(u8, MsgWindowArea, 0)               \
    G(OS_RECT, MsgDragOrigin, {})         \
    G(u32, SaveLoadEnabled, 0)            \
    G(u32, MenuAsPageWait, 0)             \
    G(u8, ChoiceKeyHover, 0xFF)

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
// The load latches, the voice-start flags, and MovieStarted: a movie started
// by the idle pass runs (the movie player sets it).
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
    G(OS_AtomicFlag, VoiceStartedLatch, 0)       \
    G(u32, MovieStarted, 0)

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
    OS_RECT Shown;  // the rectangle the open window covers, kept out of the window's clip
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
    G(u16, LastMessageScene, 0)         \
    G(u16, LastNameScene, 0)            \
    G(u16, LastSetVarScene, 0)          \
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
    G(u32, ChoiceRedraw, 0)             \
    G(u32, LayerCacheValid, 0)          \
    G(u32, CacheQuietPass, 0)           \
    G(u32, RenderRequest, 0)            \
    G(u32, SysLayersQuietPass, 0)       \
    G(u32, SysLayersStable, 0)          \
    G(u32, PresentFull, 0)              \
    G(u32, TextDue, 0)                  \
    G(u32, ParticlesDue, 0)             \
    G(u32, AnyAnimRunning, 0)           \
    G(u32, AnyAnimLoop, 0)              \
    G(u32, AnySpin, 0)                  \
    G(u32, LoadFadeIn, 0)               \
    G(u32, TitleFadeIn, 0)

SYS_GLOBALS_TITLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_STARTUP(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_QUIT(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_OPTION(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_WINDOW(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_INPUT(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_LATCH(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_BOXES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FRAME(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// The one lock of all shared state, and the lock of the pointer's visibility
// and the message-window drag (taken inside GameLock or alone).  Made by
// SYS_CreateLocks before anything can take them; the reset routine leaves
// them as they are.
extern OS_CRITICAL_SECTION GameLock;
extern OS_CRITICAL_SECTION CursorLock;

// ---- the engine configuration ---------------------------------------------------
#define TRANS_PRESET_COUNT 100
#define SNOW_PRESET_COUNT 100
#define BGM_ENTRY_COUNT 100
#define NAME_COLOR_COUNT 52
#define NO_TITLE_SCENE_COUNT 10
#define MASK_NAME_MAX 8     // characters of a preset's mask name
#define SPRITE_NAME_MAX 8   // characters of a particle sprite name
#define BGM_NAME_MAX 11     // characters of a music file name
#define SHORT_NAME_MAX 11   // overlay, save prefix and choice sound names
#define PATH_BUFFER_SIZE 300

// The defaults of the user's settings.
struct EngineConfigRec {
    u32 DefaultSkipUnreadAllowed;
    u32 DefaultSkipThroughChoices;
    u8 DefaultStartupScreenMode;  // 0 as at last exit, 1 window, 2 full screen
    u8 DefaultTextSpeed;          // 0 to 100
    u8 DefaultAutoSpeed;          // 0 to 100
    u8 DefaultWindowColor[3];     // red, green, blue
    u8 DefaultWindowOpacity;      // percent
    u32 DefaultVoiceDucking;
    u32 DefaultSnowAnimation;
};

// Geometry of the user-interface pieces: top-down screen pixels.  A sheet
// rectangle or hit area is Left, Right, Top, Bottom (Right and Bottom
// exclusive); a panel is x, y, width, height.
struct UiRect {
    u16 Left, Right, Top, Bottom;
};
struct UiPos {
    u16 X, Y;
};
struct UiPanel {
    u16 X, Y, W, H;
};
struct UiChoiceBar {
    u16 LeftEndLeft, LeftEndRight;    // the left end piece
    u16 MidLeft, MidRight;            // the middle piece
    u16 RightEndLeft, RightEndRight;  // the right end piece
    u16 Top, Bottom;                  // rows of all three pieces
    u16 InnerLeft, InnerRight;        // x inside the left and the right end piece
    u16 InnerTop, InnerBottom;        // the inner (tinted) area
    u16 TextTop;                      // row where the choice text begins
};
// The 100 stored values, in file order.
struct UiGeometryRec {
    u16 NameTextX, NameTextY;   // 0, 1
    u16 NameBoxX, NameBoxY;     // 2, 3
    u16 NameBoxHeight;          // 4
    UiRect NamePlateLeftSrc;    // 5-8
    UiPos NamePlateLeftPos;     // 9, 10
    UiRect NamePlateMidSrc;     // 11-14
    UiPos NamePlateMidPos;      // 15, 16
    UiRect NamePlateExtraSrc;   // 17-20
    UiRect NamePlateRightSrc;   // 21-24
    UiPos MsgTextPos;           // 25, 26
    UiPanel MsgPanelA;          // 27-30
    UiRect MsgFrameSrc;         // 31-34
    UiPos MsgFramePos;          // 35, 36
    UiRect MsgDragArea;         // 37-40
    u16 WaitIconTop;            // 41
    UiPanel MsgPanelB;          // 42-45
    UiRect MsgButtonASrc;       // 46-49
    UiRect MsgButtonAHotSrc;    // 50-53
    UiPos MsgButtonAPos;        // 54, 55
    UiRect MsgButtonAArea;      // 56-59
    UiRect MsgButtonBSrc;       // 60-63
    UiRect MsgButtonBHotSrc;    // 64-67
    UiPos MsgButtonBPos;        // 68, 69
    UiRect MsgButtonBArea;      // 70-73
    UiChoiceBar ChoiceBarSrc;   // 74-86
    UiChoiceBar ChoiceHiBarSrc; // 87-99
};
static_assert(sizeof(UiGeometryRec) == 200, "UiGeometry holds exactly the 100 stored values");

// A speaker-name colour: message text that names a speaker gets this colour.
struct NameColorRec {
    char Text[80];
    u32 Color;  // 0x00RRGGBB
};

// A screen change: TransitionType 0 cut, 1 dither, 2 fade, 3 white, 4 mask.
struct TransitionPresetRec {
    u8 Type;
    char MaskName[MASK_NAME_MAX + 1];  // only for a mask wipe
    u8 Soft;                           // softness of the mask-wipe edge
    u32 Duration;                      // ms
};

// A particle preset: three groups.
struct SnowPresetRec {
    char SpriteName[3][SPRITE_NAME_MAX + 1];
    u16 Layer[3];
    u16 Density[3];  // 0: the group is absent
    u16 FallMin[3], FallMax[3];
    u16 SwayMin[3], SwayMax[3];
    i32 Angle[3];     // hundredths of a degree
    u32 Interval[3];  // ms
};

struct BgmEntry {
    char Name[BGM_NAME_MAX + 1];
    u32 LoopStart;  // sample frames
};

// Sizes derived from one sheet rectangle.
struct UiPieceSizeRec {
    u16 Width, Height;
    u32 RowBytes;  // Width * 4
};
// The nine sheet rectangles of UiGeometry, in the order of UiPieceSize.
enum UiPieceIndex {
    UIPIECE_NAMEPLATE_LEFT,
    UIPIECE_NAMEPLATE_MID,
    UIPIECE_NAMEPLATE_EXTRA,
    UIPIECE_NAMEPLATE_RIGHT,
    UIPIECE_MSGFRAME,
    UIPIECE_BUTTON_A,
    UIPIECE_BUTTON_A_HOT,
    UIPIECE_BUTTON_B,
    UIPIECE_BUTTON_B_HOT,
    UIPIECE_COUNT
};
// Sizes derived from one choice bar (0 normal, 1 highlighted).
struct ChoiceBarSizeRec {
    u16 LeftWidth, MidWidth, RightWidth;        // widths of the three pieces
    u16 LeftRowBytes, MidRowBytes, RightRowBytes;  // those widths * 4
    u16 Height;          // Bottom - Top
    u16 InnerLeftSpan;   // LeftEndRight - InnerLeft
    u16 InnerRightSpan;  // InnerRight - RightEndLeft
    u16 InnerHeight;     // InnerBottom - InnerTop
    u16 TextBottomGap;   // Bottom - TextTop - FontSize
    u16 InnerOffset;     // (Bottom - InnerBottom) * 640 - LeftEndLeft + InnerLeft
};

// Everything the engine configuration file sets, the values derived from it
// while it is read, and the shared whole-file buffer its loader reads into.
#define SYS_GLOBALS_CONFIG(G, A)                              \
    G(EngineConfigRec, EngineConfig, {})                      \
    A(char, DefaultFontFace, 132)                             \
    G(u8, ConfigReserved3, 0)                                 \
    G(u8, ConfigReserved6, 0)                                 \
    G(u16, ConfigReserved7, 0)                                \
    G(u8, MsgLinesPerPage, 0)                                 \
    G(u8, MsgCharsPerLine, 0)                                 \
    G(u8, FontSize, 0)                                        \
    G(u32, SampleRate44k, 0)                                  \
    G(u32, HasVoice, 0)                                       \
    G(u16, ReadFlagBytes, 0)                                  \
    G(u16, TitleSceneNumber, 0)                               \
    A(char, TitleOverlayName, 12)                             \
    G(u8, TitleTransition, 0)                                 \
    A(u16, NoTitleScenes, NO_TITLE_SCENE_COUNT)               \
    A(char, SaveFilePrefix, 12)                               \
    G(u8, ThumbnailCode, 0)                                   \
    G(u32, ThumbnailWidth, 640)                               \
    G(u32, ThumbnailHeight, 480)                              \
    G(u32, ThumbnailBytes, 1228800)                           \
    G(u16, SaveSceneNumber, 0)                                \
    G(u16, LoadSceneNumber, 0)                                \
    G(UiGeometryRec, UiGeometry, {})                          \
    A(char, ChoiceHoverSe, 12)                                \
    A(char, ChoiceClickSe, 12)                                \
    A(NameColorRec, NameColorTable, NAME_COLOR_COUNT)         \
    A(TransitionPresetRec, TransitionPreset, TRANS_PRESET_COUNT) \
    G(u32, HasSnowOption, 0)                                  \
    A(SnowPresetRec, SnowPreset, SNOW_PRESET_COUNT)           \
    A(BgmEntry, BgmTable, BGM_ENTRY_COUNT)                    \
    G(u8, MsgLastLine, 0)                                     \
    G(u8, MsgLineCells, 0)                                    \
    G(u8, MsgLineCellsM1, 0)                                  \
    G(u8, MsgLineCellsM2, 0)                                  \
    G(u8, MsgLineCellsX2, 0)                                  \
    G(u8, MsgLineCellsX2M1, 0)                                \
    G(u8, MsgLineCellsX2M2, 0)                                \
    G(u16, CellsPerPage, 0)                                   \
    G(u8, MessageFontHeight, 0)                               \
    G(u8, HalfCellWidth, 0)                                   \
    G(u8, LinePitch, 0)                                       \
    G(u8, FontSize4, 0)                                       \
    G(u8, FontSize7, 0)                                       \
    G(u16, FontSize19, 0)                                     \
    G(u16, FontSize19Half, 0)                                 \
    G(u16, MsgLineWidth, 0)                                   \
    G(u16, TextCoverageRowBytes, 0)                           \
    G(u16, MsgLastCellX, 0)                                   \
    G(u16, MsgLineHalfWidth, 0)                               \
    G(u16, ScreenBottomLessFont, 0)                           \
    G(u16, ScreenRightLessFont, 0)                            \
    G(u16, ScreenRightLessHalfCell, 0)                        \
    G(u16, WaitIconSaveBytes, 0)                              \
    G(u32, NameCoverageBytes, 0)                              \
    G(u32, TextCoverageBytes, 0)                              \
    A(UiPieceSizeRec, UiPieceSize, UIPIECE_COUNT)             \
    G(u32, NamePlateLeftUsed, 0)                              \
    G(u16, WaitIconSheetRow, 0)                               \
    A(ChoiceBarSizeRec, ChoiceBarSize, 2)                     \
    G(u16, ChoiceHiShift, 0)                                  \
    G(u16, ChoiceHiShiftRows, 0)                              \
    G(u16, ChoiceSaveRows, 0)                                 \
    A(char, PathBuffer, PATH_BUFFER_SIZE)                     \
    G(u8*, FileBuffer, nullptr)                               \
    G(u32, FileBufferSize, 0)                                 \
    G(const u8*, ConfigBase, nullptr)                         \
    G(u32, ConfigPc, 0)                                       \
    G(u32, ConfigSize, 0)

SYS_GLOBALS_CONFIG(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void SYS_ResetGlobals(void);
