// Global state of layer graphics: declared here, defined once in
// disp_globals.cpp with its initial values (see shared/globals.h).
// DISP_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "shared/globals.h"

// ---- the message window, the backlog and the choices -------------------------------
// One cell of a glyph list.  A double-byte character and a blank full-width
// cell take two records (only the first is read); positions count half cells.
enum GlyphKind {
    GLYPH_BLANK_FULL,   // blank full-width cell
    GLYPH_BLANK_HALF,   // blank half-width cell
    GLYPH_DOUBLE,       // double-byte character
    GLYPH_SINGLE,       // single-byte character
    GLYPH_FILLER,       // filler cell; a run of them is revealed in one step
};
struct GlyphRec {
    u8 Kind;    // GlyphKind
    u32 Color;  // 0x00RRGGBB
    u8 Byte1, Byte2;
};
#define BACKLOG_PAGE_COUNT 100
// One page of the ring: L display lines of 2(C + 1) half cells each (the
// line rules fill the last cell pair of a line, so a page of L lines of C
// full-width characters needs more than 2LC cells).  With 2LC at most 186
// and L at most 255, L x 2(C + 1) = 2LC + 2L never exceeds 512.
#define PAGE_CELLS_MAX 512
#define NAME_PAGE_CELLS 40   // cells of a speaker name
#define TEXT_GLYPH_COUNT (BACKLOG_PAGE_COUNT * PAGE_CELLS_MAX)
#define NAME_GLYPH_COUNT (BACKLOG_PAGE_COUNT * NAME_PAGE_CELLS)
// The largest font size whose glyphs the coverage of one glyph holds.
#define GLYPH_SIZE_MAX 64
#define GLYPH_COVERAGE_BYTES (GLYPH_SIZE_MAX * GLYPH_SIZE_MAX)

// Screen positions of the window's parts, kept by SUB_WindowLayout (top-down
// screen pixels; the drawing routines clip them to the screen and their
// pieces).
struct MsgLayoutRec {
    i32 NameX, NameY;               // the first name cell
    i32 BandX, BandY, BandH;        // the tinted band behind the name
    i32 PlateLeftX, PlateLeftY;     // the plate pieces
    i32 PlateMidX, PlateMidY;       // also the y of the extra and right pieces
    i32 TextX, TextY;               // the first text cell
    i32 PanelAX, PanelAY, PanelAW, PanelAH;
    i32 PanelBX, PanelBY, PanelBW, PanelBH;
    i32 FrameX, FrameY;
    i32 ButtonAX, ButtonAY, ButtonAHotX, ButtonAHotY;  // top-left of each piece
    i32 ButtonBX, ButtonBY, ButtonBHotX, ButtonBHotY;
    i32 NameRestoreW;               // width of the name plate's restore
};

#define DISP_GLOBALS_TEXT(G, A)                       \
    A(GlyphRec, TextGlyphs, TEXT_GLYPH_COUNT)         \
    A(GlyphRec, NameGlyphs, NAME_GLYPH_COUNT)         \
    G(u32, TextStart, 0)                              \
    G(u32, TextEnd, 0)                                \
    G(u32, TextCellsDrawn, 0)                         \
    G(u16, TextCellsShown, 0)                         \
    G(u32, TextRevealTime, 0)                         \
    G(u32, TextShowAll, 0)                            \
    G(u32, NameStart, 0)                              \
    G(u32, NameEnd, 0)                                \
    G(u32, NameCells, 0)                              \
    G(u32, NameWidth, 0)                              \
    A(u8, GlyphCoverage, GLYPH_COVERAGE_BYTES)        \
    A(u8, GlyphChar, 2)                               \
    G(u32, WindowTint, 0)                             \
    G(u8, WaitIconFrame, 15)                          \
    G(u32, WaitIconLastTime, 0)                       \
    G(u32, WaitIconSaved, 0)                          \
    G(u16, WaitIconPosX, 0)                           \
    G(u16, WaitIconPosY, 0)                           \
    G(u32, WaitIconChanged, 0)                        \
    G(u32, WaitIconOn, 0)                             \
    G(u32, NameBaseCells, 0)                          \
    G(MsgLayoutRec, MsgLayout, {})                    \
    G(u32, MsgWindowDirX, 0)                          \
    G(u32, MsgWindowDirY, 0)                          \
    G(u32, MsgDragActive, 0)                          \
    G(i32, MsgDragLastX, 0)                           \
    G(i32, MsgDragLastY, 0)

// One finished page of the backlog ring.
struct BacklogPageRec {
    u32 HasName;
    u32 NameStart, NameEnd, NameCells, NameWidth;
    u32 TextStart, TextEnd;
};
// The live page, kept while the backlog is shown.
struct BacklogLiveRec {
    u16 Index;
    BacklogPageRec Page;
    u32 TextCellsDrawn;
};

#define DISP_GLOBALS_BACKLOG(G, A)                      \
    A(BacklogPageRec, BacklogPage, BACKLOG_PAGE_COUNT)  \
    G(u16, BacklogIndex, 0)                             \
    G(u32, BacklogWrapped, 0)                           \
    G(u32, BacklogActive, 0)                            \
    G(BacklogLiveRec, BacklogLive, {})                  \
    G(u32, BacklogBackOnce, 0)                          \
    G(u32, BacklogFwdOnce, 0)                           \
    G(u32, BacklogBackDone, 0)                          \
    G(u32, BacklogFwdDone, 0)                           \
    G(u32, BacklogBackPressed, 0)                       \
    G(u32, BacklogBackArmed, 0)                         \
    G(u32, BacklogBackHover, 0)                         \
    G(u32, BacklogFwdPressed, 0)                        \
    G(u32, BacklogFwdArmed, 0)                          \
    G(u32, BacklogFwdHover, 0)

// The choice plates: one record per choice for each form of its bar.
#define CHOICE_MAX 10
#define CHOICE_TEXT_SIZE 80
#define CHOICE_NONE 0xFF
typedef char ChoiceTextLine[CHOICE_TEXT_SIZE];
struct ChoiceRowRec {
    i32 TopY, BottomY;  // screen rows of the bar for the hit tests
    u32* Image;         // the composed bar
    i32 X, Row;         // where the bar's bottom-left pixel is drawn: column and memory row
};

#define DISP_GLOBALS_CHOICES(G, A)                   \
    G(u32, ChoiceActive, 0)                          \
    G(u32, ChoiceSeChannel, 8)                       \
    G(u8, ChoiceCount, 0)                            \
    G(u8, ChoiceBarPieces, 0)                        \
    A(ChoiceTextLine, ChoiceText, CHOICE_MAX)        \
    A(ChoiceRowRec, ChoiceRow, CHOICE_MAX)           \
    A(ChoiceRowRec, ChoiceHiRow, CHOICE_MAX)         \
    G(u32*, ChoiceImage, nullptr)                    \
    G(u32, ChoiceImageBytes, 0)                      \
    G(u32*, ChoiceHiImage, nullptr)                  \
    G(u32, ChoiceHiImageBytes, 0)                    \
    G(u32, ChoiceImagesInUse, 0)                     \
    G(i32, ChoiceHoverLeftX, 0)                      \
    G(i32, ChoiceHoverRightX, 0)                     \
    G(i32, ChoiceLeftX, 0)                           \
    G(i32, ChoiceRightX, 0)                          \
    G(i32, ChoiceBarWidth, 0)                        \
    G(u32, ChoiceSaveBytes, 0)                       \
    G(u8, ChoiceHover, CHOICE_NONE)                  \
    G(u8, ChoiceHoverPrev, CHOICE_NONE)              \
    G(u8, ChoiceUnderCursor, CHOICE_NONE)            \
    G(u32, ChoiceHoverChanged, 0)                    \
    G(u32, ChoicePressPending, 0)                    \
    G(u8, ChoicePressIndex, CHOICE_NONE)

#define DISP_GLOBALS_PAGES(G, A) \
    DISP_GLOBALS_TEXT(G, A)      \
    DISP_GLOBALS_BACKLOG(G, A)   \
    DISP_GLOBALS_CHOICES(G, A)

// ---- layers and image slots ---------------------------------------------------------
// 257 layers, each with two image slots: layer L owns slots 2L and 2L + 1.
// Layers 0-127 belong to the scenario, 128-255 to the system scene, 256 to
// screen changes.
#define LAYER_COUNT 257
#define SLOT_COUNT 514
#define SCREEN_CHANGE_LAYER 256
#define MASK_WIDTH 640
#define MASK_HEIGHT 480
#define MASK_BYTES (MASK_WIDTH * MASK_HEIGHT)
#define MASK_NAME_SIZE 264
#define SERIAL_TABLE_SIZE 128
#define PATH_TABLE_SIZE 128
#define KEY_TABLE_SIZE 128
#define ANIM_LIST_END 0xFFFFFFFFu
#define ANIM_LIST_MAX (SERIAL_TABLE_SIZE - 1)  // entries of a play list, its end marker not counted
#define SERIAL_FRAMES_MAX 64                   // frames of a serial image

// One decoded picture.  Rows are memory rows, the bottom row first.
struct ImageSlotRec {
    u32 Allocated;      // Buffer holds an allocation
    u32 Present;        // the slot holds a picture
    u32 HasAlpha;       // 1 unless the picture's mode is 0 or 2
    u32 BufferSize;     // bytes allocated for Buffer; grows only
    u8* Buffer;         // the slot's own pixel memory
    u32* Pixels;        // Buffer, or the current frame of a bound serial image
    i32 Width, Height;  // canvas size
    i32 PosX, PosY;     // canvas position in the layer, from the top left
    i32 SubX, SubY;     // the stored part: x, and y in memory rows from the bottom
    i32 SubW, SubH;     // its width (pixels per row of Pixels) and height
    u32 Outgoing;       // the page being replaced by the running transition
    u32 FlipAtEnd;      // an outgoing-only transition flips the page instead of hiding this slot
    u32 Shown;          // the frame loop draws this slot
    u32 TransProgress;  // non-zero while the slot takes part in a page change
    i32 DrawX;          // PosX + SubX
    i32 DrawY;          // layer Height - PosY - Height + SubY (memory row)
    i32 QuakeDrawX, QuakeDrawY;
    i32 CornerX[4];  // model x of the corners left, right, right, left
    i32 CornerY[4];  // model y of the corners
    i32 CornerU[4];  // texel column of the corners
    i32 CornerV[4];  // texel row (memory order) of the corners
    u32 TileCols, TileRows;
    u32 LastTileCol, LastTileRow;
    i32 PivotX, PivotY;  // screen x and memory row of the model origin at natural size
};

// One layer.  Times are NowMs milliseconds, angles hundredths of a degree.
struct LayerStateRec {
    // Size and view.
    u32 Initialised;
    i32 Width, Height;
    i32 ViewX0, ViewY0, ViewX1, ViewY1;  // on-screen window of the layer (y in memory rows)
    // Transition.
    u8 TransType;  // TransitionType: 0 cut, 1 dither, 2 fade, 3 white, 4 mask
    u8 TransSoft;
    u16 TransRange;  // TransSoft + 256
    u32 TransDuration;
    u8 PendingTransType;
    u8 PendingTransSoft;
    u32 OutgoingOnly;  // the next commit runs a transition on the current page alone
    u32 FlipAtEnd;     // with OutgoingOnly: flip the page at the end instead of hiding it
    u32 PendingTransDuration;
    u32 Page;  // 0 or 1: the current page slot is 2L + Page
    u32 PoseChanged;
    u32 CommitPending;  // a new picture or an armed transition waits for the commit
    u32 TransStartTime;
    // Mask.
    char MaskName[MASK_NAME_SIZE];  // the mask now loaded, without folder and extension
    u32 MaskAllocated;
    u32 MaskInUse;
    u8* MaskPtr;     // row 0 of the 640 by 480 mask
    u8* MaskBuffer;  // the allocation of 307200 bytes
    u8* MaskPtrOdd;  // MaskBuffer + 640
    // Clip.
    u32 ClipOn;
    i32 ClipX;
    i32 ClipTop;  // 480 - clip y: the memory row just above the clip rectangle
    i32 ClipW, ClipH;
    // Pan tween.
    u32 PanDistX, PanDistY;
    i32 PanTargetX, PanTargetY;
    i32 PanStartX, PanStartY;
    u32 PanActiveX, PanActiveY;
    u32 PanArmedX, PanArmedY;
    u32 PanStartTimeX, PanStartTimeY;
    u32 PanDuration;
    // Quake.
    i32 QuakeAmpX, QuakeAmpY;
    i32 QuakeOffsetX, QuakeOffsetY;
    u32 QuakeAngleX, QuakeAngleY;
    i32 QuakeRowY;
    i32 QuakeViewX0, QuakeViewY0, QuakeViewX1, QuakeViewY1;
    u32 QuakeArmedX, QuakeArmedY;
    u32 QuakeActiveX, QuakeActiveY;
    u32 QuakeSideX, QuakeSideY;
    u32 QuakeDurationX, QuakeDurationY;
    u32 QuakeStartTimeX, QuakeStartTimeY;
    // Serial image and cel animation.
    u32 SerialAllocated;
    u32 SerialBound;
    u32 SerialSize;
    u8* SerialBuffer;
    u8* FrameData[SERIAL_TABLE_SIZE];    // frame k's 16-byte header
    u8* FrameHeader[SERIAL_TABLE_SIZE];  // frame k's mode byte
    u8* FramePixels[SERIAL_TABLE_SIZE];  // frame k's pixels
    u32 AnimFrame;
    u16 AnimFrameList[SERIAL_TABLE_SIZE];
    u32 AnimRunning, AnimStartPending, AnimLoop, AnimLoopStartPending;
    u32 AnimEndTimes[SERIAL_TABLE_SIZE];  // ended by ANIM_LIST_END
    u32 FrameBytes[SERIAL_TABLE_SIZE];    // header included
    u32 AnimStartTime;
    u16 SerialSlot;
    // Pan path.
    u8 PanPathLast;
    u8 PanPathCount;
    i32 PanPathX[PATH_TABLE_SIZE], PanPathY[PATH_TABLE_SIZE];
    u32 PanPathDirX[PATH_TABLE_SIZE], PanPathDirY[PATH_TABLE_SIZE];
    u32 PanPathDistX[PATH_TABLE_SIZE], PanPathDistY[PATH_TABLE_SIZE];
    u32 PanPathTime[PATH_TABLE_SIZE];
    u32 PanPathSegTime[PATH_TABLE_SIZE];
    u32 PanPathStartTime, PanPathArmed, PanPathActive;
    // 3D pose.
    u8 RowMode;  // 0 all rows, 1 even rows, other odd rows
    i32 StageW, StageH;
    i32 Focal;
    i32 PosX, PosY, PosZ;  // PosZ 0: not drawn
    i32 RotX, RotY, RotZ;
    // Direction and move tween.
    u32 RotDirX, RotDirY, RotDirZ;  // 1: the angle decreases
    u32 MoveDirX, MoveDirY, MoveDirZ;
    u32 MoveArmedX, MoveArmedY, MoveArmedZ;
    u32 MoveActiveX, MoveActiveY, MoveActiveZ;
    i32 MoveStartX, MoveStartY, MoveStartZ;
    i32 MoveTargetX, MoveTargetY, MoveTargetZ;
    u32 MoveDistX, MoveDistY, MoveDistZ;
    u32 MoveStartTimeX, MoveStartTimeY, MoveStartTimeZ;
    u32 MoveDurationX, MoveDurationY, MoveDurationZ;
    // Rotate tween.
    u32 RotArmedX, RotArmedY, RotArmedZ;
    u32 RotActiveX, RotActiveY, RotActiveZ;
    i32 RotStartX, RotStartY, RotStartZ;
    i32 RotDeltaX, RotDeltaY, RotDeltaZ;
    u32 RotStartTimeX, RotStartTimeY, RotStartTimeZ;
    u32 RotDurationX, RotDurationY, RotDurationZ;
    // Spin.
    u32 SpinArmedX, SpinArmedY, SpinArmedZ;
    u32 SpinActiveX, SpinActiveY, SpinActiveZ;
    u32 SpinStopPending;
    i32 SpinStartX, SpinStartY, SpinStartZ;
    i32 SpinAngleX, SpinAngleY, SpinAngleZ;
    u32 SpinStartTimeX, SpinStartTimeY, SpinStartTimeZ;
    u32 SpinPeriodX, SpinPeriodY, SpinPeriodZ;
    // Zoom.
    i32 ZoomStartSize, ZoomTargetSize, ZoomTargetZ;
    u32 ZoomDist;
    u32 ZoomK;
    u32 ZoomArmed, ZoomActive, ZoomDir;
    u32 ZoomStartTime, ZoomDuration;
    // Sway.
    i32 SwayAmpX, SwayAmpY, SwayAmpZ;
    i32 SwayOffsetX, SwayOffsetY, SwayOffsetZ;
    u32 SwayAngleX, SwayAngleY, SwayAngleZ;
    u32 SwayArmedX, SwayArmedY, SwayArmedZ;
    u32 SwayActiveX, SwayActiveY, SwayActiveZ;
    u32 SwaySignX, SwaySignY, SwaySignZ;
    u32 SwayDurationX, SwayDurationY, SwayDurationZ;
    u32 SwayStartTimeX, SwayStartTimeY, SwayStartTimeZ;
    // Keyframe path.
    u8 KeyLast;
    u8 KeyCount;
    i32 KeyPosX[KEY_TABLE_SIZE], KeyPosY[KEY_TABLE_SIZE], KeyPosZ[KEY_TABLE_SIZE];
    u32 KeyPosDirX[KEY_TABLE_SIZE], KeyPosDirY[KEY_TABLE_SIZE], KeyPosDirZ[KEY_TABLE_SIZE];
    u32 KeyPosDistX[KEY_TABLE_SIZE], KeyPosDistY[KEY_TABLE_SIZE], KeyPosDistZ[KEY_TABLE_SIZE];
    u32 KeyRotModeX[KEY_TABLE_SIZE], KeyRotModeY[KEY_TABLE_SIZE], KeyRotModeZ[KEY_TABLE_SIZE];
    i32 KeyRotX[KEY_TABLE_SIZE], KeyRotY[KEY_TABLE_SIZE], KeyRotZ[KEY_TABLE_SIZE];
    u32 KeyRotDeltaX[KEY_TABLE_SIZE], KeyRotDeltaY[KEY_TABLE_SIZE], KeyRotDeltaZ[KEY_TABLE_SIZE];
    u32 KeyTime[KEY_TABLE_SIZE];
    u32 KeySegTime[KEY_TABLE_SIZE];
    u32 KeyStartTime, KeyArmed, KeyActive;
};

// ---- particle groups ----------------------------------------------------------------
#define SNOW_GROUP_COUNT 3
#define SNOW_MASK_NAME_SIZE 10

// One particle group.
struct SnowGroupRec {
    i32 FieldSize;
    i32 LimitX, LimitY;
    i32 FieldHalf;
    i32 FieldCentre;
    i32 OffsetX, OffsetY;
    u16 Layer;
    u16 Density;  // 0: the group is not in use
    u32 Count;
    u16 FallMin, FallMax, SwayMin, SwayMax;
    u32 Angle;
    u8 TransType, TransSoft;
    u16 TransRange;  // TransSoft + 256
    u8 PendingTransType, PendingTransSoft;
    char MaskName[SNOW_MASK_NAME_SIZE];
    u32 MaskAllocated, MaskInUse, MaskSize;
    u8* MaskBuffer;
    u8* MaskPtr;
    u32 TransRunning;
    u32 Reinit;
    u32 Disappear;
    u32 Active;
    u32 PendingDisappear;
    u32 TransDuration, PendingTransDuration;
    u32 TransStartTime, LastUpdate;
    u32 Interval;
    u32 SpriteHasAlpha, SpriteAllocated, SpriteInUse, SpriteBufSize;
    u8* SpriteBuffer;
    u32* SpritePixels;
    i32 CanvasW, CanvasH;
    i32 SubX, SubY;
    i32 SpriteW, SpriteH;
    i32 VisMarginX, VisMarginY;
};

// One particle.  Field coordinates: x to the right, y upward.
struct SnowParticleRec {
    u32 Frame;
    u32 X, Y;
    u32 ScreenX, ScreenY;
    u32 FallSpeed, SwayAmp;
    u32 Alive, Visible;
    u32 SwayDir;
};
// The three groups share the particles, one record left between groups.
#define SNOW_PARTICLE_COUNT 1000
#define SNOW_FRAME_COUNT 90  // steps of one sway arc

// ---- transitions -------------------------------------------------------------------
#define TRANS_TYPE_COUNT 5
enum TransitionType { TRANS_CUT, TRANS_DITHER, TRANS_FADE, TRANS_WHITE, TRANS_MASK };
typedef void (*DISP_Routine)(void);

// ---- loading ---------------------------------------------------------------------------
// The parameters of the unpacker, one set per load pipeline.  The Src and
// Dst sizes bound every read and write.
struct UnpackParams {
    u8 Mode;
    const u8* Src;  // the first byte after the header
    u8* Dst;
    i32 Row;        // sub y
    i32 Pitch;      // bytes per canvas row
    i32 XOffset;    // sub x * 4
    i32 PartWidth;  // sub w
    u32 Busy;       // set when a file has been read for it, cleared by the unpacker
    u32 SrcBytes;   // bytes from Src to the end of the file read
    u32 DstBytes;   // bytes of the destination
};

// A whole-file buffer: grows only.
struct DispFileBuffer {
    u32 Allocated;
    u32 Size;  // bytes allocated
    u8* Data;
};

#define LOAD_PATH_SIZE 300

#define DISP_GLOBALS_LAYERS(G, A)                       \
    A(LayerStateRec, LayerState, LAYER_COUNT)           \
    A(ImageSlotRec, ImageSlot, SLOT_COUNT)              \
    G(u16, CurLayer, 0)                                 \
    G(u16, CurSlot, 0)                                  \
    G(u16, LayerSlotBase, 0)                            \
    G(u16, CurPageSlot, 0)                              \
    G(u16, OtherPageSlot, 0)

#define DISP_GLOBALS_TRANS(G, A)                        \
    G(u32, TransStep, 0)                                \
    A(i32, MaskThresholds, 5)                           \
    A(DISP_Routine, LayerStepTable, TRANS_TYPE_COUNT)   \
    A(DISP_Routine, SnowStepTable, TRANS_TYPE_COUNT)    \
    A(SnowGroupRec, SnowGroup, SNOW_GROUP_COUNT)        \
    G(u16, CurSnow, 0)

// The load parameters of the two contexts' requested loads and of the
// game thread's loads, with their whole-file buffers and unpacker sets.
#define DISP_GLOBALS_LOAD(G, A)                         \
    A(char, LoadPath, LOAD_PATH_SIZE)                   \
    G(u16, LoadLayer, 0)                                \
    G(u16, LoadSlot, 0)                                 \
    G(u8, LoadTransPreset, 0)                           \
    G(DispFileBuffer, LoadBuffer, {})                   \
    A(char, LoadPath2nd, LOAD_PATH_SIZE)                \
    G(u16, LoadLayer2nd, 0)                             \
    G(u16, LoadSlot2nd, 0)                              \
    G(u8, LoadTransPreset2nd, 0)                        \
    G(DispFileBuffer, LoadBuffer2nd, {})                \
    G(u8, TransPresetIndex, 0)                          \
    G(DispFileBuffer, GameLoadBuffer, {})               \
    G(UnpackParams, UnpackGameParams, {})               \
    G(UnpackParams, UnpackLoadParams, {})               \
    G(UnpackParams, Unpack2ndParams, {})                \
    G(UnpackParams, UnpackSnowParams, {})

// The particle overlay: the particles, the pending loads of the idle pass
// and what the sprite drawers read (the group's records, and for the
// dither rows the particle, screen row plus SpriteH, sprite row and quake
// x limits).
#define SNOW_DRAW_TABLE_SIZE 5
#define DISP_GLOBALS_SNOW(G, A)                                   \
    A(SnowParticleRec, SnowParticle, SNOW_PARTICLE_COUNT)         \
    G(u8, SnowPresetIndex, 0)                                     \
    G(u16, SnowMaskGroup, 0)                                      \
    A(char, SnowMaskPath, LOAD_PATH_SIZE)                         \
    G(DispFileBuffer, SnowFileBuffer, {})                         \
    G(u32, SnowDrawFirst, 0)                                      \
    G(u32, SnowDrawEnd, 0)                                        \
    G(u32, SnowRowParticle, 0)                                    \
    G(i32, SnowRowScreen, 0)                                      \
    G(i32, SnowRowSprite, 0)                                      \
    G(i32, SnowQuakeXLow, 0)                                      \
    G(i32, SnowQuakeXHigh, 0)                                     \
    A(DISP_Routine, SnowDrawTable, TRANS_TYPE_COUNT)              \
    A(DISP_Routine, SnowDitherTable, SNOW_DRAW_TABLE_SIZE)        \
    A(DISP_Routine, SnowDitherAlphaTable, SNOW_DRAW_TABLE_SIZE)   \
    A(DISP_Routine, SnowDitherQuakeTable, SNOW_DRAW_TABLE_SIZE)   \
    A(DISP_Routine, SnowDitherQuakeAlphaTable, SNOW_DRAW_TABLE_SIZE)

// ---- the user-interface sheet --------------------------------------------------------
// One piece cut from the sheet: Size bytes of pixels in a buffer of its own,
// rows in memory order (the bottom row first); Draw is the first pixel.
struct UiPiece {
    u32 Size;
    u32* Buffer;
    u32* Draw;
};

// The sixteen pieces in the order they are cut, and the extent of the
// message-window group: its top-left corner and the largest values to which
// that corner can move while the group stays on screen.
#define DISP_GLOBALS_SHEET(G, A)     \
    G(UiPiece, NamePlateLeft, {})    \
    G(UiPiece, NamePlateMid, {})     \
    G(UiPiece, NamePlateExtra, {})   \
    G(UiPiece, NamePlateRight, {})   \
    G(UiPiece, MsgFrame, {})         \
    G(UiPiece, MsgButtonA, {})       \
    G(UiPiece, MsgButtonAHot, {})    \
    G(UiPiece, MsgButtonB, {})       \
    G(UiPiece, MsgButtonBHot, {})    \
    G(UiPiece, WaitIconStrip, {})    \
    G(UiPiece, ChoiceLeft, {})       \
    G(UiPiece, ChoiceMid, {})        \
    G(UiPiece, ChoiceRight, {})      \
    G(UiPiece, ChoiceHiLeft, {})     \
    G(UiPiece, ChoiceHiMid, {})      \
    G(UiPiece, ChoiceHiRight, {})    \
    G(u16, MsgWindowX, 0)            \
    G(u16, MsgWindowY, 0)            \
    G(u16, MsgWindowMaxX, 0)         \
    G(u16, MsgWindowMaxY, 0)

// ---- drawing a slot ------------------------------------------------------------------
// What the dispatcher leaves for the plain blitters: the part of the slot that
// lands inside the clip window and the screen (and, for a mask wipe, inside
// the mask), found once per drawn slot so that the blitters only walk rows.
struct BlitRectRec {
    i32 Rows;       // rows drawn; 0 or Width 0: nothing
    i32 Width;      // pixels drawn per row
    i32 SrcRow;     // first image row drawn
    i32 SrcCol;     // first image column drawn
    i32 WinRow;     // window row of the first drawn row (row phase, mask row)
    i32 WinCol;     // window column of the first drawn pixel (column phase, mask column)
    i32 ScreenRow;  // back-buffer memory row of the first drawn row
    i32 ScreenCol;  // back-buffer column of the first drawn pixel
    i32 Pitch;      // pixels per image row (the slot's SubW)
    const u32* Pixels;  // the slot's pixels
    const u8* Mask;     // the layer's mask (a mask of zeros when none is loaded)
};

// The row kernels of the blitters, one set per instruction set; the
// dispatcher's tables use the set chosen at start-up.  Every set gives the
// same pixels as the plain one (the reference).  n pixels of one row each.
struct MaskWipeStep {
    i64 Step;    // the wipe position (TransStep, not limited)
    i32 Soft;    // the soft edge's width (the layer's TransSoft)
    i32 Weight;  // 256 / Soft (256 for a hard edge)
};
// A run of texels along a span of a transformed picture: pixel i takes the
// texel at column min((U + i DU) >> 16, MaxU) and row min((V + i DV) >> 16,
// MaxV) (16.16 steppers, arithmetic shifts), and every one of them lies
// inside the picture (the caller has cut the run to those).
struct TexelRun {
    const u32* Pixels;
    i32 Pitch;  // texels per picture row
    i32 MaxU, MaxV;
    u32 U, V, DU, DV;
};
struct BlitKernelSet {
    const char* Name;
    // The alpha rule: alpha 0 skips, 255 copies, others blend.
    void (*Alpha)(u32* dst, const u32* src, u32 n);
    // Blend with one factor, 0 to 256.
    void (*Blend)(u32* dst, const u32* src, u32 n, u32 factor);
    // A picture with alpha fading at a level 0-255.
    void (*FadeAlpha)(u32* dst, const u32* src, u32 n, u32 level);
    // The whitened picture (channels raised, saturating; alpha byte 0),
    // stored (opaque) or drawn by the alpha rule.
    void (*White)(u32* dst, const u32* src, u32 n, u32 raise);
    void (*WhiteAlpha)(u32* dst, const u32* src, u32 n, u32 raise);
    // Pixel x is drawn when bit (x & 3) of pattern is set: copied, or drawn
    // by the alpha rule.
    void (*Dither)(u32* dst, const u32* src, u32 n, u32 pattern);
    void (*DitherAlpha)(u32* dst, const u32* src, u32 n, u32 pattern);
    // The mask wipe of the incoming and of the outgoing page, opaque and
    // with alpha; mask[x] is pixel x's mask value.
    void (*MaskIn)(u32* dst, const u32* src, const u8* mask, u32 n, const MaskWipeStep* w);
    void (*MaskInAlpha)(u32* dst, const u32* src, const u8* mask, u32 n, const MaskWipeStep* w);
    void (*MaskOut)(u32* dst, const u32* src, const u8* mask, u32 n, const MaskWipeStep* w);
    void (*MaskOutAlpha)(u32* dst, const u32* src, const u8* mask, u32 n, const MaskWipeStep* w);
    // The n texels of a run, in order.
    void (*Texels)(u32* dst, const TexelRun* run, u32 n);
};
extern const BlitKernelSet DISP_ScalarKernels;
extern const BlitKernelSet DISP_Sse2Kernels;
extern const BlitKernelSet DISP_Avx2Kernels;  // only for processors with AVX2
// The texels of a run one at a time (the sets without a gather use it).
void DISP_TexelsPlain(u32* dst, const TexelRun* run, u32 n);

// DISP_NoTransition, then the row routines of row phases 0 to 3.
#define DITHER_ROW_TABLE_SIZE 5

#define DISP_GLOBALS_DRAW(G, A)                          \
    G(i32, ClipLeft, 0)                                  \
    G(i32, ClipRightEx, 0)                               \
    G(i32, ClipRight, 0)                                 \
    G(i32, ClipTop, 0)                                   \
    G(i32, ClipBottom, 0)                                \
    G(i32, ClipBottomIn, 0)                              \
    G(i32, RowEnd, 0)                                    \
    G(i32, ClipRowOffset, 0)                             \
    G(i32, SpanClipLeft, 0)                              \
    G(i32, SpanClipRight, 0)                             \
    G(u32*, BlitDst, nullptr)                            \
    G(const u32*, BlitSrc, nullptr)                      \
    G(i32, BlitWidth, 0)                                 \
    G(const u8*, MaskRow, nullptr)                       \
    G(i32, QuakeRowTop, 0)                               \
    G(i32, SavedPosX, 0)                                 \
    G(i32, SavedPosY, 0)                                 \
    G(i32, SavedPosZ, 0)                                 \
    G(i32, TransStepInv, 0)                              \
    G(u16, DitherMask, 0)                                \
    G(i32, DitherScreenRow, 0)                           \
    G(i32, DitherSrcRow, 0)                              \
    G(BlitRectRec, BlitRect, {})                         \
    A(DISP_Routine, PlainBlitTable, TRANS_TYPE_COUNT)    \
    A(DISP_Routine, QuakeBlitTable, TRANS_TYPE_COUNT)    \
    A(DISP_Routine, DitherRowLayerTable, DITHER_ROW_TABLE_SIZE) \
    A(DISP_Routine, DitherRowLayerAlphaTable, DITHER_ROW_TABLE_SIZE) \
    G(const BlitKernelSet*, BlitKernels, &DISP_ScalarKernels)

DISP_GLOBALS_PAGES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_SHEET(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_LAYERS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_TRANS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_LOAD(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_DRAW(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
DISP_GLOBALS_SNOW(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// Releases every buffer of the slots, layers and load pipelines (at
// shutdown, and before a reset).
void DISP_FreeBuffers(void);
// Releases the buffers that are allocated but hold nothing now: the pixels
// of every slot without a picture, the serial image of every layer below
// the screen-change layer that is not bound to it, the screen-change
// layer's mask and the particle groups' sprites and masks when not in use,
// and the choice images while no choice uses them.  Each is unallocated
// with capacity 0 afterwards; the next routine that needs it commits it
// again.
void DISP_FreeUnusedBuffers(void);
// Releases the buffers of the user-interface pieces (at shutdown).
void DISP_FreeSheetPieces(void);
void DISP_ResetGlobals(void);
