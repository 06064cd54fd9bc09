// The game thread's frame loop: dispatch, busy masks, waits, the right-button
// hold, the frame interval and the sleep rule.
#include "script/sub_script.h"
#include "shell_fixture.h"

namespace {

// Runs SYS_GameFrame one call at a time against a simulated clock and a scenario made of a single
// counting command. Dispatched then tells whether a frame ran a command, which is how the busy
// flags, waits and backlog are checked. The scenario and the system scene have separate script
// positions and separate busy tests, and some flags hold both. The last tests cover the time of
// the next frame and the length of the sleeps, which depend on how the command yields.
int Dispatched = 0;
u32 YieldLeft = 1;
// Reads no operands, so the script position moves by just the two opcode bytes. YieldLeft lets a
// test choose whether the command yields.
void CountingHandler() {
    Dispatched++;
    ScriptYield = YieldLeft;
}

// A scenario of opcode 0x0100 repeated, run by a counting handler.
u8 Scenario[4096];

struct Frame : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        Dispatched = 0;
        YieldLeft = 1;
        memset(Scenario, 0, sizeof Scenario);
        // Opcodes are stored high byte first, so a 1 at each even offset followed by 0 reads as
        // 0x0100. Offsets 0 and 1 are the file header.
        for (u32 i = 2; i + 1 < sizeof Scenario; i += 2) Scenario[i] = 0x01;
        ScriptBase = Scenario;
        ScriptLength = sizeof Scenario;
        ScriptPc = 2;
        // Fills the table first; done the other way round, it could overwrite the counting
        // handler.
        SUB_FillOpcodeTable();
        OpcodeTable[0x0100] = CountingHandler;
        HL_SetTime(1000);
    }
    // OpcodeTable is global and outlives the fixture, so the handler must not stay behind for
    // other tests.
    void TearDown() override { OpcodeTable[0x0100] = nullptr; }
};

TEST_F(Frame, EachBusyMemberHoldsTheScenario) {
    struct Member {
        const char* name;
        void (*set)(u32);
    };
    // The timed entries start at 1000, the current time, and last 100000 ms, so they cannot run
    // out by themselves during the test.
    const Member members[] = {
        {"TimeWait", [](u32 v) { TimeWait.Active = v; TimeWait.Start = 1000; TimeWait.Length = 100000; }},
        {"TimerWait", [](u32 v) { TimerWait.Active = v; ScriptTimer = 1000; TimerWait.Length = 100000; }},
        {"PageTimeWait", [](u32 v) { PageTimeWait = v; PageTimeStart = 1000; PageTimeLength = 100000; }},
        {"PageWait", [](u32 v) { PageWait = v; }},
        {"SoundWait", [](u32 v) { SndChannels[4].ScriptWait = v; }},
        {"VoiceStopWait", [](u32 v) { SndChannels[12].StopWait = v; }},
        {"MusicDisc", [](u32 v) { BgmLoopState[1].DiscRetry = v; }},
        {"VoiceDisc", [](u32 v) { VoiceDiscState[7].DiscRetry = v; }},
        {"MainWait", [](u32 v) { MainWait = v; }},
        {"ImageLoadBusy", [](u32 v) { ImageLoadBusy = v; }},
        {"MaskLoadBusy", [](u32 v) { MaskLoadBusy = v; }},
        {"LayerFlipBusy", [](u32 v) { LayerFlipBusy = v; }},
        {"SnowImageLoadBusy", [](u32 v) { SnowImageLoadBusy = v; }},
        {"SnowMaskLoadBusy", [](u32 v) { SnowMaskLoadBusy = v; }},
        {"MsgTextWait", [](u32 v) { MsgTextWait = v; }},
        {"ChoiceActive", [](u32 v) { ChoiceActive = v; }},
        {"MouseWait", [](u32 v) { MouseWait.Active = v; }},
        {"EditBox0Check", [](u32 v) { EditBoxes[0].CheckBusy = v; }},
        {"EditBox1Check", [](u32 v) { EditBoxes[1].CheckBusy = v; }},
        {"MovieWait", [](u32 v) { MovieWait = v; }},
        // The screen changes' second halves wait for a fade that does not end here.
        {"LoadPending", [](u32 v) { LoadPending = v; ScreenFadeStart = 1000; ScreenFadeTime = 100000; }},
        {"LoadFinished", [](u32 v) { LoadFinished = v; }},
        {"TitlePending", [](u32 v) { TitlePending = v; ScreenFadeStart = 1000; ScreenFadeTime = 100000; }},
        {"Quitting", [](u32 v) { Quitting = v; }},
    };
    for (const Member& m : members) {
        m.set(1);
        Dispatched = 0;
        SYS_GameFrame();
        EXPECT_EQ(Dispatched, 0) << m.name;
        // Releasing the flag must let exactly one command through, which also shows that no
        // earlier entry is still holding the scenario.
        m.set(0);
        SYS_GameFrame();
        EXPECT_EQ(Dispatched, 1) << m.name << " released";
    }
}

TEST_F(Frame, ClickWaitIsOffWhileTheScriptAsksForNoClick) {
    // PageWait alone holds the scenario, as the table above checks; MsgNoClickWait cancels that.
    PageWait = 1;
    MsgNoClickWait = 1;
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
}

TEST_F(Frame, SystemSceneLoadsHoldTheScenarioOnlyWhileASystemSceneRuns) {
    ImageLoadBusy2nd = 1;
    EXPECT_EQ(SYS_ScenarioBusy(), 0);
    SysSceneActive = 1;
    EXPECT_NE(SYS_ScenarioBusy(), 0);
}

TEST_F(Frame, EachBusyMemberHoldsTheSystemScene) {
    u32* flags[] = {&TimeWait2nd.Active, &TimerWait2nd.Active, &SysWait, &MouseWait2nd.Active, &ImageLoadBusy,
                    &MaskLoadBusy, &LayerFlipBusy, &SnowImageLoadBusy, &SnowMaskLoadBusy, &ImageLoadBusy2nd,
                    &MaskLoadBusy2nd, &LayerFlipBusy2nd, &EditBoxes[0].CheckBusy, &EditBoxes[1].CheckBusy,
                    &MovieWait, &LoadPending, &TitlePending, &Quitting};
    // Nothing may be busy at the start, or the checks in the loop would pass whatever each flag
    // does.
    EXPECT_EQ(SYS_SystemSceneBusy(), 0);
    for (u32* f : flags) {
        *f = 1;
        EXPECT_NE(SYS_SystemSceneBusy(), 0);
        *f = 0;
    }
    // The system scene never waits for pages, sounds or choices.
    PageWait = ChoiceActive = LoadFinished = 1;
    SndChannels[0].ScriptWait = 1;
    EXPECT_EQ(SYS_SystemSceneBusy(), 0);
}

TEST_F(Frame, BothContextsRunSideBySideAndWaitOnTheirOwn) {
    // A header and three counting commands, so each dispatch moves ScriptPc2nd by 2.
    u8 sys[8] = {0, 0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
    ScriptBase2nd = sys;
    ScriptLength2nd = sizeof sys;
    ScriptPc2nd = 2;
    SysSceneActive = 1;
    MainWait = 1;  // the scenario waits for a click
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
    // The one dispatch came from the system scene: its position moved to 4 while the scenario
    // stayed at 2.
    EXPECT_EQ(ScriptPc, 2u);
    EXPECT_EQ(ScriptPc2nd, 4u);
    MainWait = 0;
    SysWait = 1;
    SYS_GameFrame();
    EXPECT_EQ(ScriptPc, 4u);
    EXPECT_EQ(ScriptPc2nd, 4u);
}

TEST_F(Frame, TheBacklogStopsDispatchAndTimedWaits) {
    BacklogActive = 1;
    // Start and length add up to 510, long past at time 1000, so only the backlog keeps this wait
    // active.
    TimeWait = TimeWaitRec{1, 10, 500, 1};
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 0);
    EXPECT_EQ(TimeWait.Active, 1u);
}

TEST_F(Frame, TimedWaitsEndOnceTheirTimeHasPassed) {
    // A wait ends strictly after start plus length: 1000 + 0 still waits at 1000 and ends at 1001.
    TimeWait = TimeWaitRec{1, 0, 1000, 1};
    SYS_GameFrame();  // NowMs 1000: not past the start yet
    EXPECT_EQ(TimeWait.Active, 1u);
    HL_SetTime(1001);
    SYS_GameFrame();
    EXPECT_EQ(TimeWait.Active, 0u);

    TimerWait = TimerWaitRec{1, 50, 0};
    // 1001 + 50 = 1051, so the wait still holds at 1051 and ends at 1052.
    ScriptTimer = 1001;
    HL_SetTime(1051);
    SYS_GameFrame();
    EXPECT_EQ(TimerWait.Active, 1u);
    HL_SetTime(1052);
    SYS_GameFrame();
    EXPECT_EQ(TimerWait.Active, 0u);
}

TEST_F(Frame, AWaitCommandHoldsTheScenarioForItsTime) {
    // WAIT 100 (a long immediate), then the counting command.
    const u8 s[] = {0, 0, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x64, 0x01, 0x00, 0x01, 0x00};
    memcpy(Scenario, s, sizeof s);
    SYS_GameFrame();
    EXPECT_EQ(TimeWait.Active, 1u);
    EXPECT_EQ(TimeWait.NotSkippable, 1u);
    // The wait began at 1000, so 1100 is exactly its end and still held. At 1101 it ends and the
    // next command runs in the same frame.
    HL_SetTime(1100);
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 0);
    HL_SetTime(1101);
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
}

TEST_F(Frame, RunningPastTheEndOfTheFileStopsTheGame) {
    const u8 s[] = {0, 0, 0x01, 0x00};
    ScriptBase = (u8*)s;
    ScriptLength = sizeof s;
    strcpy(GameTitle, "GAME");
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
    // The position now equals ScriptLength (4), so the frame reports the error and sets Quitting,
    // which keeps later frames from dispatching.
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
    std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "GAME");
    EXPECT_NE(boxes[0].text.find("ERROR : SUB_LoadScr : "), std::string::npos);
    EXPECT_EQ(Quitting, 1u);
    SYS_GameFrame();
    EXPECT_EQ(Dispatched, 1);
}

TEST_F(Frame, ResumePointsKeepTheOpcodesOwnOffset) {
    // Opcodes 0x0010, 0x0000 and 0x0001 lie at 2, 4 and 6. Each frame runs one, and the saved
    // offset must be that of the opcode, not of the byte after it.
    u8 s[] = {0, 0, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01};
    ScriptBase = s;
    ScriptLength = sizeof s;
    OpcodeTable[0x0000] = OpcodeTable[0x0001] = OpcodeTable[0x0010] = CountingHandler;
    for (int i = 0; i < 3; i++) SYS_GameFrame();
    EXPECT_EQ(LastSetVarPc, 2u);
    EXPECT_EQ(LastMessagePc, 4u);
    EXPECT_EQ(LastNamePc, 6u);
}

TEST_F(Frame, AFinishedPageIsTakenAwayBeforeACommandAboveFour) {
    PageHasName = PageHasText = 1;
    // The pending flags mark the name and text as finished; the 0x0100 command then clears both
    // from the page and asks for the redraws.
    NameClosePending = TextClosePending = 1;
    NextFrameTime = 100000;  // no render pass yet, which would draw and clear the flags
    SYS_GameFrame();
    EXPECT_EQ(PageHasName, 0u);
    EXPECT_EQ(PageHasText, 0u);
    EXPECT_EQ(TextRedraw, 1u);
    EXPECT_EQ(WindowRedraw, 1u);
    EXPECT_EQ(FullRedraw, 1u);
}

TEST_F(Frame, RightButtonHeldOver500msStartsSkipping) {
    RightHoldPending = 1;
    SYS_GameFrame();  // 1000: the hold starts
    EXPECT_EQ(RightHoldStart, 1000u);
    HL_SetTime(1500);
    // Exactly 500 ms is not yet over the limit; 501 ms is.
    SYS_GameFrame();
    EXPECT_EQ(HoldSkip, 0u);
    HL_SetTime(1501);
    SYS_GameFrame();
    EXPECT_EQ(HoldSkip, 1u);
    EXPECT_EQ(RightHoldPending, 0u);

    HoldSkip = 0;
    RightHoldStart = 0;
    RightHoldPending = 1;
    // With skipping not allowed, the pending hold is dropped at once and HoldSkip stays off.
    SkipAllowed = 0;
    SYS_GameFrame();
    EXPECT_EQ(RightHoldPending, 0u);
    EXPECT_EQ(HoldSkip, 0u);
}

TEST(FrameInterval, AdaptsToTheLastIterationWithinItsBounds) {
    struct Case {
        u32 dt, terms, interval, next;
    };
    // The rows fit an interval of dt * 5 / 4 held between 42 and 500, with dt / 4 more for each
    // term before the next frame. For dt 100 and 2 terms: 125, then 125 + 2 * 25 = 175.
    const Case cases[] = {
        {20, 0, 42, 42},   {20, 4, 42, 62},    {100, 0, 125, 125},
        {100, 2, 125, 175}, {600, 0, 500, 500}, {600, 1, 500, 650},
    };
    for (const Case& c : cases) {
        NowMs = 0;
        SYS_FrameIntervalScenario(c.dt, c.terms);
        EXPECT_EQ(FrameInterval, c.interval) << c.dt;
        EXPECT_EQ(NextFrameTime, c.next) << c.dt << " " << c.terms;
    }
    NowMs = 1000;
    SYS_FrameIntervalSystemScene(20);
    // The system scene adds no terms: 1000 + 42, and below 1000 + 500.
    EXPECT_EQ(NextFrameTime, 1042u);
    SYS_FrameIntervalSystemScene(600);
    EXPECT_EQ(NextFrameTime, 1500u);
}

TEST_F(Frame, SleepsFollowTheRuleAndTheShortIdleSleep) {
    struct Case {
        const char* what;
        u32 yield, dialog, skip, busy, movie;
        u32 earliest;  // the earliest sleep time; NowMs is 1000
        std::vector<u32> sleeps;
    };
    // A sleep is due once the earliest time is below 1000, so 999 is due and 1000 is not. A due
    // yield sleeps 1 ms, an open dialog adds 21, and the skip flag drops the 1 but keeps the 21. A
    // frame that dispatches nothing sleeps even when none is due.
    const Case cases[] = {
        {"yielding, due", 1, 0, 0, 0, 0, 999, {1}},
        {"yielding, due, dialog", 1, 1, 0, 0, 0, 999, {22}},
        {"skip flag set, dialog", 1, 1, 1, 0, 0, 999, {21}},
        {"skip flag set, no dialog", 1, 0, 1, 0, 0, 999, {}},
        {"yielding, not due", 1, 0, 0, 0, 0, 1000, {}},
        {"not yielding", 0, 0, 0, 0, 0, 999, {}},
        {"nothing dispatched", 1, 0, 0, 1, 0, 1000, {1}},
        {"nothing dispatched, dialog", 1, 1, 0, 1, 0, 1000, {22}},
        {"movie", 1, 0, 0, 0, 1, 999, {420}},
    };
    for (const Case& c : cases) {
        ScriptPc = 2;
        YieldLeft = c.yield;
        DialogOpen = c.dialog;
        SkipSleep = c.skip;
        MainWait = c.busy;
        MoviePlaying = c.movie;
        EarliestSleepTime = c.earliest;
        HL_SetTime(1000);
        // Discards sleeps recorded earlier, so the comparison sees only those of this frame.
        HL_TakeSleeps();
        SYS_GameFrame();
        EXPECT_EQ(HL_TakeSleeps(), c.sleeps) << c.what;
    }
}

TEST_F(Frame, TheSleepClearsTheSkipFlagAndWaits42ms) {
    SkipSleep = 1;
    DialogOpen = 1;
    EarliestSleepTime = 0;
    SYS_GameFrame();
    // The flag works for one sleep only and must be set again to skip another.
    EXPECT_EQ(SkipSleep, 0u);
    EXPECT_EQ(EarliestSleepTime, 1000u + 42u);
}

}  // namespace
