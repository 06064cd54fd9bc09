// The motion commands: the operand bytes each reads and the layer state it
// leaves in both script contexts, the armed even opcodes started by the
// commit, the odd ones at once, the finish completing what they started,
// and the frame loop's steppers carrying a started motion to its end.
#include "layer_commands_fixture.h"

namespace {

// A test poses a layer with Stage, runs command bytes through RunIn, starts what was only armed
// with Commit, and reads the layer after single steps at chosen times. Time is just the value of
// NowMs, so a test may jump from 500 ms straight to 2000 ms. The commands have to run at 5000, the
// base that StepAt adds to.
class Motion : public LayerCommands {
   protected:
    // A 3D layer at natural size with a picture on its current page.
    LayerStateRec& Stage(u16 layer, i32 focal = 1000) {
        LayerStateRec& l = L(layer);
        l.Width = 640, l.Height = 960;
        // Rows count upward from the bottom of the picture, so 480 to 960 is its upper half. A pan
        // to y 0 from the top gives 960 - 480 - 0 = 480, which is this starting view.
        l.ViewX0 = 0, l.ViewX1 = 640, l.ViewY0 = 480, l.ViewY1 = 960;
        // Depth equal to the focal length is scale 1: 640 * 1000 / 1000 = 640 pixels wide. The
        // zoom tests rely on this to know the starting size, and the z moves start from PosZ 1000.
        l.StageW = 640, l.StageH = 480, l.Focal = focal, l.PosZ = focal;
        // The current page of a layer is image slot 2 * layer here, so layer 10 draws slot 20, the
        // one the quake tests look at.
        Picture(2 * layer);
        return l;
    }
    // The frame loop's steps of the layer at t ms after the commands ran.
    static void StepAt(u16 layer, u32 t) {
        // The time is counted from the commands and not from the previous step: steps at 500 and
        // 1000 set the clock to 5500 and 6000.
        NowMs = 5000 + t;
        CurLayer = layer;
        DISP_StepEffects();
    }
    // Neither the commit nor the stepper takes a layer argument; both work on CurLayer, so it has
    // to be set before each call.
    static void Commit(u16 layer) {
        CurLayer = layer;
        DISP_LayerCommit();
    }
};

// ---- pans -----------------------------------------------------------------------------------

TEST_F(Motion, APanArmsTheAxesThatMoveAndTheCommitStartsThem) {
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        // The first pass leaves the view at x 100 and the clock at 6000. Without the reset and the
        // new clock value the second context would find x already at its target and arm nothing.
        DISP_ResetGlobals();
        NowMs = 5000;
        LayerStateRec& l = Stage(3);
        // To x 100, y 0 from the top (the top 480 rows): only x moves.
        RunIn(context, Code().op(0x80).imm8(3).imm32(100).imm32(0).imm32(1000));
        EXPECT_TRUE(l.PanTargetX == 100 && l.PanTargetY == 480 && l.PanDuration == 1000);
        EXPECT_EQ(l.PanArmedX, 1u);
        EXPECT_EQ(l.PanDistX, 100u);
        EXPECT_EQ(l.PanArmedY, 0u) << "the view is at the target";
        EXPECT_EQ(l.PanActiveX, 0u);
        Commit(3);
        EXPECT_TRUE(l.PanActiveX && !l.PanArmedX && l.PanStartX == 0 && l.PanStartTimeX == 5000);
        EXPECT_EQ(l.PanActiveY, 0u);
        StepAt(3, 500);
        // Half of the time gives half of the way: 100 * 500 / 1000 = 50. The right edge moves
        // along with the left, so the view stays 640 wide and ends at 740.
        EXPECT_EQ(l.ViewX0, 50);
        StepAt(3, 1000);
        EXPECT_TRUE(l.ViewX0 == 100 && l.ViewX1 == 740 && !l.PanActiveX);
    }
}

// The layer is set up by hand instead of with Stage, so that no picture is present. Only the
// height and the lower view edge are needed to turn y 480 from the top into row 960 - 480 - 480 =
// 0.
TEST_F(Motion, APanNowStartsAtOnceEvenWithoutAPicture) {
    LayerStateRec& l = L(3);
    l.Height = 960, l.ViewY0 = 480;
    IntVars[20000] = 4;  // the layer from a variable: 3
    RunIn(0, Code().op(0x81).var(20000).imm32(0).imm32(480).imm32(2000));
    EXPECT_TRUE(l.PanActiveY && l.PanStartY == 480 && l.PanTargetY == 0 && l.PanDistY == 480);
    EXPECT_EQ(l.PanActiveX, 0u);
    StepAt(3, 500);
    // A quarter of 2000 ms covers a quarter of 480 rows: 480 - 120 = 360, and the upper edge
    // follows 480 rows above it at 840.
    EXPECT_EQ(l.ViewY0, 360);
    EXPECT_EQ(l.ViewY1, 840);
}

// The target x 0, y 0 from the top is the view that Stage sets, so both distances are 0 and
// neither axis may be armed or active afterwards.
TEST_F(Motion, APanNowToTheViewItselfStartsNothing) {
    LayerStateRec& l = Stage(3);
    RunIn(0, Code().op(0x81).imm8(3).imm32(0).imm32(0).imm32(1000));
    EXPECT_EQ(l.PanActiveX | l.PanActiveY | l.PanArmedX | l.PanArmedY, 0u);
}

TEST_F(Motion, APanNowOfNoTimeStartsAnArmedAxisThatEndsAtOnce) {
    LayerStateRec& l = Stage(3);
    // The first command arms x for 200 and is never committed. The second has a new target and a
    // time of 0; it still starts the armed axis, which takes the new values, so the first step at
    // 0 ms lands on 300 and not on 200.
    RunIn(0, Code().op(0x80).imm8(3).imm32(200).imm32(0).imm32(1000).op(0x81).imm8(3).imm32(300).imm32(0).imm32(0));
    EXPECT_EQ(l.PanActiveX, 1u) << "the armed axis starts";
    StepAt(3, 0);
    EXPECT_EQ(l.ViewX0, 300) << "at the new target";
    EXPECT_EQ(l.PanActiveX, 0u);
}

// ---- moves --------------------------------------------------------------------------------------

TEST_F(Motion, AMoveArmsOnlyAxesThatDifferAndHaveATime) {
    LayerStateRec& l = Stage(5);
    // x 320 is the stage's centre, where the layer is: x is not armed.
    RunIn(1, Code().op(0x84).imm8(5).imm32(320).imm32(500).imm32(40).imm32(800).imm32(1500).imm32(0));
    // Screen positions become offsets from the stage's centre, with y pointing up: x 320 - 320 = 0
    // and y 240 - 40 = 200. Depth is taken as it stands.
    EXPECT_EQ(l.MoveTargetX, 0);
    EXPECT_EQ(l.MoveTargetY, 200);
    EXPECT_EQ(l.MoveTargetZ, 1500);
    EXPECT_EQ(l.MoveArmedX, 0u);
    EXPECT_EQ(l.MoveArmedY, 1u);
    // The target of z differs from its position, 1500 against 1000, so the missing time alone
    // keeps it from being armed. For x it is the other way round: it has 500 ms but no distance.
    EXPECT_EQ(l.MoveArmedZ, 0u) << "no time";
    EXPECT_TRUE(l.MoveDurationX == 500 && l.MoveDurationY == 800 && l.MoveDurationZ == 0);
    Commit(5);
    EXPECT_TRUE(l.MoveActiveY && l.MoveDirY == 1 && l.MoveDistY == 200);
    EXPECT_EQ(l.MoveActiveX | l.MoveActiveZ, 0u);
    StepAt(5, 400);
    EXPECT_EQ(l.PosY, 100);
}

TEST_F(Motion, AMoveNowStartsEachArmedAxisAndTheFinishCompletesThem) {
    LayerStateRec& l = Stage(5);
    // The corner 0, 480 is -320, -240 from the centre. A direction of 0 means toward smaller
    // values, and the distances are stored without a sign: 320, 240 and 1000 - 500 = 500.
    RunIn(0, Code().op(0x85).imm8(5).imm32(0).imm32(1000).imm32(480).imm32(1000).imm32(500).imm32(2000));
    EXPECT_TRUE(l.MoveActiveX && l.MoveDirX == 0 && l.MoveDistX == 320 && l.MoveStartTimeX == 5000);
    EXPECT_TRUE(l.MoveActiveY && l.MoveDirY == 0 && l.MoveDistY == 240);
    EXPECT_TRUE(l.MoveActiveZ && l.MoveDirZ == 0 && l.MoveDistZ == 500);
    EXPECT_EQ(l.MoveArmedX | l.MoveArmedY | l.MoveArmedZ, 0u);
    StepAt(5, 500);
    // Each axis runs on its own time: x and y are halfway through 1000 ms, while z has done a
    // quarter of 2000 ms, 1000 - 500 / 4 = 875.
    EXPECT_TRUE(l.PosX == -160 && l.PosY == -120 && l.PosZ == 875);
    // The clock still stands at 500 ms, so the end values can only come from the finish, which
    // does not wait for the slower z axis.
    DISP_LayerFinish(5);
    EXPECT_TRUE(l.PosX == -320 && l.PosY == -240 && l.PosZ == 500);
    EXPECT_EQ(l.MoveActiveX | l.MoveActiveY | l.MoveActiveZ, 0u);
}

// ---- rotations and spins ---------------------------------------------------------------------

TEST_F(Motion, ARotationNowTurnsOnlyTheAxesWithModeAngleAndTime) {
    LayerStateRec& l = Stage(6);
    l.RotY = 1000;
    // A turn of z that is already running is set by hand, to show that an axis with a time of 0 in
    // the command is neither restarted nor stopped by it.
    l.RotActiveZ = 1, l.RotStartZ = 0, l.RotDeltaZ = 100, l.RotDurationZ = 100000, l.RotStartTimeZ = 5000;
    // x: mode 0; y: mode 2, 90 degrees in a second; z: no time.
    RunIn(0, Code().op(0x87).imm8(6).r8(0).imm32(4500).imm32(1000).r8(2).imm32(9000).imm32(1000).r8(1).imm32(100)
                 .imm32(0));
    EXPECT_EQ(l.RotActiveX, 0u);
    EXPECT_TRUE(l.RotActiveY && l.RotDirY == 1 && l.RotStartY == 1000 && l.RotDeltaY == 9000);
    EXPECT_EQ(l.RotActiveZ, 1u) << "the running turn of z goes on";
    EXPECT_EQ(l.RotDurationZ, 0u) << "its operands are stored all the same";
    StepAt(6, 500);
    // Angles are hundredths of a degree kept within one turn of 36000. Half of 9000 taken from
    // 1000 is -3500, stored as 32500; the whole gives -8000, stored as 28000.
    EXPECT_EQ(l.RotY, 32500) << "toward smaller angles, through 0";
    StepAt(6, 1000);
    EXPECT_EQ(l.RotY, 28000);
    EXPECT_EQ(l.RotActiveY, 0u);
}

TEST_F(Motion, ArmedRotationsAndSpinsStartAtTheCommit) {
    LayerStateRec& l = Stage(6);
    l.RotX = 100, l.RotZ = 300;
    IntVars[20001] = 45;  // a variable's angle is in degrees
    // Both commands leave their other axes at mode 0, so x only rotates and z only spins, and one
    // commit has to start the two kinds together.
    RunIn(0, Code()
                 .op(0x86).imm8(6).r8(1).var(20001).imm32(900).r8(0).imm32(0).imm32(0).r8(0).imm32(0).imm32(0)
                 .op(0x88).imm8(6).r8(0).imm32(0).imm32(0).r8(0).imm32(0).imm32(0).r8(3).imm32(36000).imm32(2000));
    EXPECT_TRUE(l.RotArmedX && l.RotDeltaX == 4500 && l.RotDirX == 0);
    EXPECT_TRUE(l.SpinArmedZ && l.SpinAngleZ == 36000 && l.SpinPeriodZ == 2000);
    EXPECT_EQ(l.RotDirZ, 2u) << "mode - 1: any mode but 1 turns toward smaller angles";
    EXPECT_EQ(l.RotActiveX | l.SpinActiveZ, 0u);
    Commit(6);
    EXPECT_TRUE(l.RotActiveX && l.RotStartX == 100 && l.SpinActiveZ && l.SpinStartZ == 300);
    StepAt(6, 500);
    // The rotation has done 500 of 900 ms: 100 + 4500 * 500 / 900 = 2600. The spin has done a
    // quarter of its period the other way: 300 - 9000 = -8700, stored as 27300.
    EXPECT_EQ(l.RotX, 2600);
    EXPECT_EQ(l.RotZ, 27300);
    // The finish jumps a rotation to its end and a spin to the end of its period.
    DISP_LayerFinish(6);
    // The rotation ends at 100 + 4500 = 4600. A whole period of the spin is 36000, a full turn, so
    // z comes back to the 300 it started from.
    EXPECT_EQ(l.RotX, 4600);
    EXPECT_EQ(l.RotZ, 300);
    EXPECT_EQ(l.RotActiveX | l.SpinActiveZ, 0u);
}

TEST_F(Motion, ASpinStopsAtTheAngleLastDrawnWhileARotationGoesOn) {
    LayerStateRec& l = Stage(7);
    RunIn(0, Code()
                 .op(0x89).imm8(7).r8(0).imm32(0).imm32(0).r8(1).imm32(9000).imm32(1000).r8(0).imm32(0).imm32(0)
                 .op(0x87).imm8(7).r8(1).imm32(1000).imm32(1000).r8(0).imm32(0).imm32(0).r8(0).imm32(0).imm32(0));
    EXPECT_TRUE(l.SpinActiveY && l.RotActiveX);
    StepAt(7, 300);
    // The stop takes no angle of its own. It keeps the 2700 this step wrote, 9000 * 300 / 1000, so
    // the step before the stop decides where the layer rests.
    EXPECT_EQ(l.RotY, 2700);
    RunIn(0, Code().op(0x8b).imm8(7));
    EXPECT_EQ(l.SpinActiveY, 0u);
    StepAt(7, 600);
    EXPECT_EQ(l.RotY, 2700) << "the angle stays";
    EXPECT_EQ(l.RotX, 600) << "the rotation goes on";
}

TEST_F(Motion, AnArmedSpinStopWaitsForTheCommit) {
    LayerStateRec& l = Stage(7);
    RunIn(0, Code().op(0x8a).imm8(7));
    EXPECT_EQ(l.SpinStopPending, 0u) << "no spin runs";
    // With no spin active the armed stop was dropped. Now that one is, the same command has to
    // leave it running and only mark the stop for the commit.
    l.SpinActiveZ = 1;
    RunIn(0, Code().op(0x8a).imm8(7));
    EXPECT_EQ(l.SpinStopPending, 1u);
    EXPECT_EQ(l.SpinActiveZ, 1u);
    Commit(7);
    EXPECT_EQ(l.SpinActiveZ | l.SpinStopPending, 0u);
}

// ---- zooms -------------------------------------------------------------------------------------------

TEST_F(Motion, AZoomToHalfTheWidthRunsTheDepthToTwiceTheFocalLength) {
    LayerStateRec& l = Stage(8, 1000);
    RunIn(0, Code().op(0x8d).imm8(8).imm32(320).imm32(1000));
    // ZoomK is size times depth, 640 * 1000, so the depth for any size is ZoomK / size: 640000 /
    // 320 = 2000.
    EXPECT_EQ(l.ZoomK, 640000u);
    EXPECT_EQ(l.ZoomStartSize, 640);
    EXPECT_EQ(l.ZoomTargetZ, 2000);
    EXPECT_TRUE(l.ZoomActive && l.ZoomDir == 0 && l.ZoomDist == 320 && !l.ZoomArmed);
    StepAt(8, 500);
    // The size changes evenly, not the depth. Halfway the width is 640 - 160 = 480 and the depth
    // 640000 / 480 = 1333; an even change of depth would give 1500.
    EXPECT_EQ(l.PosZ, 1333);
    StepAt(8, 1000);
    EXPECT_EQ(l.PosZ, 2000);
    EXPECT_EQ(l.ZoomActive, 0u);
    EXPECT_EQ(l.Focal, 1000) << "the zoom moves the layer, not the focal length";
}

TEST_F(Motion, AHeightZoomUsesTheHeightAndTheCommitStartsIt) {
    LayerStateRec& l = Stage(8, 500);
    RunIn(1, Code().op(0x8e).imm8(8).imm32(960).imm32(400));
    // The height takes the place of the width: 480 * 500 = 240000, which gives 240000 / 500 = 480
    // at the start and 240000 / 960 = 250 at the end. A direction of 1 means the size grows.
    EXPECT_EQ(l.ZoomK, 2u * 240 * 500);
    EXPECT_EQ(l.ZoomStartSize, 480);
    EXPECT_EQ(l.ZoomTargetZ, 250);
    EXPECT_TRUE(l.ZoomArmed && !l.ZoomActive);
    Commit(8);
    EXPECT_TRUE(l.ZoomActive && l.ZoomDir == 1 && l.ZoomDist == 480);
}

TEST_F(Motion, ZoomsThatCannotRunArmNothing) {
    LayerStateRec& l = Stage(8);
    RunIn(0, Code().op(0x8c).imm8(8).imm32(640).imm32(1000));
    EXPECT_EQ(l.ZoomArmed, 0u) << "already that size";
    RunIn(0, Code().op(0x8c).imm8(8).imm32(320).imm32(0));
    EXPECT_EQ(l.ZoomArmed, 0u) << "no time";
    // The starting size is ZoomK divided by the depth, so a depth of 0 has to be turned away
    // before that division. This uses the command that starts at once, so both flags are checked.
    l.PosZ = 0;
    RunIn(0, Code().op(0x8d).imm8(8).imm32(320).imm32(1000));
    EXPECT_EQ(l.ZoomArmed | l.ZoomActive, 0u) << "a layer at depth 0 has no size";
    // A zoom to nothing runs and leaves the layer undrawn.
    l.PosZ = 1000;
    RunIn(0, Code().op(0x8d).imm8(8).imm32(0).imm32(1000));
    EXPECT_EQ(l.ZoomActive, 1u);
    StepAt(8, 1000);
    // A target size of 0 has no depth by the same division, so the end is stored as depth 0.
    EXPECT_EQ(l.PosZ, 0);
}

// ---- quakes and sways -------------------------------------------------------------------------

TEST_F(Motion, AQuakeNowStopsAnAxisOfZerosAndStartsTheOther) {
    LayerStateRec& l = Stage(10);
    ImageSlotRec& s = S(20);
    s.DrawX = 30, s.DrawY = 40, s.QuakeDrawX = 99;
    // Leftovers of a running quake are planted on x. An axis given only zeros must not just stop
    // but also go back to the unshaken draw position 30 and view 0 to 640.
    l.QuakeActiveX = 1, l.QuakeViewX0 = 77;
    RunIn(0, Code().op(0x91).imm8(10).imm32(0).imm32(0).imm32(0).imm32(6).imm32(2).imm32(500));
    EXPECT_EQ(l.QuakeActiveX, 0u);
    EXPECT_EQ(s.QuakeDrawX, 30);
    EXPECT_TRUE(l.QuakeViewX0 == 0 && l.QuakeViewX1 == 640);
    // The second operand is a number of turns, stored as an angle: 2 * 36000 = 72000. The quake
    // begins displaced by its full amplitude, so y is drawn at 40 + 6 = 46 and the view starts at
    // 480 + 6 = 486.
    EXPECT_TRUE(l.QuakeActiveY && l.QuakeAmpY == 6 && l.QuakeAngleY == 72000 && l.QuakeDurationY == 500);
    EXPECT_EQ(s.QuakeDrawY, 46);
    EXPECT_TRUE(l.QuakeViewY0 == 486 && l.QuakeViewY1 == 966);
    EXPECT_TRUE(l.QuakeStartTimeY == 5000 && l.QuakeSideY == 0 && l.QuakeOffsetY == 0 && !l.QuakeArmedY);
    EXPECT_EQ(CurSlot, 20);
    // One millisecond past the 500 ms of the quake is enough for the step to end it.
    StepAt(10, 501);
    EXPECT_EQ(l.QuakeActiveY, 0u);
}

TEST_F(Motion, AnArmedQuakeStartsAtTheCommitWithTheSameValues) {
    LayerStateRec& l = Stage(10);
    S(20).DrawX = 30;
    // In this armed form zeros do not cancel the axis, unlike in the form that starts at once. The
    // commit therefore starts y from the flag set by hand and x from the command, whose amplitude
    // of 0 leaves it at 30.
    l.QuakeArmedY = 1;  // from an earlier command
    RunIn(0, Code().op(0x90).imm8(10).imm32(-4).imm32(3).imm32(900).imm32(0).imm32(0).imm32(0));
    EXPECT_EQ(l.QuakeArmedX, 1u);
    EXPECT_EQ(l.QuakeAmpX, 0) << "an amplitude below 0 is 0";
    EXPECT_EQ(l.QuakeArmedY, 1u) << "an axis of zeros keeps its armed flag";
    Commit(10);
    EXPECT_TRUE(l.QuakeActiveX && l.QuakeActiveY);
    EXPECT_EQ(S(20).QuakeDrawX, 30);
    StepAt(10, 100);
    EXPECT_EQ(l.QuakeOffsetX, 0);
}

TEST_F(Motion, SwaysArmOrStartTheirAxesOfValues) {
    LayerStateRec& l = Stage(11);
    // Z is made both running and armed, with a start time no command here would write, so any
    // touch by the two commands that give it zeros would show.
    l.SwayActiveZ = 1, l.SwayStartTimeZ = 1, l.SwayArmedZ = 1;
    RunIn(0, Code().op(0x92).imm8(11).imm32(20).imm32(1).imm32(4000).imm32(0).imm32(0).imm32(0).imm32(0).imm32(0)
                 .imm32(0));
    EXPECT_TRUE(l.SwayArmedX && l.SwayAmpX == 20 && l.SwayAngleX == 36000 && l.SwayDurationX == 4000);
    EXPECT_EQ(l.SwayArmedY, 0u);
    RunIn(0, Code().op(0x93).imm8(11).imm32(0).imm32(0).imm32(0).imm32(8).imm32(2).imm32(1000).imm32(0).imm32(0)
                 .imm32(0));
    // The command that starts at once starts only the axes it has values for. X stays armed from
    // the command before it and waits for the commit at the end.
    EXPECT_EQ(l.SwayArmedX, 1u) << "an axis of zeros is left alone";
    EXPECT_TRUE(l.SwayActiveY && !l.SwayArmedY && l.SwayStartTimeY == 5000 && l.SwaySignY == 0);
    EXPECT_TRUE(l.SwayActiveZ && l.SwayArmedZ && l.SwayStartTimeZ == 1) << "nor is a running one";
    StepAt(11, 125);
    EXPECT_EQ(l.SwayOffsetY, 7);
    Commit(11);
    EXPECT_TRUE(l.SwayActiveX && !l.SwayArmedX);
}

// ---- paths ------------------------------------------------------------------------------------------

TEST_F(Motion, AKeyframePathNowBuildsItsSegmentsFromThePose) {
    LayerStateRec& l = Stage(12);
    l.RotZ = 35000;
    // Two keys: to x 420, y 140 (100, 100 in the 3D frame), z turning 20
    // degrees forward, at 1 s; then back to the centre, x turning 90 degrees
    // back, z held, at 3 s.
    RunIn(0, Code()
                 .op(0x97).imm8(12).r8(9).r8(2)
                 .imm32(420).imm32(140).imm32(1000).r8(0).imm32(0).r8(0).imm32(0).r8(1).imm32(2000).imm32(1000)
                 .imm32(320).imm32(240).imm32(1000).r8(2).imm32(9000).r8(0).imm32(0).r8(0).imm32(0).imm32(3000));
    // Entry 0 of the tables is the pose at the start, so two keys give KeyLast 2 and KeyCount 3.
    // There is one segment less than entries, and its time is the difference of the key times:
    // 1000 and 3000 - 1000 = 2000.
    EXPECT_TRUE(l.KeyLast == 2 && l.KeyCount == 3 && l.KeyActive && l.KeyStartTime == 5000);
    EXPECT_EQ(std::vector<i32>(l.KeyPosX, l.KeyPosX + 3), (std::vector<i32>{0, 100, 0}));
    EXPECT_EQ(std::vector<i32>(l.KeyPosY, l.KeyPosY + 3), (std::vector<i32>{0, 100, 0}));
    // 35000 + 2000 passes a full turn and is stored as 1000; x turned back by 9000 from 0 is
    // stored as 27000.
    EXPECT_EQ(std::vector<i32>(l.KeyRotZ, l.KeyRotZ + 3), (std::vector<i32>{35000, 1000, 1000}));
    EXPECT_EQ(std::vector<i32>(l.KeyRotX, l.KeyRotX + 3), (std::vector<i32>{0, 0, 27000}));
    EXPECT_EQ(std::vector<u32>(l.KeySegTime, l.KeySegTime + 2), (std::vector<u32>{1000, 2000}));
    StepAt(12, 500);
    // Halfway through the first segment z has turned 1000 of its 2000, and 35000 + 1000 = 36000 is
    // stored as 0.
    EXPECT_TRUE(l.PosX == 50 && l.PosY == 50 && l.RotZ == 0);
    StepAt(12, 2000);
    // This is halfway through the second segment: x is back to 50 and RotX is 36000 - 4500 =
    // 31500. RotZ still has the 0 of the step at 500 ms, because this segment does not turn z; the
    // last step sets the key's 1000.
    EXPECT_TRUE(l.PosX == 50 && l.RotX == 31500 && l.RotZ == 0);
    StepAt(12, 3000);
    EXPECT_TRUE(l.PosX == 0 && l.PosY == 0 && l.RotX == 27000 && l.RotZ == 1000 && !l.KeyActive);
}

// A key's angle is a signed delta: a path of one key turns z exactly as a
// rotation with the same mode, angle and time does, at every step and at
// its end.
struct KeyTurnCase {
    const char* label;
    i32 start;
    // Mode 1 adds the angle and the other modes used here, 2 and 3, subtract it; mode 0 would
    // leave the axis alone.
    u8 mode;
    i32 angle;
    i32 end;
};

// Motion already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class KeyTurns : public Motion, public ::testing::WithParamInterface<KeyTurnCase> {};

TEST_P(KeyTurns, FollowTheRotationOfTheSameOperands) {
    const KeyTurnCase& k = GetParam();
    LayerStateRec& path = Stage(12);
    LayerStateRec& turn = Stage(13);
    path.RotZ = turn.RotZ = k.start;
    // The key's position is the pose Stage sets, so only z moves. Both commands run at the same
    // clock value, which lets the two layers be compared step by step.
    RunIn(0, Code()
                 .op(0x97).imm8(12).r8(0).r8(1)
                 .imm32(320).imm32(240).imm32(1000).r8(0).imm32(0).r8(0).imm32(0).r8(k.mode).imm32(k.angle)
                 .imm32(1000)
                 .op(0x87).imm8(13).r8(0).imm32(0).imm32(0).r8(0).imm32(0).imm32(0).r8(k.mode).imm32(k.angle)
                 .imm32(1000));
    EXPECT_EQ(path.KeyRotZ[1], k.end) << "the key's angle";
    for (u32 t : {0u, 1u, 250u, 333u, 500u, 999u, 1000u}) {
        StepAt(12, t);
        StepAt(13, t);
        EXPECT_EQ(path.RotZ, turn.RotZ) << t << " ms";
    }
    EXPECT_EQ(path.RotZ, k.end);
    EXPECT_EQ(turn.RotZ, k.end);
    EXPECT_EQ(path.KeyActive, 0u);
}

// Each end is start plus or minus angle, brought into 0 to 35999. For the third case 0 - 73000 + 3
// * 36000 = 35000, so adding a single turn would not be enough.
const KeyTurnCase KeyTurnCases[] = {
    {"NegativeAdded", 1000, 1, -9000, 28000},
    {"NegativeSubtracted", 1000, 2, -9000, 10000},
    {"NegativeOfTwoTurnsAndMore", 0, 1, -73000, 35000},
    {"PositiveAdded", 1000, 1, 9000, 10000},
    {"PositiveSubtracted", 1000, 3, 9000, 28000},
};
// The labels become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KeyTurns, ::testing::ValuesIn(KeyTurnCases),
                         [](const ::testing::TestParamInfo<KeyTurnCase>& i) { return i.param.label; });

// With no keys the table holds only the pose, and there is no segment to divide by its time. The
// path still goes through armed and active, and the first step ends it without moving the layer.
TEST_F(Motion, AnArmedPathOfNoKeysEndsAtOnceAtThePose) {
    LayerStateRec& l = Stage(12);
    l.PosX = 7, l.RotY = 300;
    RunIn(0, Code().op(0x96).imm8(12).r8(0).r8(0));
    EXPECT_TRUE(l.KeyArmed && !l.KeyActive && l.KeyLast == 0);
    Commit(12);
    EXPECT_EQ(l.KeyActive, 1u);
    StepAt(12, 0);
    EXPECT_TRUE(!l.KeyActive && l.PosX == 7 && l.RotY == 300);
}

TEST_F(Motion, AViewPathNowReadsItsSkippedAndCountBytesThenItsPoints) {
    LayerStateRec& l = Stage(13);
    IntVars[20002] = 240;
    // The view's bottom row from 480 down to 0 and back up through 240.
    RunIn(1, Code().op(0x9f).imm8(13).r8(0xEE).r8(2).imm32(0).imm32(0).imm32(1000).imm32(0).var(20002).imm32(1500));
    EXPECT_TRUE(l.PanPathLast == 2 && l.PanPathCount == 3 && l.PanPathActive);
    EXPECT_EQ(std::vector<i32>(l.PanPathY, l.PanPathY + 3), (std::vector<i32>{480, 0, 240}));
    EXPECT_EQ(std::vector<u32>(l.PanPathDistY, l.PanPathDistY + 2), (std::vector<u32>{480, 240}));
    StepAt(13, 250);
    EXPECT_EQ(l.ViewY0, 360);
    StepAt(13, 1250);
    // The second segment lasts 1500 - 1000 = 500 ms, and 250 ms of it bring the view half of the
    // way from 0 to 240.
    EXPECT_EQ(l.ViewY0, 120);
    StepAt(13, 1500);
    EXPECT_TRUE(l.ViewY0 == 240 && l.ViewY1 == 720 && !l.PanPathActive);
}

TEST_F(Motion, AnArmedViewPathStartsAtTheCommitAndTheFinishCompletesIt) {
    LayerStateRec& l = Stage(13);
    RunIn(0, Code().op(0x9e).imm8(13).r8(0).r8(1).imm32(0).imm32(100).imm32(800));
    EXPECT_TRUE(l.PanPathArmed && !l.PanPathActive);
    Commit(13);
    EXPECT_TRUE(l.PanPathActive && l.PanPathY[0] == 480);
    DISP_LayerFinish(13);
    EXPECT_TRUE(l.ViewY0 == 100 && l.ViewY1 == 580 && !l.PanPathActive);
}

TEST_F(Motion, PathsLongerThanTheTablesAreRefusedWholeAndSkipped) {
    LayerStateRec& l = Stage(14);
    // Marks are put into both tables, so a path that was refused only after some entries had been
    // copied would be noticed.
    l.KeyLast = 1, l.KeyPosX[1] = 33, l.PanPathLast = 1, l.PanPathX[1] = 44;
    Code code;
    code.op(0x97).imm8(14).r8(0).r8(128);
    for (int k = 0; k < 128; k++) code.imm32(k).imm32(0).imm32(0).r8(0).imm32(0).r8(0).imm32(0).r8(0).imm32(0).imm32(k);
    code.op(0x9e).imm8(14).r8(0).r8(200);
    for (int k = 0; k < 200; k++) code.imm32(k).imm32(k).imm32(k);
    // Both commands have to run: the operands of a refused path are still read past, otherwise the
    // second opcode would be looked for in the middle of the key data.
    EXPECT_EQ(RunIn(0, code), 2u);
    EXPECT_TRUE(l.KeyLast == 1 && l.KeyPosX[1] == 33 && !l.KeyActive);
    EXPECT_TRUE(l.PanPathLast == 1 && l.PanPathX[1] == 44 && !l.PanPathArmed);
    // 127 keys is the most.
    Code most;
    most.op(0x96).imm8(14).r8(0).r8(127);
    for (int k = 0; k < 127; k++) most.imm32(k).imm32(0).imm32(0).r8(0).imm32(0).r8(0).imm32(0).r8(0).imm32(0).imm32(k);
    RunIn(0, most);
    // With the pose in entry 0, 127 keys fill entries 0 to 127, 128 in all.
    EXPECT_TRUE(l.KeyLast == 127 && l.KeyArmed);
}

// ---- the clip ---------------------------------------------------------------------------------------

TEST_F(Motion, TheClipCountsItsTopFromTheTopOfTheScreen) {
    LayerStateRec& l = L(15);
    RunIn(0, Code().op(0xa0).imm8(15).imm32(10).imm32(0).imm32(300).imm32(200));
    // The top is stored as a height above the bottom of the 480 rows: 480 - 0 = 480, and for the
    // second command 480 - 100 = 380.
    EXPECT_TRUE(l.ClipOn && l.ClipX == 10 && l.ClipTop == 480 && l.ClipW == 300 && l.ClipH == 200);
    RunIn(1, Code().op(0xa0).imm8(15).imm32(0).imm32(100).imm32(1).imm32(1));
    EXPECT_EQ(l.ClipTop, 380);
    // The flag is cleared first, so the 1 at the end can only come from the command that turns the
    // clip off.
    l.PoseChanged = 0;
    RunIn(0, Code().op(0xa1).imm8(15));
    EXPECT_EQ(l.ClipOn, 0u);
    EXPECT_EQ(l.PoseChanged, 1u);
}

}  // namespace
