// Loading pictures and masks into layers: the requested loads and flips of
// both script contexts through the idle pass, the game thread's loads, the
// first view of a layer, the mask reuse, and the fatal path of every loader.
#include <dirent.h>

#include <functional>
#include <set>

#include "disp_fixture.h"

namespace {

// A picture of a 3 by 2 canvas in one mode, and what its slot then holds.
struct ModeCase {
    // Becomes the test's name suffix, and gtest allows only letters, digits and underscores there.
    const char* name;
    std::vector<u8> file;
    u32 hasAlpha;
    i32 subX, subY, subW, subH;
    // What the slot's Pixels must hold, stored part only. Its length also gives the expected
    // buffer size, at 4 bytes a pixel.
    std::vector<u32> pixels;
};
// gtest finds this by argument lookup and prints the case's name in a failure, not a dump of its
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

std::vector<ModeCase> ModeCases() {
    std::vector<u32> plain, coded;
    // Pixel i holds the bytes i, i + 1, i + 2 and a zero on top: pixel 0 is 0x020100, pixel 5 is
    // 0x070605. Each byte differs, so swapped channels would show.
    for (u32 i = 0; i < 6; i++) plain.push_back((i + 2) << 16 | (i + 1) << 8 | i);
    // The low byte is 9 throughout and the next one counts 1 to 6, so the pixels run from 0x109 to
    // 0x609.
    for (u32 i = 0; i < 6; i++) coded.push_back((i + 1) << 8 | 9);
    // Modes 1 and 3 keep only their stored part, so 2 by 1 and 3 by 1 pixels make buffers of 8 and
    // 12 bytes. Modes 6 and 7 do not take the part from the file: 1 by 1 at 1, 1 and 0 by 0 both
    // end as the full 3 by 2 canvas, six zero pixels with alpha.
    return {
        {"Mode0", PlainPicture(3, 2), 0, 0, 0, 3, 2, plain},
        {"Mode1", BpxFile(1, 3, 2, 1, 1, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), 1, 1, 1, 2, 1, {0x04030201, 0x08070605}},
        {"Mode2", BpxFile(2, 3, 2, 0, 0, 3, 2, {0xFF, 0xFF, 6, 9, 1, 2, 3, 4, 5, 6, 0xFF, 6, 0}), 0, 0, 0, 3, 2, coded},
        {"Mode3", BpxFile(3, 3, 2, 0, 0, 3, 1, {0, 0, 3, 1, 2, 2, 2, 3, 3, 3, 0, 3, 255}), 1, 0, 0, 3, 1,
         {0xFF030201, 0xFF030201, 0xFF030201}},
        {"Mode6", BpxFile(6, 3, 2, 1, 1, 1, 1), 1, 0, 0, 3, 2, std::vector<u32>(6, 0)},
        {"Mode7", BpxFile(7, 3, 2, 0, 0, 0, 0), 1, 0, 0, 3, 2, std::vector<u32>(6, 0)},
    };
}

class EveryMode : public DispTest, public ::testing::WithParamInterface<ModeCase> {
   protected:
    // Layer n owns the slots 2n and 2n + 1, one for each page, so the slot also tells which page
    // was loaded: 7 is page 1 of layer 3, 260 is page 0 of layer 130.
    void ExpectPicture(u16 layer, u16 slot) {
        const ModeCase& c = GetParam();
        const ImageSlotRec& s = ImageSlot[slot];
        const LayerStateRec& l = LayerState[layer];
        // A file that cannot be read is reported in a message box, so an empty list means the
        // loader did not take the fatal path.
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        EXPECT_EQ(s.Present, 1u);
        EXPECT_EQ(s.Shown, 0u) << "the picture waits in the other page";
        EXPECT_EQ(s.HasAlpha, c.hasAlpha);
        EXPECT_TRUE(s.Width == 3 && s.Height == 2);
        EXPECT_EQ(s.SubX, c.subX);
        EXPECT_EQ(s.SubY, c.subY);
        EXPECT_EQ(s.SubW, c.subW);
        EXPECT_EQ(s.SubH, c.subH);
        EXPECT_EQ(s.Pixels, (u32*)s.Buffer);
        EXPECT_EQ(std::vector<u32>(s.Pixels, s.Pixels + c.pixels.size()), c.pixels);
        EXPECT_EQ(s.BufferSize, (u32)c.pixels.size() * 4);
        // The slot's own position is 0 here, and the new layer took the picture's height, so the
        // part's offset alone remains: DrawY = 2 - 0 - 2 + SubY.
        EXPECT_EQ(s.DrawX, c.subX);
        EXPECT_EQ(s.DrawY, c.subY);
        EXPECT_EQ(s.CornerU[1], c.subW) << "the geometry is set";
        EXPECT_EQ(s.TileCols, 1u);
        EXPECT_TRUE(l.Initialised && l.Width == 3 && l.Height == 2);
        // The load only prepares the picture. It stays pending until a flip or DISP_LayerCommit
        // puts it on screen.
        EXPECT_EQ(l.CommitPending, 1u);
    }
};

TEST_P(EveryMode, LoadsIntoALayerOnBothThreads) {
    WritePicture("PIC", GetParam().file);
    // A fade needs no mask, which keeps these cases to the picture load alone.
    Preset(0, TRANS_FADE, 100);
    // Requested by the scenario context, run by the idle pass.
    snprintf(LoadPath, sizeof LoadPath, "%s", BpxPath("PIC").c_str());
    LoadLayer = 3, LoadSlot = 7, LoadTransPreset = 0;
    // The idle pass latches the request, and a load that succeeds clears Latched and Busy. After a
    // failure both stay set, so reading them at 0 proves that the load ran to its end.
    ImageLoadRequest = ImageLoadBusy = 1;
    SYS_IdlePass();
    EXPECT_EQ(ImageLoadBusy | ImageLoadLatched, 0u);
    ExpectPicture(3, 7);
    // Requested by the system scene.
    snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", BpxPath("PIC").c_str());
    // The system scene has a full set of its own parameters and flags. Slot 260 is page 0 of layer
    // 130, so this load covers the even page where the one above covered the odd one.
    LoadLayer2nd = 130, LoadSlot2nd = 260, LoadTransPreset2nd = 0;
    ImageLoadRequest2nd = ImageLoadBusy2nd = 1;
    SYS_IdlePass();
    EXPECT_EQ(ImageLoadBusy2nd | ImageLoadLatched2nd, 0u);
    ExpectPicture(130, 260);
    // On the game thread, into the other page of the layer.
    LoadOnGameThread(40, "PIC");
    // The game thread's load picks the slot itself: page 0 of layer 40 is the current one, so the
    // picture goes to 2 * 40 + 1 = 81.
    EXPECT_EQ(CurSlot, 81);
    ExpectPicture(40, 81);
}

INSTANTIATE_TEST_SUITE_P(Loading, EveryMode, ::testing::ValuesIn(ModeCases()),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST_F(DispTest, MasksOfBothModesLoadOnBothThreads) {
    // Each byte is row plus column, cut to 8 bits, so a wrong row length or offset shows. Row 3,
    // column 5 gives 8, and the last byte is 479 + 639 = 1118, which leaves 94.
    WriteMask("RAW", RawMask([](u32 r, u32 x) { return (u8)(r + x); }));
    WriteMask("FLAT", FlatMask(0x42));
    // The second round loads over the first round's mask in the same layers. A loader that did
    // nothing would leave 0, 8 and 94 there instead of 0x42.
    for (const char* name : {"RAW", "FLAT"}) {
        SCOPED_TRACE(name);
        bool raw = name[0] == 'R';
        auto expectMask = [&](u16 layer) {
            const LayerStateRec& l = LayerState[layer];
            EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
            // The pointers below can be read only if there is a mask. A failed ASSERT leaves just
            // this lambda, so the other layers are still tried.
            ASSERT_TRUE(l.MaskAllocated && l.MaskInUse);
            EXPECT_EQ(l.MaskPtr, l.MaskBuffer);
            // A mask row is 640 bytes, so the odd pointer starts at row 1.
            EXPECT_EQ(l.MaskPtrOdd, l.MaskBuffer + 640);
            EXPECT_EQ(l.MaskPtr[0], raw ? 0 : 0x42);
            EXPECT_EQ(l.MaskPtr[3 * 640 + 5], raw ? 8 : 0x42);
            EXPECT_EQ(l.MaskPtr[MASK_BYTES - 1], raw ? (u8)(479 + 639) : 0x42);
            EXPECT_EQ(l.TransSoft, 40);
            // The range is the softness plus 256: 40 + 256 = 296.
            EXPECT_EQ(l.TransRange, 296);
        };
        // The mask load takes its softness from the layer's pending value, so this must be set
        // before the load. The three layers serve the scenario context, the system scene and the
        // game thread in turn.
        for (u16 layer : {3, 130, 50}) LayerState[layer].PendingTransSoft = 40;
        snprintf(LoadPath, sizeof LoadPath, "%s", MskPath(name).c_str());
        LoadLayer = 3;
        MaskLoadRequest = MaskLoadBusy = 1;
        SYS_IdlePass();
        EXPECT_EQ(MaskLoadBusy | MaskLoadLatched, 0u);
        expectMask(3);
        snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", MskPath(name).c_str());
        LoadLayer2nd = 130;
        MaskLoadRequest2nd = MaskLoadBusy2nd = 1;
        SYS_IdlePass();
        EXPECT_EQ(MaskLoadBusy2nd | MaskLoadLatched2nd, 0u);
        expectMask(130);
        // The game thread's loader gets only a layer number and finds the file through the layer's
        // MaskName, so the name has to be in place before the call.
        snprintf(LayerState[50].MaskName, sizeof LayerState[50].MaskName, "%s", name);
        DISP_LoadMsk(50);
        expectMask(50);
    }
}

TEST_F(DispTest, AMaskOfAPictureModeLeavesTheMaskAsItWasButInUse) {
    for (u8 mode : {0, 1, 2, 3, 6, 7}) {
        SCOPED_TRACE(mode);
        // The header is that of a picture, and the 16 bytes of 0x33 after it are there to be
        // noticed if a loader copied them into the mask.
        WriteMask("PIC", BpxFile(mode, 640, 480, 0, 0, 640, 480, std::vector<u8>(16, 0x33)));
        snprintf(LayerState[9].MaskName, sizeof LayerState[9].MaskName, "PIC");
        // Cleared in each round, so that the 1 checked below comes from this load and not from the
        // mode before it.
        LayerState[9].MaskInUse = 0;
        DISP_LoadMsk(9);
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        ASSERT_TRUE(LayerState[9].MaskAllocated);
        EXPECT_EQ(LayerState[9].MaskInUse, 1u);
        // Both ends of the mask are still 0, so none of the 0x33 bytes arrived there, while the
        // layer counts the mask as in use all the same.
        EXPECT_EQ(LayerState[9].MaskBuffer[0] | LayerState[9].MaskBuffer[MASK_BYTES - 1], 0);
    }
}

// ---- the road of a picture with a mask wipe -----------------------------------------------------

TEST_F(DispTest, AFlipWaitsForItsLoadAndItsMaskThenTheWipeRunsToItsEnd) {
    WritePicture("OLD", PlainPicture(640, 480));
    WritePicture("NEW", PlainPicture(640, 480));
    WriteMask("WIPE", FlatMask(7));
    Preset(0, TRANS_CUT, 0);
    Preset(5, TRANS_MASK, 900, "WIPE", 32);
    // The first picture comes in by a cut and is on page 1.
    LoadOnGameThread(3, "OLD", 0);
    // DISP_LayerCommit takes no argument and works on CurLayer, whereas DISP_LayerFinish is told
    // its layer.
    CurLayer = 3;
    DISP_LayerCommit();
    DISP_LayerFinish(3);
    // The first picture went into slot 7, and the cut made it the shown page. The tests below rest
    // on this, since it leaves slot 6 as the free one.
    ASSERT_EQ(LayerState[3].Page, 1u);

    // The command posts the load and the flip together.
    snprintf(LoadPath, sizeof LoadPath, "%s", BpxPath("NEW").c_str());
    LoadLayer = 3, LoadSlot = 6, LoadTransPreset = 5;
    ImageLoadRequest = ImageLoadBusy = 1;
    // Posted before the picture exists. The three idle passes that follow do one step each: the
    // picture, then its mask, then the flip.
    LayerFlipRequest = LayerFlipBusy = 1;
    NowMs = 10000;
    SYS_IdlePass();
    LayerStateRec& l = LayerState[3];
    EXPECT_EQ(ImageSlot[6].Present, 1u);
    EXPECT_EQ(ImageLoadBusy, 0u);
    EXPECT_EQ(LayerFlipBusy, 1u) << "the flip waits for the load";
    // The mask request reuses LoadPath, so from here on it no longer names the picture.
    EXPECT_EQ(std::string(LoadPath), MskPath("WIPE")) << "the load asks for its mask";
    EXPECT_TRUE(MaskLoadRequest && MaskLoadBusy);
    EXPECT_STREQ(l.MaskName, "WIPE");
    // The preset's values go to the Pending fields first. They reach TransType and the other live
    // fields only with the flip, so a transition under way is not disturbed.
    EXPECT_EQ(l.PendingTransType, TRANS_MASK);
    EXPECT_EQ(l.PendingTransSoft, 32);
    EXPECT_EQ(l.PendingTransDuration, 900u);

    SYS_IdlePass();
    EXPECT_EQ(MaskLoadBusy, 0u);
    EXPECT_EQ(LayerFlipBusy, 1u) << "and for the mask";
    EXPECT_TRUE(l.MaskInUse && l.MaskPtr[100] == 7);
    EXPECT_EQ(l.TransRange, 288);
    // Picture and mask are both loaded now, yet nothing may be shown before the flip has run.
    EXPECT_EQ(ImageSlot[6].Shown, 0u);

    SYS_IdlePass();
    EXPECT_EQ(LayerFlipBusy | LayerFlipLatched, 0u);
    EXPECT_EQ(l.CommitPending, 0u);
    EXPECT_EQ(l.TransType, TRANS_MASK);
    // Taken from the layer and not assumed to be 10000, as the levels below are counted from this
    // very value.
    u32 start = l.TransStartTime;
    EXPECT_GE(start, 10000u);
    auto flags = [](const ImageSlotRec& s) {
        return std::vector<u32>{s.Present, s.Shown, s.TransProgress, s.Outgoing};
    };
    EXPECT_EQ(flags(ImageSlot[7]), (std::vector<u32>{1, 1, 1, 1})) << "the old page goes out";
    EXPECT_EQ(flags(ImageSlot[6]), (std::vector<u32>{1, 1, 1, 0})) << "the new one comes in";

    // The levels over the wipe's time: 288 steps in 900 ms, past the range
    // at 289 * 900 / 288 = 903.1 ms.
    CurLayer = 3;
    // The level is elapsed * 288 / 900, rounded down: 450 ms gives 144, 903 ms gives 288.96 and so
    // 288, and 904 ms gives 289.28 and so 289, the first level past the range.
    const std::vector<std::pair<u32, u32>> levels = {{0, 0}, {450, 144}, {900, 288}, {903, 288}, {904, 289}};
    for (auto [t, s] : levels) {
        NowMs = start + t;
        LayerStepTable[l.TransType]();
        EXPECT_EQ(TransStep, s) << t;
    }
    // This entry depends on the softness and not on the level: 256 / 32 = 8.
    EXPECT_EQ(MaskThresholds[2], 8);
}

// ---- views, parts and presets --------------------------------------------------------------------

TEST_F(DispTest, ANewLayerTakesTheSizeOfItsFirstPictureAndShowsItsTop) {
    struct ViewCase {
        u16 w, h;
        i32 x0, x1, y0, y1;
    };
    // The view is at most 640 by 480. It starts at x 0 and ends at the picture's full height, so a
    // height of 600 shows y 120 to 600 and one of 2000 shows 1520 to 2000. A smaller picture is
    // shown whole.
    const ViewCase cases[] = {
        {800, 600, 0, 640, 120, 600},
        {320, 240, 0, 320, 0, 240},
        {640, 480, 0, 640, 0, 480},
        {640, 2000, 0, 640, 1520, 2000},
    };
    // Each case needs a fresh layer, because only the first picture sets a layer's size and view.
    u16 layer = 20;
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.w);
        WritePicture("P", BpxFile(6, c.w, c.h, 0, 0, 0, 0));
        LoadOnGameThread(layer, "P");
        const LayerStateRec& l = LayerState[layer];
        EXPECT_TRUE(l.Initialised && l.Width == c.w && l.Height == c.h);
        EXPECT_EQ(l.ViewX0, c.x0);
        EXPECT_EQ(l.ViewX1, c.x1);
        EXPECT_EQ(l.ViewY0, c.y0);
        EXPECT_EQ(l.ViewY1, c.y1);
        layer++;
    }
    // A later, larger picture keeps the layer's size and view.
    WritePicture("P", BpxFile(6, 1000, 900, 0, 0, 0, 0));
    // Layer 21 had the 320 by 240 picture. The slot takes the new picture's size while the layer
    // keeps its own.
    LoadOnGameThread(21, "P");
    const LayerStateRec& l = LayerState[21];
    EXPECT_TRUE(l.Width == 320 && l.Height == 240 && l.ViewX1 == 320 && l.ViewY1 == 240);
    EXPECT_EQ(ImageSlot[43].Width, 1000);
}

TEST_F(DispTest, AStoredPartIsKeptAndPlacedInTheLayer) {
    // A mode 1 part of 100 by 50 at x 10, y 20 needs 20000 bytes, not the canvas.
    WritePicture("PART", BpxFile(1, 640, 480, 10, 20, 100, 50, std::vector<u8>(20000, 0x80)));
    // Marked as initialised by hand, so that the load keeps the height of 600 and does not replace
    // it with the picture's 480.
    LayerState[5].Initialised = 1;
    LayerState[5].Height = 600;
    // Slot 11 is page 1 of layer 5, the one the load will pick. The position is set beforehand
    // because the load works out DrawX and DrawY from it.
    ImageSlot[11].PosX = 30, ImageSlot[11].PosY = 40;
    LoadOnGameThread(5, "PART");
    const ImageSlotRec& s = ImageSlot[11];
    EXPECT_EQ(s.BufferSize, 20000u);
    EXPECT_TRUE(s.SubX == 10 && s.SubY == 20 && s.SubW == 100 && s.SubH == 50);
    EXPECT_EQ(s.DrawX, 40);
    // Layer height, less the slot's position, less the canvas height, plus the part's offset: 600
    // - 40 - 480 + 20 = 100.
    EXPECT_EQ(s.DrawY, 600 - 40 - 480 + 20);
    EXPECT_EQ(s.PivotX, 319 - 260);

    // A mode 0 part smaller than its canvas leaves the rest of the canvas as
    // the slot's buffer held it.
    WritePicture("FULL", PlainPicture(4, 4));
    // The part is 2 by 2 pixels of 3 bytes each, hence 12 bytes. There is no alpha among them, so
    // the top byte of each pixel is not written.
    WritePicture("SMALL", BpxFile(0, 4, 4, 1, 1, 2, 2, std::vector<u8>(12, 0xAA)));
    LoadOnGameThread(6, "FULL");  // into slot 13, which the next load reuses
    LoadOnGameThread(6, "SMALL");
    EXPECT_EQ(CurSlot, 13);
    // In a canvas 4 pixels wide, index 5 is row 1, column 1 and index 10 is row 2, column 2: the
    // first and last pixel of the part. Indexes 0 and 15 are the canvas corners outside it.
    const u32* p = ImageSlot[13].Pixels;
    EXPECT_EQ(p[0], 0x020100u) << "outside the part: the first picture";
    EXPECT_EQ(p[15], 0x11100Fu);
    EXPECT_EQ(p[5], 0xAAAAAAu) << "inside: the new part, alpha as it was";
    EXPECT_EQ(p[10], 0xAAAAAAu);
}

TEST_F(DispTest, TheMaskIsFetchedOnceAndReusedWithItsSoftness) {
    WritePicture("P", PlainPicture(2, 2));
    WriteMask("WIPE", FlatMask(9));
    Preset(1, TRANS_MASK, 500, "WIPE", 16);
    // Same mask name, but another duration and softness, so the checks can tell which preset a
    // value came from.
    Preset(2, TRANS_MASK, 800, "WIPE", 64);
    // The game thread loads the mask at once, then reuses it.
    LoadOnGameThread(8, "P", 1);
    EXPECT_EQ(LayerState[8].TransSoft, 16);
    // With the file gone, a second read would end in the fatal path. The empty message list below
    // therefore proves that the mask was reused.
    ASSERT_EQ(remove(MskPath("WIPE").c_str()), 0);
    LoadOnGameThread(8, "P", 2);
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(LayerState[8].PendingTransSoft, 64);
    EXPECT_EQ(LayerState[8].TransSoft, 16) << "a reused mask keeps its loaded softness";
    EXPECT_EQ(LayerState[8].PendingTransDuration, 800u);
    // A requested load asks for a mask only when the layer has none of that name.
    for (u32 round = 0; round < 2; round++) {
        snprintf(LoadPath, sizeof LoadPath, "%s", BpxPath("P").c_str());
        LoadLayer = 8, LoadSlot = 17, LoadTransPreset = 2;
        ImageLoadRequest = 1;
        SYS_IdlePass();
        EXPECT_EQ(MaskLoadRequest, 0u) << round;
    }
    // The layer's MaskName still says WIPE. The name alone must not count as having the mask; it
    // has to be allocated too.
    LayerState[8].MaskAllocated = 0;  // freed by the memory command
    OS_VirtualFree(LayerState[8].MaskBuffer);
    LayerState[8].MaskBuffer = nullptr;
    // LoadPath still names the picture, since no mask request has overwritten it. The new mask
    // request stays set after this pass, because the mask is loaded in a later one.
    ImageLoadRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(MaskLoadRequest, 1u);
}

TEST_F(DispTest, PresetsBeyondTheTablesAreCuts) {
    WritePicture("P", PlainPicture(2, 2));
    Preset(3, 9, 400);  // a type no table holds
    LoadOnGameThread(2, "P", 3);
    EXPECT_EQ(LayerState[2].PendingTransType, TRANS_CUT);
    // A value the load must overwrite, so that the cut below is not left over from the load
    // before. Preset 100 lies beyond the presets and gives a cut of 0 ms.
    LayerState[2].PendingTransType = 200;
    LoadOnGameThread(2, "P", 100);
    EXPECT_EQ(LayerState[2].PendingTransType, TRANS_CUT);
    EXPECT_EQ(LayerState[2].PendingTransDuration, 0u);
    // Written straight into the layer, past the load's own check. TransType picks the entry of
    // LayerStepTable that is called, so the commit has to turn an unknown type into a cut as well.
    LayerState[2].PendingTransType = 7;
    CurLayer = 2;
    DISP_LayerCommit();
    EXPECT_EQ(LayerState[2].TransType, TRANS_CUT);
}

// The game thread's load finishes the layer first and loads into the page
// that is not shown after the finish.
TEST_F(DispTest, TheGameThreadLoadFinishesTheLayerFirst) {
    WritePicture("P", PlainPicture(2, 2));
    WriteMask("M", FlatMask(1));
    Preset(4, TRANS_MASK, 300, "M", 8);
    LayerStateRec& l = LayerState[30];
    // The layer is in the middle of a transition: page 0 in slot 60 goes out while page 1 in slot
    // 61 comes in.
    ImageSlot[60].Present = ImageSlot[60].Shown = ImageSlot[60].TransProgress = ImageSlot[60].Outgoing = 1;
    ImageSlot[61].Present = ImageSlot[61].Shown = 1;
    ImageSlot[61].TransProgress = 50;
    l.OutgoingOnly = l.FlipAtEnd = 1;
    l.MoveActiveX = 1, l.MoveTargetX = 12;
    LoadOnGameThread(30, "P", 4);
    // The finish makes page 1 the shown one and moves the layer to its target at once. Only then
    // is the free page chosen, slot 60. Chosen before the finish, it would have been slot 61, the
    // picture now on screen.
    EXPECT_EQ(l.Page, 1u);
    EXPECT_EQ(l.PosX, 12);
    EXPECT_EQ(CurSlot, 60);
    EXPECT_EQ(ImageSlot[60].Present, 1u);
    EXPECT_EQ(ImageSlot[60].Shown | ImageSlot[60].TransProgress | ImageSlot[60].Outgoing, 0u);
    EXPECT_EQ(l.OutgoingOnly | l.FlipAtEnd, 0u);
    // Unlike a requested load, which leaves the mask to a later idle pass, this one has the mask
    // in place when it returns.
    EXPECT_TRUE(l.MaskInUse && l.MaskPtr[0] == 1 && l.TransSoft == 8);
    EXPECT_EQ(l.CommitPending, 1u);
}

// ---- the two contexts and the fatal path ------------------------------------------------------

TEST_F(DispTest, TheSystemSceneLoadsWithItsOwnParametersAndFlags) {
    WritePicture("P", PlainPicture(2, 2));
    Preset(0, TRANS_FADE, 100);
    // A marker, not a path: it shows if the system scene's load touches the scenario's parameters.
    snprintf(LoadPath, sizeof LoadPath, "untouched");
    snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", BpxPath("P").c_str());
    LoadLayer2nd = 140, LoadSlot2nd = 281;
    LayerState[140].FlipAtEnd = 1;
    LayerState[140].OutgoingOnly = 1;
    ImageLoadRequest2nd = ImageLoadBusy2nd = LayerFlipRequest2nd = LayerFlipBusy2nd = 1;
    // The scenario's Busy flag is set without a request. It must neither be cleared by the system
    // scene's load nor hold up the system scene's flip.
    ImageLoadBusy = 1;
    // Two passes, because a flip waits for the load posted with it.
    SYS_IdlePass();
    SYS_IdlePass();
    EXPECT_STREQ(LoadPath, "untouched");
    EXPECT_EQ(ImageLoadBusy, 1u);
    EXPECT_EQ(ImageLoadBusy2nd | LayerFlipBusy2nd, 0u);
    EXPECT_EQ(LayerState[140].FlipAtEnd, 1u) << "only the scenario's load clears the layer's FlipAtEnd";
    EXPECT_EQ(LayerState[140].OutgoingOnly, 0u);
    EXPECT_EQ(ImageSlot[281].TransProgress, 1u);
    EXPECT_EQ(LayerState[140].TransType, TRANS_FADE);
    // The system scene's flip does not count an animation's frames as a picture.
    LayerStateRec& l = LayerState[141];
    l.SerialSlot = 282, l.AnimRunning = 1;
    for (u32 context = 0; context < 2; context++) {
        // Cleared in each round, as the scenario's flip in the first round sets it to 1 and would
        // hide that the system scene's flip leaves it alone.
        ImageSlot[282].TransProgress = 0;
        if (context) {
            LoadLayer2nd = 141;
            DISP_FlipLayer2nd();
        } else {
            LoadLayer = 141;
            DISP_FlipLayer();
        }
        EXPECT_EQ(ImageSlot[282].TransProgress, context ? 0u : 1u) << context;
    }
}

TEST_F(DispTest, AFileThatCannotBeReadEndsTheProgramWithTheRoutinesMessage) {
    const std::string picture = BpxPath("MISSING"), mask = MskPath("MISSING");
    // The message is expected to name the routine that failed and the path it tried. flagsKept is
    // a function because the flags must be read after run; the two game thread loaders have no
    // request flags and just return 1.
    struct Failing {
        const char* routine;
        std::function<void()> run;
        std::string path;
        std::function<u32()> flagsKept;
    };
    const std::vector<Failing> cases = {
        {"DISP_BpxLoad",
         [&] {
             snprintf(LoadPath, sizeof LoadPath, "%s", picture.c_str());
             LoadLayer = 1, LoadSlot = 3;
             ImageLoadRequest = ImageLoadBusy = 1;
             SYS_IdlePass();
         },
         picture, [] { return ImageLoadLatched & ImageLoadBusy; }},
        {"DISP_BpxLoad2nd",
         [&] {
             snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", picture.c_str());
             LoadLayer2nd = 129, LoadSlot2nd = 259;
             ImageLoadRequest2nd = ImageLoadBusy2nd = 1;
             SYS_IdlePass();
         },
         picture, [] { return ImageLoadLatched2nd & ImageLoadBusy2nd; }},
        {"DISP_MskLoad",
         [&] {
             snprintf(LoadPath, sizeof LoadPath, "%s", mask.c_str());
             LoadLayer = 1;
             MaskLoadRequest = MaskLoadBusy = 1;
             SYS_IdlePass();
         },
         mask, [] { return MaskLoadLatched & MaskLoadBusy; }},
        {"DISP_MskLoad2nd",
         [&] {
             snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", mask.c_str());
             LoadLayer2nd = 129;
             MaskLoadRequest2nd = MaskLoadBusy2nd = 1;
             SYS_IdlePass();
         },
         mask, [] { return MaskLoadLatched2nd & MaskLoadBusy2nd; }},
        {"DISP_LoadBpx", [&] { LoadOnGameThread(1, "MISSING"); }, picture, [] { return 1u; }},
        {"DISP_LoadMsk",
         [&] {
             snprintf(LayerState[1].MaskName, sizeof LayerState[1].MaskName, "MISSING");
             DISP_LoadMsk(1);
         },
         mask, [] { return 1u; }},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.routine);
        c.run();
        ExpectCannotRead(c.routine, c.path);
        EXPECT_EQ(c.flagsKept(), 1u) << "the request's flags stay set";
        // The failed load must not leave a slot marked as present or a commit pending, or a later
        // flip would show a picture that never arrived.
        EXPECT_EQ(ImageSlot[3].Present | ImageSlot[259].Present | LayerState[1].CommitPending, 0u);
        // Cleared by hand, since a failed load keeps its flags and the next case's idle pass would
        // find them still set.
        ImageLoadLatched = ImageLoadBusy = MaskLoadLatched = MaskLoadBusy = 0;
        ImageLoadLatched2nd = ImageLoadBusy2nd = MaskLoadLatched2nd = MaskLoadBusy2nd = 0;
    }
}

// ---- the demo's files ------------------------------------------------------------------------

std::vector<std::string> NamesIn(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list and no error here. The test below still
    // notices, because its set of modes then stays empty.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The name must be longer than the extension, so a file called just ".bpx" is left
            // out. "A.bpx" gives "A".
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                names.push_back(n.substr(0, n.size() - ext.size()));
        }
        closedir(d);
    }
    return names;
}

// The demo's pictures and masks, as the build made them, load on both threads.
TEST_F(DispTest, TheDemosPicturesAndMasksLoad) {
    std::string tool = TALVEK_TOOL;
    std::string game = tool.substr(0, tool.rfind('/')) + "/demo/DEMO0";
    snprintf(BpxFolder, sizeof BpxFolder, "%s/BPX/", game.c_str());
    snprintf(MskFolder, sizeof MskFolder, "%s/MSK/", game.c_str());
    std::set<u8> modes;
    // Goes on counting through both loops, so each picture and each mask gets a layer of its own.
    u16 layer = 0;
    for (const std::string& name : NamesIn(BpxFolder, ".bpx")) {
        SCOPED_TRACE(name);
        LoadOnGameThread(layer, name);
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        EXPECT_EQ(ImageSlot[CurSlot].Present, 1u);
        // Byte 3 of the file holds its mode.
        modes.insert(ReadBytes(BpxPath(name))[3]);
        snprintf(LoadPath2nd, sizeof LoadPath2nd, "%s", BpxPath(name).c_str());
        // The same picture again through the system scene, 128 layers up and into the odd page:
        // layer 0 goes with layer 128 and slot 257.
        LoadLayer2nd = (u16)(128 + layer), LoadSlot2nd = (u16)(2 * (128 + layer) + 1);
        ImageLoadRequest2nd = 1;
        SYS_IdlePass();
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        EXPECT_EQ(ImageSlot[LoadSlot2nd].Present, 1u);
        layer++;
    }
    // The exact set guards the loop as well: an empty folder, or a demo that lost one of these
    // modes, fails here. Mode 7 is not among the demo's pictures.
    EXPECT_EQ(modes, (std::set<u8>{0, 1, 2, 3, 6}));
    modes.clear();
    for (const std::string& name : NamesIn(MskFolder, ".msk")) {
        SCOPED_TRACE(name);
        snprintf(LayerState[layer].MaskName, sizeof LayerState[layer].MaskName, "%s", name.c_str());
        DISP_LoadMsk(layer);
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        EXPECT_EQ(LayerState[layer].MaskInUse, 1u);
        modes.insert(ReadBytes(MskPath(name))[3]);
        layer++;
    }
    // Modes 4 and 5 are the two mask modes, and the demo has to use both.
    EXPECT_EQ(modes, (std::set<u8>{4, 5}));
    // The configuration's mask presets name the demo's masks.
    for (const char* name : {"WIPE01", "WIPE02"}) EXPECT_TRUE(Exists(MskPath(name))) << name;
}

}  // namespace
