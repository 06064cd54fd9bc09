// Pages: the read marks and their write-through, skipping that stops at
// unread text, the page end with its voices, waits and closes, the timed
// page wait and auto mode in the frame loop, the page advance of the idle
// pass while skipping, and the backlog ring.
#include <string>

#include "message_fixture.h"

namespace {

class Pages : public MessageTest {
   protected:
    // The offset of scene s's mark byte k in the system save file.
    static u32 MarkAt(u32 scene, u32 k) { return SYSSAVE_MARKS_OFFSET + scene * ReadFlagBytes + k; }
    // Puts a mark byte into the file (before the scene is loaded).
    void PokeMark(u32 scene, u32 k, u8 v) {
        std::string path = Folder(SaveFolder) + "TALVEK35.SAV";
        std::vector<u8> b = ReadBytes(path);
        ASSERT_LT(MarkAt(scene, k), b.size());
        b[MarkAt(scene, k)] = v;
        WriteBytes(path, b);
    }
    // A scene of one page of text that waits for message m.
    void OnePage(u16 scene, u16 m, const char* text = "abc") {
        Code c;
        Msg(c, Text(text));
        WaitPage(c, m);
        c.op(0x08).imm32(600000);  // then waits ten minutes
        Play(scene, c);
    }
    // The frame loop's release of a backlog button or key after a step.
    static void Release() { SYS_PassBacklogButtons(); }
};

// ---- read marks ---------------------------------------------------------------------------

// Message 11 of scene 3: bit 3 of mark byte 1, written at once; a second
// page wait of it writes nothing and finds it read.
TEST_F(Pages, AReadMarkIsSetOnceAndWrittenThrough) {
    ASSERT_EQ(ReadFlagBytes, 100);
    OnePage(3, 11);
    Steps(2);
    EXPECT_EQ(ReadFlags[1], 0x08);
    EXPECT_EQ(SaveByte(MarkAt(3, 1)), 0x08);
    EXPECT_EQ(MsgAlreadyRead, 0u);
    // Loaded again, the mark comes from the file; a change there shows that
    // nothing is written the second time.
    OnePage(3, 11);
    PokeMark(3, 1, 0x88);
    Steps(1);
    EXPECT_EQ(MsgAlreadyRead, 1u) << "found by the look-ahead";
    MsgAlreadyRead = 0;
    Steps(1);
    EXPECT_EQ(MsgAlreadyRead, 1u) << "found by the mark";
    EXPECT_EQ(SaveByte(MarkAt(3, 1)), 0x88);
}

// A message number beyond the scene's marks is unread and writes nothing.
TEST_F(Pages, AMessageBeyondTheMarksCountsAsUnread) {
    std::vector<u8> before = ReadBytes(Folder(SaveFolder) + "TALVEK35.SAV");
    OnePage(3, 60000);
    Steps(2);
    EXPECT_EQ(MsgAlreadyRead, 0u);
    EXPECT_EQ(PageWait, 1u);
    EXPECT_EQ(ReadBytes(Folder(SaveFolder) + "TALVEK35.SAV"), before);
    // Scenes of 10000 and above keep no marks in the file.
    OnePage(10000, 1);
    Steps(2);
    EXPECT_EQ(ReadBytes(Folder(SaveFolder) + "TALVEK35.SAV"), before);
}

// Loading a scene forgets whether the last message was read.
TEST_F(Pages, ASceneLoadClearsTheReadState) {
    MsgAlreadyRead = 1;
    OnePage(3, 11);
    EXPECT_EQ(MsgAlreadyRead, 0u);
}

// ---- skipping ----------------------------------------------------------------------------------

struct SkipCase {
    const char* label;
    u32 skipMode, holdSkip, allowed, read;
    u32 skipModeAfter;  // after the message's look-ahead
    u32 pageEnds;       // at the page wait
};

class Skipping : public Pages, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(Skipping, StopsAtUnreadTextUnlessAllowed) {
    const SkipCase& k = GetParam();
    if (k.read) PokeMark(3, 0, 0x02);  // message 1
    OnePage(3, 1);
    SkipMode = k.skipMode;
    HoldSkip = k.holdSkip;
    SkipUnreadAllowed = k.allowed;
    Steps(1);
    EXPECT_EQ(SkipMode, k.skipModeAfter);
    Steps(1);
    EXPECT_EQ(PageWait, k.pageEnds ? 0u : 1u);
    EXPECT_EQ(BacklogIndex, k.pageEnds ? 1 : 0);
    if (!k.pageEnds) {
        // A plain click ends it.
        HoldSkip = SkipMode = 0;
        SUB_PageNext();
        EXPECT_EQ(PageWait, 0u);
    }
}

const SkipCase SkipCases[] = {
    {"SkipModeStopsBeforeUnread", 1, 0, 0, 0, 0, 0},
    {"SkipModeGoesOnWhenAllowed", 1, 0, 1, 0, 1, 1},
    {"SkipModeGoesOnOverReadText", 1, 0, 0, 1, 1, 1},
    {"HeldSkipWaitsAtUnread", 0, 1, 0, 0, 0, 0},
    {"HeldSkipEndsReadPages", 0, 1, 0, 1, 0, 1},
    {"HeldSkipEndsPagesWhenAllowed", 0, 1, 1, 0, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, Skipping, ::testing::ValuesIn(SkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& i) { return i.param.label; });

// The idle pass advances the page on every pass while skipping.
TEST_F(Pages, TheIdlePassAdvancesPagesWhileSkipping) {
    SkipUnreadAllowed = 1;
    OnePage(3, 1);
    Steps(2);
    ASSERT_EQ(PageWait, 1u);
    SYS_IdlePass();
    EXPECT_EQ(PageWait, 1u) << "not while not skipping";
    HoldSkip = 1;
    SYS_IdlePass();
    EXPECT_EQ(PageWait, 0u);
    EXPECT_EQ(BacklogIndex, 1);
}

// ---- the page end --------------------------------------------------------------------------

// Every voice stops on a page end except one the script waits for, buffer
// or not; the ducked volumes come back.
TEST_F(Pages, APageEndStopsTheVoicesNotWaitedFor) {
    HasVoice = 1;
    static int buffer;
    SndChannels[11].Buffer = (OS_HDSBUFFER)&buffer;
    SndChannels[12].ScriptWait = 1;
    SUB_PageNext();
    for (u32 k = SND_VOICE_FIRST; k <= SND_VOICE_LAST; k++) {
        EXPECT_EQ(SndChannels[k].StopRequest, k == 12 ? 0u : 1u) << k;
        EXPECT_EQ(SndChannels[k].StopWait, k == 12 ? 0u : 1u) << k;
    }
    EXPECT_EQ(VoiceFinished, 1u);
    EXPECT_EQ(SndChannels[3].StopRequest, 0u) << "effects play on";
    SndChannels[11].Buffer = nullptr;
}

TEST_F(Pages, WithoutAVoiceNothingStops) {
    HasVoice = 1;
    SUB_PageNext();
    for (u32 k = SND_VOICE_FIRST; k <= SND_VOICE_LAST; k++) EXPECT_EQ(SndChannels[k].StopRequest, 0u);
    EXPECT_EQ(VoiceFinished, 0u);
}

// A click while the page is still revealed shows it whole (when the reader
// may skip it) and ends no wait.
TEST_F(Pages, AClickDuringTheRevealShowsThePage) {
    TextSpeed = 100;
    OnePage(3, 1, "abcdef");
    Steps(1);
    MainWait = 1;
    SUB_PageNext();
    EXPECT_EQ(TextCellsShown, 0) << "unread and not allowed";
    EXPECT_EQ(MsgTextWait, 1u);
    SkipUnreadAllowed = 1;
    SUB_PageNext();
    EXPECT_EQ(TextCellsShown, 6);
    EXPECT_EQ(MsgTextWait, 0u);
    EXPECT_EQ(MainWait, 1u);
}

// Without a page wait a click ends the click wait and the skippable waits.
TEST_F(Pages, AClickEndsTheSkippableWaits) {
    MainWait = 1;
    TimeWait = {1, 100, 0, 0};
    TimerWait = {1, 100, 1};
    SUB_PageNext();
    EXPECT_EQ(MainWait, 0u);
    EXPECT_EQ(TimeWait.Active, 0u);
    EXPECT_EQ(TimerWait.Active, 1u) << "not skippable";
}

TEST_F(Pages, NothingReachesThePageWhileTheBacklogIsShown) {
    OnePage(3, 1);
    Steps(2);
    BacklogActive = 1;
    PageTimeWait = 1;
    MoviePlaying = 1;
    SUB_PageNext();
    EXPECT_EQ(PageWait, 1u);
    EXPECT_EQ(PageTimeWait, 0u);
    EXPECT_EQ(MovieStopRequest, 0u);
    BacklogActive = 0;
    SUB_PageNext();
    EXPECT_EQ(MovieStopRequest, 1u);
}

// With auto close the finished page is taken away before the next command
// above 4; without it the next text starts a new page; the second operand
// of the message mode keeps the page shown.
TEST_F(Pages, WhatThePageEndLeavesForTheNextPage) {
    struct Case {
        u32 autoClose, keep;
        u32 namePending, textPending, newPage;
    };
    for (const Case& k : {Case{1, 0, 1, 1, 0}, Case{1, 1, 0, 0, 0}, Case{0, 0, 0, 0, 1}}) {
        OnePage(3, 1);
        MsgAutoClose = k.autoClose;
        MsgKeepOnPageEnd = k.keep;
        NameClosePending = TextClosePending = NewPagePending = 0;
        Steps(2);
        SUB_PageNext();
        EXPECT_EQ(NameClosePending, k.namePending);
        EXPECT_EQ(TextClosePending, k.textPending);
        EXPECT_EQ(NewPagePending, k.newPage);
        EXPECT_EQ(TextCellsDrawn, k.autoClose ? 0u : 3u);
        EXPECT_EQ(PageCharCount, 0);
        EXPECT_EQ(WaitIconSaved, 0u);
    }
}

// A new page with text goes into the ring; one without text is left alone.
TEST_F(Pages, NewPagePushesOnlyAPageWithText) {
    Code c;
    c.op(0x07);
    Msg(c, Text("abc"));
    c.op(0x07);
    Play(3, c);
    ScriptYield = 0;
    Steps(1);
    EXPECT_EQ(ScriptYield, 1u);
    EXPECT_EQ(BacklogIndex, 0);
    Steps(2);
    EXPECT_EQ(BacklogIndex, 1);
    EXPECT_EQ(BacklogPage[0].TextEnd - BacklogPage[0].TextStart, 3u);
    EXPECT_EQ(PageHasText, 0u);
    EXPECT_EQ(TextStart, (u32)PAGE_CELLS_MAX) << "the next slot of the ring";
    EXPECT_EQ(TextEnd, (u32)PAGE_CELLS_MAX);
}

// ---- the frame loop ------------------------------------------------------------------------------

// The timed page wait ends the page once its time has passed.
TEST_F(Pages, ATimedPageEndsByItself) {
    Code c;
    Msg(c, Text("abc"));
    c.op(0x04).r16(1).imm32(500);
    c.op(0x08).imm32(600000);
    Play(3, c);
    MsgScriptShown = 0;  // no reveal to wait for
    HL_SetTime(200000);
    for (int k = 0; k < 3; k++) SYS_GameFrame();
    ASSERT_EQ(PageTimeWait, 1u);
    ASSERT_EQ(PageWait, 1u);
    u32 start = PageTimeStart;
    HL_SetTime(start + 500);
    SYS_GameFrame();
    EXPECT_EQ(PageWait, 1u);
    HL_SetTime(start + 501);
    SYS_GameFrame();
    EXPECT_EQ(PageTimeWait, 0u);
    EXPECT_EQ(PageWait, 0u);
    EXPECT_EQ(BacklogIndex, 1);
}

// Auto mode ends a page once its time has passed and no voice speaks.
TEST_F(Pages, AutoModeWaitsForTheVoice) {
    OnePage(3, 1, "abcd");
    MsgScriptShown = 0;  // no reveal to wait for
    AutoMode = 1;
    AutoWait = 100;
    HasVoice = 1;
    VoicePending = 1;
    HL_SetTime(200000);
    for (int k = 0; k < 3; k++) SYS_GameFrame();
    ASSERT_EQ(PageWait, 1u);
    ASSERT_EQ(AutoDeadline, AutoTextStart + 400);
    HL_SetTime(AutoDeadline + 1);
    SYS_GameFrame();
    EXPECT_EQ(PageWait, 1u) << "a voice is still to start";
    VoicePending = 0;
    SYS_GameFrame();
    EXPECT_EQ(PageWait, 0u);
}

// ---- the backlog ----------------------------------------------------------------------------

class Backlog : public Pages {
   protected:
    // Pages "p0", "p1", ... each ended by a click.
    void Pages_(u32 n) {
        Code c;
        for (u32 k = 0; k < n; k++) {
            Msg(c, Text(("p" + std::to_string(k)).c_str()));
            WaitPage(c, (u16)k);
        }
        c.op(0x08).imm32(600000);
        Play(3, c);
        for (u32 k = 0; k < n; k++) {
            Steps(2);
            ASSERT_EQ(PageWait, 1u) << k;
            if (k + 1 < n) SUB_PageNext();
        }
    }
    // The text of the page shown.
    static std::string Shown() {
        std::string s;
        for (u32 i = TextStart; i < TextEnd; i++) s += (char)TextGlyphs[i].Byte1;
        return s;
    }
    void Back() {
        SUB_BacklogBack();
        Release();
    }
    void Forward() {
        SUB_BacklogNext();
        Release();
    }
};

// Three pages back from the fourth reach the first; a fourth step does
// nothing; three steps forward come back and the third leaves the view.
TEST_F(Backlog, PagesBackToTheFirstAndForwardAgain) {
    Pages_(4);
    ASSERT_EQ(BacklogIndex, 3);
    ASSERT_EQ(Shown(), "p3");
    for (const char* want : {"p2", "p1", "p0", "p0"}) {
        Back();
        EXPECT_EQ(Shown(), want);
        EXPECT_EQ(BacklogActive, 1u);
    }
    EXPECT_EQ(BacklogIndex, 0);
    for (const char* want : {"p1", "p2"}) {
        Forward();
        EXPECT_EQ(Shown(), want);
    }
    Forward();
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(Shown(), "p3");
    EXPECT_EQ(BacklogIndex, 3);
    EXPECT_EQ(TextCellsDrawn, 2u);
    EXPECT_EQ(TextShowAll, 1u);
}

// A held key or button steps once until the frame loop releases it.
TEST_F(Backlog, OneStepPerPress) {
    Pages_(4);
    SUB_BacklogBack();
    SUB_BacklogBack();
    EXPECT_EQ(Shown(), "p2");
    Release();
    SUB_BacklogBack();
    EXPECT_EQ(Shown(), "p1");
}

// After 100 pushes the ring has wrapped; from live index 5 it pages back 99
// times (4 down to 0, then 99 down to 6) and the 100th step does nothing.
TEST_F(Backlog, TheRingHoldsAHundredPages) {
    Pages_(101);
    EXPECT_EQ(BacklogIndex, 0);
    EXPECT_EQ(BacklogWrapped, 1u);
    EXPECT_EQ(Shown(), "p100");
    // Five pages more: p100 at index 0, q0 to q3 at 1 to 4, q4 live at 5.
    Code c;
    for (u32 k = 0; k < 5; k++) {
        Msg(c, Text(("q" + std::to_string(k)).c_str()));
        WaitPage(c, 0);
    }
    c.op(0x08).imm32(600000);
    SUB_PageNext();
    Play(4, c);
    for (u32 k = 0; k < 4; k++) {
        Steps(2);
        SUB_PageNext();
    }
    Steps(2);
    ASSERT_EQ(BacklogIndex, 5);
    ASSERT_EQ(Shown(), "q4");
    // Back: indices 4 down to 0, then 99 down to 6.
    auto pageAt = [](u32 index) {
        return index >= 1 && index <= 4 ? "q" + std::to_string(index - 1) : "p" + std::to_string(index ? index : 100);
    };
    for (u32 k = 1; k <= 99; k++) {
        Back();
        u32 index = (105 - k) % 100;
        EXPECT_EQ(BacklogIndex, index) << k;
        ASSERT_EQ(Shown(), pageAt(index)) << k;
    }
    Back();
    EXPECT_EQ(BacklogIndex, 6) << "the oldest page";
    for (u32 k = 1; k < 99; k++) {
        Forward();
        ASSERT_EQ(BacklogActive, 1u) << k;
    }
    Forward();
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(BacklogIndex, 5);
    EXPECT_EQ(Shown(), "q4");
}

TEST_F(Backlog, NoOlderPageNoView) {
    OnePage(3, 1);
    Steps(2);
    SUB_BacklogBack();
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(BacklogBackDone, 1u);
    // Forward outside the view releases the button.
    BacklogFwdArmed = 1;
    SUB_BacklogNext();
    EXPECT_EQ(BacklogFwdArmed, 0u);
    EXPECT_EQ(WindowRedraw, 1u);
    // Leaving a view that is not shown changes nothing.
    u32 start = TextStart, end = TextEnd;
    SUB_BacklogExit();
    EXPECT_EQ(TextStart, start);
    EXPECT_EQ(TextEnd, end);
}

// The backlog keeps the name of each page.
TEST_F(Backlog, NamesComeBackWithTheirPages) {
    Code c;
    Speaker(c, Text("ユウ"), Text("「a」"));
    WaitPage(c, 1);
    Msg(c, Text("b"));
    WaitPage(c, 2);
    c.op(0x08).imm32(600000);
    Play(3, c);
    Steps(2);
    SUB_PageNext();
    Steps(2);
    ASSERT_EQ(PageHasName, 0u) << "the speaker closed the last page";
    Back();
    EXPECT_EQ(PageHasName, 1u);
    EXPECT_EQ(NameCells, 4u);
    EXPECT_EQ(NameStart, 0u);
    Forward();
    EXPECT_EQ(PageHasName, 0u);
}

}  // namespace
