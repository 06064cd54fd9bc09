// The fixture of the layer, motion and animation command tests: a script
// machine with picture and mask folders, and the layer graphics' tables.
#pragma once

#include "disp_fixture.h"
#include "script_fixture.h"

class LayerCommands : public ScriptTest {
   protected:
    void SetUp() override {
        ScriptTest::SetUp();
        SYS_CreateLocks();
        DISP_ResetGlobals();
        DISP_FillTables();
        snprintf(BpxFolder, sizeof BpxFolder, "%s/BPX/", dir_.c_str());
        snprintf(MskFolder, sizeof MskFolder, "%s/MSK/", dir_.c_str());
        ASSERT_EQ(system(("mkdir -p '" + dir_ + "/BPX' '" + dir_ + "/MSK'").c_str()), 0);
        SetPreset(3, TRANS_FADE, 700);
        SetPreset(4, TRANS_MASK, 900, "WIPE", 32);
        SetPreset(5, TRANS_DITHER, 400);
        NowMs = 5000;
    }
    void TearDown() override {
        DISP_ResetGlobals();
        BackBuffer = nullptr;
        ScriptTest::TearDown();
    }
    // Runs the commands in the context to the end of their file: every
    // command must read exactly its own bytes.  Returns the commands run.
    u32 RunIn(u32 context, const Code& code) {
        WriteScene(2, code);
        Load(context, 2);
        u32 n = Run(context);
        EXPECT_EQ(ScriptFault, 0u);
        EXPECT_EQ(Pc(context), Length(context));
        return n;
    }
    // A picture in a slot, as the loaders leave one.
    static void Picture(u16 slot, i32 w = 640, i32 h = 480) {
        ImageSlotRec& s = ImageSlot[slot];
        s.Present = 1;
        s.Width = s.SubW = w;
        s.Height = s.SubH = h;
    }
    // No load or flip posted in either context.
    static void ClearRequests() {
        for (u32* f : {&ImageLoadRequest, &ImageLoadBusy, &MaskLoadRequest, &MaskLoadBusy, &LayerFlipRequest,
                       &LayerFlipBusy, &ImageLoadRequest2nd, &ImageLoadBusy2nd, &MaskLoadRequest2nd, &MaskLoadBusy2nd,
                       &LayerFlipRequest2nd, &LayerFlipBusy2nd})
            *f = 0;
    }
    static LayerStateRec& L(u16 layer) { return LayerState[layer]; }
    static ImageSlotRec& S(u16 slot) { return ImageSlot[slot]; }
};
