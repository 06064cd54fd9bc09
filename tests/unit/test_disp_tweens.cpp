// The per-frame steppers of layer effects: for each, a table of elapsed
// time to the value it leaves and its running flag; the order in which the
// frame loop runs them; cel animation frame by frame; and pans and quakes on
// composed frames.
#include <functional>

#include "blit_fixture.h"
#include "disp_fixture.h"

namespace {

// The effects start here, just before the clock wraps, so every elapsed
// time is taken across the wrap.
const u32 T0 = 0xFFFFFF00u;

// One row of a stepper's table: at e ms after the start the value is v and
// the running flag is active.
struct Row {
    // Milliseconds since T0, not a clock reading. Rows must be in rising order, because one layer
    // state is carried through the whole table.
    u32 e;
    i32 v;
    u32 active;
};

// One stepper with one setup. The accessors let a single test body watch a different field and
// flag in each case, so a second field of the same effect, such as the far edge of a pan, takes a
// case of its own.
struct StepperCase {
    const char* name;
    std::function<void(LayerStateRec&)> arm;  // the effect running, from T0
    void (*step)(void);
    std::function<i32(const LayerStateRec&)> value;
    std::function<u32(const LayerStateRec&)> active;
    std::vector<Row> rows;
};
// googletest finds this by argument-dependent lookup, so it has to share the namespace of
// StepperCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StepperCase& c, std::ostream* os) { *os << c.name; }

class Steppers : public BlitTest, public ::testing::WithParamInterface<StepperCase> {};

// Arms the effect once, then steps it through the rows without resetting anything between them. A
// row can therefore depend on the one before: a spin's moved start time carries over, and so does
// an offset that a stepper leaves unwritten.
TEST_P(Steppers, FollowTheirTables) {
    const StepperCase& c = GetParam();
    const u16 L = 9;
    LayerStateRec& l = LayerState[L];
    c.arm(l);
    // The steppers take no argument; they work on the layer named by CurLayer, so it must be set
    // before the first step.
    CurLayer = L;
    for (const Row& r : c.rows) {
        SCOPED_TRACE("e = " + std::to_string(r.e));
        // The u32 sum wraps: T0 + 500 is 244. A stepper gets 500 back only by unsigned subtraction
        // of the start time; comparing the two clock values directly would fail.
        NowMs = T0 + r.e;
        c.step();
        // EXPECT rather than ASSERT, so a wrong row is reported and the later rows still run.
        EXPECT_EQ(c.value(l), r.v);
        EXPECT_EQ(c.active(l), r.active);
    }
}

// Lambdas without captures, made from a field name. The cast brings unsigned fields, such as a
// start time, to the signed type of Row::v.
#define FIELD(f) [](const LayerStateRec& l) { return (i32)l.f; }
#define FLAG(f) [](const LayerStateRec& l) { return l.f; }

// Each entry lists name, setup, stepper, watched value, watched flag and rows. A setup fills in by
// hand the fields its stepper needs, so no start function is involved. Divisions truncate, which
// is why many expected values sit one below the rounded figure.
std::vector<StepperCase> StepperCases() {
    return {
        // Pans: the view edge, the far edge following; the pan ends at its
        // target, not by time.
        {"PanXRight",
         [](LayerStateRec& l) {
             // 200 * 999 / 1000 truncates to 199, so the view is at 299 one millisecond before the
             // end and the flag is still set.
             l.ViewX0 = l.PanStartX = 100, l.PanTargetX = 300, l.PanDistX = 200;
             l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
         },
         DISP_TweenPanX, FIELD(ViewX0), FLAG(PanActiveX),
         {{0, 100, 1}, {500, 200, 1}, {999, 299, 1}, {1000, 300, 0}}},
        {"PanXLeft",
         [](LayerStateRec& l) {
             // The distance stays positive for a pan to the left, and the same fields are set as
             // for a pan to the right. The direction thus follows from start and target: 300 - 200
             // * 250 / 1000 = 250.
             l.ViewX0 = l.PanStartX = 300, l.PanTargetX = 100, l.PanDistX = 200;
             l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
         },
         DISP_TweenPanX, FIELD(ViewX0), FLAG(PanActiveX), {{250, 250, 1}, {1000, 100, 0}}},
        {"PanXFarEdge",
         [](LayerStateRec& l) {
             // The far edge is the near edge plus the screen width: 250 + 640 = 890, and 100 + 640
             // = 740 at the end.
             l.ViewX0 = l.PanStartX = 300, l.PanTargetX = 100, l.PanDistX = 200;
             l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
         },
         DISP_TweenPanX, FIELD(ViewX1), FLAG(PanActiveX), {{250, 890, 1}, {1000, 740, 0}}},
        {"PanOfNoDistanceEndsInItsFirstFrame",
         [](LayerStateRec& l) {
             // Start and target are equal, so the target is already reached at e = 0 and the flag
             // drops long before the 1000 ms are over.
             l.ViewX0 = l.PanStartX = l.PanTargetX = 50, l.PanDistX = 0;
             l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
         },
         DISP_TweenPanX, FIELD(ViewX0), FLAG(PanActiveX), {{0, 50, 0}}},
        {"LatePanJumpsToItsTarget",
         [](LayerStateRec& l) {
             // By plain proportion 90000 ms would give 57600; the view has to be held at the
             // target 640.
             l.ViewX0 = l.PanStartX = 0, l.PanTargetX = 640, l.PanDistX = 640;
             l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
         },
         DISP_TweenPanX, FIELD(ViewX0), FLAG(PanActiveX), {{100, 64, 1}, {90000, 640, 0}}},
        {"PanOfNoTimeEndsAtItsTarget",
         [](LayerStateRec& l) {
             // A duration of 0 cannot be divided by, so this case has to be caught before the
             // proportion is taken.
             l.ViewY0 = l.PanStartY = 480, l.PanTargetY = 0, l.PanDistY = 480;
             l.PanDuration = 0, l.PanStartTimeY = T0, l.PanActiveY = 1;
         },
         DISP_TweenPanY, FIELD(ViewY0), FLAG(PanActiveY), {{0, 0, 0}}},
        {"PanYFarEdge",
         [](LayerStateRec& l) {
             // After a quarter of the time the near edge is 480 - 120 = 360 and the far edge 360 +
             // 480 = 840.
             l.ViewY0 = l.PanStartY = 480, l.PanTargetY = 0, l.PanDistY = 480;
             l.PanDuration = 2000, l.PanStartTimeY = T0, l.PanActiveY = 1;
         },
         DISP_TweenPanY, FIELD(ViewY1), FLAG(PanActiveY), {{500, 840, 1}, {2000, 480, 0}}},
        // Moves end at the target when it is reached or the time is up.
        {"MoveUp",
         [](LayerStateRec& l) {
             // Unlike pans, moves carry a direction field: 1 adds the distance covered to the
             // start, 0 subtracts it. At 500 ms this is -40 + 50 = 10.
             l.MoveStartY = -40, l.MoveTargetY = 60, l.MoveDistY = 100, l.MoveDirY = 1;
             l.MoveDurationY = 1000, l.MoveStartTimeY = T0, l.MoveActiveY = 1;
         },
         DISP_TweenPosY, FIELD(PosY), FLAG(MoveActiveY), {{0, -40, 1}, {500, 10, 1}, {999, 59, 1}, {1000, 60, 0}}},
        {"MoveDown",
         [](LayerStateRec& l) {
             // Direction 0 with a positive distance: 0 - 320 * 320 / 640 = -160. The last row lies
             // one millisecond past the duration and must not overshoot -320.
             l.MoveStartX = 0, l.MoveTargetX = -320, l.MoveDistX = 320, l.MoveDirX = 0;
             l.MoveDurationX = 640, l.MoveStartTimeX = T0, l.MoveActiveX = 1;
         },
         DISP_TweenPosX, FIELD(PosX), FLAG(MoveActiveX), {{320, -160, 1}, {641, -320, 0}}},
        {"MoveEndsWhenItsTargetIsReachedBeforeTheTime",
         [](LayerStateRec& l) {
             // The target moved nearer after the start.
             l.MoveStartZ = 1000, l.MoveTargetZ = 1100, l.MoveDistZ = 400, l.MoveDirZ = 1;
             // The speed comes from the distance of 400, not from the gap between start and
             // target. 200 ms cover 80; 250 ms cover 100, which reaches 1100 and ends the move
             // with three quarters of the time left.
             l.MoveDurationZ = 1000, l.MoveStartTimeZ = T0, l.MoveActiveZ = 1;
         },
         DISP_TweenPosZ, FIELD(PosZ), FLAG(MoveActiveZ), {{200, 1080, 1}, {250, 1100, 0}}},
        {"MoveOfNoTimeEndsAtItsTarget",
         [](LayerStateRec& l) {
             l.MoveStartX = 0, l.MoveTargetX = 5, l.MoveDistX = 5, l.MoveDirX = 1;
             l.MoveDurationX = 0, l.MoveStartTimeX = T0, l.MoveActiveX = 1;
         },
         DISP_TweenPosX, FIELD(PosX), FLAG(MoveActiveX), {{0, 5, 0}}},
        // Zooms: the drawn size runs linearly, the depth is ZoomK / size.
        {"ZoomToHalfTheWidth",
         [](LayerStateRec& l) {
             // ZoomK is the product of size and depth, 640 * 1000. Halfway the size is 480, and
             // 640000 / 480 truncates to 1333 rather than the 1500 a linear depth would give.
             l.ZoomK = 2 * 320 * 1000, l.ZoomStartSize = 640, l.ZoomTargetSize = 320, l.ZoomTargetZ = 2000;
             l.ZoomDist = 320, l.ZoomDir = 0, l.ZoomDuration = 1000, l.ZoomStartTime = T0, l.ZoomActive = 1;
         },
         DISP_TweenZoom, FIELD(PosZ), FLAG(ZoomActive), {{0, 1000, 1}, {500, 1333, 1}, {1000, 2000, 0}}},
        {"ZoomToTwiceTheWidth",
         [](LayerStateRec& l) {
             // Direction 1 lets the size grow: 800 at 250 ms gives depth 800, and 1120 at 750 ms
             // gives 571. Past the end the depth is ZoomTargetZ.
             l.ZoomK = 2 * 320 * 1000, l.ZoomStartSize = 640, l.ZoomTargetSize = 1280, l.ZoomTargetZ = 500;
             l.ZoomDist = 640, l.ZoomDir = 1, l.ZoomDuration = 1000, l.ZoomStartTime = T0, l.ZoomActive = 1;
         },
         DISP_TweenZoom, FIELD(PosZ), FLAG(ZoomActive), {{250, 800, 1}, {750, 571, 1}, {1200, 500, 0}}},
        {"ZoomToNothingEndsUndrawn",
         [](LayerStateRec& l) {
             // At 999 ms the size is 640 - 639 = 1, the last one that can divide ZoomK. At 1000 ms
             // it would be 0, so the depth must come from ZoomTargetZ instead of the division.
             l.ZoomK = 640000, l.ZoomStartSize = 640, l.ZoomTargetSize = 0, l.ZoomTargetZ = 0;
             l.ZoomDist = 640, l.ZoomDir = 0, l.ZoomDuration = 1000, l.ZoomStartTime = T0, l.ZoomActive = 1;
         },
         DISP_TweenZoom, FIELD(PosZ), FLAG(ZoomActive), {{999, 640000, 1}, {1000, 0, 0}}},
        // Rotations wrap through 0 and end by time.
        {"RotationFrom350DegreesBy20",
         [](LayerStateRec& l) {
             // Angles are in hundredths of a degree, so a turn is 36000. Direction 0 adds: 35000 +
             // 1000 comes to exactly 36000 at 500 ms and must be stored as 0.
             l.RotStartZ = 35000, l.RotDeltaZ = 2000, l.RotDirZ = 0;
             l.RotDurationZ = 1000, l.RotStartTimeZ = T0, l.RotActiveZ = 1;
         },
         DISP_TweenRotZ, FIELD(RotZ), FLAG(RotActiveZ),
         {{250, 35500, 1}, {500, 0, 1}, {750, 500, 1}, {1000, 1000, 0}}},
        {"RotationBackThrough0",
         [](LayerStateRec& l) {
             // Direction 1 subtracts. At 1500 ms 500 - 750 = -250, which wraps to 35750; at 5000
             // ms the rotation stops at its full delta, 500 - 1000, stored as 35500.
             l.RotStartX = 500, l.RotDeltaX = 1000, l.RotDirX = 1;
             l.RotDurationX = 2000, l.RotStartTimeX = T0, l.RotActiveX = 1;
         },
         DISP_TweenRotX, FIELD(RotX), FLAG(RotActiveX), {{1000, 0, 1}, {1500, 35750, 1}, {5000, 35500, 0}}},
        {"RotationOfSeveralTurns",
         [](LayerStateRec& l) {
             // Two turns and a quarter. The final sum of 81000 needs 36000 taken off twice to give
             // 9000, so a single correction by one turn would not do.
             l.RotStartY = 0, l.RotDeltaY = 72000 + 9000, l.RotDirY = 0;
             l.RotDurationY = 9000, l.RotStartTimeY = T0, l.RotActiveY = 1;
         },
         DISP_TweenRotY, FIELD(RotY), FLAG(RotActiveY), {{4000, 0, 1}, {4500, 4500, 1}, {9000, 9000, 0}}},
        // Spins never end; each period starts again from the start angle.
        {"QuarterTurnSpin",
         [](LayerStateRec& l) {
             // At 999 ms the angle is 1000 + 8991 = 9991; at exactly 1000 ms a new period begins
             // and it is back at 1000. At 1500 ms it is 1000 + 4500.
             l.SpinStartZ = 1000, l.SpinAngleZ = 9000, l.RotDirZ = 0;
             l.SpinPeriodZ = 1000, l.SpinStartTimeZ = T0, l.SpinActiveZ = 1;
         },
         DISP_SpinZ, FIELD(RotZ), FLAG(SpinActiveZ), {{0, 1000, 1}, {999, 9991, 1}, {1000, 1000, 1}, {1500, 5500, 1}}},
        {"FullTurnSpinBackward",
         [](LayerStateRec& l) {
             // 36000 * 1999 / 2000 = 35982, and going backward from 0 leaves 18. The next
             // millisecond starts the new period at 0, so a full turn runs on without a jump.
             l.SpinStartX = 0, l.SpinAngleX = 36000, l.RotDirX = 1;
             l.SpinPeriodX = 2000, l.SpinStartTimeX = T0, l.SpinActiveX = 1;
         },
         DISP_SpinX, FIELD(RotX), FLAG(SpinActiveX), {{500, 27000, 1}, {1999, 18, 1}, {2000, 0, 1}, {2500, 27000, 1}}},
        {"SpinMovesItsStartTimeOnByOnePeriod",
         [](LayerStateRec& l) {
             // At 1250 ms the start becomes T0 + 1000, not the current time. The 250 ms already
             // spent in the new period are kept, so late frames do not make the spin drift.
             l.SpinStartY = 0, l.SpinAngleY = 36000, l.RotDirY = 0;
             l.SpinPeriodY = 1000, l.SpinStartTimeY = T0, l.SpinActiveY = 1;
         },
         DISP_SpinY, FIELD(SpinStartTimeY), FLAG(SpinActiveY), {{999, (i32)T0, 1}, {1250, (i32)(T0 + 1000), 1}}},
        // Quakes: the phase per millisecond rounded down first; the side flag
        // past the half turn; the amplitude falling to 0.
        {"QuakeOfThreeCyclesInASecond",
         [](LayerStateRec& l) {
             // A quake is still running when the elapsed time equals its duration and stops one
             // millisecond later, where a pan or zoom ends on the duration itself. The amplitude
             // at 250 ms is 10 - 2 = 8, because the truncated part is what is taken off.
             l.QuakeAmpX = 10, l.QuakeAngleX = 3 * 36000, l.QuakeDurationX = 1000;
             l.QuakeStartTimeX = T0, l.QuakeActiveX = 1;
         },
         DISP_TweenQuakeX, FIELD(QuakeOffsetX), FLAG(QuakeActiveX),
         // 108 degrees at 9: 8; 270 degrees at 8: 8 on side 1; the end: 0.
         {{0, 0, 1}, {100, 8, 1}, {250, 8, 1}, {1000, 0, 1}, {1001, 0, 0}}},
        {"QuakeSideFlag",
         [](LayerStateRec& l) {
             // The offset is a magnitude, so the side has to be read separately. The phases are
             // 108, 270 and, after wrapping 432, 72 degrees, giving sides 0, 1 and 0.
             l.QuakeAmpX = 10, l.QuakeAngleX = 3 * 36000, l.QuakeDurationX = 1000;
             l.QuakeStartTimeX = T0, l.QuakeActiveX = 1;
         },
         DISP_TweenQuakeX, FIELD(QuakeSideX), FLAG(QuakeActiveX), {{100, 0, 1}, {250, 1, 1}, {400, 0, 1}}},
        {"QuakeOfThreeCyclesInSevenSecondsRoundsItsRate",
         [](LayerStateRec& l) {
             // 108000 / 7000 truncates to 15 per millisecond before the time is multiplied in.
             // Keeping the fraction would give 154.28 degrees and an offset of 5, as in the sway
             // case with the same numbers.
             l.QuakeAmpY = 14, l.QuakeAngleY = 3 * 36000, l.QuakeDurationY = 7000;
             l.QuakeStartTimeY = T0, l.QuakeActiveY = 1;
         },
         // Phase 15 * 1000 = 150 degrees, amplitude 12: 6.
         DISP_TweenQuakeY, FIELD(QuakeOffsetY), FLAG(QuakeActiveY), {{1000, 6, 1}}},
        {"VerticalQuakeRowLimit",
         [](LayerStateRec& l) {
             // A quarter turn at amplitude 8 gives an offset of 8, and the row limit is the screen
             // height less that: 480 - 8 = 472.
             l.QuakeAmpY = 10, l.QuakeAngleY = 36000, l.QuakeDurationY = 1000;
             l.QuakeStartTimeY = T0, l.QuakeActiveY = 1;
         },
         DISP_TweenQuakeY, FIELD(QuakeRowY), FLAG(QuakeActiveY), {{250, 472, 1}}},
        {"QuakeOfNoTimeStops",
         [](LayerStateRec& l) {
             // Both the rate and the falling amplitude divide by the duration, so 0 has to end the
             // quake before either is computed.
             l.QuakeAmpX = 10, l.QuakeAngleX = 36000, l.QuakeDurationX = 0;
             l.QuakeStartTimeX = T0, l.QuakeActiveX = 1;
         },
         DISP_TweenQuakeX, FIELD(QuakeOffsetX), FLAG(QuakeActiveX), {{0, 0, 0}}},
        {"QuakeOfANegativeAmplitudeShakesNothing",
         [](LayerStateRec& l) {
             // The offset stays 0 although the phase is at a quarter turn, yet the quake keeps
             // running until its time is over.
             l.QuakeAmpX = -10, l.QuakeAngleX = 36000, l.QuakeDurationX = 1000;
             l.QuakeStartTimeX = T0, l.QuakeActiveX = 1;
         },
         DISP_TweenQuakeX, FIELD(QuakeOffsetX), FLAG(QuakeActiveX), {{250, 0, 1}}},
        // Sways: the whole phase times the time over the duration; the two
        // halves of a turn.
        {"SwayOfThreeCyclesInSevenSecondsDoesNotRound",
         [](LayerStateRec& l) {
             // Multiplying first keeps the fraction: 108000 * 1000 / 7000 = 15428. Dividing first,
             // as the quake does, would give 6 here.
             l.SwayAmpX = 14, l.SwayAngleX = 3 * 36000, l.SwayDurationX = 7000;
             l.SwayStartTimeX = T0, l.SwayActiveX = 1;
         },
         // Phase 154.28 degrees, amplitude 12: 5.
         DISP_SwingX, FIELD(SwayOffsetX), FLAG(SwayActiveX), {{1000, 5, 1}}},
        {"SwayHalves",
         [](LayerStateRec& l) {
             // Amplitude 15 at 90 degrees, then 5 at 270 degrees, both as magnitudes. The last row
             // still reads 5 because the ending step clears the flag and leaves the offset of the
             // previous row in place; a reader of the offset must look at the flag too.
             l.SwayAmpZ = 20, l.SwayAngleZ = 36000, l.SwayDurationZ = 4000;
             l.SwayStartTimeZ = T0, l.SwayActiveZ = 1;
         },
         DISP_SwingZ, FIELD(SwayOffsetZ), FLAG(SwayActiveZ), {{1000, 15, 1}, {3000, 5, 1}, {4001, 5, 0}}},
        {"SwaySign",
         [](LayerStateRec& l) {
             // Exactly half a turn still counts as the first half. The sign changes only above it:
             // at 2001 ms the phase is 18009.
             l.SwayAmpY = 20, l.SwayAngleY = 36000, l.SwayDurationY = 4000;
             l.SwayStartTimeY = T0, l.SwayActiveY = 1;
         },
         DISP_SwingY, FIELD(SwaySignY), FLAG(SwayActiveY), {{1000, 0, 1}, {2000, 0, 1}, {2001, 1, 1}, {3999, 1, 1}}},
        {"SwayOfNoTimeStops",
         [](LayerStateRec& l) {
             // As with the quake, a duration of 0 must stop the sway before it is used as a
             // divisor.
             l.SwayAmpY = 20, l.SwayAngleY = 36000, l.SwayDurationY = 0;
             l.SwayStartTimeY = T0, l.SwayActiveY = 1;
         },
         DISP_SwingY, FIELD(SwayOffsetY), FLAG(SwayActiveY), {{0, 0, 0}}},
    };
}

// The generator gives each test its case name instead of an index. googletest accepts only unique
// names made of letters, digits and underscores, so new cases must follow that.
INSTANTIATE_TEST_SUITE_P(Tweens, Steppers, ::testing::ValuesIn(StepperCases()),
                         [](const ::testing::TestParamInfo<StepperCase>& i) { return std::string(i.param.name); });

class EffectPaths : public BlitTest {};

// Key 0 at the pose now; key 1 moves x and turns z forward across 0, key 2
// moves x back and holds the angle, key 3 holds x and turns z back; y never
// changes, so it is free for other effects.
TEST_F(EffectPaths, TheKeyframePathWalksItsSegments) {
    const u16 L = 4;
    LayerStateRec& l = LayerState[L];
    l.PosX = 0, l.PosY = 0, l.PosZ = 1000, l.RotZ = 35000;
    // KeyLast is the index of the last key and KeyCount the number of keys with key 0 included, so
    // the two must be changed together.
    l.KeyLast = 3, l.KeyCount = 4;
    l.KeyPosX[1] = 100, l.KeyPosX[2] = 40, l.KeyPosX[3] = 40;
    l.KeyPosZ[1] = l.KeyPosZ[2] = l.KeyPosZ[3] = 1000;
    // Key times count from the start of the path, not from the previous key; segment 2 here runs
    // from 1500 to 4000 ms.
    l.KeyTime[1] = 1000, l.KeyTime[2] = 1500, l.KeyTime[3] = 4000;
    // Mode and delta at index k belong to the segment from key k to key k + 1. Mode 1 turns
    // forward, 2 back and 0 holds.
    l.KeyRotModeZ[0] = 1, l.KeyRotDeltaZ[0] = 2000;
    l.KeyRotModeZ[1] = 0, l.KeyRotDeltaZ[1] = 5000;  // held: the angle is ignored
    l.KeyRotModeZ[2] = 2, l.KeyRotDeltaZ[2] = 3000;
    NowMs = T0;
    // Must come after the pose and NowMs are set, since key 0 is taken from the pose and times are
    // counted from this moment.
    DISP_StartKeyPath(L);
    CurLayer = L;
    struct KeyRow {
        u32 e;
        i32 x, z;
        u32 active;
    };
    // Halfway through segment 0 the angle is 35000 + 1000, stored as 0. Segment 2 starts from the
    // 1000 that segment 0 leads up to, although no frame showed it, and is at 1000 - 1500 = -500,
    // or 35500, by 2750 ms. An axis that is not written keeps what the last step left, so x stays
    // at 70 until the end sets it to 40.
    for (const KeyRow& r : std::vector<KeyRow>{{500, 50, 0, 1},
                                               {1000, 100, 0, 1},  // mode 0: z not written
                                               {1250, 70, 0, 1},
                                               {1500, 70, 1000, 1},  // equal keys: x not written
                                               {2750, 70, 35500, 1},
                                               {4000, 40, 34000, 0}}) {
        SCOPED_TRACE("e = " + std::to_string(r.e));
        // Written again before every step, so the check below can tell an untouched y from one the
        // path wrote.
        l.PosY = 77;  // another effect's
        NowMs = T0 + r.e;
        DISP_PathTransform();
        EXPECT_EQ(l.PosX, r.x);
        EXPECT_EQ(l.RotZ, r.z);
        EXPECT_EQ(l.KeyActive, r.active);
        EXPECT_EQ(l.PosY, r.active ? 77 : 0) << "the end sets every axis to the last key";
        EXPECT_EQ(l.PosZ, 1000);
    }
}

TEST_F(EffectPaths, TheViewPathWalksItsSegmentsAndEndsOnItsLastPoint) {
    const u16 L = 4;
    LayerStateRec& l = LayerState[L];
    l.ViewX0 = 100, l.ViewY0 = 0;
    l.PanPathLast = 3, l.PanPathCount = 4;
    l.PanPathX[1] = 50, l.PanPathY[1] = 10, l.PanPathTime[1] = 300;
    l.PanPathX[2] = 50, l.PanPathY[2] = 400, l.PanPathTime[2] = 1000;
    // Points 2 and 3 share a time, so the last segment cannot be stepped through; its point is
    // reached only because the end of the path sets it.
    l.PanPathX[3] = 80, l.PanPathY[3] = 400, l.PanPathTime[3] = 1000;  // a segment of no time
    NowMs = T0;
    DISP_StartPanPath(L);
    CurLayer = L;
    struct ViewRow {
        u32 e;
        i32 x0, y0, x1, y1;
        u32 active;
    };
    // At 650 ms y is 10 + 390 * 350 / 700 = 205, while x still holds the 75 left by the first
    // segment, not the 50 of its point. The far edges follow at 640 and 480 beyond the near ones.
    for (const ViewRow& r : std::vector<ViewRow>{{150, 75, 5, 715, 485, 1},
                                                 {650, 75, 205, 715, 685, 1},  // equal x: not written
                                                 {999, 75, 399, 715, 879, 1},
                                                 {1000, 80, 400, 720, 880, 0}}) {
        SCOPED_TRACE("e = " + std::to_string(r.e));
        NowMs = T0 + r.e;
        DISP_PathPan();
        EXPECT_EQ(std::vector<i32>({l.ViewX0, l.ViewY0, l.ViewX1, l.ViewY1}),
                  std::vector<i32>({r.x0, r.y0, r.x1, r.y1}));
        EXPECT_EQ(l.PanPathActive, r.active);
    }
}

TEST_F(EffectPaths, ASegmentOfNoTimeIsNeverSelected) {
    const u16 L = 4;
    LayerStateRec& l = LayerState[L];
    l.PosX = 0;
    l.KeyLast = 3, l.KeyCount = 4;
    l.KeyPosX[1] = 10, l.KeyPosX[2] = 20, l.KeyPosX[3] = 30;
    // Keys 1 and 2 share a time, so dividing by the length of the segment between them would be a
    // division by 0. At 500 ms the search has to pass over it, and the position 10 of key 1 is not
    // shown.
    l.KeyTime[1] = 500, l.KeyTime[2] = 500, l.KeyTime[3] = 1000;
    NowMs = T0;
    DISP_StartKeyPath(L);
    CurLayer = L;
    NowMs = T0 + 500;
    DISP_PathTransform();
    EXPECT_EQ(l.PosX, 20) << "segment 2 starts at key 2";
    NowMs = T0 + 750;
    DISP_PathTransform();
    EXPECT_EQ(l.PosX, 25);
}

// ---- the order of the steppers ------------------------------------------------------------

TEST_F(EffectPaths, LaterSteppersOverrideEarlierOnes) {
    const u16 L = 6;
    LayerStateRec& l = LayerState[L];
    // A move and a zoom of z: the zoom's depth wins.
    l.MoveStartZ = 1000, l.MoveTargetZ = 3000, l.MoveDistZ = 2000, l.MoveDirZ = 1;
    // At 500 ms the move alone would leave z at 2000, the zoom 1333, so the result tells which ran
    // last.
    l.MoveDurationZ = 1000, l.MoveStartTimeZ = T0, l.MoveActiveZ = 1;
    l.ZoomK = 640000, l.ZoomStartSize = 640, l.ZoomTargetSize = 320, l.ZoomTargetZ = 2000;
    l.ZoomDist = 320, l.ZoomDir = 0, l.ZoomDuration = 1000, l.ZoomStartTime = T0, l.ZoomActive = 1;
    // A rotation and a spin of y: the spin's angle wins.
    l.RotStartY = 0, l.RotDeltaY = 9000, l.RotDurationY = 1000, l.RotStartTimeY = T0, l.RotActiveY = 1;
    // The rotation would give 4500, the spin 100 + 500 = 600.
    l.SpinStartY = 100, l.SpinAngleY = 1000, l.SpinPeriodY = 1000, l.SpinStartTimeY = T0, l.SpinActiveY = 1;
    // A move of x and a keyframe path: the path wins.
    l.MoveStartX = 0, l.MoveTargetX = 500, l.MoveDistX = 500, l.MoveDirX = 1;
    l.MoveDurationX = 1000, l.MoveStartTimeX = T0, l.MoveActiveX = 1;
    // The path gives -50 where the move gives 250. Both start from x = 0, which is also the pose
    // copied into key 0.
    l.KeyLast = 1, l.KeyCount = 2, l.KeyPosX[1] = -100, l.KeyTime[1] = 1000;
    NowMs = T0;
    DISP_StartKeyPath(L);
    // A pan and a view path: the view path wins.
    l.ViewX0 = l.PanStartX = 0, l.PanTargetX = 100, l.PanDistX = 100;
    l.PanDuration = 1000, l.PanStartTimeX = T0, l.PanActiveX = 1;
    l.PanPathLast = 1, l.PanPathCount = 2, l.PanPathX[1] = 40, l.PanPathY[1] = 0, l.PanPathTime[1] = 1000;
    // Called after ViewX0 is set, since point 0 is the view at this moment. Halfway the path is at
    // 20 and the pan at 50.
    DISP_StartPanPath(L);
    NowMs = T0 + 500;
    CurLayer = L;
    // Runs the steppers of the current layer in the frame loop's order. Changing that order
    // changes which of two effects on the same field is seen.
    DISP_StepEffects();
    EXPECT_EQ(l.PosZ, 1333);
    EXPECT_EQ(l.RotY, 600);
    EXPECT_EQ(l.PosX, -50);
    EXPECT_EQ(l.ViewX0, 20);
    // An overridden effect is neither stopped nor paused; the bitwise AND is 1 only if all four
    // flags are still 1.
    EXPECT_EQ(l.MoveActiveZ & l.RotActiveY & l.MoveActiveX & l.PanActiveX, 1u) << "the others still run";
}

TEST_F(EffectPaths, OnlyRunningEffectsAreStepped) {
    const u16 L = 6;
    LayerStateRec& l = LayerState[L];
    // Targets and a spin are filled in but no running flag is set. A stepper called regardless of
    // its flag would change these values: a move of no time, for one, jumps to its target.
    l.ViewX0 = 5, l.PanTargetX = 100;
    l.PosX = 7, l.MoveTargetX = 50;
    l.RotZ = 9, l.SpinAngleZ = 100, l.SpinPeriodZ = 10;
    l.KeyLast = 0;
    NowMs = T0 + 500;
    CurLayer = L;
    DISP_StepEffects();
    EXPECT_TRUE(l.ViewX0 == 5 && l.PosX == 7 && l.RotZ == 9);
}

// ---- cel animation -------------------------------------------------------------------------------

class Cels : public BlitTest {
   protected:
    static const u16 L = 12;
    // The slot that receives the serial frames of this layer, 25 for layer 12.
    static const u16 S = 2 * L + 1;
    // A serial image of frames 4 by 3 canvases with a 2 by 1 mode 3 part;
    // frame k's pixels are 0x10 * (k + 1) and that + 1.
    void Serial(u32 frames) {
        // The height enters the slot's DrawY, which the one-shot test checks, so it is set before
        // any frame is shown.
        LayerState[L].Height = 100;
        SerialFrames(L, S, frames);
    }
    // A list of (frame, end) entries playing from T0 with frame 0 shown.
    void Play(const std::vector<std::pair<u16, u32>>& list, bool loop) {
        // End times are counted from AnimStartTime and are inclusive: an entry ending at 100 still
        // holds at 100 and gives way at 101.
        LayerStateRec& l = LayerState[L];
        for (u32 k = 0; k < list.size(); k++) {
            l.AnimFrameList[k] = list[k].first;
            l.AnimEndTimes[k] = list[k].second;
        }
        // Closes the list right after its last entry. A shorter list played after a longer one
        // would otherwise run on into the old entries.
        l.AnimEndTimes[list.size()] = ANIM_LIST_END;
        DISP_ShowSerialFrame(L, S, 0);
        l.AnimStartTime = T0;
        l.AnimRunning = 1;
        l.AnimLoop = loop ? 1 : 0;
        l.AnimFrame = 0;
        CurLayer = L;
    }
    // The frame the slot shows (its first pixel), after a step at e.
    u32 At(u32 e) {
        // Steps once, then identifies the frame by its first pixel: 0x10 is frame 0, 0x20 frame 1
        // and 0x30 frame 2.
        NowMs = T0 + e;
        DISP_AnimStep();
        return ImageSlot[S].Pixels[0];
    }
};

TEST_F(Cels, ALoopingListPlaysAgainFromItsFirstEntry) {
    Serial(3);
    // Entry 0 names frame 1, yet the first pass shows frame 0 through it, because a frame is put
    // up when the entry changes and AnimFrame already is 0. From the second pass on, entry 0 is
    // entered from the last entry and frame 1 appears.
    Play({{1, 100}, {2, 200}, {0, 300}}, true);
    LayerStateRec& l = LayerState[L];
    EXPECT_EQ(At(0), 0x10u);
    EXPECT_EQ(At(100), 0x10u) << "frame 0 of the start until the first entry ends";
    EXPECT_EQ(At(101), 0x30u);
    EXPECT_EQ(l.AnimFrame, 1u);
    EXPECT_EQ(At(300), 0x10u);
    EXPECT_EQ(At(301), 0x20u) << "entry 0 again";
    EXPECT_EQ(l.AnimStartTime, T0 + 300);
    EXPECT_EQ(l.AnimFrame, 0u);
    // A pass more than a cycle late moves the start by whole cycles.
    EXPECT_EQ(At(300 + 1050), 0x30u);
    // 1050 ms after the moved start hold three whole cycles of 300, so the start goes on by 900.
    // The remaining 150 ms fall into entry 1, which is frame 2.
    EXPECT_EQ(l.AnimStartTime, T0 + 300 + 900);
    EXPECT_EQ(l.AnimRunning & l.AnimLoop & l.SerialBound, 1u);
    EXPECT_EQ(ImageSlot[S].Present, 0u) << "the frames are drawn from the serial buffer";
}

TEST_F(Cels, AOneShotListKeepsItsLastFrameInTheSlotsOwnBuffer) {
    Serial(3);
    Play({{1, 100}, {2, 250}}, false);
    ImageSlotRec& s = ImageSlot[S];
    // Set to a value other than 0 so that the check below proves the end of the list resets it.
    s.TransProgress = 1;
    EXPECT_EQ(At(100), 0x10u);
    EXPECT_EQ(At(101), 0x30u);
    EXPECT_EQ(At(250), 0x30u);
    EXPECT_EQ(At(251), 0x30u);
    LayerStateRec& l = LayerState[L];
    EXPECT_EQ(l.AnimRunning | l.AnimLoop | l.SerialBound, 0u);
    EXPECT_EQ(s.Present, 1u);
    EXPECT_EQ(s.TransProgress, 0u);
    ASSERT_TRUE(s.Allocated);
    // The pixels follow a 16-byte header in the slot's buffer, the same layout as a frame in the
    // serial buffer.
    EXPECT_EQ(s.Pixels, (u32*)(s.Buffer + 16)) << "a copy, independent of the serial buffer";
    EXPECT_EQ(s.Pixels[1], 0x31u);
    EXPECT_TRUE(s.Width == 4 && s.Height == 3 && s.SubX == 1 && s.SubY == 2 && s.SubW == 2 && s.SubH == 1);
    // The layer height 100, less the canvas height 3, plus the SubY of 2: 99.
    EXPECT_EQ(s.DrawY, 100 - 0 - 3 + 2);
    EXPECT_EQ(s.PivotX, 319);
    EXPECT_EQ(s.TileCols, 1u);
    EXPECT_EQ(s.TileRows, 1u);
}

TEST_F(Cels, AFinishedOneShotTakesTheTileCountsOfItsFrame) {
    Serial(2);
    LayerStateRec& l = LayerState[L];
    // Frame 1 is 70 by 40 (mode 0, the whole canvas).
    l.FrameBytes[1] = 16 + 70 * 40 * 4;
    // Frame 0 takes 24 bytes, a 16-byte header and two pixels of 4, so frame 1 starts at offset
    // 24. Frame 0 must be copied before the old buffer is released.
    u8* big = (u8*)OS_VirtualAlloc(16 + 24 + l.FrameBytes[1]);
    memcpy(big, l.SerialBuffer, 24);
    OS_VirtualFree(l.SerialBuffer);
    l.SerialBuffer = big;
    l.SerialSize = 24 + l.FrameBytes[1];
    // These pointed into the released buffer and must be set anew before Play shows frame 0. In a
    // frame the header pointer is 3 bytes in and the pixels 16 bytes in; frame 1 below repeats
    // this from offset 24.
    l.FrameData[0] = big, l.FrameHeader[0] = big + 3, l.FramePixels[0] = big + 16;
    std::vector<u8> h = BpxFile(0, 70, 40, 0, 0, 70, 40);
    memcpy(big + 24, h.data(), 16);
    l.FrameData[1] = big + 24, l.FrameHeader[1] = big + 27, l.FramePixels[1] = big + 40;
    Play({{1, 10}}, false);
    At(11);
    const ImageSlotRec& s = ImageSlot[S];
    EXPECT_EQ(s.Present, 1u);
    // Frame 0 fits in a single tile, so counts left over from it would show here.
    EXPECT_EQ(s.TileCols, 3u);
    EXPECT_EQ(s.TileRows, 2u);
}

TEST_F(Cels, FramesBeyondThoseLoadedShowNothingNew) {
    Serial(2);
    // The first missing frame is just past the two loaded, the second far outside, and both must
    // be refused before any frame pointer is read.
    Play({{0, 50}, {1, 100}, {7, 200}, {500, 300}}, false);
    LayerStateRec& l = LayerState[L];
    EXPECT_EQ(At(51), 0x20u);
    EXPECT_EQ(At(101), 0x20u) << "frame 7 is not loaded: the picture stays";
    // The list keeps advancing over a frame it cannot show; only the picture stands still.
    EXPECT_EQ(l.AnimFrame, 2u);
    EXPECT_EQ(At(201), 0x20u);
    At(301);
    EXPECT_EQ(l.AnimRunning, 0u) << "the list has run out";
    EXPECT_EQ(ImageSlot[S].Present, 0u) << "no frame to keep";
    // With nothing copied, the slot must stay bound to the serial buffer, which still holds the
    // picture it shows.
    EXPECT_EQ(l.SerialBound, 1u);
}

TEST_F(Cels, EmptyListsShowFrame0) {
    Serial(2);
    // The list consists of the end mark alone, so there is no entry to take a frame or a cycle
    // length from.
    Play({}, true);
    EXPECT_EQ(At(5000), 0x10u);
    EXPECT_EQ(LayerState[L].AnimRunning, 1u) << "looping, it stays";
    Play({}, false);
    EXPECT_EQ(At(1), 0x10u);
    EXPECT_EQ(LayerState[L].AnimRunning, 0u) << "once, it ends at once";
    EXPECT_EQ(ImageSlot[S].Present, 1u);
}

TEST_F(Cels, ALoopOfNoTimeShowsItsLastEntry) {
    Serial(3);
    // The cycle length is 0, so the whole-cycle step cannot divide by it. The start time stays put
    // and the list rests on its last entry.
    Play({{1, 0}, {2, 0}}, true);
    EXPECT_EQ(At(0), 0x10u);
    EXPECT_EQ(At(10), 0x30u);
    EXPECT_EQ(LayerState[L].AnimStartTime, T0);
}

// ---- composed frames --------------------------------------------------------------------------

class Composed : public BlitTest {
   protected:
    // Layer 0 with an opaque picture w by h at the layer's origin whose
    // pixel at column x of memory row y is y << 12 | x.
    void Scene(i32 w, i32 h) {
        // The row goes above bit 12 and the column below it, so any composed pixel names its
        // source. Pixel (0, 0) is 0, the same as an uncovered pixel, so tests for coverage must
        // sample elsewhere.
        TestLayer(0);
        LayerState[0].Width = w;
        LayerState[0].Height = h;
        std::vector<u32> px((size_t)w * h);
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) px[(size_t)y * w + x] = (u32)y << 12 | (u32)x;
        Picture(0, w, h, false, px, 0, 0);
    }
    // Sets the clock and composes a frame, which also steps the running effects; the pixels then
    // show the state at e.
    void Compose(u32 e) {
        NowMs = T0 + e;
        SYS_Recompose();
    }
};

TEST_F(Composed, APanShowsTheViewItHasReached) {
    Scene(640, 960);
    LayerStateRec& l = LayerState[0];
    l.ViewY0 = l.PanStartY = 480, l.ViewY1 = 960;
    l.PanTargetY = 0, l.PanDistY = 480, l.PanDuration = 1000, l.PanStartTimeY = T0, l.PanActiveY = 1;
    Compose(500);
    // Screen row r shows memory row ViewY0 + r. Halfway the view begins at 240, so the bottom row
    // is 240 + 479 = 719.
    EXPECT_EQ(At(0, 0), 240u << 12);
    EXPECT_EQ(At(639, 479), 719u << 12 | 639);
    Compose(1000);
    EXPECT_EQ(At(5, 0), 5u);
    EXPECT_EQ(At(5, 479), 479u << 12 | 5);
    EXPECT_EQ(l.PanActiveY, 0u);
}

TEST_F(Composed, AQuakeShiftsThePictureToItsSideAndEndsUndisplaced) {
    Scene(640, 480);
    LayerStateRec& l = LayerState[0];
    // One cycle in a second, 10 pixels: a quarter in, 8 to the right; three
    // quarters in, 3 to the left.
    l.QuakeAmpX = 10, l.QuakeAngleX = 36000, l.QuakeDurationX = 1000, l.QuakeStartTimeX = T0, l.QuakeActiveX = 1;
    // The drawing position and the view both start 10 in, so they cancel at offset 0. The margin
    // equals the amplitude, the largest offset the quake can reach.
    ImageSlot[0].QuakeDrawX = 10;
    l.QuakeViewX0 = 10, l.QuakeViewX1 = 650;
    Compose(250);
    // Row 100 makes even column 0 differ from an uncovered pixel. Screen column 8 shows picture
    // column 0, a shift of 8 to the right.
    EXPECT_EQ(At(8, 100), 100u << 12);
    EXPECT_EQ(At(7, 100), 0u) << "the columns uncovered show what lies below";
    Compose(750);
    // The amplitude is down to 10 - 7 = 3 and the phase is 270 degrees, so the picture moves to
    // the other side and column 3 comes to the left edge.
    EXPECT_EQ(At(0, 100), 100u << 12 | 3);
    EXPECT_EQ(At(636, 100), 100u << 12 | 639);
    Compose(1001);
    EXPECT_EQ(l.QuakeActiveX, 0u);
    EXPECT_EQ(At(0, 100), 100u << 12) << "no longer displaced";
}

TEST_F(Composed, AVerticalQuakeShiftsRows) {
    Scene(640, 480);
    LayerStateRec& l = LayerState[0];
    l.QuakeAmpY = 10, l.QuakeAngleY = 36000, l.QuakeDurationY = 1000, l.QuakeStartTimeY = T0, l.QuakeActiveY = 1;
    ImageSlot[0].QuakeDrawY = 10;
    l.QuakeViewY0 = 10, l.QuakeViewY1 = 490;
    Compose(250);
    // Offset and side are asserted first, so a wrong shift below points to the composing and not
    // to the stepper.
    ASSERT_EQ(l.QuakeOffsetY, 8);
    ASSERT_EQ(l.QuakeSideY, 0u);
    // The picture's rows move by the offset; the band it uncovers stays.
    u32 shifted = 0;
    // Column 3 keeps row 0 of the picture nonzero. The first covered screen row less the picture
    // row found there is the shift; a shift the other way would wrap to a huge u32 and fail.
    for (i32 y = 0; y < 480; y++)
        if (At(3, y) != 0) {
            shifted = (u32)y - (At(3, y) >> 12);
            break;
        }
    EXPECT_EQ(shifted, 8u);
}

}  // namespace
