// The routines of layer graphics: image and mask files and their unpacker,
// layers and image slots, transition levels, and the loaders and page flips.
#pragma once

#include "graphics/disp_globals.h"

// ---- image and mask files ----------------------------------------------------------
// The 16-byte header of ".bpx" pictures and ".msk" masks (big-endian).
#define BPX_HEADER_SIZE 16
struct BpxHeader {
    u8 Mode;  // 0 to 7
    u16 Width, Height;
    u16 SubX, SubY, SubW, SubH;  // the stored part; SubY in memory rows from the bottom
};

// What a picture's header makes of a slot and of its decoding.
struct BpxPicture {
    BpxHeader Header;
    u32 HasAlpha;     // 1 unless the mode is 0 or 2
    u32 WholeCanvas;  // every mode but 1 and 3 decodes into the whole canvas
    u32 Count;        // values per plane: SubW * SubH
    u32 PixelCount;   // pixels decoded: the canvas, or the stored part
};

// Why a file cannot be read; 0 when it can.
enum BpxProblem {
    BPX_OK,
    BPX_SHORT_HEADER,    // shorter than its header
    BPX_UNKNOWN_MODE,    // a mode above 7 (the encoder's refusal; a picture of it is cleared)
    BPX_MASK_BODY,       // a mask (mode 4 or 5) where a picture is wanted
    BPX_PART_OUTSIDE,    // the stored part does not lie inside the canvas
    BPX_TOO_LARGE,       // more pixels than the system decodes
    BPX_SHORT_DATA,      // the packed data end before the picture or mask is complete
    BPX_UNREADABLE,      // the file cannot be opened or read whole
    BPX_NO_MEMORY,       // no memory for the decoded picture
};
// Largest picture decoded (pixels) and largest file read (bytes).
#define BPX_PIXEL_LIMIT (1u << 25)
#define BPX_FILE_LIMIT (1u << 28)
// A short English text of a problem (for tools and tests).
const char* DISP_BpxProblemText(u32 problem);

// Takes the header apart; 0 when the file is shorter than the header.
u32 DISP_ReadBpxHeader(const u8* file, u32 size, BpxHeader* h);
// Checks a picture file of size bytes: a picture mode, a placed part inside
// its canvas, the size limit.  Fills pic; returns a BpxProblem.
u32 DISP_CheckPicture(const u8* file, u32 size, BpxPicture* pic);
// Unpacks a checked picture with the parameter set into dst, which holds
// pic->PixelCount pixels: data that end early leave the rest of dst as it
// was, a mode above 7 clears dst.  Returns BPX_OK.
u32 DISP_DecodePicture(UnpackParams* p, const u8* file, u32 size, const BpxPicture* pic, u8* dst);
// Checks a mask file: its header, and the data of a mode 4 mask.  Masks of
// another mode are accepted and leave the mask as it was.
u32 DISP_CheckMask(const u8* file, u32 size);
// Unpacks a checked mask file into the 307200 bytes at mask.  Returns
// BPX_OK or BPX_SHORT_DATA.
u32 DISP_DecodeMask(UnpackParams* p, const u8* file, u32 size, u8* mask);

// The unpacker: count values per plane, rawBytes copied by mode 1, fillBytes
// zeroed by modes 6 and 7.  Reads only SrcBytes from Src and writes only
// DstBytes at Dst: a destination that cannot hold what the parameters
// describe is left alone.  Clears Busy.  Returns 1 when the picture or mask
// was complete, 0 when the data ended early or the destination was too small.
u32 DISP_UnpackWith(UnpackParams* p, u32 count, u32 rawBytes, u32 fillBytes);
// The same with the parameter set of each pipeline: the game thread's loads,
// the scenario context's and the system scene's requested loads, the particles.
u32 DISP_Unpack(u32 count, u32 rawBytes, u32 fillBytes);
u32 DISP_UnpackLoad(u32 count, u32 rawBytes, u32 fillBytes);
u32 DISP_Unpack2nd(u32 count, u32 rawBytes, u32 fillBytes);
u32 DISP_UnpackSnow(u32 count, u32 rawBytes, u32 fillBytes);

// ---- layers and image slots --------------------------------------------------------------
// Turns the pending picture, transition, animation start and armed tweens of
// CurLayer into running effects starting at NowMs.
void DISP_LayerCommit(void);
// Completes every running effect of the layer at once.
void DISP_LayerFinish(u16 layer);
// DISP_LayerFinish for layers 0-255 (except those with a looping animation
// or a running spin), ends the particle groups' transitions and asks for a
// full recomposition.
void DISP_LayerFinishAll(void);
// Unbinds the layer's serial image.
void DISP_ReleaseSerial(u16 layer);
// Empties the screen-change layer 256.
void DISP_ResetLayer256(void);
// The corners, pivots and tile counts of the slot from its canvas and stored part.
void DISP_QuadSetup(u16 slot);
// The same with the model origin at the canvas point x, memory row y
// instead of the centre of the stored part (the pivot command).
void DISP_PivotSetup(u16 slot, i32 x, i32 y);

// Slot helpers shared with the commands that put pictures into slots.
// Grows the slot's buffer to at least bytes (a smaller one is released);
// 0 when no memory could be had.
u32 DISP_GrowSlotBuffer(u16 slot, u64 bytes);
// The slot's HasAlpha, Width, Height and stored part from a 16-byte image
// header (the stored part is the whole canvas for modes 0, 2, 6 and 7).
void DISP_SlotFromHeader(u16 slot, const u8* header);
// DrawX and DrawY of a slot of the layer.
void DISP_PlaceSlot(u16 layer, u16 slot);
// The three scratch slot numbers of the layer.
void DISP_SetPageSlots(u16 layer);
// An angle brought into 0 to 35999.
i32 DISP_WrapAngle(i64 v);
// The low 32 bits of v: the layer state's positions and sizes wrap in two's
// complement, as 32-bit arithmetic leaves them.
inline i32 DISP_Wrap(i64 v) { return (i32)(u32)(u64)v; }
// The distance between a and b.
inline u32 DISP_Magnitude(i32 a, i32 b) { return (u32)(a > b ? (i64)a - b : (i64)b - a); }

// The armed effects of one kind start at NowMs (every armed axis, from the
// layer's state now), as the commit starts them on a layer with a picture.
void DISP_StartPans(u16 layer);
void DISP_StartQuakes(u16 layer);
void DISP_StartMoves(u16 layer);
void DISP_StartZoom(u16 layer);
// The keyframe path from the pose now (key 0) through its keys, and the
// view path from the view now: their segments, then the start.
void DISP_StartKeyPath(u16 layer);
void DISP_StartPanPath(u16 layer);

// Frames of the layer's serial image.  1 when frame f lies whole inside
// the serial buffer (frames beyond those loaded have no data).
u32 DISP_FrameLoaded(u16 layer, u32 frame);
// Shows a loaded frame in the slot: its header's geometry, its pixels in
// the serial buffer, its place and quad.  A frame not loaded changes nothing.
void DISP_ShowSerialFrame(u16 layer, u16 slot, u32 frame);
// A copy of a loaded frame becomes the own picture of the layer's serial
// slot (its buffer grown, Present set, its place computed; the quad is the
// caller's), and the serial image is no longer bound.  0 when the frame is
// not loaded or no memory could be had: nothing changes then.
u32 DISP_KeepSerialFrame(u16 layer, u32 frame);

// ---- tweens, paths and cel animation -----------------------------------------------------
// The steppers of CurLayer: each brings its effect to where it stands at
// NowMs (computed from the effect's start time, so a late frame jumps
// ahead) and clears its running flag at its end.
void DISP_AnimStep(void);
void DISP_TweenPanX(void);
void DISP_TweenPanY(void);
void DISP_TweenQuakeX(void);
void DISP_TweenQuakeY(void);
void DISP_TweenPosX(void);
void DISP_TweenPosY(void);
void DISP_TweenPosZ(void);
void DISP_TweenZoom(void);
void DISP_TweenRotX(void);
void DISP_TweenRotY(void);
void DISP_TweenRotZ(void);
void DISP_SpinX(void);
void DISP_SpinY(void);
void DISP_SpinZ(void);
void DISP_SwingX(void);
void DISP_SwingY(void);
void DISP_SwingZ(void);
void DISP_PathTransform(void);
void DISP_PathPan(void);
// Entries of the layer's play list before its end marker (at most
// ANIM_LIST_MAX), and the first of its n entries that ends at or after e
// ms from the start (n when the list has run out).
u32 DISP_AnimListLength(u16 layer);
u32 DISP_AnimEntryAt(u16 layer, u32 n, u32 e);
// Every stepper of CurLayer whose running flag is set, in the order that
// settles which wins: the animation, pans, quakes, moves, the zoom,
// rotations, spins, sways, the keyframe path, the view path.
void DISP_StepEffects(void);

// ---- transition levels ------------------------------------------------------------------
// LayerStepTable and SnowStepTable members: TransStep (and MaskThresholds)
// from the time since the transition of CurLayer or CurSnow started.
void DISP_NoTransition(void);
void DISP_FadeLevel16(void);
void DISP_FadeLevel256(void);
void DISP_MaskLevel(void);
void DISP_SnowFadeLevel16(void);
void DISP_SnowFadeLevel256(void);
void DISP_SnowMaskLevel(void);

// ---- drawing layers ---------------------------------------------------------------------------
// Draws the image slot CurSlot of the layer CurLayer into the back buffer at
// the level that LayerStepTable left in TransStep: places and clips it,
// then calls the blitter of its transition (or, for a moved, turned, zoomed
// or row-interleaved layer, the rasteriser).  The layer's position is the
// same afterwards.
void DISP_DrawLayer(void);
// The plain blitters (PlainBlitTable) and their twins for a layer whose
// vertical quake runs (QuakeBlitTable); each also ends the page change when
// its level is the last.
void DISP_BlitCut(void);
void DISP_BlitDither(void);
void DISP_BlitFade(void);
void DISP_BlitWhite(void);
void DISP_BlitMask(void);
void DISP_BlitQuakeCut(void);
void DISP_BlitQuakeDither(void);
void DISP_BlitQuakeFade(void);
void DISP_BlitQuakeWhite(void);
void DISP_BlitQuakeMask(void);
// The dither blitters' rows of row phase 0 to 3 (DitherScreenRow,
// DitherSrcRow), for opaque pictures and for pictures with alpha.
void DISP_DitherRowLayer0(void);
void DISP_DitherRowLayer1(void);
void DISP_DitherRowLayer2(void);
void DISP_DitherRowLayer3(void);
void DISP_DitherRowLayerA0(void);
void DISP_DitherRowLayerA1(void);
void DISP_DitherRowLayerA2(void);
void DISP_DitherRowLayerA3(void);

// The end of a page change, run by the routine that draws a slot at the
// transition's last level: for the incoming page (the old page is emptied
// and the page flips to CurSlot) or the outgoing one (hidden, or flipped
// away from with its FlipAtEnd).  how holds PAGE_END_* flags.
#define PAGE_END_TYPE 1       // TransType = 0
#define PAGE_END_SERIAL 2     // a running cel animation on the slot going away is released
#define PAGE_END_MASK_FREE 4  // MaskInUse = 0
#define PAGE_END_MASK_KEPT 8  // MaskInUse = 1
void DISP_EndIncoming(u32 how);
void DISP_EndOutgoing(u32 how);
// After CurSlot was drawn in a style at TransStep: at the style's last
// level (cut: the slot's TransProgress set; dither 15; fade and white 255;
// mask wipe past the layer's TransRange) the page change ends for the
// slot's role, by DISP_EndOutgoing(outHow) or DISP_EndIncoming(inHow);
// before it the dither and the mask wipe keep the level (at least 1) as the
// slot's TransProgress.
void DISP_EndOfChange(u32 style, u32 outHow, u32 inHow);

// The 4 by 4 dither pattern: the cell of a pixel by its row phase and its
// column phase (row & 3, column & 3).  A dither at level n draws cells 0
// to n of the incoming page and the cells above n of the outgoing one.
extern const u8 DISP_DitherCells[4][4];
// The cells drawn at level 0 to 15 (bit c: cell c), for the outgoing page
// or the incoming one.
u16 DISP_DitherLevelCells(u32 level, u32 outgoing);
// Which of the columns x to x + 3 of a row of that phase hold one of the
// cells (bit j: column x + j; the pattern repeats every four columns); 0
// when no pixel of the row is drawn.
u32 DISP_DitherPattern(u32 cells, u32 phase, i32 x);
// The slot's pixels, when its stored part lies whole inside the memory
// that holds it (its own buffer, or the layer's serial image); else null.
const u32* DISP_SlotPixels(const LayerStateRec& l, const ImageSlotRec& s);

// Fills PlainBlitTable, QuakeBlitTable and the dither row tables, and
// chooses the blitters' kernels for the processor.
void DISP_FillBlitTables(void);

// The kernel sets of the blitters: the plain one, SSE2 and AVX2.
enum BlitKernelKind { BLIT_KERNELS_SCALAR, BLIT_KERNELS_SSE2, BLIT_KERNELS_AVX2 };
// The set of a kind; null when the processor cannot run it.
const BlitKernelSet* DISP_KernelSet(u32 kind);
// The fastest set the processor runs (AVX2 when it has it, else SSE2).
const BlitKernelSet* DISP_BestKernelSet(void);

// ---- loaders and page flips ----------------------------------------------------------------
// Executors of the idle pass (UI thread; each takes GameLock itself).
void DISP_BpxLoad(void);
void DISP_BpxLoad2nd(void);
void DISP_MskLoad(void);
void DISP_MskLoad2nd(void);
void DISP_FlipLayer(void);
void DISP_FlipLayer2nd(void);
// Game-thread loads (GameLock held): the picture in PathBuffer into the
// other page of CurLayer, and the mask named by the layer's MaskName.
void DISP_LoadBpx(void);
void DISP_LoadMsk(u16 layer);

// The fatal path of a loader: the message that the routine cannot read the
// file at path, with the game title, then the quit request and WM_CLOSE.
void DISP_LoadFailed(const char* routine, const char* path);
// Reads the whole file at path into the buffer (which grows only) and
// points the parameter set's Src at it with Busy set.  Returns the file's
// size, or -1 when it cannot be opened or read whole.
i64 DISP_ReadFile(const char* path, DispFileBuffer* buf, UnpackParams* p);
// 1 when path is folder + a safe relative name + ext (ASCII case ignored):
// a loader opens only such paths.
u32 DISP_PathInFolder(const char* path, const char* folder, const char* ext);
// Takes a picture file (read whole, size bytes) into the slot: its header,
// its buffer and its pixels.  Returns a BpxProblem.
u32 DISP_TakePicture(u16 slot, UnpackParams* p, const u8* file, u32 size);
// Gives a layer without a size the size and first view of the slot's canvas.
void DISP_SizeLayer(u16 layer, u16 slot);
// Gives the layer a size and its first view (the top left 640 by 480 of
// the canvas, at most), and marks it initialised.
void DISP_SetLayerSize(u16 layer, i32 width, i32 height);
// Takes transition preset index for the layer's next transition; 1 when its
// mask must be fetched (the layer's MaskName is then the preset's).
u32 DISP_TakePreset(u16 layer, u8 index);
// The transition preset of an index; one beyond the table reads as an
// empty preset (a cut of no time).
struct TransitionPresetRec;
const TransitionPresetRec& DISP_Preset(u8 index);
// The preset's TransitionType; a type no table holds is a cut.
u8 DISP_PresetType(const TransitionPresetRec& p);
// A mask preset's softness for the layer's next mask wipe; 1 when its mask
// must be fetched (the layer's MaskName is then the preset's), 0 when the
// mask of that name is loaded already.
u32 DISP_PresetMask(u16 layer, const TransitionPresetRec& p);

// ---- the particle overlay ------------------------------------------------------------------
// Executors of the idle pass (UI thread; each takes GameLock itself): the
// sprites and fields of the three groups from SnowPreset[SnowPresetIndex],
// and the mask of group SnowMaskGroup from SnowMaskPath.
void DISP_SnowBpxLoad(void);
void DISP_SnowMskLoad(void);
// Game thread (GameLock held).  Shows a loaded group and starts its pending
// transition (a group without particles is switched off).
void DISP_SnowStart(u16 group);
// The part of the start that the particle commands share: the pending
// transition runs from NowMs and the group is shown; a group without
// particles is switched off (returns 0).
u32 DISP_SnowRunPending(u16 group);
// New random fall speed, sway amplitude and direction for a particle.
void DISP_SnowSpawn(u32 particle, u16 group);
// Steps the particles of group CurSnow and draws them with the drawer of
// its transition.
void DISP_SnowMove(void);
// The first particle record of a group and the end of its records.
u32 DISP_SnowFirst(u16 group);
u32 DISP_SnowEnd(u16 group);
// The sprite drawers (SnowDrawTable), one per transition style: the
// particles SnowDrawFirst to SnowDrawEnd of CurSnow into the back buffer at
// the level in TransStep, clipped to the screen and to the quake of
// CurLayer; each ends the group's transition at its last level.
void DISP_DrawSnowCut(void);
void DISP_DrawSnowDither(void);
void DISP_DrawSnowFade(void);
void DISP_DrawSnowWhite(void);
void DISP_DrawSnowMask(void);
// The dither drawer's rows of row phase 0 to 3 (SnowRowParticle,
// SnowRowScreen, SnowRowSprite; the quake rows also SnowQuakeXLow/High):
// opaque or with alpha, on a still or a quaking layer.
void DISP_DitherRowSnow0(void);
void DISP_DitherRowSnow1(void);
void DISP_DitherRowSnow2(void);
void DISP_DitherRowSnow3(void);
void DISP_DitherRowSnowA0(void);
void DISP_DitherRowSnowA1(void);
void DISP_DitherRowSnowA2(void);
void DISP_DitherRowSnowA3(void);
void DISP_DitherRowSnowQuake0(void);
void DISP_DitherRowSnowQuake1(void);
void DISP_DitherRowSnowQuake2(void);
void DISP_DitherRowSnowQuake3(void);
void DISP_DitherRowSnowQuakeA0(void);
void DISP_DitherRowSnowQuakeA1(void);
void DISP_DitherRowSnowQuakeA2(void);
void DISP_DitherRowSnowQuakeA3(void);
// Fills SnowDrawTable and the four dither row tables.
void DISP_FillSnowTables(void);

// ---- the user-interface sheet -------------------------------------------------------------
// Reads BpxFolder's "TALVEK35.BPX" into image slot 0, cuts the sixteen
// pieces at the rectangles of UiGeometry and derives the extent of the
// message-window group.  Every piece must lie inside the sheet's stored part.
// Returns 1, or 0 after the failure message (the pieces and the extent are
// then as they were).
u32 SYS_LoadSystemSheet(void);
// Steps 2 to 5 on a sheet file read whole: decoded into slot 0, the pieces
// cut and the extent derived.  0 (no message) when the file cannot be
// decoded or a piece does not lie inside its stored part; the pieces and
// the extent are then as they were.
u32 DISP_CutSheet(const u8* file, u32 size);

// Fills LayerStepTable, SnowStepTable, the blitters' tables and kernels,
// the load executors of the idle pass and the sine and cosine tables.
void DISP_FillTables(void);
