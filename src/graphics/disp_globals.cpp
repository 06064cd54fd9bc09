// Global state of layer graphics, with its initial values.
#include "graphics/disp_globals.h"

#include "platform/os_misc.h"

DISP_GLOBALS_PAGES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LAYERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_TRANS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
DISP_GLOBALS_LOAD(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

static void FreeFileBuffer(DispFileBuffer* b) {
    if (b->Allocated) OS_VirtualFree(b->Data);
    *b = DispFileBuffer{};
}

void DISP_FreeBuffers(void) {
    for (ImageSlotRec& s : ImageSlot) {
        if (s.Allocated) OS_VirtualFree(s.Buffer);
        if (s.Pixels == (u32*)s.Buffer) s.Pixels = nullptr;
        s.Buffer = nullptr;
        s.BufferSize = 0;
        s.Allocated = 0;
        s.Present = 0;
    }
    for (LayerStateRec& l : LayerState) {
        if (l.MaskAllocated) OS_VirtualFree(l.MaskBuffer);
        l.MaskBuffer = l.MaskPtr = l.MaskPtrOdd = nullptr;
        l.MaskAllocated = 0;
        l.MaskInUse = 0;
        if (l.SerialAllocated) OS_VirtualFree(l.SerialBuffer);
        l.SerialBuffer = nullptr;
        l.SerialSize = 0;
        l.SerialAllocated = 0;
        l.SerialBound = 0;
    }
    for (SnowGroupRec& g : SnowGroup) {
        if (g.MaskAllocated) OS_VirtualFree(g.MaskBuffer);
        g.MaskBuffer = g.MaskPtr = nullptr;
        g.MaskAllocated = g.MaskInUse = g.MaskSize = 0;
        if (g.SpriteAllocated) OS_VirtualFree(g.SpriteBuffer);
        g.SpriteBuffer = nullptr;
        g.SpritePixels = nullptr;
        g.SpriteAllocated = g.SpriteInUse = g.SpriteBufSize = 0;
    }
    FreeFileBuffer(&LoadBuffer);
    FreeFileBuffer(&LoadBuffer2nd);
    FreeFileBuffer(&GameLoadBuffer);
}

void DISP_ResetGlobals(void) {
    // Blocks the records own go back before their pointers are cleared.
    DISP_FreeBuffers();
    DISP_GLOBALS_PAGES(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LAYERS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_TRANS(TALVEK_RESET_G, TALVEK_RESET_A)
    DISP_GLOBALS_LOAD(TALVEK_RESET_G, TALVEK_RESET_A)
}
