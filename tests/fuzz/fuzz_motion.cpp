// Random scenario bytes as the commands of layers in motion: the script runs
// in the scenario context over layers that hold pictures, with a serial
// image's frames in the picture folder, and between its commands the clock
// moves on and the layers' effects are stepped and drawn as the frame loop
// does it.  Nothing may read or write outside its tables, buffers or the
// back buffer, whatever the commands leave in the layers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/disp.h"
#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "../test_temp.h"

static std::string Dir;
static std::vector<u32> Back(640 * 480);

static void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A picture file: mode, canvas, stored part, then its data.
static std::vector<u8> Picture(u8 mode, u16 w, u16 h, u16 sx, u16 sy, u16 sw, u16 sh, size_t data) {
    std::vector<u8> f = {'B', 'P', 'X', mode};
    for (u16 v : {w, h, sx, sy, sw, sh}) {
        f.push_back((u8)(v >> 8));
        f.push_back((u8)v);
    }
    for (size_t i = 0; i < data; i++) f.push_back((u8)(i * 37 + 1));
    return f;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir = TEST_MakeProcessTempDir("talvek-fuzz-motion");
    if (Dir.empty()) abort();
    if (system(("mkdir -p '" + Dir + "/TXT' '" + Dir + "/BPX'").c_str()) != 0) abort();
    // Frames named "a", "b" and "c": raw with a part, cleared, and a short
    // file that the second pass refuses.
    WriteFile(Dir + "/BPX/a.bpx", Picture(1, 16, 12, 3, 2, 8, 6, 8 * 6 * 4));
    WriteFile(Dir + "/BPX/b.bpx", Picture(6, 40, 30, 0, 0, 40, 30, 0));
    WriteFile(Dir + "/BPX/c.bpx", Picture(1, 4, 4, 0, 0, 4, 4, 10));
    return 0;
}

// Layers 0 to 7 as a 3D stage of the screen's size, each with a small
// picture on its current page.
static void Layers(void) {
    for (u16 layer = 0; layer < 8; layer++) {
        LayerStateRec& l = LayerState[layer];
        l.Initialised = 1;
        l.Width = 640, l.Height = 480;
        l.ViewX0 = 0, l.ViewX1 = 640, l.ViewY0 = 0, l.ViewY1 = 480;
        l.StageW = 640, l.StageH = 480, l.Focal = 1000, l.PosZ = 1000;
        u16 slot = (u16)(2 * layer);
        if (!DISP_GrowSlotBuffer(slot, 32 * 24 * 4)) abort();
        ImageSlotRec& s = ImageSlot[slot];
        memset(s.Buffer, 0x80, 32 * 24 * 4);
        s.Pixels = (u32*)s.Buffer;
        s.Present = s.Shown = 1;
        s.HasAlpha = layer & 1;
        s.Width = s.SubW = 32;
        s.Height = s.SubH = 24;
        s.DrawX = s.QuakeDrawX = 40 * layer;
        s.DrawY = s.QuakeDrawY = 30 * layer;
        DISP_QuadSetup(slot);
    }
}

// One composition of layers 0 to 7, as the frame loop's render pass walks
// them.
static void Compose(void) {
    for (u16 layer = 0; layer < 8; layer++) {
        CurLayer = layer;
        DISP_StepEffects();
        bool first = true;
        for (u16 slot = (u16)(2 * layer); slot <= 2 * layer + 1; slot++) {
            const ImageSlotRec& s = ImageSlot[slot];
            if (!s.Shown || !(s.Present || LayerState[layer].SerialBound)) continue;
            CurSlot = slot;
            u8 type = LayerState[layer].TransType;
            if (first && type < TRANS_TYPE_COUNT && LayerStepTable[type]) LayerStepTable[type]();
            first = false;
            DISP_DrawLayer();
        }
        LayerState[layer].PoseChanged = 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    DISP_ResetGlobals();
    DISP_FillTables();
    snprintf(TxtFolder, sizeof TxtFolder, "%s/TXT/", Dir.c_str());
    snprintf(BpxFolder, sizeof BpxFolder, "%s/BPX/", Dir.c_str());
    snprintf(GameTitle, sizeof GameTitle, "Fuzz");
    SUB_FillOpcodeTable();
    BackBuffer = Back.data();
    Layers();
    char path[512];
    snprintf(path, sizeof path, "%s/TXT/SEEN0000.TXT", Dir.c_str());
    WriteFile(path, std::vector<u8>(data, data + size));
    SceneNumber = 0;
    ScriptPc = 2;
    SUB_LoadScene(0);
    NowMs = 0xFFFFF000u;  // the clock wraps while the effects run
    for (int step = 0; step < 2000 && !ScriptFault && Quitting == 0; step++) {
        SUB_StepContext(0);
        // Frames come 1 to 300 ms apart.
        NowMs += 1 + (u32)(step * 7919) % 300;
        if ((step & 3) == 0) Compose();
    }
    for (int k = 0; k < 4; k++) {
        NowMs += 997;
        Compose();
    }
    DISP_LayerFinishAll();
    Compose();
    BackBuffer = nullptr;
    return 0;
}
