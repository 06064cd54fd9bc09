// Global state of the runtime shell: declared here, defined once in
// sys_globals.cpp with its initial values (see shared/globals.h).
// SYS_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "platform/os_gdi.h"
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

SYS_GLOBALS_TITLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_CONFIG(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void SYS_ResetGlobals(void);
