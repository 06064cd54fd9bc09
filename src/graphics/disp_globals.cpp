// Global state of layer graphics, with its initial values.
#include "graphics/disp_globals.h"

#include "graphics/disp_message.h"

#include <initializer_list>

#include "platform/os_misc.h"

DISP_GLOBALS_PAGES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_SHEET(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LAYERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_TRANS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LOAD(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_DRAW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_SNOW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

// Releases a block that its allocated flag says is there.
static void Release(u32* allocated, void* block) {
    if (*allocated) OS_VirtualFree(block);
    *allocated = 0;
}

void DISP_FreeBuffers(void) {
    for (ImageSlotRec& s : ImageSlot) {
        Release(&s.Allocated, s.Buffer);
        if (s.Pixels == (u32*)s.Buffer) s.Pixels = nullptr;
        s.Buffer = nullptr;
        s.BufferSize = 0;
        s.Present = 0;
    }
    for (LayerStateRec& l : LayerState) {
        Release(&l.MaskAllocated, l.MaskBuffer);
        l.MaskBuffer = l.MaskPtr = l.MaskPtrOdd = nullptr;
        l.MaskInUse = 0;
        Release(&l.SerialAllocated, l.SerialBuffer);
        l.SerialBuffer = nullptr;
        l.SerialSize = 0;
        l.SerialBound = 0;
    }
    for (SnowGroupRec& g : SnowGroup) {
        Release(&g.MaskAllocated, g.MaskBuffer);
        g.MaskBuffer = g.MaskPtr = nullptr;
        g.MaskInUse = g.MaskSize = 0;
        Release(&g.SpriteAllocated, g.SpriteBuffer);
        g.SpriteBuffer = nullptr;
        g.SpritePixels = nullptr;
        g.SpriteInUse = g.SpriteBufSize = 0;
    }
    DISP_FreeChoiceImages();
    for (DispFileBuffer* b : {&LoadBuffer, &LoadBuffer2nd, &GameLoadBuffer, &SnowFileBuffer}) {
        Release(&b->Allocated, b->Data);
        *b = DispFileBuffer{};
    }
}

void DISP_ResetGlobals(void) {
    // Blocks the records own go back before their pointers are cleared.
    DISP_FreeBuffers();
    DISP_FreeSheetPieces();
    DISP_GLOBALS_PAGES(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_SHEET(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LAYERS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_TRANS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LOAD(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_DRAW(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_SNOW(TALVEK_RESET_G, TALVEK_RESET_A)
}
