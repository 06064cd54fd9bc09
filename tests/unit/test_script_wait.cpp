// The wait, timer and mouse commands as scripts run them through the frame
// loop: skippable waits end on a click and the others do not, the timer
// counts, moves back and bounds its waits, and the pointer is read only
// inside the picture, with the main window in front and, for the scenario,
// no system scene in front of it.
#include <string>

#include "message_fixture.h"
#include "script/sub_wait.h"

namespace {

// Plays short scripts through the frame loop under a clock the test sets, and checks when waits
// end, what the timer reads and what the pointer command stores. SetUp puts the main window in
// front and both clock values at 1000. One wraps the commands under test in a scene, FrameAt moves
// the clock and runs one iteration, and Click sends a press and a release through the message
// pump. Results are read from the wait records, the timers and the script variables, so the exact
// number of frames and their times matter.
class Waits : public MessageTest {
   protected:
    void SetUp() override {
        MessageTest::SetUp();
        FlatPieces();
        // The pointer command answers only with the main window in front, and an earlier test may
        // have left the focus elsewhere.
        if (OS_GetForegroundWindow() != MainWnd) OS_SetFocus(MainWnd);
        HL_SetTime(1000);
        NowMs = 1000;
    }
    // One iteration of the frame loop at the given time.
    static void FrameAt(u32 ms) {
        HL_SetTime(ms);
        SYS_GameFrame();
    }
    // The press is pumped before the release is sent, so the program handles them as two separate
    // events.
    static void Click(i32 x, i32 y) {
        HL_MouseButton(MainWnd, WM_LBUTTONDOWN, x, y);
        PumpAsTheLoopDoes();
        HL_MouseButton(MainWnd, WM_LBUTTONUP, x, y);
        PumpAsTheLoopDoes();
    }
    // A scene of one command followed by a long wait that marks the place
    // the script has reached.
    void One(const Code& c) {
        // Old wait records are cleared because a test may call One twice, and a wait left from the
        // first script could be taken for one of the second.
        TimeWait = TimeWaitRec{};
        TimerWait = TimerWaitRec{};
        Play(10, Code(c).op(0x08).imm32(600000));
    }
};

// ---- waits ------------------------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    u16 opcode;
    bool timer;       // the timer's wait (started by CMD_TIMERSTART first)
    bool skippable;
};

class ClickOnWait : public Waits, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ClickOnWait, OnlySkippableWaitsEndOnAClick) {
    const WaitCase& k = GetParam();
    Code c;
    if (k.timer) c.op(0x38);
    c.op(k.opcode).imm32(10000);
    One(c);
    // Several frames at an unchanged time let the script reach the wait without any of its 10000
    // passing.
    for (int n = 0; n < 4; n++) FrameAt(1000);
    u32& active = k.timer ? TimerWait.Active : TimeWait.Active;
    ASSERT_EQ(active, 1u);
    Click(320, 200);
    // This check must come first: for the plain 0x08 case the opcode test below cannot tell the
    // wait under test from the one that One appends.
    EXPECT_EQ(active, k.skippable ? 0u : 1u);
    FrameAt(1001);
    EXPECT_EQ(CurOpcode, k.skippable ? 0x08 : k.opcode) << "the script went on only past a skipped wait";
}

const WaitCase WaitCases[] = {
    {"Wait", 0x08, false, false},
    {"WaitSkip", 0x09, false, true},
    {"TimerWait", 0x39, true, false},
    {"TimerWaitSkip", 0x3a, true, true},
};
INSTANTIATE_TEST_SUITE_P(Table, ClickOnWait, ::testing::ValuesIn(WaitCases),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

TEST_F(Waits, AWaitOfNoTimeLastsUntilTheClockMoves) {
    One(Code().op(0x08).imm32(0));
    FrameAt(1000);
    ASSERT_EQ(CurOpcode, 0x08);
    FrameAt(1000);
    // A wait ends only when the elapsed time exceeds its length. At 1000 the elapsed time is 0,
    // which is not more than 0; at 1001 it is 1.
    EXPECT_EQ(TimeWait.Active, 1u);
    EXPECT_EQ(TimeWait.Length, 0u);
    FrameAt(1001);
    EXPECT_EQ(TimeWait.Length, 600000u) << "the wait ended and the next command ran";
}

// ---- the timer --------------------------------------------------------------------------------------

TEST_F(Waits, TheTimerCountsAndMovesBack) {
    // START, ADD 500, GET into 20000; 200 ms later GET into 20001.
    One(Code().op(0x38).op(0x3c).imm32(500).setvar(20000).op(0x3b).op(0x08).imm32(200).setvar(20001).op(0x3b));
    for (int n = 0; n < 8 && CurOpcode != 0x08; n++) FrameAt(1000);
    // The timer is kept as a start time. Started at 1000 and moved back by 500 it becomes 500, so
    // reading it at 1000 gives 1000 - 500 = 500.
    EXPECT_EQ(ScriptTimer, 500u);
    EXPECT_EQ(IntVars[20000], 500);
    for (u32 t = 1001; t <= 1300 && IntVars[20001] == 0; t++) FrameAt(t);
    // The wait ends at 1201, where the destination is chosen; the timer is
    // read at the next iteration.
    EXPECT_EQ(IntVars[20001], 702);
}

TEST_F(Waits, TheTimersWaitEndsOnceTheTimerPassesItsLength) {
    One(Code().op(0x38).op(0x39).imm32(1000));
    for (int n = 0; n < 4; n++) FrameAt(1000);
    ASSERT_EQ(TimerWait.Active, 1u);
    // Started at 1000, the timer reads exactly 1000 here, which does not yet pass the length; at
    // 2001 it reads 1001 and the wait ends.
    FrameAt(2000);
    EXPECT_EQ(TimerWait.Active, 1u);
    FrameAt(2001);
    EXPECT_EQ(TimerWait.Active, 0u);

    // Moved back by its length, the wait ends at the next iteration.
    One(Code().op(0x38).op(0x3c).imm32(1000).op(0x39).imm32(1000));
    // Started at 5000 and moved back to 4000, the timer already reads 1000 when the wait begins,
    // so a single unit more at 5001 ends it.
    for (int n = 0; n < 6; n++) FrameAt(5000);
    ASSERT_EQ(CurOpcode, 0x39);
    FrameAt(5001);
    EXPECT_EQ(TimerWait.Active, 0u);
}

TEST_F(Waits, EachContextHasItsOwnTimer) {
    ScriptTimer = 100;
    // The command is called directly for the system scene; it must store the current 1000 in that
    // context's timer and leave the scenario's 100 alone.
    ScriptContext = 1;
    CMD_TIMERSTART();
    EXPECT_EQ(ScriptTimer2nd, 1000u);
    EXPECT_EQ(ScriptTimer, 100u);
}

// ---- the pointer ------------------------------------------------------------------------------------

struct PointerCase {
    const char* name;
    i32 x, y;
    bool seen;
};

class Pointer : public Waits, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(Pointer, IsReadOnlyInsideThePicture) {
    const PointerCase& k = GetParam();
    // 99 is not an expected result in any case, so a variable the command failed to write shows
    // up.
    IntVars[20000] = IntVars[20001] = IntVars[20002] = 99;
    One(Code().op(0x49).r16(20000).r16(20001).r16(20002));
    HL_MouseMove(MainWnd, k.x, k.y);
    PumpAsTheLoopDoes();
    FrameAt(1000);
    // The window records the position even outside the picture, as at 700, 500; the -1 values come
    // from the command's own check.
    ASSERT_EQ(MouseX, k.x);
    ASSERT_EQ(MouseY, k.y);
    EXPECT_EQ(IntVars[20000], k.seen ? k.x : -1);
    EXPECT_EQ(IntVars[20001], k.seen ? k.y : -1);
    EXPECT_EQ(IntVars[20002], 0);
}

// The border pixels count as outside: x must lie in 1 to 638 and y in 1 to 478.
const PointerCase PointerCases[] = {
    {"Middle", 320, 240, true},       {"TopLeftInside", 1, 1, true},   {"BottomRightInside", 638, 478, true},
    {"LeftBorder", 0, 240, false},    {"TopBorder", 320, 0, false},    {"RightBorder", 639, 240, false},
    {"BottomBorder", 320, 479, false}, {"Outside", 700, 500, false},
};
INSTANTIATE_TEST_SUITE_P(Positions, Pointer, ::testing::ValuesIn(PointerCases),
                         [](const ::testing::TestParamInfo<PointerCase>& i) { return std::string(i.param.name); });

TEST_F(Waits, ThePointerReadsTheButtonsHeld) {
    One(Code().op(0x49).r16(20000).r16(20001).r16(20002));
    HL_MouseMove(MainWnd, 100, 120);
    HL_MouseButton(MainWnd, WM_RBUTTONDOWN, 100, 120);
    PumpAsTheLoopDoes();
    FrameAt(1000);
    EXPECT_EQ(IntVars[20000], 100);
    EXPECT_EQ(IntVars[20001], 120);
    // 2 stands for the right button held alone.
    EXPECT_EQ(IntVars[20002], 2);
    // Released again so that the held button does not carry over into a later test.
    HL_MouseButton(MainWnd, WM_RBUTTONUP, 100, 120);
    PumpAsTheLoopDoes();
}

TEST_F(Waits, AnotherWindowInFrontHidesThePointer) {
    static const OS_WNDCLASS cls = {"WaitsOther", OS_DefWindowProc, 0, 0, nullptr};
    OS_RegisterClass(&cls);  // 0 when an earlier test registered it
    OS_HWND other = OS_CreateWindowEx(0, "WaitsOther", "other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, 0, 0,
                                      nullptr);
    ASSERT_TRUE(other);
    OS_SetFocus(other);
    ASSERT_NE(OS_GetForegroundWindow(), MainWnd);
    One(Code().op(0x49).r16(20000).r16(20001).r16(20002));
    HL_MouseMove(MainWnd, 320, 240);
    PumpAsTheLoopDoes();
    FrameAt(1000);
    // The position still arrives, so the -1 values below are due to the window in front and not to
    // a lost move.
    EXPECT_EQ(MouseX, 320);
    EXPECT_EQ(IntVars[20000], -1);
    EXPECT_EQ(IntVars[20001], -1);
    EXPECT_EQ(IntVars[20002], 0);
    OS_SetFocus(MainWnd);
    OS_DestroyWindow(other);
}

TEST_F(Waits, WhileTheSaveScreenRunsOnlyItReadsThePointer) {
    HL_MouseMove(MainWnd, 200, 100);
    PumpAsTheLoopDoes();
    // The contexts are stepped directly here instead of through a frame, so the position is also
    // set by hand.
    MouseX = 200;
    MouseY = 100;
    SysSceneActive = 1;
    Code c = Code().op(0x49).r16(20000).r16(20001).r16(20002);
    WriteBytes(Folder(TxtFolder) + "SEEN0010.TXT", c.bytes());
    for (u32 context : {0u, 1u}) {
        if (context)
            SceneNumber2nd = 10, ScriptPc2nd = 2;
        else
            SceneNumber = 10, ScriptPc = 2;
        ASSERT_TRUE(SUB_LoadScene(context));
        // Set again after the load, so that the system scene counts as running whatever loading
        // did to the flag.
        SysSceneActive = 1;
        SUB_StepContext(context);
        EXPECT_EQ(IntVars[20000], context ? 200 : -1) << context;
        EXPECT_EQ(IntVars[20001], context ? 100 : -1) << context;
    }
}

TEST_F(Waits, TrackingStartsWithThePointerAndEndsWithEveryVariableReset) {
    HL_MouseMove(MainWnd, 50, 60);
    PumpAsTheLoopDoes();
    MouseX = 50;
    MouseY = 60;
    // 7 marks a variable the commands have not touched; after the first step it must remain in the
    // press variables.
    for (u16 v = 20000; v < 20009; v++) IntVars[v] = 7;
    Code c = Code().op(0x4a);
    for (u16 v = 20000; v < 20009; v++) c.r16(v);
    One(c.op(0x4b));
    Steps(1);
    EXPECT_EQ(MouseTrack.On, 1u);
    EXPECT_EQ(IntVars[20000], 50);
    EXPECT_EQ(IntVars[20001], 60);
    EXPECT_EQ(IntVars[20002], 0);
    EXPECT_EQ(IntVars[20003], 7) << "the press variables wait for a press";
    Steps(1);
    EXPECT_EQ(MouseTrack.On, 0u);
    // The nine variables form three groups of x, y and a state; ending the tracking resets each
    // group to -1, -1, 0.
    const i32 reset[] = {-1, -1, 0, -1, -1, 0, -1, -1, 0};
    for (u16 k = 0; k < 9; k++) EXPECT_EQ(IntVars[20000 + k], reset[k]) << k;
}

}  // namespace
