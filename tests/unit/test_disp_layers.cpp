// Layers and image slots: the slot states that commit, finish and flip
// leave, the tweens a commit starts and a finish completes, the finish of
// every layer, the screen-change layer and the rasteriser's geometry.
#include "disp_fixture.h"
#include "raster/rast_globals.h"

namespace {

// Present, Shown, TransProgress, Outgoing, FlipAtEnd of a slot.
struct SlotFlags {
    // TP is compared as a number, not as a truth value: cases start from 1, 5, 9 and 200, an armed
    // transition is expected at exactly 1 and a finished one at 0.
    u32 P, S, TP, O, F;
    bool operator==(const SlotFlags&) const = default;
};

// Lets a failed EXPECT_EQ show the five values by letter instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const SlotFlags& s) {
    return o << "{P" << s.P << " S" << s.S << " TP" << s.TP << " O" << s.O << " F" << s.F << "}";
}

// Gathers the five state fields of a slot so that one comparison covers them; the slot's other
// fields are not looked at here.
SlotFlags Flags(const ImageSlotRec& s) { return {s.Present, s.Shown, s.TransProgress, s.Outgoing, s.FlipAtEnd}; }

// The inverse of Flags: writes the five fields and leaves the rest of the slot as it was.
void SetFlags(ImageSlotRec& s, const SlotFlags& f) {
    s.Present = f.P, s.Shown = f.S, s.TransProgress = f.TP, s.Outgoing = f.O, s.FlipAtEnd = f.F;
}

// Picks which of the three calls the parameterised test makes; the set-up differs a little for
// each.
enum Op { COMMIT, FINISH, FLIP };

// One row of the state table: the slots and the layer's request fields before the call, then the
// slots, page and transition type after it. typeAfter also decides whether the start time and
// duration are checked.
struct SlotCase {
    const char* name;
    Op op;
    u32 page;
    SlotFlags before[2];  // slots 2L and 2L + 1
    u32 commitPending, outgoingOnly, flipAtEnd;
    SlotFlags after[2];
    u32 pageAfter;
    u8 typeAfter;
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

// The states a slot passes through. Loaded holds a picture not yet shown, Current is shown and at
// rest, and the two transition states differ only in O. A crossfade is therefore one Outgoing and
// one Incoming slot of the same layer.
const SlotFlags Empty = {0, 0, 0, 0, 0};
const SlotFlags Loaded = {1, 0, 0, 0, 0};
const SlotFlags Current = {1, 1, 0, 0, 0};
const SlotFlags Incoming = {1, 1, 1, 0, 0};
const SlotFlags Outgoing = {1, 1, 1, 1, 0};

// Slots are listed by number, not by role, so on page 0 the current one comes first and on page 1
// second. An armed crossfade leaves the page number alone; it changes when the transition is
// finished. That is why a commit during a running crossfade ends on page 1 with {Empty, Current}:
// the old fade is finished first, and the other slot then has no picture to bring in.
std::vector<SlotCase> SlotCases() {
    const u8 fade = TRANS_FADE;
    // FlipAtEnd changes how a page that goes out alone ends. Without it the finish empties the
    // slot and stays on page 0; with it the slot keeps its picture as Loaded and the page becomes
    // 1.
    return {
        {"CommitOfANewPictureArmsACrossfade", COMMIT, 0, {Current, Loaded}, 1, 0, 0, {Outgoing, Incoming}, 0, fade},
        {"CommitOnPage1ArmsTheCrossfadeTheOtherWay", COMMIT, 1, {Loaded, Current}, 1, 0, 0, {Incoming, Outgoing}, 1,
         fade},
        {"CommitOfAFirstPictureBringsItIn", COMMIT, 0, {Empty, Loaded}, 1, 0, 0, {Empty, Incoming}, 0, fade},
        {"CommitWhileACrossfadeRunsFinishesItFirst", COMMIT, 0, {Outgoing, {1, 1, 9, 0, 0}}, 1, 0, 0,
         {Empty, Current}, 1, fade},
        {"CommitWhileThePageGoesOutAloneHidesIt", COMMIT, 0, {Outgoing, Loaded}, 1, 0, 0, {Empty, Incoming}, 0, fade},
        {"CommitOfTheCurrentPageAloneTakesItAway", COMMIT, 0, {Current, Empty}, 1, 1, 0, {Outgoing, Empty}, 0, fade},
        {"CommitOfTheCurrentPageAloneWithAFlipAtItsEnd", COMMIT, 0, {Current, Loaded}, 1, 1, 1,
         {{1, 1, 1, 1, 1}, Loaded}, 0, fade},
        {"CommitWithoutAPictureClearsTheSlots", COMMIT, 0, {{0, 1, 1, 1, 1}, {0, 1, 0, 0, 1}}, 1, 0, 0, {Empty, Empty},
         0, TRANS_CUT},
        {"CommitWithNothingPendingLeavesTheSlots", COMMIT, 0, {Current, Loaded}, 0, 0, 0, {Current, Loaded}, 0,
         TRANS_CUT},
        {"FinishEndsACrossfade", FINISH, 0, {Outgoing, {1, 1, 5, 0, 0}}, 0, 0, 0, {Empty, Current}, 1, TRANS_CUT},
        {"FinishEndsACrossfadeOnPage1", FINISH, 1, {{1, 1, 200, 0, 0}, Outgoing}, 0, 0, 0, {Current, Empty}, 0,
         TRANS_CUT},
        {"FinishHidesAPageGoingOutAlone", FINISH, 0, {Outgoing, Loaded}, 0, 0, 0, {Empty, Loaded}, 0, TRANS_CUT},
        {"FinishFlipsToThePageAfterAPageGoingOutWithItsFlip", FINISH, 0, {{1, 1, 1, 1, 1}, Loaded}, 0, 0, 0,
         {Loaded, Loaded}, 1, TRANS_CUT},
        {"FinishLeavesAShownPage", FINISH, 0, {Current, Loaded}, 0, 0, 0, {Current, Loaded}, 0, TRANS_CUT},
        {"FlipArmsBothPages", FLIP, 0, {Current, Loaded}, 1, 0, 0, {Outgoing, Incoming}, 0, fade},
        {"FlipOfAFirstPicture", FLIP, 0, {Empty, Loaded}, 1, 0, 0, {Empty, Incoming}, 0, fade},
        {"FlipWithNothingLoadedTakesThePageAway", FLIP, 1, {Empty, Current}, 1, 0, 0, {Empty, Outgoing}, 1, fade},
    };
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one DispTest already has.
class SlotStates : public DispTest, public ::testing::WithParamInterface<SlotCase> {};

// Puts layer 10, that is slots 20 and 21, into the state of the row, makes one call and compares
// slots, page, transition fields and scratch slot numbers.
TEST_P(SlotStates, FollowTheOperation) {
    const SlotCase& c = GetParam();
    const u16 L = 10;
    LayerStateRec& l = LayerState[L];
    l.Page = c.page;
    l.CommitPending = c.commitPending;
    l.OutgoingOnly = c.outgoingOnly;
    l.FlipAtEnd = c.flipAtEnd;
    // The pending type and duration are set for every row, so a row that expects TRANS_CUT also
    // shows that they were not taken over.
    l.PendingTransType = TRANS_FADE;
    l.PendingTransDuration = 700;
    SetFlags(ImageSlot[2 * L], c.before[0]);
    SetFlags(ImageSlot[2 * L + 1], c.before[1]);
    // An arbitrary clock value, looked for below as the start time of an armed transition.
    NowMs = 5000;
    if (c.op == COMMIT) {
        // DISP_LayerCommit takes no argument; the layer is chosen through CurLayer.
        CurLayer = L;
        DISP_LayerCommit();
    } else if (c.op == FINISH) {
        // A finish must bring the type back to TRANS_CUT, even where the slots do not change, so
        // it has to start from something else.
        l.TransType = TRANS_FADE;
        DISP_LayerFinish(L);
    } else {
        // The flip takes its layer from LoadLayer and is expected to leave it in CurLayer, which
        // is checked below.
        LoadLayer = L;
        // Both are raised so that their clearing can be seen; the OR below is 0 only if both were
        // cleared.
        LayerFlipLatched = LayerFlipBusy = 1;
        DISP_FlipLayer();
        EXPECT_EQ(LayerFlipLatched | LayerFlipBusy, 0u);
        EXPECT_EQ(CurLayer, L);
    }
    EXPECT_EQ(Flags(ImageSlot[2 * L]), c.after[0]);
    EXPECT_EQ(Flags(ImageSlot[2 * L + 1]), c.after[1]);
    EXPECT_EQ(l.Page, c.pageAfter);
    EXPECT_EQ(l.TransType, c.typeAfter);
    // The finish rows have nothing pending to begin with, so only commit and flip are held to
    // clearing the request.
    if (c.op != FINISH) {
        EXPECT_EQ(l.CommitPending, 0u);
    }
    // Only a row that ends with a transition type has a start time and duration to check. In the
    // row that commits during a crossfade they are those of the new commit.
    if (c.typeAfter != TRANS_CUT) {
        EXPECT_EQ(l.TransStartTime, 5000u);
        EXPECT_EQ(l.TransDuration, 700u);
    }
    // The two modifiers belong to one request and must not carry over to the next commit.
    if (c.op == COMMIT && c.commitPending) {
        EXPECT_EQ(l.OutgoingOnly | l.FlipAtEnd, 0u);
    }
    // The scratch slot numbers are left for the caller.
    EXPECT_EQ(LayerSlotBase, 2 * L);
    // Worked out from the page after the call: a finish that moves layer 10 from page 0 to page 1
    // must leave 21 here and 20 in OtherPageSlot.
    EXPECT_EQ(CurPageSlot, 2 * L + l.Page);
    EXPECT_EQ(OtherPageSlot, 2 * L + 1 - l.Page);
}

// The row's name becomes part of the test name, so it has to be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Layers, SlotStates, ::testing::ValuesIn(SlotCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// ---- tweens at commit and at finish ---------------------------------------------------------------

class Tweens : public DispTest {
   protected:
    // Arms the tweens of layer L without starting them; the caller sets CurLayer and commits. The
    // start and target values are chosen to give a fall in X (5 to -5), a rise in Y (50 to 80) and
    // no change in Z (100 to 100).
    LayerStateRec& ArmEverything(u16 L) {
        LayerStateRec& l = LayerState[L];
        l.ViewX0 = 10, l.ViewX1 = 650, l.ViewY0 = 20, l.ViewY1 = 500;
        l.PanArmedX = l.PanArmedY = 1;
        l.QuakeArmedX = l.QuakeArmedY = 1;
        l.QuakeAmpX = 4, l.QuakeAmpY = 6;
        l.PosX = 5, l.PosY = 50, l.PosZ = 100;
        l.MoveTargetX = -5, l.MoveTargetY = 80, l.MoveTargetZ = 100;
        l.MoveArmedX = l.MoveArmedY = l.MoveArmedZ = 1;
        l.ZoomArmed = 1, l.ZoomStartSize = 300, l.ZoomTargetSize = 100;
        l.RotX = 100, l.RotY = 200, l.RotZ = 300;
        l.RotArmedX = l.RotArmedY = l.RotArmedZ = 1;
        l.SpinArmedX = l.SpinArmedY = l.SpinArmedZ = 1;
        l.SwayArmedX = l.SwayArmedY = l.SwayArmedZ = 1;
        // Left-over values that a newly started sway must reset to 0.
        l.SwaySignY = 1, l.SwayOffsetY = 9;
        l.KeyArmed = 1;
        l.PanPathArmed = 1;
        // A path of one key has no segment; the commit only has to fill key 0 from the view.
        l.PanPathCount = 1;
        return l;
    }
};

// Layer 3 is on page 0, so its picture is in slot 6. The commit must turn armed flags into active
// ones, record start values and times, and clear the armed flags.
TEST_F(Tweens, ACommitOnALayerWithAPictureStartsWhatIsArmed) {
    LayerStateRec& l = ArmEverything(3);
    ImageSlot[6].Present = 1;
    ImageSlot[6].DrawX = 30, ImageSlot[6].DrawY = 40;
    NowMs = 777;
    CurLayer = 3;
    DISP_LayerCommit();
    EXPECT_TRUE(l.PanActiveX && l.PanActiveY && l.PanStartX == 10 && l.PanStartY == 20);
    EXPECT_EQ(l.PanStartTimeX, 777u);
    EXPECT_TRUE(l.QuakeActiveX && l.QuakeActiveY && l.QuakeSideX == 0 && l.QuakeOffsetY == 0);
    // The quake starts displaced by its full amplitude: 30 + 4 = 34 and 40 + 6 = 46. The view
    // edges move by the same amounts, so 10 and 650 become 14 and 654, and the size of the view is
    // kept.
    EXPECT_EQ(ImageSlot[6].QuakeDrawX, 34);
    EXPECT_EQ(ImageSlot[6].QuakeDrawY, 46);
    EXPECT_EQ(l.QuakeViewX0, 14);
    EXPECT_EQ(l.QuakeViewX1, 654);
    EXPECT_EQ(l.QuakeViewY0, 26);
    EXPECT_EQ(l.QuakeViewY1, 506);
    EXPECT_TRUE(l.MoveActiveX && l.MoveActiveY && l.MoveActiveZ);
    EXPECT_EQ(l.MoveStartX, 5);
    // Direction and distance are kept apart: the distance is an unsigned magnitude, so 5 to -5 is
    // direction 0 with distance 10, and 50 to 80 is direction 1 with distance 30.
    EXPECT_EQ(l.MoveDirX, 0u);
    EXPECT_EQ(l.MoveDistX, 10u);
    EXPECT_EQ(l.MoveDirY, 1u);
    EXPECT_EQ(l.MoveDistY, 30u);
    EXPECT_EQ(l.MoveDirZ, 0u) << "an equal target does not increase";
    EXPECT_EQ(l.MoveStartTimeZ, 777u);
    // From size 300 to 100: shrinking, so direction 0, by 200.
    EXPECT_TRUE(l.ZoomActive && l.ZoomDir == 0 && l.ZoomDist == 200);
    EXPECT_TRUE(l.RotActiveX && l.RotStartX == 100 && l.RotStartZ == 300);
    EXPECT_TRUE(l.SpinActiveY && l.SpinStartY == 200);
    EXPECT_TRUE(l.SwayActiveX && l.SwayActiveY && l.SwaySignY == 0 && l.SwayOffsetY == 0);
    // Key 0 is not given by the caller. The commit takes it from the layer's position and angles
    // at that moment, and key 0 of the pan path from the view's left and top edges.
    EXPECT_TRUE(l.KeyActive && l.KeyPosY[0] == 50 && l.KeyRotZ[0] == 300 && l.KeyStartTime == 777);
    EXPECT_TRUE(l.PanPathActive && l.PanPathX[0] == 10 && l.PanPathY[0] == 20);
    // The OR samples one axis of each tween that has several; a single flag left set makes it
    // nonzero.
    EXPECT_EQ(l.PanArmedX | l.QuakeArmedY | l.MoveArmedZ | l.ZoomArmed | l.RotArmedY | l.SpinArmedZ | l.SwayArmedX |
                  l.KeyArmed | l.PanPathArmed,
              0u);
}

// Slot 6 gets no picture here, so the armed tweens must be dropped rather than started or kept for
// a later commit. The request to stop spins is handled all the same.
TEST_F(Tweens, ACommitWithoutAPictureDropsWhatIsArmedButStillStopsTheSpins) {
    LayerStateRec& l = ArmEverything(3);
    l.SpinActiveX = 1;  // a spin from before
    // Unarmed, so that the running spin is the only one on X and the pending stop alone decides
    // what becomes of it.
    l.SpinArmedX = 0;
    l.SpinStopPending = 1;
    CurLayer = 3;
    DISP_LayerCommit();
    EXPECT_EQ(l.PanArmedX | l.QuakeArmedY | l.MoveArmedZ | l.ZoomArmed | l.RotArmedY | l.SpinArmedZ | l.SwayArmedX |
                  l.KeyArmed | l.PanPathArmed,
              0u);
    EXPECT_EQ(l.PanActiveX | l.QuakeActiveY | l.MoveActiveZ | l.ZoomActive | l.RotActiveY | l.SpinActiveZ |
                  l.SwayActiveX | l.KeyActive | l.PanPathActive,
              0u);
    EXPECT_EQ(l.SpinActiveX, 0u);
    EXPECT_EQ(l.SpinStopPending, 0u);
    EXPECT_EQ(l.RotX, 100) << "the angles stay where the spin left them";
}

// Key 0 comes from the layer at the commit, and the differences between neighbouring keys become
// segments. A path of 4 keys therefore has 3 segments, and the pan path of 3 keys has 2.
TEST_F(Tweens, AKeyframePathGetsItsSegmentsAtTheCommit) {
    LayerStateRec& l = LayerState[4];
    ImageSlot[8].Present = 1;
    l.PosX = 0, l.PosY = 0, l.PosZ = 500, l.RotZ = 35000;
    l.KeyArmed = 1;
    l.KeyCount = 4, l.KeyLast = 3;
    l.KeyPosX[1] = 100, l.KeyPosX[2] = 40, l.KeyPosX[3] = 40;
    l.KeyTime[1] = 1000, l.KeyTime[2] = 1500, l.KeyTime[3] = 4000;
    l.KeyRotModeZ[0] = 1, l.KeyRotDeltaZ[0] = 2000;   // adds past a full turn
    l.KeyRotModeZ[1] = 0;                             // holds
    l.KeyRotModeZ[2] = 2, l.KeyRotDeltaZ[2] = 73000;  // subtracts two turns and more
    l.PanPathArmed = 1;
    l.PanPathCount = 3, l.PanPathLast = 2;
    l.ViewX0 = 100, l.ViewY0 = 0;
    l.PanPathX[1] = 50, l.PanPathY[1] = 10, l.PanPathX[2] = 50, l.PanPathY[2] = 400;
    l.PanPathTime[1] = 300, l.PanPathTime[2] = 1000;
    CurLayer = 4;
    DISP_LayerCommit();
    // X runs 0, 100, 40, 40: up by 100, down by 60, then no change, which counts as direction 0
    // with distance 0.
    EXPECT_EQ(std::vector<u32>(l.KeyPosDirX, l.KeyPosDirX + 3), (std::vector<u32>{1, 0, 0}));
    EXPECT_EQ(std::vector<u32>(l.KeyPosDistX, l.KeyPosDistX + 3), (std::vector<u32>{100, 60, 0}));
    // Key times are absolute and segment times are differences: 1000, 1500 - 1000 = 500 and 4000 -
    // 1500 = 2500.
    EXPECT_EQ(std::vector<u32>(l.KeySegTime, l.KeySegTime + 3), (std::vector<u32>{1000, 500, 2500}));
    // Angles are in hundredths of a degree and are brought back into one turn: 35000 + 2000 =
    // 37000 gives 1000, the second segment holds it, and 1000 - 73000 = -72000 gives 0 after two
    // turns.
    EXPECT_EQ(std::vector<i32>(l.KeyRotZ, l.KeyRotZ + 4), (std::vector<i32>{35000, 1000, 1000, 0}));
    EXPECT_EQ(std::vector<u32>(l.PanPathDirX, l.PanPathDirX + 2), (std::vector<u32>{0, 0}));
    // Y starts at the view's 0 and goes to 10 and then 400, so the distances are 10 and 390.
    EXPECT_EQ(std::vector<u32>(l.PanPathDistY, l.PanPathDistY + 2), (std::vector<u32>{10, 390}));
    EXPECT_EQ(std::vector<u32>(l.PanPathSegTime, l.PanPathSegTime + 2), (std::vector<u32>{300, 700}));
    EXPECT_EQ(l.PanPathX[0], 100);
}

// A finish does not step the tweens; it writes their end values straight into the view, position
// and angles and clears the active flags.
TEST_F(Tweens, AFinishJumpsEveryTweenToItsEnd) {
    LayerStateRec& l = LayerState[7];
    l.PanActiveX = l.PanActiveY = 1, l.PanTargetX = 160, l.PanTargetY = 30;
    l.QuakeActiveX = l.QuakeActiveY = 1;
    l.MoveActiveY = 1, l.MoveTargetY = -40;
    l.RotActiveZ = 1, l.RotStartZ = 35000, l.RotDeltaZ = 1000;  // exactly 36000
    // 100 + 72001 = 72101, more than two full turns, so a single subtraction of 36000 would not be
    // enough: the result must be 101.
    l.RotActiveX = 1, l.RotStartX = 100, l.RotDeltaX = 72001;
    // The spin has no target, so it ends at the angle reached so far: 100 - 300 = -200, which
    // becomes 35800.
    l.SpinActiveY = 1, l.SpinStartY = 100, l.SpinAngleY = 300, l.RotDirY = 1;  // turning back below 0
    l.ZoomActive = 1, l.ZoomTargetZ = 250;
    l.SwayActiveZ = 1;
    l.MaskInUse = 1;
    DISP_LayerFinish(7);
    EXPECT_EQ(l.ViewX0, 160);
    // The right edge follows the left one at the screen width, 160 + 640, and the bottom edge the
    // top one, 30 + 480.
    EXPECT_EQ(l.ViewX1, 800);
    EXPECT_EQ(l.ViewY0, 30);
    EXPECT_EQ(l.ViewY1, 510);
    EXPECT_EQ(l.PosY, -40);
    // Only angles above a full turn are reduced. The sine and cosine tables have an entry for
    // 36000, so the value can still be looked up.
    EXPECT_EQ(l.RotZ, 36000) << "36000 stays 36000";
    EXPECT_EQ(l.RotX, 101);
    EXPECT_EQ(l.RotY, 35800);
    EXPECT_EQ(l.PosZ, 250);
    EXPECT_EQ(l.PanActiveX | l.PanActiveY | l.QuakeActiveX | l.QuakeActiveY | l.MoveActiveY | l.RotActiveZ |
                  l.RotActiveX | l.SpinActiveY | l.ZoomActive | l.SwayActiveZ | l.MaskInUse,
              0u);

    // A keyframe path and a pan path end at their last keys.
    l.KeyActive = 1, l.KeyLast = 2;
    // The same layer is used again: the first finish cleared the other tweens, so nothing else
    // writes the position, angles or view in the second one.
    l.KeyPosX[2] = 11, l.KeyPosY[2] = 12, l.KeyPosZ[2] = 13, l.KeyRotX[2] = 14, l.KeyRotY[2] = 15, l.KeyRotZ[2] = 16;
    l.PanPathActive = 1, l.PanPathLast = 1, l.PanPathX[1] = 3, l.PanPathY[1] = 4;
    DISP_LayerFinish(7);
    EXPECT_TRUE(l.PosX == 11 && l.PosY == 12 && l.PosZ == 13 && l.RotX == 14 && l.RotY == 15 && l.RotZ == 16);
    EXPECT_TRUE(l.ViewX0 == 3 && l.ViewX1 == 643 && l.ViewY0 == 4 && l.ViewY1 == 484);
    EXPECT_EQ(l.KeyActive | l.PanPathActive, 0u);
}

// ---- cel animation ------------------------------------------------------------------------------

class Animation : public DispTest {
   protected:
    // A serial image of layer L shown in its second slot.
    void Serial(u16 L, u32 frames) { SerialFrames(L, 2 * L + 1, frames); }
};

// The current page is in slot 24 and the serial frames are in slot 25. The commit must bind frame
// 0 to slot 25, start the clock and arm a crossfade between the two.
TEST_F(Animation, ACommitStartsAnArmedAnimationOnFrame0) {
    const u16 L = 12;
    LayerStateRec& l = LayerState[L];
    Serial(L, 3);
    ImageSlot[24].Present = 1;
    ImageSlot[24].Shown = 1;
    l.Height = 100;
    ImageSlot[25].PosX = 7, ImageSlot[25].PosY = 8;
    // The looping request is used, so AnimLoop has to come out set along with AnimRunning.
    l.AnimLoopStartPending = 1;
    l.PendingTransType = TRANS_DITHER;
    NowMs = 4321;
    CurLayer = L;
    DISP_LayerCommit();
    const ImageSlotRec& s = ImageSlot[25];
    // The slot points straight at the layer's own frame pixels; nothing is copied while the
    // animation runs.
    EXPECT_EQ(s.Pixels, (u32*)l.FramePixels[0]);
    EXPECT_EQ(s.HasAlpha, 1u);
    EXPECT_TRUE(s.Width == 4 && s.Height == 3 && s.SubX == 1 && s.SubY == 2 && s.SubW == 2 && s.SubH == 1);
    // The canvas position plus the offset of the part within the frame: 7 + 1.
    EXPECT_EQ(s.DrawX, 8);
    // PosY is measured up from the bottom of the layer: height 100, less 8, less the frame height
    // 3, plus the part's offset 2, gives 91.
    EXPECT_EQ(s.DrawY, 100 - 8 - 3 + 2);
    EXPECT_EQ(s.TileCols, 1u);
    EXPECT_TRUE(l.AnimRunning && l.AnimLoop && l.AnimFrame == 0 && l.AnimStartTime == 4321);
    EXPECT_EQ(l.AnimStartPending | l.AnimLoopStartPending, 0u);
    // The frames' page comes in over the current page.
    EXPECT_EQ(Flags(s), (SlotFlags{0, 1, 1, 0, 0}));
    EXPECT_EQ(Flags(ImageSlot[24]), Outgoing);
    EXPECT_EQ(l.TransType, TRANS_DITHER);
}

// When a one-shot animation is finished, its last frame becomes an ordinary picture: the pixels
// are copied into a buffer of the slot, Present is set and the serial binding is dropped.
TEST_F(Animation, AFinishKeepsTheLastListedFrameOfAOneShotAnimation) {
    const u16 L = 12;
    LayerStateRec& l = LayerState[L];
    Serial(L, 3);
    l.AnimRunning = 1;
    l.AnimFrameList[0] = 0, l.AnimFrameList[1] = 2, l.AnimFrameList[2] = 1;
    // The entry that carries ANIM_LIST_END closes the list and is not shown, so its frame 1 must
    // be passed over for frame 2 in the entry before it.
    l.AnimEndTimes[0] = 100, l.AnimEndTimes[1] = 200, l.AnimEndTimes[2] = ANIM_LIST_END;
    ImageSlotRec& s = ImageSlot[25];
    // Wrong on purpose, so that the finish has to replace them.
    s.TileCols = 9, s.TileRows = 9;
    DISP_LayerFinish(L);
    EXPECT_EQ(s.Present, 1u);
    EXPECT_EQ(l.SerialBound | l.AnimRunning, 0u);
    // An ASSERT, because the pixels are read through the buffer below. 24 bytes are the 16 in
    // front of the pixels plus the 2 by 1 part at 4 bytes a pixel.
    ASSERT_TRUE(s.Allocated && s.BufferSize >= 24);
    EXPECT_EQ(s.Pixels, (u32*)(s.Buffer + 16));
    EXPECT_EQ(s.Pixels[0], 0x30u) << "frame 2, the last entry before the end";
    EXPECT_TRUE(s.Width == 4 && s.SubX == 1 && s.SubW == 2);
    // Margins 1 and 1: the pivot is 318, one left of the usual 319.
    EXPECT_EQ(s.PivotX, 318);
    EXPECT_EQ(s.TileCols, 1u) << "the tile counts follow the frame";
    // The quad set-up works out the pivot by its own rule: equal margins cancel, which gives 319
    // and not the 318 the finish left.
    DISP_QuadSetup(25);
    EXPECT_EQ(s.PivotX, 319);
}

// A loop has no last frame to settle on, so the finish must leave it bound and running.
TEST_F(Animation, AFinishLeavesALoopingAnimationRunning) {
    const u16 L = 12;
    LayerStateRec& l = LayerState[L];
    Serial(L, 2);
    l.AnimRunning = l.AnimLoop = 1;
    l.AnimEndTimes[0] = 100, l.AnimEndTimes[1] = ANIM_LIST_END;
    DISP_LayerFinish(L);
    EXPECT_TRUE(l.AnimRunning && l.AnimLoop && l.SerialBound);
    EXPECT_EQ(ImageSlot[25].Allocated, 0u) << "no frame is copied";
}

// ---- finishing every layer --------------------------------------------------------------------

TEST_F(DispTest, FinishAllLeavesLayersWithASpinOrALoopAndLayer256Alone) {
    // Gives a layer a crossfade and a running pan, two independent signs of whether the finish
    // reached it: the page and type, and the view.
    auto crossfade = [](u16 L) {
        SetFlags(ImageSlot[2 * L], Outgoing);
        SetFlags(ImageSlot[2 * L + 1], Incoming);
        LayerState[L].TransType = TRANS_FADE;
        LayerState[L].PanActiveX = 1;
        LayerState[L].PanTargetX = 99;
    };
    // 255 is the last layer the finish covers and 256 the first it must not touch; 1 and 2 are
    // exempted by the two lines below.
    for (u16 L : {0, 1, 2, 200, 255, 256}) crossfade(L);
    LayerState[1].SpinActiveZ = 1;
    LayerState[2].AnimLoop = 1;
    // Three snow groups, three outcomes: a disappearing group ends switched off, a group in
    // transition stays active with the transition ended, and an inactive one is not touched.
    SnowGroup[0].Active = SnowGroup[0].TransRunning = SnowGroup[0].Disappear = 1;
    SnowGroup[0].TransType = TRANS_MASK;
    SnowGroup[1].Active = SnowGroup[1].TransRunning = 1;
    SnowGroup[2].TransRunning = 1;  // not shown: left as it is
    SnowGroup[2].TransType = TRANS_FADE;
    // These flags and the ones below start at the opposite of what is expected afterwards, so that
    // an untouched flag fails the test.
    LayerCacheValid = CacheQuietPass = LayerAnimSticky = 1;
    FullRedraw = RenderRequest = 0;
    // Set because the Sys flags are expected to change as well; the test does not cover the case
    // where it is clear.
    SysSceneActive = 1;
    SysLayersQuietPass = SysAnimSticky = 1;
    DISP_LayerFinishAll();
    for (u16 L : {0, 200, 255}) {
        SCOPED_TRACE(L);
        EXPECT_EQ(LayerState[L].Page, 1u);
        EXPECT_EQ(LayerState[L].TransType, TRANS_CUT);
        EXPECT_EQ(LayerState[L].ViewX0, 99);
        EXPECT_EQ(Flags(ImageSlot[2 * L + 1]), Current);
    }
    // The exempt layers must keep both signs, the transition and the pan, not just one of them.
    for (u16 L : {1, 2, 256}) {
        SCOPED_TRACE(L);
        EXPECT_EQ(LayerState[L].TransType, TRANS_FADE);
        EXPECT_EQ(LayerState[L].PanActiveX, 1u);
        EXPECT_EQ(Flags(ImageSlot[2 * L]), Outgoing);
    }
    EXPECT_EQ(SnowGroup[0].Active | SnowGroup[0].TransRunning | SnowGroup[0].Disappear | SnowGroup[0].TransType, 0u);
    EXPECT_TRUE(SnowGroup[1].Active && !SnowGroup[1].TransRunning);
    EXPECT_TRUE(SnowGroup[2].TransRunning && SnowGroup[2].TransType == TRANS_FADE);
    EXPECT_TRUE(LayerCacheValid == 0 && FullRedraw == 1 && RenderRequest == 1 && CacheQuietPass == 0 &&
                LayerAnimSticky == 0);
    EXPECT_TRUE(SysLayersRedraw == 1 && SysLayersQuietPass == 0 && SysAnimSticky == 0);
}

// Layer 256 owns slots 512 and 513. The reset must empty both and clear the layer's request and
// transition fields.
TEST_F(DispTest, ResetLayer256EmptiesTheScreenChangeLayer) {
    SetFlags(ImageSlot[512], Outgoing);
    SetFlags(ImageSlot[513], {1, 1, 3, 0, 1});
    LayerStateRec& l = LayerState[256];
    l.MaskInUse = l.Page = l.Initialised = l.CommitPending = l.OutgoingOnly = l.FlipAtEnd = 1;
    l.TransType = TRANS_MASK;
    // The second slot of layer 255 lies directly before slot 512 and shows whether the reset
    // reaches too far down.
    SetFlags(ImageSlot[511], Current);
    DISP_ResetLayer256();
    EXPECT_EQ(Flags(ImageSlot[512]), Empty);
    EXPECT_EQ(Flags(ImageSlot[513]), Empty);
    EXPECT_EQ(l.MaskInUse | l.Page | l.Initialised | l.CommitPending | l.OutgoingOnly | l.FlipAtEnd | l.TransType, 0u);
    EXPECT_EQ(Flags(ImageSlot[511]), Current);
}

// ---- geometry ------------------------------------------------------------------------------------

struct QuadCase {
    // w and h are the whole canvas, sx to sh the part of it that holds pixels; the remaining
    // fields are the expected pivot and tile counts.
    const char* name;
    i32 w, h, sx, sy, sw, sh;
    i32 pivotX, pivotY;
    u32 cols, rows;
};
void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.name; }

// Does not use the DispTest fixture, so the test clears its slot itself.
class Quad : public ::testing::TestWithParam<QuadCase> {};

TEST_P(Quad, SetsCornersPivotsAndTiles) {
    const QuadCase& c = GetParam();
    ImageSlotRec& s = ImageSlot[100];
    // A fresh record, so that values left by another test cannot pass for results.
    s = ImageSlotRec{};
    s.Width = c.w, s.Height = c.h, s.SubX = c.sx, s.SubY = c.sy, s.SubW = c.sw, s.SubH = c.sh;
    DISP_QuadSetup(100);
    // Halves are rounded down and the rest goes to the other side, so odd sizes lose nothing:
    // width 5 runs from -2 to 3. Vertically the last row counts, not the edge past it: height 3
    // runs from 1 to -1.
    const i32 l = -(c.sw >> 1), r = c.sw - (c.sw >> 1), t = c.sh - 1 - (c.sh >> 1), b = -(c.sh >> 1);
    EXPECT_EQ(std::vector<i32>(s.CornerX, s.CornerX + 4), (std::vector<i32>{l, r, r, l}));
    EXPECT_EQ(std::vector<i32>(s.CornerY, s.CornerY + 4), (std::vector<i32>{t, t, b, b}));
    EXPECT_EQ(std::vector<i32>(s.CornerU, s.CornerU + 4), (std::vector<i32>{0, c.sw, c.sw, 0}));
    // U reaches the full width but V stops at the last row, matching the corners above. For the
    // empty part that makes V -1.
    EXPECT_EQ(std::vector<i32>(s.CornerV, s.CornerV + 4), (std::vector<i32>{0, 0, c.sh - 1, c.sh - 1}));
    EXPECT_EQ(s.PivotX, c.pivotX);
    EXPECT_EQ(s.PivotY, c.pivotY);
    EXPECT_EQ(s.TileCols, c.cols);
    EXPECT_EQ(s.TileRows, c.rows);
    // The counts are at least 1 even for an empty part, so the unsigned subtraction cannot wrap.
    EXPECT_EQ(s.LastTileCol, c.cols - 1);
    EXPECT_EQ(s.LastTileRow, c.rows - 1);
}

// The expected pivots are 319 and 239 less half the difference between the opposite margins,
// whichever is larger. OddSizes has margins 2 and 4 across, giving 318; a part of 100 at either
// side of 640 has 0 and 540, giving 49. The tile counts fit tiles of 32 pixels, rounded up: 33
// needs 2.
INSTANTIATE_TEST_SUITE_P(
    Layers, Quad,
    ::testing::Values(QuadCase{"TheWholeScreen", 640, 480, 0, 0, 640, 480, 319, 239, 20, 15},
                      QuadCase{"APart33WideHasTwoTileColumns", 33, 10, 0, 0, 33, 10, 319, 239, 2, 1},
                      QuadCase{"APartAtTheLeftOfItsCanvas", 640, 480, 0, 0, 100, 100, 49, 49, 4, 4},
                      QuadCase{"APartAtTheRightOfItsCanvasMovesThePivotTheSameWay", 640, 480, 540, 380, 100, 100, 49,
                               49, 4, 4},
                      QuadCase{"AnEmptyPartHasOneTile", 8, 8, 0, 0, 0, 0, 315, 235, 1, 1},
                      QuadCase{"OddSizes", 11, 7, 2, 1, 5, 3, 318, 238, 1, 1}),
    [](const ::testing::TestParamInfo<QuadCase>& i) { return std::string(i.param.name); });

TEST(TrigTables, HoldSixteenSixteenSinesAndCosinesOfEveryHundredthOfADegree) {
    // No fixture fills the tables for this test, so it does so before reading them.
    RAST_FillTrigTables();
    EXPECT_EQ(SinTable[0], 0);
    EXPECT_EQ(CosTable[0], 65536);
    EXPECT_EQ(SinTable[9000], 65536);
    EXPECT_EQ(CosTable[9000], 0);
    EXPECT_EQ(SinTable[3000], 32768);
    // 65536 * sin(45 degrees) is about 46340.95, so this value and the 11 below together call for
    // rounding to nearest, not cutting off.
    EXPECT_EQ(SinTable[4500], 46341);
    EXPECT_EQ(CosTable[18000], -65536);
    EXPECT_EQ(SinTable[27000], -65536);
    // The entry for a full turn exists in its own right, because angles of exactly 36000 are not
    // reduced to 0.
    EXPECT_EQ(SinTable[36000], 0);
    EXPECT_EQ(CosTable[36000], 65536);
    EXPECT_EQ(SinTable[1], 11);  // 65536 * sin(0.01 degree) = 11.44
    // The mirror rule around a full turn, sampled. 7 shares no factor with 36000, so the samples
    // do not fall on round angles only. 36000 - k is unsigned, which needs k to stay at or below
    // 36000.
    for (u32 k = 0; k < TRIG_TABLE_SIZE; k += 7) {
        EXPECT_EQ(SinTable[k], -SinTable[36000 - k]) << k;
        EXPECT_EQ(CosTable[k], CosTable[36000 - k]) << k;
    }
}

}  // namespace
