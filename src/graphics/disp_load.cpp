// The image and mask loaders and the page flips: the requested loads that
// the UI thread's idle pass runs for the two script contexts, and the
// synchronous loads of the game thread.  A file that cannot be read ends
// the program with a message naming the routine and the file.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "graphics/disp.h"
#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "raster/rast.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"

// ---- reading files -------------------------------------------------------------------------

i64 DISP_ReadFile(const char* path, DispFileBuffer* buf, UnpackParams* p) {
    // Returns the byte count, or -1 on failure. An empty file gives 0, which is not a failure
    // here, so callers test for size < 0 and leave the contents to the format checks.
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return -1;
    u32 size = OS_GetFileSize(f);
    if (size == 0xFFFFFFFFu || size > BPX_FILE_LIMIT) {
        OS_CloseFile(f);
        return -1;
    }
    // The buffer only grows: one of 1000 bytes serves a 600-byte file and keeps Size 1000, so the
    // valid length is the returned size, never buf->Size. Growing frees the old block first, so
    // its contents are gone and pointers into it are dead. If the allocation fails, Allocated and
    // Size become 0 and the next call neither frees nor uses the null block.
    if (buf->Size < size || !buf->Allocated) {
        if (buf->Allocated) OS_VirtualFree(buf->Data);
        // One byte for an empty file keeps Data non-null, so the test below does not take it for a
        // failed allocation.
        buf->Data = (u8*)OS_VirtualAlloc(size ? size : 1);
        buf->Allocated = buf->Data ? 1 : 0;
        buf->Size = buf->Data ? size : 0;
        if (!buf->Data) {
            OS_CloseFile(f);
            return -1;
        }
    }
    p->Busy = 1;
    // Src points into buf and holds only until buf is next refilled or replaced.
    p->Src = buf->Data;
    u32 done = 0;
    int ok = size == 0 || OS_ReadFile(f, buf->Data, size, &done);
    OS_CloseFile(f);
    // A short read counts as a failure, since the decoders are given the full size.
    if (!ok || done != size) return -1;
    return size;
}

u32 DISP_PathInFolder(const char* path, const char* folder, const char* ext) {
    size_t lf = strlen(folder), lp = strlen(path), le = strlen(ext);
    // At least one character must stand between folder and extension: with folder "a/" and ".bpx",
    // "a/.bpx" has length 6 = 2 + 4 and is refused. This test also keeps both the folder
    // comparison and path + lp - le inside the string. The folder must match byte for byte, the
    // extension in any case.
    if (lp <= lf + le || memcmp(path, folder, lf) != 0) return 0;
    if (strcasecmp(path + lp - le, ext) != 0) return 0;
    return OS_IsSafeRelativeName(path + lf) ? 1 : 0;
}

// Reads a picture or mask file of a loader: only a path inside its folder.
static i64 ReadLoadFile(const char* path, const char* folder, const char* ext, DispFileBuffer* buf, UnpackParams* p) {
    if (!DISP_PathInFolder(path, folder, ext)) return -1;
    return DISP_ReadFile(path, buf, p);
}

// The fatal path: the message box (the lock not held), then the quit flags
// and the close request.
void DISP_LoadFailed(const char* routine, const char* path) {
    char text[LOAD_PATH_SIZE + 64];
    snprintf(text, sizeof text, "ERROR : %s : %sを読み込めません｡", routine, path);
    SYS_Fatal(text);
}

// ---- taking a picture into a slot ------------------------------------------------------------

u32 DISP_TakePicture(u16 slot, UnpackParams* p, const u8* file, u32 size) {
    BpxPicture pic;
    // The file is checked before the slot is touched, so a refused file leaves the old picture in
    // place.
    u32 problem = DISP_CheckPicture(file, size, &pic);
    if (problem != BPX_OK) return problem;
    // The product is taken in 64 bits: 0x40000000 pixels times 4 would wrap to 0 in 32 bits and
    // ask for no memory. Growing comes before the header is taken over, because Pixels is set from
    // the slot's buffer afterwards.
    if (!DISP_GrowSlotBuffer(slot, (u64)pic.PixelCount * 4)) return BPX_NO_MEMORY;
    ImageSlotRec& s = ImageSlot[slot];
    DISP_SlotFromHeader(slot, file);
    s.Present = 1;
    s.Pixels = (u32*)s.Buffer;
    problem = DISP_DecodePicture(p, file, size, &pic, s.Buffer);
    // Only Present is taken back after a failed decode; what the new header put into the slot
    // stays.
    if (problem != BPX_OK) s.Present = 0;
    return problem;
}

void DISP_SetLayerSize(u16 layer, i32 width, i32 height) {
    LayerStateRec& l = LayerState[layer];
    l.Width = width;
    l.Height = height;
    l.ViewX0 = 0;
    // The view is at most 640 by 480. A layer of 800 x 1200 gets X 0 to 640 and Y 720 to 1200; one
    // of 320 x 200 is in view whole, 0 to 320 and 0 to 200.
    l.ViewX1 = l.Width < 640 ? l.Width : 640;
    l.ViewY1 = l.Height;
    // The top of a tall layer is in view.
    l.ViewY0 = l.Height >= 480 ? l.Height - 480 : 0;
    l.Initialised = 1;
}

void DISP_SizeLayer(u16 layer, u16 slot) {
    // Only the first picture sizes a layer. Later ones leave its size and view alone for as long
    // as Initialised stays set.
    if (LayerState[layer].Initialised) return;
    DISP_SetLayerSize(layer, ImageSlot[slot].Width, ImageSlot[slot].Height);
}

const TransitionPresetRec& DISP_Preset(u8 index) {
    // An index beyond the table reads as an empty preset: a cut.
    static const TransitionPresetRec none = {};
    return index < TRANS_PRESET_COUNT ? TransitionPreset[index] : none;
}

// A type beyond the known ones becomes a cut, so the result can index the step tables filled in
// DISP_FillTables.
u8 DISP_PresetType(const TransitionPresetRec& p) { return p.Type < TRANS_TYPE_COUNT ? p.Type : (u8)TRANS_CUT; }

u32 DISP_PresetMask(u16 layer, const TransitionPresetRec& p) {
    LayerStateRec& l = LayerState[layer];
    l.PendingTransSoft = p.Soft;
    // A loaded mask of the same name is reused.
    if (strncmp(l.MaskName, p.MaskName, sizeof p.MaskName) == 0 && l.MaskAllocated) return 0;
    // The precision stops the read at the end of the preset's field, which therefore needs no
    // terminating zero.
    snprintf(l.MaskName, sizeof l.MaskName, "%.*s", (int)sizeof p.MaskName, p.MaskName);
    return 1;
}

u32 DISP_TakePreset(u16 layer, u8 index) {
    const TransitionPresetRec& p = DISP_Preset(index);
    LayerStateRec& l = LayerState[layer];
    // Only the Pending fields change here; a transition already running keeps its own type and
    // duration until FlipLayer takes these over.
    l.PendingTransType = DISP_PresetType(p);
    l.PendingTransDuration = p.Duration;
    if (l.PendingTransType != TRANS_MASK) return 0;
    return DISP_PresetMask(layer, p);
}

// After a picture went into the slot: the layer's size, the slot's place
// and the layer's next transition.  Returns 1 when its mask must be fetched.
static u32 PictureLoaded(u16 layer, u16 slot, u8 preset, bool clearFlipAtEnd) {
    LayerStateRec& l = LayerState[layer];
    DISP_SizeLayer(layer, slot);
    DISP_PlaceSlot(layer, slot);
    l.OutgoingOnly = 0;
    if (clearFlipAtEnd) l.FlipAtEnd = 0;
    return DISP_TakePreset(layer, preset);
}

// ---- the requested loads ---------------------------------------------------------------------

// One context's requested loads: its parameters, buffer, unpacker set, flags
// and routine names.
struct LoadContext {
    // Input for the image load, which also writes the mask's path here for the mask load that
    // follows.
    char* Path;
    u16* Layer;
    u16* Slot;
    u8* Preset;
    // Shared by the context's image and mask loads, so the picture must be decoded before the mask
    // file is read.
    DispFileBuffer* Buffer;
    UnpackParams* Params;
    // Busy and Latched are cleared together when a load is done or its layer or slot is out of
    // range. After a failed load they stay set while the program quits.
    u32* ImageBusy;
    OS_AtomicFlag* ImageLatched;
    u32* MaskRequest;
    u32* MaskBusy;
    OS_AtomicFlag* MaskLatched;
    u32* FlipBusy;
    OS_AtomicFlag* FlipLatched;
    const char* BpxRoutine;
    const char* MskRoutine;
    bool Scenario;  // the scenario context: the flip counts serial frames, the load clears FlipAtEnd
};

// The initialisers go by position, and several neighbours have the same type, so two swapped
// entries would still compile.
static const LoadContext ScenarioLoads = {
    LoadPath,       &LoadLayer,        &LoadSlot,       &LoadTransPreset, &LoadBuffer,       &UnpackLoadParams,
    &ImageLoadBusy, &ImageLoadLatched, &MaskLoadRequest, &MaskLoadBusy,   &MaskLoadLatched,  &LayerFlipBusy,
    &LayerFlipLatched, "DISP_BpxLoad", "DISP_MskLoad", true};
static const LoadContext SystemSceneLoads = {
    LoadPath2nd,       &LoadLayer2nd,        &LoadSlot2nd,       &LoadTransPreset2nd, &LoadBuffer2nd,
    &Unpack2ndParams,  &ImageLoadBusy2nd,    &ImageLoadLatched2nd, &MaskLoadRequest2nd, &MaskLoadBusy2nd,
    &MaskLoadLatched2nd, &LayerFlipBusy2nd,  &LayerFlipLatched2nd, "DISP_BpxLoad2nd",  "DISP_MskLoad2nd", false};

static void BpxLoad(const LoadContext& c) {
    char path[LOAD_PATH_SIZE];
    // 1. Under GameLock: the slot leaves any page change; the file is read.
    OS_EnterCriticalSection(&GameLock);
    memcpy(path, c.Path, sizeof path);
    path[sizeof path - 1] = 0;
    u16 layer = *c.Layer, slot = *c.Slot;
    u8 preset = *c.Preset;
    if (layer >= LAYER_COUNT || slot >= SLOT_COUNT) {
        // No such layer or slot: nothing to load into.
        *c.ImageBusy = 0;
        *c.ImageLatched = 0;
        OS_LeaveCriticalSection(&GameLock);
        return;
    }
    ImageSlotRec& s = ImageSlot[slot];
    s.Outgoing = s.FlipAtEnd = s.TransProgress = s.Shown = 0;
    i64 size = ReadLoadFile(path, BpxFolder, ".bpx", c.Buffer, c.Params);
    OS_LeaveCriticalSection(&GameLock);
    // 2.
    if (size < 0) {
        DISP_LoadFailed(c.BpxRoutine, path);
        return;
    }
    // 3. Under GameLock again: the picture goes into the slot.
    OS_EnterCriticalSection(&GameLock);
    if (DISP_TakePicture(slot, c.Params, c.Buffer->Data, (u32)size) != BPX_OK) {
        OS_LeaveCriticalSection(&GameLock);
        DISP_LoadFailed(c.BpxRoutine, path);
        return;
    }
    LayerStateRec& l = LayerState[layer];
    if (PictureLoaded(layer, slot, preset, c.Scenario)) {
        // The mask follows on a later pass, before the flip.
        snprintf(c.Path, LOAD_PATH_SIZE, "%s%s.msk", MskFolder, l.MaskName);
        *c.MaskRequest = 1;
        *c.MaskBusy = 1;
    }
    l.CommitPending = 1;
    DISP_QuadSetup(slot);
    *c.ImageBusy = 0;
    *c.ImageLatched = 0;
    OS_LeaveCriticalSection(&GameLock);
}

// The mask of the layer from the file read into buf (GameLock held).
static u32 TakeMask(u16 layer, UnpackParams* p, const u8* file, u32 size) {
    u32 problem = DISP_CheckMask(file, size);
    if (problem != BPX_OK) return problem;
    LayerStateRec& l = LayerState[layer];
    // The buffer has the fixed size MASK_BYTES, so it is allocated once per layer and each later
    // mask overwrites it.
    if (l.MaskAllocated == 0) {
        l.MaskBuffer = (u8*)OS_VirtualAlloc(MASK_BYTES);
        if (!l.MaskBuffer) return BPX_NO_MEMORY;
        l.MaskAllocated = 1;
    }
    // A file of another mode leaves the mask as it was and still marks it in use.
    l.MaskInUse = 1;
    problem = DISP_DecodeMask(p, file, size, l.MaskBuffer);
    l.MaskPtr = l.MaskBuffer;
    // One mask row, MASK_WIDTH bytes, after MaskPtr.
    l.MaskPtrOdd = l.MaskBuffer + MASK_WIDTH;
    return problem;
}

static void TakeSoftness(LayerStateRec& l) {
    l.TransSoft = l.PendingTransSoft;
    // With e = m + s - 256 from disp_pixel.h, a wipe position s equal to TransRange brings even
    // mask value 0 to the far side of the soft edge: softness 32 gives range 288, and 0 + 288 -
    // 256 = 32.
    l.TransRange = (u16)(l.TransSoft + 256);
}

static void MskLoad(const LoadContext& c) {
    char path[LOAD_PATH_SIZE];
    // 1.
    OS_EnterCriticalSection(&GameLock);
    memcpy(path, c.Path, sizeof path);
    path[sizeof path - 1] = 0;
    u16 layer = *c.Layer;
    if (layer >= LAYER_COUNT) {
        *c.MaskBusy = 0;
        *c.MaskLatched = 0;
        OS_LeaveCriticalSection(&GameLock);
        return;
    }
    TakeSoftness(LayerState[layer]);
    i64 size = ReadLoadFile(path, MskFolder, ".msk", c.Buffer, c.Params);
    OS_LeaveCriticalSection(&GameLock);
    // 2.
    if (size < 0) {
        DISP_LoadFailed(c.MskRoutine, path);
        return;
    }
    // 3.
    OS_EnterCriticalSection(&GameLock);
    if (TakeMask(layer, c.Params, c.Buffer->Data, (u32)size) != BPX_OK) {
        OS_LeaveCriticalSection(&GameLock);
        DISP_LoadFailed(c.MskRoutine, path);
        return;
    }
    *c.MaskBusy = 0;
    *c.MaskLatched = 0;
    OS_LeaveCriticalSection(&GameLock);
}

static void FlipLayer(const LoadContext& c) {
    OS_EnterCriticalSection(&GameLock);
    u16 layer = *c.Layer;
    // A layer out of range skips the flip, but the flags below are still cleared so that the
    // request ends.
    if (layer < LAYER_COUNT) {
        // 1.
        CurLayer = layer;
        // Has to come before the slot references below, which are taken from CurPageSlot and
        // OtherPageSlot.
        DISP_SetPageSlots(layer);
        LayerStateRec& l = LayerState[layer];
        l.CommitPending = 0;
        l.TransType = l.PendingTransType < TRANS_TYPE_COUNT ? l.PendingTransType : (u8)TRANS_CUT;
        ImageSlotRec& cur = ImageSlot[CurPageSlot];
        ImageSlotRec& other = ImageSlot[OtherPageSlot];
        // A slot counts as showing when it holds a picture or, for the scenario context only, when
        // it is the layer's serial slot with the animation running.
        auto shows = [&](u16 slot) {
            return ImageSlot[slot].Present || (c.Scenario && l.SerialSlot == slot && l.AnimRunning);
        };
        // 2, 3.
        if (shows(CurPageSlot)) cur.Outgoing = cur.TransProgress = cur.Shown = 1;
        cur.FlipAtEnd = 0;
        if (shows(OtherPageSlot)) other.TransProgress = other.Shown = 1;
        other.Outgoing = other.FlipAtEnd = 0;
        // 4.
        if (l.TransType != TRANS_CUT) {
            // A cut leaves the duration and start time of the previous transition in place.
            l.TransDuration = l.PendingTransDuration;
            l.TransStartTime = NowMs;
        }
    }
    // 5.
    *c.FlipBusy = 0;
    *c.FlipLatched = 0;
    OS_LeaveCriticalSection(&GameLock);
}

// LoadExecutorTable holds functions without arguments, so each pairing of routine and context
// needs its own wrapper.
void DISP_BpxLoad(void) { BpxLoad(ScenarioLoads); }
void DISP_BpxLoad2nd(void) { BpxLoad(SystemSceneLoads); }
void DISP_MskLoad(void) { MskLoad(ScenarioLoads); }
void DISP_MskLoad2nd(void) { MskLoad(SystemSceneLoads); }
void DISP_FlipLayer(void) { FlipLayer(ScenarioLoads); }
void DISP_FlipLayer2nd(void) { FlipLayer(SystemSceneLoads); }

// ---- the game thread's loads ---------------------------------------------------------------------

void DISP_LoadMsk(u16 layer) {
    if (layer >= LAYER_COUNT) return;
    LayerStateRec& l = LayerState[layer];
    TakeSoftness(l);
    int n = snprintf(PathBuffer, sizeof PathBuffer, "%s%s.msk", MskFolder, l.MaskName);
    i64 size = -1;
    if (n > 0 && (size_t)n < sizeof PathBuffer)
        size = ReadLoadFile(PathBuffer, MskFolder, ".msk", &GameLoadBuffer, &UnpackGameParams);
    if (size < 0 || TakeMask(layer, &UnpackGameParams, GameLoadBuffer.Data, (u32)size) != BPX_OK)
        DISP_LoadFailed("DISP_LoadMsk", PathBuffer);
}

void DISP_LoadBpx(void) {
    u16 layer = CurLayer;
    if (layer >= LAYER_COUNT) return;
    // 1.
    DISP_LayerFinish(layer);
    CurSlot = OtherPageSlot;
    u16 slot = CurSlot;
    ImageSlotRec& s = ImageSlot[slot];
    s.Outgoing = s.FlipAtEnd = s.TransProgress = s.Shown = 0;
    // 2, 3.
    i64 size = ReadLoadFile(PathBuffer, BpxFolder, ".bpx", &GameLoadBuffer, &UnpackGameParams);
    if (size < 0 || DISP_TakePicture(slot, &UnpackGameParams, GameLoadBuffer.Data, (u32)size) != BPX_OK) {
        DISP_LoadFailed("DISP_LoadBpx", PathBuffer);
        return;
    }
    if (PictureLoaded(layer, slot, TransPresetIndex, true)) DISP_LoadMsk(layer);
    LayerState[layer].CommitPending = 1;
    DISP_QuadSetup(slot);
}

// ---- the tables -------------------------------------------------------------------------------------

void DISP_FillTables(void) {
    // Must run before any of these tables is used. TRANS_FADE and TRANS_WHITE share one step
    // routine, in the layer table and the snow table alike.
    LayerStepTable[TRANS_CUT] = DISP_NoTransition;
    LayerStepTable[TRANS_DITHER] = DISP_FadeLevel16;
    LayerStepTable[TRANS_FADE] = DISP_FadeLevel256;
    LayerStepTable[TRANS_WHITE] = DISP_FadeLevel256;
    LayerStepTable[TRANS_MASK] = DISP_MaskLevel;
    SnowStepTable[TRANS_CUT] = DISP_NoTransition;
    SnowStepTable[TRANS_DITHER] = DISP_SnowFadeLevel16;
    SnowStepTable[TRANS_FADE] = DISP_SnowFadeLevel256;
    SnowStepTable[TRANS_WHITE] = DISP_SnowFadeLevel256;
    SnowStepTable[TRANS_MASK] = DISP_SnowMaskLevel;
    DISP_FillBlitTables();
    LoadExecutorTable[LOAD_IMAGE] = DISP_BpxLoad;
    LoadExecutorTable[LOAD_MASK] = DISP_MskLoad;
    LoadExecutorTable[LOAD_FLIP] = DISP_FlipLayer;
    LoadExecutorTable[LOAD_IMAGE_2ND] = DISP_BpxLoad2nd;
    LoadExecutorTable[LOAD_MASK_2ND] = DISP_MskLoad2nd;
    LoadExecutorTable[LOAD_FLIP_2ND] = DISP_FlipLayer2nd;
    LoadExecutorTable[LOAD_SNOW_IMAGE] = DISP_SnowBpxLoad;
    LoadExecutorTable[LOAD_SNOW_MASK] = DISP_SnowMskLoad;
    DISP_FillSnowTables();
    RAST_FillTrigTables();
    RAST_FillTables();
}
