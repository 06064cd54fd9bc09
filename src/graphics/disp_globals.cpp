// Global state of layer graphics, with its initial values.
#include "graphics/disp_globals.h"

#include "graphics/disp_message.h"

#include <initializer_list>

#include "platform/os_misc.h"

// Expands the shared global lists into definitions and manages the memory that those globals own.
// Each kind of block has one helper that frees it by its allocated flag and clears the pointers
// and sizes beside it. Shutdown and reset release everything through these helpers, while the
// trimming pass first tests whether a block is still in use.
DISP_GLOBALS_PAGES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_SHEET(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LAYERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_TRANS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LOAD(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_DRAW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_SNOW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

// Releases a block that its allocated flag says is there.
static void Release(u32* allocated, void* block) {
    // The flag decides, not the pointer, so a second release of the same record frees nothing.
    if (*allocated) OS_VirtualFree(block);
    *allocated = 0;
}

static void FreeSlot(ImageSlotRec& s) {
    Release(&s.Allocated, s.Buffer);
    // Pixels may instead point at a frame of the layer's serial image, which the slot does not
    // own, so that pointer stays.
    if (s.Pixels == (u32*)s.Buffer) s.Pixels = nullptr;
    s.Buffer = nullptr;
    s.BufferSize = 0;
    s.Present = 0;
}

static void FreeMask(LayerStateRec& l) {
    Release(&l.MaskAllocated, l.MaskBuffer);
    l.MaskBuffer = l.MaskPtr = l.MaskPtrOdd = nullptr;
    l.MaskInUse = 0;
}

static void FreeSerial(LayerStateRec& l) {
    Release(&l.SerialAllocated, l.SerialBuffer);
    l.SerialBuffer = nullptr;
    l.SerialSize = 0;
    l.SerialBound = 0;
}

static void FreeSnowMask(SnowGroupRec& g) {
    Release(&g.MaskAllocated, g.MaskBuffer);
    g.MaskBuffer = g.MaskPtr = nullptr;
    g.MaskInUse = g.MaskSize = 0;
}

static void FreeSnowSprite(SnowGroupRec& g) {
    Release(&g.SpriteAllocated, g.SpriteBuffer);
    g.SpriteBuffer = nullptr;
    g.SpritePixels = nullptr;
    g.SpriteInUse = g.SpriteBufSize = 0;
}

void DISP_FreeBuffers(void) {
    for (ImageSlotRec& s : ImageSlot) FreeSlot(s);
    for (LayerStateRec& l : LayerState) {
        FreeMask(l);
        FreeSerial(l);
    }
    for (SnowGroupRec& g : SnowGroup) {
        FreeSnowMask(g);
        FreeSnowSprite(g);
    }
    DISP_FreeChoiceImages();
    // Clearing the whole record also zeroes Size, so a grows-only buffer does not claim capacity
    // it no longer has.
    for (DispFileBuffer* b : {&LoadBuffer, &LoadBuffer2nd, &GameLoadBuffer, &SnowFileBuffer}) {
        Release(&b->Allocated, b->Data);
        *b = DispFileBuffer{};
    }
}

void DISP_FreeUnusedBuffers(void) {
    for (ImageSlotRec& s : ImageSlot)
        if (s.Allocated && !s.Present) FreeSlot(s);
    // Covers layers 0 to 255; the screen-change layer's serial image is left alone.
    for (u32 k = 0; k < SCREEN_CHANGE_LAYER; k++)
        if (LayerState[k].SerialAllocated && !LayerState[k].SerialBound) FreeSerial(LayerState[k]);
    LayerStateRec& overlay = LayerState[SCREEN_CHANGE_LAYER];
    if (overlay.MaskAllocated && !overlay.MaskInUse) FreeMask(overlay);
    for (SnowGroupRec& g : SnowGroup) {
        if (g.SpriteAllocated && !g.SpriteInUse) FreeSnowSprite(g);
        if (g.MaskAllocated && !g.MaskInUse) FreeSnowMask(g);
    }
    // DISP_SelectMake sets this flag and SUB_ChoiceRelease clears it once a choice is taken.
    if (ChoiceImagesInUse == 0) DISP_FreeChoiceImages();
}

void DISP_ResetGlobals(void) {
    // Blocks the records own go back before their pointers are cleared.
    DISP_FreeBuffers();
    // DISP_FreeBuffers does not cover the sheet pieces, so they need their own call before the
    // reset.
    DISP_FreeSheetPieces();
    DISP_GLOBALS_PAGES(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_SHEET(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LAYERS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_TRANS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LOAD(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_DRAW(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_SNOW(TALVEK_RESET_G, TALVEK_RESET_A)
}
