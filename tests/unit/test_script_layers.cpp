// The layer and transition commands: the operand bytes each reads and the
// layer state it leaves, in both script contexts; the loads they post and
// the road of a picture through the loaders to the screen.
#include <algorithm>
#include <functional>

#include "layer_commands_fixture.h"

namespace {

// ---- size and view ---------------------------------------------------------------------

struct SizeCase {
    const char* name;
    std::function<void(Code&)> code;
    // How many commands RunIn has to report for the code; a case that sets the canvas and then
    // moves the view counts 2.
    u32 commands;
    // The canvas size, then the view's edges with y counted up from the bottom of the canvas.
    // ViewDownAndRight asks for 100, 200 from the top left of a 640 by 960 canvas: y1 = 960 - 200
    // = 760, y0 = 760 - 480 = 280 and x1 = 100 + 640 = 740.
    i32 w, h, x0, y0, x1, y1;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failure would show the struct as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeAndView : public LayerCommands, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeAndView, GiveTheCanvasAndItsView) {
    const SizeCase& c = GetParam();
    // Variables number layers from one and immediate bytes from zero, so 8 here and imm8(7) in the
    // other cases reach the same layer. It is set once and has to outlast the resets in the loop.
    IntVars[20000] = 8;  // a layer operand from a variable: layer 7
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        // Without a reset for each context, the values left by context 0 would satisfy the checks
        // of context 1.
        DISP_ResetGlobals();
        Code code;
        c.code(code);
        EXPECT_EQ(RunIn(context, code), c.commands);
        const LayerStateRec& l = L(7);
        EXPECT_EQ(l.Initialised, 1u);
        EXPECT_TRUE(l.Width == c.w && l.Height == c.h) << l.Width << " x " << l.Height;
        EXPECT_TRUE(l.ViewX0 == c.x0 && l.ViewY0 == c.y0 && l.ViewX1 == c.x1 && l.ViewY1 == c.y1)
            << l.ViewX0 << "," << l.ViewY0 << " " << l.ViewX1 << "," << l.ViewY1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, SizeAndView,
    ::testing::Values(
        SizeCase{"SmallCanvas", [](Code& c) { c.op(0x50).var(20000).imm32(300).imm32(200); }, 1, 300, 200, 0, 0, 300,
                 200},
        // A tall canvas shows its top.
        SizeCase{"TallCanvas", [](Code& c) { c.op(0x50).imm8(7).imm32(640).imm32(960); }, 1, 640, 960, 0, 480, 640,
                 960},
        SizeCase{"ViewAtTheTop",
                 [](Code& c) { c.op(0x50).imm8(7).imm32(640).imm32(480).op(0x54).imm8(7).imm32(0).imm32(0); }, 2, 640,
                 480, 0, 0, 640, 480},
        SizeCase{"ViewDownAndRight",
                 [](Code& c) { c.op(0x50).imm8(7).imm32(640).imm32(960).op(0x54).imm8(7).imm32(100).imm32(200); }, 2,
                 640, 960, 100, 280, 740, 760},
        SizeCase{"NewWith3D",
                 [](Code& c) {
                     // Only the size and the view are checked for this command. The view is the
                     // top 480 rows, y from 600 - 480 = 120 to 600, and ends at x 640 although the
                     // canvas is 800 wide.
                     c.op(0x52).imm8(7).imm32(800).imm32(600).imm32(1000).imm32(700).imm32(99).imm32(500).imm8(1);
                 },
                 1, 800, 600, 0, 120, 640, 600}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

// Layer n owns picture slots 2n and 2n + 1 as its two pages, and Page picks the current one. Layer
// 2 therefore has slots 4 and 5, and both must be emptied whichever is current.
TEST_F(LayerCommands, ANewLayerEmptiesItsPagesAndStopsItsEffectsButKeepsThePage) {
    LayerStateRec& l = L(2);
    Picture(4);
    Picture(5);
    // The flags are spread over both pages, so a reset that reached only one of them would fail.
    S(5).Shown = S(5).TransProgress = S(4).Outgoing = 1;
    l.Page = 1;
    l.TransType = TRANS_FADE;
    l.CommitPending = l.OutgoingOnly = l.FlipAtEnd = l.AnimRunning = l.AnimLoop = 1;
    l.PanActiveX = l.QuakeActiveY = l.ClipOn = l.MaskInUse = 1;
    l.MoveActiveX = l.SwayActiveY = 1;
    RunIn(0, Code().op(0x50).imm8(2).imm32(320).imm32(240));
    for (u16 s : {4, 5})
        EXPECT_EQ(S(s).Present | S(s).Outgoing | S(s).FlipAtEnd | S(s).TransProgress | S(s).Shown, 0u) << s;
    // ORed fields give zero only if every one of them is zero, while two ANDed flags give one only
    // if both are still set. The same two idioms serve for cleared and kept fields in the tests
    // below.
    EXPECT_EQ(l.TransType | l.CommitPending | l.OutgoingOnly | l.FlipAtEnd | l.AnimRunning | l.AnimLoop, 0u);
    EXPECT_EQ(l.PanActiveX | l.QuakeActiveY | l.ClipOn | l.MaskInUse, 0u);
    EXPECT_EQ(l.Page, 1u);
    EXPECT_EQ(l.MoveActiveX & l.SwayActiveY, 1u) << "the 3D tweens are not LAYERNEW's";
}

TEST_F(LayerCommands, TheStageSetsTheNaturalSizeAndStopsThe3DTweens) {
    LayerStateRec& l = L(9);
    // Nonzero values, so that a command which reset the whole pose would be noticed.
    l.PosX = 11;
    l.RotZ = 4500;
    l.PoseChanged = 1;
    l.ZoomActive = l.MoveActiveZ = l.RotActiveY = l.SpinActiveX = l.SwayActiveZ = l.PanPathActive = 1;
    l.KeyActive = l.PanActiveX = 1;
    // The focal length 800 goes into PosZ as well: at that depth the scale is 800 / 800 = 1. The
    // operand -5 has no check of its own here.
    RunIn(1, Code().op(0x51).imm8(9).imm32(1280).imm32(960).imm32(-5).imm32(800).imm8(2));
    EXPECT_TRUE(l.StageW == 1280 && l.StageH == 960 && l.Focal == 800 && l.RowMode == 2);
    EXPECT_EQ(l.PosZ, 800) << "drawn at natural size";
    EXPECT_EQ(l.PoseChanged, 0u);
    EXPECT_EQ(l.ZoomActive | l.MoveActiveZ | l.RotActiveY | l.SpinActiveX | l.SwayActiveZ | l.PanPathActive, 0u);
    EXPECT_TRUE(l.PosX == 11 && l.RotZ == 4500) << "the position and angles stay";
    EXPECT_EQ(l.KeyActive & l.PanActiveX, 1u);
}

TEST_F(LayerCommands, DeletingALayerKeepsItsSwayAndPaths) {
    LayerStateRec& l = L(3);
    Picture(6);
    l.Initialised = 1;
    l.Width = 640;
    l.StageW = l.Focal = l.PosZ = l.RotX = 5;
    l.ViewX1 = 640;
    l.RowMode = 1;
    l.TransType = TRANS_MASK;
    l.ZoomActive = l.SpinActiveY = l.MaskInUse = l.PoseChanged = 1;
    // These must survive the deletion; a reset that simply zeroed the whole record would fail on
    // them.
    l.SwayActiveX = l.KeyActive = l.PanPathActive = 1;
    RunIn(0, Code().op(0x53).imm8(3));
    EXPECT_EQ(S(6).Present, 0u);
    // The signed fields are cast so that the OR is unsigned like the 0u it is compared with; a
    // negative leftover would still show as nonzero.
    EXPECT_EQ(l.Initialised | (u32)l.Width | (u32)l.StageW | (u32)l.Focal | (u32)l.PosZ | (u32)l.RotX, 0u);
    EXPECT_EQ((u32)l.ViewX1 | l.RowMode | l.TransType | l.ZoomActive | l.SpinActiveY | l.MaskInUse | l.PoseChanged, 0u);
    EXPECT_EQ(l.SwayActiveX & l.KeyActive & l.PanPathActive, 1u);
}

// ---- pose ----------------------------------------------------------------------------------

struct PoseCase {
    const char* name;
    std::function<void(Code&)> code;
    // The expected position relative to the stage centre, then the three angles in hundredths of a
    // degree.
    i32 x, y, z, ax, ay, az;
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class Poses : public LayerCommands, public ::testing::WithParamInterface<PoseCase> {};

// PosX is the operand less half the stage width, PosY half the stage height less the operand, and
// PosZ the operand itself. In AnglesAsRead the point 0, 0 becomes 0 - 400 = -400 and 300 - 0 =
// 300.
TEST_P(Poses, AreStoredAroundTheStageCentreWithYUp) {
    const PoseCase& c = GetParam();
    // Read by the third angle of AnglesAsRead, where it has to arrive as 45 * 100 = 4500.
    IntVars[20001] = 45;
    LayerStateRec& l = L(12);
    l.StageW = 801;  // halves shift down: 400
    l.StageH = 600;
    l.Height = 960;
    Code code;
    c.code(code);
    RunIn(0, code);
    EXPECT_TRUE(l.PosX == c.x && l.PosY == c.y && l.PosZ == c.z) << l.PosX << " " << l.PosY << " " << l.PosZ;
    EXPECT_TRUE(l.RotX == c.ax && l.RotY == c.ay && l.RotZ == c.az) << l.RotX << " " << l.RotY << " " << l.RotZ;
    EXPECT_EQ(l.PoseChanged, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Poses,
    ::testing::Values(
        PoseCase{"AtTheCentre",
                 [](Code& c) { c.op(0x58).imm8(12).imm32(400).imm32(300).imm32(500).imm32(0).imm32(0).imm32(0); }, 0, 0,
                 500, 0, 0, 0},
        // Angles are kept as read: 400 degrees stays 40000; a variable counts degrees.
        PoseCase{"AnglesAsRead",
                 [](Code& c) {
                     // The negative angle is written as its 32-bit two's complement pattern and
                     // has to come back as a signed -150, neither clamped nor wrapped into a full
                     // turn.
                     c.op(0x58).imm8(12).imm32(0).imm32(0).imm32(1).imm32(40000).imm32((u32)-150).var(20001);
                 },
                 -400, 300, 1, 40000, -150, 4500},
        PoseCase{"WithTheView",
                 [](Code& c) {
                     // The operands run view x and y, position, angles. The view corner 10, 20
                     // must not leak into the position, which comes from 410 and 0 alone: 410 -
                     // 400 = 10 and 300 - 0 = 300.
                     c.op(0x59).imm8(12).imm32(10).imm32(20).imm32(410).imm32(0).imm32(7).imm32(1).imm32(2).imm32(3);
                 },
                 10, 300, 7, 1, 2, 3}),
    [](const ::testing::TestParamInfo<PoseCase>& i) { return std::string(i.param.name); });

// The view half of the command whose pose half WithTheView covers. From the corner 10, 20 on a
// canvas 960 high: x1 = 10 + 640 = 650, y1 = 960 - 20 = 940, y0 = 940 - 480 = 460.
TEST_F(LayerCommands, ViewAndPoseTogetherSetBoth) {
    L(12).Height = 960;
    L(12).StageH = 600;
    RunIn(0, Code().op(0x59).imm8(12).imm32(10).imm32(20).imm32(0).imm32(0).imm32(7).imm32(0).imm32(0).imm32(0));
    EXPECT_TRUE(L(12).ViewX0 == 10 && L(12).ViewX1 == 650 && L(12).ViewY1 == 940 && L(12).ViewY0 == 460);
}

TEST_F(LayerCommands, ThePivotMovesTheModelOriginOfEveryPresentPage) {
    // Page 1 is current: a 200 by 100 part at 20, 30 of a 640 by 480 canvas.
    L(1).Page = 1;
    Picture(3, 640, 480);
    ImageSlotRec& s = S(3);
    // The pivot operands are canvas coordinates, so the part's offset comes off them first: 70 -
    // 20 = 50 and 40 - 30 = 10.
    s.SubX = 20;
    s.SubY = 30;
    s.SubW = 200;
    s.SubH = 100;
    // An empty record has Present at zero. The 77 is a marker that must still be there at the end,
    // which shows that a page without a picture is skipped.
    S(2) = ImageSlotRec{};
    S(2).CornerX[0] = 77;  // the other page holds no picture
    RunIn(0, Code().op(0x68).imm8(1).imm32(70).imm32(40));
    // px = 50, py = 10.
    EXPECT_EQ(std::vector<i32>(s.CornerX, s.CornerX + 4), (std::vector<i32>{-50, 150, 150, -50}));
    // Y runs up while texture rows run down: row 0 lies at 99 - 10 = 89 and row 99 at 0 - 10 =
    // -10. Rows end at SubH - 1 but columns at SubW, hence 99 beside 200 in the texture
    // coordinates.
    EXPECT_EQ(std::vector<i32>(s.CornerY, s.CornerY + 4), (std::vector<i32>{89, 89, -10, -10}));
    EXPECT_EQ(std::vector<i32>(s.CornerU, s.CornerU + 4), (std::vector<i32>{0, 200, 200, 0}));
    EXPECT_EQ(std::vector<i32>(s.CornerV, s.CornerV + 4), (std::vector<i32>{0, 0, 99, 99}));
    // Margins 20 and 420 across, 30 and 350 up: 318 - 200, 239 - 160.
    EXPECT_EQ(s.PivotX, 118);
    // The 200 and 160 taken off are half the difference of the margins: (420 - 20) / 2 and (350 -
    // 30) / 2.
    EXPECT_EQ(s.PivotY, 79);
    EXPECT_TRUE(s.TileCols == 7 && s.TileRows == 4 && s.LastTileCol == 6 && s.LastTileRow == 3);
    EXPECT_EQ(S(2).CornerX[0], 77);
}

// ---- picture loads ---------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    u16 opcode;
    // With position the command carries x and y between the name and the preset; with flip it must
    // also request the layer flip.
    bool position, flip;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class PictureLoads : public LayerCommands, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PictureLoads, PostTheLoadOfTheHiddenPage) {
    const LoadCase& c = GetParam();
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        Restart();
        DISP_ResetGlobals();
        // Requests left from context 0 would break the check below that the other context's flags
        // stay clear.
        ClearRequests();
        L(5).Page = 1;  // slot 11 shows, slot 10 is hidden
        // Marks the old position, so the commands without one are seen to write 0, 0 and not
        // merely to leave the slot alone.
        S(10).PosX = S(10).PosY = 99;
        Code code;
        code.op(c.opcode).imm8(5).str("BG01");
        if (c.position) code.imm32(-30).imm32(40);
        code.imm8(3);
        RunIn(context, code);
        // Each context has its own set of load globals, and those ending in 2nd belong to context
        // 1.
        const char* path = context ? LoadPath2nd : LoadPath;
        EXPECT_EQ(std::string(path), std::string(BpxFolder) + "BG01.bpx");
        EXPECT_EQ(context ? LoadLayer2nd : LoadLayer, 5);
        EXPECT_EQ(context ? LoadSlot2nd : LoadSlot, 10);
        EXPECT_EQ(context ? LoadTransPreset2nd : LoadTransPreset, 3);
        EXPECT_EQ(CurSlot, 10);
        EXPECT_EQ(S(10).PosX, c.position ? -30 : 0);
        EXPECT_EQ(S(10).PosY, c.position ? 40 : 0);
        // The AND is 1 only if a request was posted together with its busy flag.
        u32 image[2] = {ImageLoadRequest & ImageLoadBusy, ImageLoadRequest2nd & ImageLoadBusy2nd};
        u32 flip[2] = {LayerFlipRequest & LayerFlipBusy, LayerFlipRequest2nd & LayerFlipBusy2nd};
        EXPECT_EQ(image[context], 1u);
        // The products pick the request of the context that is not running: with context 1 the
        // first is ImageLoadRequest itself and the second is zero. They are needed because the AND
        // in image would hide a request posted without its busy flag.
        EXPECT_EQ(image[1 - context] | ImageLoadRequest * context | ImageLoadRequest2nd * (1 - context), 0u)
            << "only the running context's set";
        EXPECT_EQ(flip[context], c.flip ? 1u : 0u);
        EXPECT_EQ(LayerFlipRequest * context | LayerFlipRequest2nd * (1 - context), 0u);
        EXPECT_EQ(L(5).CommitPending, 0u) << "the loader sets it";
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, PictureLoads,
                         ::testing::Values(LoadCase{"Bpx", 0x60, false, false}, LoadCase{"BpxPos", 0x61, true, false},
                                           LoadCase{"Bpx2", 0x62, false, true}, LoadCase{"Bpx2Pos", 0x63, true, true}),
                         [](const ::testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

// The order matters: the running change must end before the target slot is chosen. Chosen first,
// it would be slot 1, the page the crossfade is about to make current, and the load would replace
// the picture just brought in.
TEST_F(LayerCommands, ALoadFinishesTheRunningChangeAndTakesThePageThenHidden) {
    // A crossfade from slot 0 to slot 1 runs on layer 0.
    Picture(0);
    Picture(1);
    S(0).Outgoing = S(0).TransProgress = S(0).Shown = 1;
    S(1).TransProgress = S(1).Shown = 1;
    L(0).TransType = TRANS_FADE;
    RunIn(0, Code().op(0x60).imm8(0).str("NEXT").imm8(0));
    EXPECT_EQ(L(0).Page, 1u) << "the crossfade ended first";
    // Finishing a change puts the type back to a cut.
    EXPECT_EQ(L(0).TransType, TRANS_CUT);
    EXPECT_EQ(S(0).Present, 0u);
    EXPECT_EQ(LoadSlot, 0) << "the page now hidden";
}

TEST_F(LayerCommands, ANameTooLongForThePathLeavesItEmpty) {
    std::string name(120, 'N');
    // Folder, name and extension come to 250 + 120 + 4 = 374 characters. The load is still posted,
    // with an empty path, so the command itself does not fail.
    memset(BpxFolder, 'F', 250);
    BpxFolder[250] = 0;
    RunIn(0, Code().op(0x62).imm8(0).str(name.c_str()).imm8(0));
    EXPECT_STREQ(LoadPath, "");
    EXPECT_EQ(ImageLoadBusy, 1u) << "the loader reports it like a missing file";
}

// ---- commits -------------------------------------------------------------------------------

TEST_F(LayerCommands, UpdateCommitsTheFlaggedLayersAndReadsItsCount) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;  // count, flags
        // The layers whose change has to start; the rest of the five must stay pending.
        std::vector<u16> committed;
    };
    // After the count, the flag at index n belongs to layer n: {3, 0, 1, 0} commits layer 1 and
    // passes over 0 and 2. Layers beyond the count are not touched, which layer 4 shows in every
    // case.
    const Case cases[] = {
        {"none", {0}, {}},
        {"the middle one", {3, 0, 1, 0}, {1}},
        {"any nonzero flag", {4, 9, 0, 0, 255}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DISP_ResetGlobals();
        for (u16 layer = 0; layer < 5; layer++) {
            // Page is 0 after the reset, so the odd slot is the hidden page. It needs a picture,
            // for without one a change would not start and no start time would be written.
            Picture((u16)(2 * layer + 1));
            L(layer).CommitPending = 1;
            L(layer).PendingTransType = TRANS_FADE;
            L(layer).PendingTransDuration = 100;
        }
        RunIn(0, Code().op(0x70).raw(c.bytes));
        for (u16 layer = 0; layer < 5; layer++) {
            bool want = std::find(c.committed.begin(), c.committed.end(), layer) != c.committed.end();
            EXPECT_EQ(L(layer).CommitPending, want ? 0u : 1u) << layer;
            EXPECT_EQ(S((u16)(2 * layer + 1)).Shown, want ? 1u : 0u) << layer;
            EXPECT_EQ(L(layer).TransStartTime, want ? NowMs : 0u) << layer;
        }
    }
}

TEST_F(LayerCommands, UpdateSnowReadsThreeGroupFlagsMore) {
    L(1).CommitPending = 1;
    Picture(3);
    // Each command takes one count byte, the flags and three group flags: 1 + 2 + 3 = 6 bytes,
    // then 1 + 0 + 3 = 4. Leaving the group flags unread would put the next opcode fetch in the
    // middle of them.
    EXPECT_EQ(RunIn(0, Code().op(0x71).raw({2, 0, 1, 1, 0, 1}).op(0x71).raw({0, 0, 0, 0})), 2u);
    EXPECT_EQ(L(1).CommitPending, 0u);
}

// Layer 256 is the screen change. It is pending and has a picture like the others, so only its
// number can keep it out of the commit.
TEST_F(LayerCommands, UpdateAllCommitsEveryLayerButTheScreenChange) {
    for (u16 layer : {0, 127, 200, 255, 256}) {
        Picture((u16)(2 * layer + 1));
        L(layer).CommitPending = 1;
    }
    RunIn(1, Code().op(0x72));
    for (u16 layer : {0, 127, 200, 255}) EXPECT_EQ(L(layer).CommitPending, 0u) << layer;
    EXPECT_EQ(L(256).CommitPending, 1u);
}

// ---- transitions -----------------------------------------------------------------------

struct TransCase {
    const char* name;
    u16 opcode;
    // Index into the preset table: as the cases show, 0 is a cut, 3 a fade of 700 and 5 a dither
    // of 400.
    u8 preset;
    bool current, hidden;  // which pages hold a picture
    // Expected: the layer's running type and timing, its armed values and
    // variant flags, and the transition flags of the two pages (Outgoing,
    // FlipAtEnd, TransProgress, Shown).
    u8 transType;
    // A start of 5000 is the NowMs of the run and means that the change began; 22 is the seeded
    // value and means that no time was written.
    u32 duration, start;
    u8 pendingType;
    u32 pendingDuration, commitPending, outgoingOnly, flipAtEnd;
    // Slot 12, the current page of layer 6, and slot 13, its hidden one.
    std::vector<u32> cur, other;
};
void PrintTo(const TransCase& c, std::ostream* os) { *os << c.name; }

class Transitions : public LayerCommands, public ::testing::WithParamInterface<TransCase> {};

// The armed commands write only the pending values and variant flags and leave the running ones;
// the immediate ones do the reverse and also set the page flags.
TEST_P(Transitions, ArmOrStartThePageChange) {
    const TransCase& c = GetParam();
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        DISP_ResetGlobals();
        LayerStateRec& l = L(6);
        // These four odd values mark the fields a command must leave alone: 11 and 22 come back
        // from the armed commands, 9 and 33 from the immediate ones.
        l.TransDuration = 11;
        l.TransStartTime = 22;
        l.PendingTransType = 9;
        l.PendingTransDuration = 33;
        if (c.current) Picture(12);
        if (c.hidden) Picture(13);
        S(12).Shown = c.current ? 1 : 0;
        RunIn(context, Code().op(c.opcode).imm8(6).imm8(c.preset));
        EXPECT_EQ(l.TransType, c.transType);
        EXPECT_EQ(l.TransDuration, c.duration);
        EXPECT_EQ(l.TransStartTime, c.start);
        EXPECT_EQ(l.PendingTransType, c.pendingType);
        EXPECT_EQ(l.PendingTransDuration, c.pendingDuration);
        EXPECT_EQ(l.CommitPending, c.commitPending);
        EXPECT_EQ(l.OutgoingOnly, c.outgoingOnly);
        EXPECT_EQ(l.FlipAtEnd, c.flipAtEnd);
        EXPECT_EQ((std::vector<u32>{S(12).Outgoing, S(12).FlipAtEnd, S(12).TransProgress, S(12).Shown}), c.cur);
        EXPECT_EQ((std::vector<u32>{S(13).Outgoing, S(13).FlipAtEnd, S(13).TransProgress, S(13).Shown}), c.other);
        // Starting a change does not swap the pages; Page moves only when the change is finished.
        EXPECT_EQ(l.Page, 0u);
    }
}

// In the order Outgoing, FlipAtEnd, TransProgress, Shown: a page at rest off the screen and a page
// at rest on it.
const std::vector<u32> Idle = {0, 0, 0, 0}, Shown = {0, 0, 0, 1};
// The plain change depends on a picture in the hidden page, whereas the outgoing-only variants run
// on the current page and leave the hidden one idle. Of those, 0x75 and 0x76 also set FlipAtEnd,
// and 0x77 and 0x78 do not.
INSTANTIATE_TEST_SUITE_P(
    Layers, Transitions,
    ::testing::Values(
        // Armed: the preset waits for the commit.
        TransCase{"Trans", 0x73, 3, true, true, 0, 11, 22, TRANS_FADE, 700, 1, 0, 0, Shown, Idle},
        TransCase{"Trans2", 0x75, 5, true, false, 0, 11, 22, TRANS_DITHER, 400, 1, 1, 1, Shown, Idle},
        TransCase{"Trans3", 0x77, 3, true, false, 0, 11, 22, TRANS_FADE, 700, 1, 1, 0, Shown, Idle},
        // A preset beyond the table is an empty one: a cut of no time.
        TransCase{"TransBeyondThePresets", 0x73, 150, true, true, 0, 11, 22, TRANS_CUT, 0, 1, 0, 0, Shown, Idle},
        // At once: the hidden page comes in over the shown one.
        TransCase{"TransNow", 0x74, 3, true, true, TRANS_FADE, 700, 5000, 9, 33, 0, 0, 0, {1, 0, 1, 1}, {0, 0, 1, 1}},
        TransCase{"TransNowOverNothing", 0x74, 3, false, true, TRANS_FADE, 700, 5000, 9, 33, 0, 0, 0, Idle,
                  {0, 0, 1, 1}},
        // With the hidden page empty only the type changes.
        TransCase{"TransNowWithoutAHiddenPage", 0x74, 3, true, false, TRANS_FADE, 11, 22, 9, 33, 0, 0, 0, Shown, Idle},
        // A cut writes no time.
        TransCase{"TransNowCut", 0x74, 0, true, true, TRANS_CUT, 11, 22, 9, 33, 0, 0, 0, {1, 0, 1, 1}, {0, 0, 1, 1}},
        TransCase{"Trans2Now", 0x76, 5, true, false, TRANS_DITHER, 400, 5000, 9, 33, 0, 0, 0, {1, 1, 1, 1}, Idle},
        TransCase{"Trans2NowWithoutAPicture", 0x76, 5, false, true, TRANS_DITHER, 11, 22, 9, 33, 0, 0, 0, Idle, Idle},
        TransCase{"Trans3Now", 0x78, 3, true, false, TRANS_FADE, 700, 5000, 9, 33, 0, 0, 0, {1, 0, 1, 1}, Idle}),
    [](const ::testing::TestParamInfo<TransCase>& i) { return std::string(i.param.name); });

// No picture is put into slot 12. The running animation bound to it counts as its content, so the
// change starts at once with its time and page flags.
TEST_F(LayerCommands, TheOutgoingOnlyChangeAtOnceTakesARunningAnimationsFrames) {
    LayerStateRec& l = L(6);
    l.SerialSlot = 12;
    l.SerialBound = l.AnimRunning = l.AnimLoop = 1;
    S(12).Shown = 1;
    RunIn(0, Code().op(0x78).imm8(6).imm8(3));
    EXPECT_EQ(l.TransType, TRANS_FADE);
    EXPECT_TRUE(S(12).Outgoing && S(12).TransProgress && S(12).Shown);
    EXPECT_EQ(l.TransStartTime, NowMs);
}

TEST_F(LayerCommands, AMaskWipeFetchesItsMaskOnceInTheRunningContext) {
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        DISP_ResetGlobals();
        Restart();
        ClearRequests();
        LayerStateRec& l = L(4);
        // The references let one body check both contexts; the opposite request is then read
        // directly to show that it stayed clear.
        u32& request = context ? MaskLoadRequest2nd : MaskLoadRequest;
        u32& busy = context ? MaskLoadBusy2nd : MaskLoadBusy;
        RunIn(context, Code().op(0x73).imm8(4).imm8(4));
        EXPECT_EQ(request & busy, 1u);
        EXPECT_EQ((context ? MaskLoadRequest : MaskLoadRequest2nd), 0u);
        EXPECT_STREQ(l.MaskName, "WIPE");
        EXPECT_EQ(l.PendingTransSoft, 32);
        EXPECT_EQ(l.PendingTransType, TRANS_MASK);
        EXPECT_EQ(std::string(context ? LoadPath2nd : LoadPath), std::string(MskFolder) + "WIPE.msk");
        EXPECT_EQ(context ? LoadLayer2nd : LoadLayer, 4);
        // Loaded under that name: reused, whether armed or at once.
        request = busy = 0;
        // Stands in for the mask loader, which does not run in this test. From here a preset
        // naming the same mask must reuse it.
        l.MaskAllocated = 1;
        RunIn(context, Code().op(0x73).imm8(4).imm8(4).op(0x74).imm8(4).imm8(4));
        EXPECT_EQ(request | busy, 0u);
        // Another preset's mask is fetched again.
        SetPreset(7, TRANS_MASK, 900, "WIPE2", 8);
        RunIn(context, Code().op(0x75).imm8(4).imm8(7));
        // MaskAllocated is still set, so it is the different name that causes the new request.
        EXPECT_EQ(request, 1u);
        EXPECT_STREQ(l.MaskName, "WIPE2");
        // A preset of another type leaves the mask and its softness alone.
        request = busy = 0;
        RunIn(context, Code().op(0x73).imm8(4).imm8(3).op(0x74).imm8(4).imm8(3));
        EXPECT_STREQ(l.MaskName, "WIPE2");
        EXPECT_EQ(l.PendingTransSoft, 8);
        EXPECT_EQ(request, 0u);
        // No mask memory stands behind this flag, which was set by hand, so it is withdrawn before
        // the next reset.
        l.MaskAllocated = 0;
    }
}

// ---- clears -----------------------------------------------------------------------------------

struct ClearCase {
    const char* name;
    u16 opcode;
    u16 first, last;  // the layers reset
    bool snow;        // the particle groups stop
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class Clears : public LayerCommands, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(Clears, ResetTheirLayersAndBlackenTheScreen) {
    const ClearCase& c = GetParam();
    std::vector<u32> screen(640 * 480, 0x00123456);
    // The screen is a local vector, so BackBuffer may be drawn into only while this test body
    // runs. It starts nonzero to make the blackening visible.
    BackBuffer = screen.data();
    LayerCacheValid = 1;
    // Both ends and both sides of the border between 127 and 128, where a range that is off by one
    // would show.
    for (u16 layer : {0, 127, 128, 255}) {
        LayerStateRec& l = L(layer);
        // Page is set to 1 below, which makes this even slot the hidden page; a clear has to empty
        // it all the same.
        Picture((u16)(2 * layer));
        S((u16)(2 * layer)).Shown = S((u16)(2 * layer)).TransProgress = 1;
        l.Page = l.Initialised = l.CommitPending = l.OutgoingOnly = l.AnimLoop = l.SerialBound = 1;
        l.TransType = TRANS_MASK;
        l.Width = l.Height = l.StageW = l.Focal = l.PosZ = l.RotY = l.ViewY1 = 480;
        l.RowMode = 2;
        l.PanActiveY = l.QuakeActiveX = l.PoseChanged = l.ZoomActive = l.MoveActiveZ = l.RotActiveX = 1;
        // Unlike the deletion of a single layer, these clears also stop the sway and the pan path.
        l.SpinActiveZ = l.SwayActiveY = l.PanPathActive = l.ClipOn = l.MaskInUse = 1;
        l.KeyActive = 1;
        l.MaskAllocated = 1;
    }
    for (SnowGroupRec& g : SnowGroup) {
        g.Active = g.TransRunning = g.Reinit = 1;
        g.Density = 40;
        g.FieldSize = g.Count = 900;
    }
    RunIn(0, Code().op(c.opcode));
    for (u16 layer : {0, 127, 128, 255}) {
        SCOPED_TRACE(layer);
        const LayerStateRec& l = L(layer);
        const ImageSlotRec& s = S((u16)(2 * layer));
        u32 set = l.Page | l.Initialised | l.CommitPending | l.OutgoingOnly | l.AnimLoop | l.SerialBound |
                  l.TransType | (u32)l.Width | (u32)l.Height | (u32)l.StageW | (u32)l.Focal | (u32)l.PosZ |
                  (u32)l.RotY | (u32)l.ViewY1 | l.RowMode | l.PanActiveY | l.QuakeActiveX | l.PoseChanged |
                  l.ZoomActive | l.MoveActiveZ | l.RotActiveX | l.SpinActiveZ | l.SwayActiveY | l.PanPathActive |
                  l.ClipOn | l.MaskInUse | s.Present | s.Shown | s.TransProgress;
        // Both ends of the range are included.
        bool cleared = layer >= c.first && layer <= c.last;
        if (cleared)
            EXPECT_EQ(set, 0u);
        else
            EXPECT_TRUE(l.Page && l.Initialised && s.Present && l.ZoomActive) << "left alone";
        EXPECT_EQ(l.KeyActive, 1u) << "the keyframe path is not touched";
        EXPECT_EQ(l.MaskAllocated, 1u) << "the mask stays loaded";
    }
    // Clearing only half of the layers still blackens all 640 * 480 = 307200 pixels.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0u), (long)screen.size());
    EXPECT_EQ(LayerCacheValid, 0u);
    for (const SnowGroupRec& g : SnowGroup) {
        if (c.snow)
            EXPECT_EQ(g.Active | g.TransRunning | g.Reinit | g.Density | (u32)g.FieldSize | g.Count, 0u);
        else
            EXPECT_TRUE(g.Active && g.Density == 40) << "the particles run on";
    }
    // Takes back the hand-set flags, which have no loaded masks behind them.
    for (u16 layer : {0, 127, 128, 255}) L(layer).MaskAllocated = 0;
}

INSTANTIATE_TEST_SUITE_P(Layers, Clears,
                         ::testing::Values(ClearCase{"All", 0x5a, 0, 255, true}, ClearCase{"Low", 0x5b, 0, 127, true},
                                           ClearCase{"High", 0x5c, 128, 255, false}),
                         [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

// ---- the road of a picture -----------------------------------------------------------------

TEST_F(LayerCommands, APictureLoadedThenCommittedCrossfadesIn) {
    WriteBytes(std::string(BpxFolder) + "A.bpx", PlainPicture(640, 480));
    WriteBytes(std::string(BpxFolder) + "B.bpx", PlainPicture(320, 240));
    // The first picture with a flip: shown at once by the loaders.
    RunIn(0, Code().op(0x62).imm8(0).str("A").imm8(0));
    // The load has to come before the flip: it fills slot 1, the hidden page, and the flip then
    // starts the change that shows it.
    DISP_BpxLoad();
    DISP_FlipLayer();
    EXPECT_EQ(ImageLoadBusy | LayerFlipBusy, 0u);
    EXPECT_TRUE(S(1).Present && S(1).Shown && S(1).TransProgress);
    DISP_LayerFinish(0);
    // Asserted because the rest depends on it: with page 1 current, the second load goes to slot
    // 0.
    ASSERT_EQ(L(0).Page, 1u);
    // The second waits in the hidden page until the commit starts the fade.
    RunIn(0, Code().op(0x61).imm8(0).str("B").imm32(160).imm32(120).imm8(3));
    DISP_BpxLoad();
    EXPECT_TRUE(S(0).Present && !S(0).Shown && L(0).CommitPending);
    EXPECT_TRUE(S(0).DrawX == 160 && S(0).DrawY == 120) << "placed from the top left of the canvas";
    // A new time, so that the start written by the commit cannot be mistaken for one from the
    // first change.
    NowMs = 6000;
    RunIn(0, Code().op(0x70).raw({1, 1}));
    EXPECT_EQ(L(0).TransType, TRANS_FADE);
    EXPECT_EQ(L(0).TransDuration, 700u);
    EXPECT_EQ(L(0).TransStartTime, 6000u);
    EXPECT_TRUE(S(1).Outgoing && S(1).TransProgress && S(0).TransProgress && S(0).Shown);
    // Ends the fade by hand: the pages swap back to 0 and the slot of the outgoing picture is
    // emptied.
    DISP_LayerFinish(0);
    EXPECT_EQ(L(0).Page, 0u);
    EXPECT_EQ(S(1).Present, 0u);
}

}  // namespace
