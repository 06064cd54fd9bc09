// The request hand-off between the game thread and the UI thread's idle pass.
#include "shell_fixture.h"

namespace {

// Journal of the executors in the order the idle pass calls them. Each stub appends one entry, so
// comparing the whole vector checks order and count together.
std::vector<std::string> Runs;
int LoadParameter = 0;

// Reads LoadParameter when it runs, not when the load was posted. Clearing the latch and the busy
// flag is the executor's job; work that leaves its latch set stays latched over later passes.
void ImageLoad() {
    Runs.push_back("image:" + std::to_string(LoadParameter));
    ImageLoadLatched = 0;
    ImageLoadBusy = 0;
}
void Flip() {
    Runs.push_back("flip");
    LayerFlipLatched = 0;
    LayerFlipBusy = 0;
}
void PlayLoop(u32 k) {
    Runs.push_back("play:" + std::to_string(k));
    SndChannels[k].PlayLoopLatched = 0;
    SndChannels[k].Busy = 0;
}
void PlayOnce(u32 k) {
    Runs.push_back("once:" + std::to_string(k));
    SndChannels[k].PlayOnceLatched = 0;
    SndChannels[k].Busy = 0;
}
// Touches no channel state, so flags found cleared after a stop were cleared by the pass itself.
void StopChannel5() { Runs.push_back("stop:5"); }

struct HandOff : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        Runs.clear();
        LoadParameter = 0;
        LoadExecutorTable[LOAD_IMAGE] = ImageLoad;
        LoadExecutorTable[LOAD_FLIP] = Flip;
        SoundExecutorTable[SND_REQ_PLAY_LOOP] = PlayLoop;
        SoundExecutorTable[SND_REQ_PLAY_ONCE] = PlayOnce;
        // This table is indexed by channel, while the sound executors above are indexed by request
        // kind and get the channel as argument.
        SndStreamStopTable[5] = StopChannel5;
    }
};

TEST_F(HandOff, TwoLoadsOfOneContextBeforeAPassRunOnceWithTheSecondParameters) {
    LoadParameter = 1;
    ImageLoadRequest = 1;
    ImageLoadBusy = 1;
    LoadParameter = 2;
    // The request is a flag, not a counter: setting it again before a pass merges both posts, and
    // the parameter is already 2 when the work runs.
    ImageLoadRequest = 1;
    SYS_IdlePass();
    SYS_IdlePass();
    EXPECT_EQ(Runs, (std::vector<std::string>{"image:2"}));
    EXPECT_EQ(ImageLoadBusy, 0u);
}

TEST_F(HandOff, AFlipPostedWithItsLoadRunsOnePassLater) {
    ImageLoadRequest = ImageLoadBusy = 1;
    LayerFlipRequest = LayerFlipBusy = 1;
    SYS_IdlePass();
    EXPECT_EQ(Runs, (std::vector<std::string>{"image:0"}));
    // Still busy after the first pass, so a thread waiting on the flip keeps waiting.
    EXPECT_EQ(LayerFlipBusy, 1u);
    SYS_IdlePass();
    EXPECT_EQ(Runs, (std::vector<std::string>{"image:0", "flip"}));
}

TEST_F(HandOff, ARequestArrivingWhileItsKindIsLatchedIsTakenByTheRunningWork) {
    // The executor is missing, so the work stays latched.
    LoadExecutorTable[LOAD_IMAGE] = nullptr;
    ImageLoadRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ((u32)ImageLoadLatched, 1u);
    ImageLoadRequest = 1;
    SYS_IdlePass();
    // The second request is consumed without a second latch, so it leaves no extra run behind.
    EXPECT_EQ(ImageLoadRequest, 0u);
    EXPECT_EQ((u32)ImageLoadLatched, 1u);
}

TEST_F(HandOff, ABusyChannelKeepsItsRequestUntilBusyClears) {
    SndChannels[3].Busy = 1;
    SndChannels[3].PlayOnceRequest = 1;
    SYS_IdlePass();
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(SndChannels[3].PlayOnceRequest, 1u);
    SndChannels[3].Busy = 0;
    SYS_IdlePass();
    EXPECT_EQ(Runs, (std::vector<std::string>{"once:3"}));
    EXPECT_EQ(SndChannels[3].PlayOnceRequest, 0u);
}

TEST_F(HandOff, StopAndPlayLatchedTogetherRunPlayFirstThenStop) {
    SndChannels[5].StopRequest = 1;
    SndChannels[5].PlayLoopRequest = 1;
    SndChannels[5].StopWait = 1;
    SndChannels[5].FadingOut = 1;
    SYS_IdlePass();
    EXPECT_EQ(Runs, (std::vector<std::string>{"play:5", "stop:5"}));
    EXPECT_EQ(SndChannels[5].Busy, 0u);
    EXPECT_EQ(SndChannels[5].StopWait, 0u);
    EXPECT_EQ(SndChannels[5].FadingOut, 0u);
}

TEST_F(HandOff, AVoiceStartAsksForDuckingOnlyWhenNotDuckedYet) {
    VoiceStarted = 1;
    SYS_IdlePass();
    EXPECT_EQ((u32)DuckRequest, 1u);
    DuckRequest = 0;
    VoiceDuckActive = 1;
    VoiceStarted = 1;
    SYS_IdlePass();
    EXPECT_EQ((u32)DuckRequest, 0u);
    // The start flag is consumed even when no ducking is asked for.
    EXPECT_EQ(VoiceStarted, 0u);
}

TEST(IdleSleep, FollowsDialogsMoviesAndLatchedLoads) {
    struct Case {
        u32 dialog, movie, loads, ms;
    };
    // From a base of 2 ms a dialog adds 21 and a movie 42, so both give 2 + 21 + 42 = 65; a
    // latched load alone gives 0.
    const Case cases[] = {{0, 0, 0, 2}, {0, 0, 1, 0}, {1, 0, 0, 23}, {0, 1, 0, 44}, {1, 1, 0, 65}};
    for (const Case& c : cases)
        EXPECT_EQ(SYS_IdleSleepMs(c.dialog, c.movie, c.loads), c.ms) << c.dialog << c.movie << c.loads;
}

TEST_F(HandOff, APassSleepsByWhatIsLatchedAndOpen) {
    SYS_IdlePass();
    LoadExecutorTable[LOAD_MASK] = nullptr;  // the mask load stays latched
    MaskLoadRequest = 1;
    SYS_IdlePass();
    // No executor clears this latch, so it is dropped by hand to let the third pass see only the
    // dialog: 23.
    MaskLoadLatched = 0;
    DialogOpen = 1;
    SYS_IdlePass();
    EXPECT_EQ(HL_TakeSleeps(), (std::vector<u32>{2, 0, 23}));
}

}  // namespace
