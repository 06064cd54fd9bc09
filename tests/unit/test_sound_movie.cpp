// Movie playback: the two players the DirectX version chooses, their ends,
// loops and failures, as the idle pass drives them on the test clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_movie.h"
#include "shell/sys_input.h"
#include "shell_fixture.h"
#include "sound/snd_sound.h"

namespace {

// Plays movies by writing the request globals a script command would write, then running idle
// passes that open, end or stop the movie. DxVersion decides the player: 0x801 gives method 1,
// whose window is MovieVideoWindow, and 0x700 gives method 2, whose window is MciWndHandle. Time
// is the test clock, which moves on as idle passes sleep. MovieMethod outlives a movie that has
// played, so a test that tries both versions has to set it back to 0 between rounds.
struct Movies : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
    }
    // Some tests end with a 5000 ms movie still playing, so the stop here keeps its window from
    // outliving the test.
    void TearDown() override { MOV_Shutdown(); }

    // A headless movie file in the game's movie folder.
    void Put(const char* name, const std::string& content) {
        WriteBytes(UseTestGame() + "/Mov/" + name, std::vector<u8>(content.begin(), content.end()));
    }
    // What the movie commands write: the path and the request.
    void Ask(const char* name, u32 loop, u32 wait) {
        // Nothing opens here: the request waits for the next idle pass, which takes it and sets
        // MovieStartRequest back to 0. An empty name still leaves the folder in the path.
        snprintf(MovieFilePath, sizeof MovieFilePath, "%s%s", MovFolder, name);
        MovieStartRequest = 1;
        MovieLoop = loop;
        MovieWait = wait;
    }
    // Idle passes (each sleeps, so the clock moves on) with the messages
    // between them, for at least ms of the clock.
    void RunFor(u32 ms) {
        u32 end = OS_timeGetTime() + ms;
        // The signed difference survives a wrap of the 32-bit clock: with end at 0x10 and the
        // clock at 0xFFFFFFF8 it is -24, so the loop goes on, where a plain comparison would stop
        // at once.
        while ((i32)(OS_timeGetTime() - end) < 0) {
            PumpAsTheLoopDoes();
            SYS_IdlePass();
        }
        PumpAsTheLoopDoes();
    }
    // Follows the player chosen last, even after its movie has ended, so a result of 0 then means
    // that this player's window is gone.
    OS_HWND Shown() { return MovieMethod == 2 ? MciWndHandle : MovieVideoWindow; }
};

TEST_F(Movies, AVideoWindowMovieCoversTheGameAreaAndItsEndReleasesTheScript) {
    Put("OP.MPG", "HLMOVIE 320 240 1000 0x3366CC");
    Ask("OP.MPG", 0, 1);
    SYS_IdlePass();
    ASSERT_EQ(MoviePlaying, 1u);
    EXPECT_EQ(MovieMethod, 1);
    EXPECT_EQ(MovieStartRequest, 0u);
    OS_HWND video = MovieVideoWindow;
    ASSERT_TRUE(OS_IsWindowVisible(video));
    OS_RECT rc;
    OS_GetClientRect(video, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    PumpAsTheLoopDoes();
    i32 w = 0, h = 0;
    std::vector<u32> img = HL_WindowImage(video, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(img[0], 0xFF3366CCu) << "the frame, stretched over the window";
    // Index 479 * 640 + 639 = 307199 is the last pixel. Together with the first one it shows that
    // the 320 by 240 frame reaches both opposite corners.
    EXPECT_EQ(img[(size_t)479 * 640 + 639], 0xFF3366CCu);

    // Taking the sleeps empties the record, so the comparison below sees the sleep of one pass
    // alone.
    HL_TakeSleeps();
    SYS_IdlePass();
    EXPECT_EQ(HL_TakeSleeps(), std::vector<u32>{44}) << "the idle pass sleeps longer while a movie runs";

    // The movie lasts 1000 ms. After 500 it must still hold the script, and 600 more bring the
    // clock to at least 1100, past its end.
    RunFor(500);
    EXPECT_EQ(MoviePlaying, 1u);
    EXPECT_EQ(MovieWait, 1u);
    RunFor(600);
    EXPECT_EQ(MoviePlaying, 0u);
    EXPECT_EQ(MovieWait, 0u) << "the waiting script goes on";
    EXPECT_FALSE(OS_IsWindow(video));
    EXPECT_EQ(MovieVideoWindow, 0u);
    EXPECT_EQ(MovieMethod, 1) << "the player stays chosen";
    HL_TakeSleeps();
    SYS_IdlePass();
    EXPECT_EQ(HL_TakeSleeps(), std::vector<u32>{2});
}

TEST_F(Movies, ALoopingMovieRestartsUntilItIsStopped) {
    for (u32 dx : {0x801u, 0x700u}) {
        SCOPED_TRACE(dx);
        DxVersion = dx;
        // The player chosen in the first round would otherwise still be 1 when the second round
        // expects 2.
        MovieMethod = 0;
        Put("LOOP.MPG", "HLMOVIE 640 480 100");
        Ask("LOOP.MPG", 1, 0);
        RunFor(1000);
        EXPECT_EQ(MoviePlaying, 1u) << "ten ends, each back to the start";
        EXPECT_EQ(MovieStopRequest, 0u);
        EXPECT_EQ(MovieMethod, dx == 0x801 ? 1 : 2);
        EXPECT_TRUE(OS_IsWindowVisible(Shown()));
        MovieStopRequest = 1;  // CMD_MOVIESTOP, or an advance
        SYS_IdlePass();
        EXPECT_EQ(MoviePlaying, 0u);
        EXPECT_EQ(Shown(), 0u);
    }
}

TEST_F(Movies, AnMciMovieEndsThroughItsModeNotification) {
    DxVersion = 0x700;
    Put("ED.AVI", "HLMOVIE 320 240 200");
    Ask("ED.AVI", 0, 1);
    SYS_IdlePass();
    ASSERT_EQ(MoviePlaying, 1u);
    EXPECT_EQ(MovieMethod, 2);
    // The source rectangle keeps the movie's own width of 320, although the window shows it zoomed
    // to 640.
    EXPECT_EQ(MciSourceRect.right, 320);
    OS_HWND wnd = MciWndHandle;
    RunFor(150);
    EXPECT_EQ(MovieStopRequest, 0u);
    // Moving the clock directly runs no idle pass. The pump can then be seen to do nothing but
    // raise MovieStopRequest; closing the window and releasing the script is left to the pass
    // after it.
    HL_AdvanceTime(100);
    PumpAsTheLoopDoes();  // MCIWNDM_NOTIFYMODE, MCI_MODE_STOP
    EXPECT_EQ(MovieStopRequest, 1u);
    SYS_IdlePass();
    EXPECT_EQ(MoviePlaying, 0u);
    EXPECT_EQ(MovieWait, 0u);
    EXPECT_FALSE(OS_IsWindow(wnd));
    // A stop notified when nothing plays changes nothing.
    OS_SendMessage(MainWnd, MCIWNDM_NOTIFYMODE, 0, MCI_MODE_STOP);
    EXPECT_EQ(MovieStopRequest, 0u);
    EXPECT_EQ(MovieReplayRequest, 0u);
}

TEST_F(Movies, TheMciWindowIsZoomedToShowTheMovie640Wide) {
    struct Case {
        i32 width;
        u32 zoom;
    } cases[] = {{640, 100}, {320, 200}, {400, 100}, {213, 300}, {1300, 50}, {1280, 50}, {2000, 33}, {0, 100}, {-8, 100}};
    // The expected zooms follow whole-number ratios. 640 / 400 is 1, which gives 100 and not 160,
    // and 640 / 213 is 3, which gives 300. For wide movies 1300 / 640 is 2, so 100 / 2 = 50, and
    // 2000 / 640 is 3, so 33. Widths of zero or less fall back to 100.
    for (const Case& c : cases) EXPECT_EQ(MOV_MciZoom(c.width), c.zoom) << c.width;

    DxVersion = 0x700;
    Put("S.AVI", "HLMOVIE 320 240 5000");
    Ask("S.AVI", 0, 0);
    SYS_IdlePass();
    OS_RECT rc;
    OS_GetClientRect(MciWndHandle, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
}

TEST_F(Movies, AMovieThatCannotBePlayedEndsAtOnceAndReleasesTheScript) {
    Put("BAD.MPG", "RIFF....AVI LIST");
    Put("ZERO.MPG", "HLMOVIE 0 240 1000");
    struct Case {
        const char* name;
        const char* what;
    } cases[] = {{"NONE.MPG", "missing"}, {"BAD.MPG", "no decoder takes it"}, {"ZERO.MPG", "no frame"}, {"", "no name"}};
    // MovieMethod needs no reset between these rounds, because a failure must leave it at 0, as
    // checked below.
    for (u32 dx : {0x801u, 0x700u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " dx " + std::to_string(dx));
            DxVersion = dx;
            // The wait is set so that a failure has something to release; left at 1, it would hold
            // the script for a movie that never runs.
            Ask(c.name, 0, 1);
            if (!*c.name) MovieFilePath[0] = 0;  // what the command leaves for a name it refuses
            SYS_IdlePass();
            EXPECT_EQ(MoviePlaying, 0u);
            EXPECT_EQ(MovieWait, 0u);
            EXPECT_EQ(MovieStartRequest, 0u);
            EXPECT_EQ(MovieStopRequest, 0u);
            EXPECT_EQ(MovieVideoWindow, 0u);
            EXPECT_EQ(MciWndHandle, 0u);
            EXPECT_EQ(MovieMethod, 0) << "no player is chosen by a failure";
            EXPECT_TRUE(HL_TakeMessageBoxes().empty()) << "movies fail silently";
        }
}

TEST_F(Movies, InFullScreenTheMciWindowKeepsTheFocusWithTheGameAndAStopLeavesNoFocusChange) {
    DxVersion = 0x700;
    FullScreen = 1;
    Put("F.AVI", "HLMOVIE 640 480 5000");
    Ask("F.AVI", 0, 0);
    SYS_IdlePass();
    ASSERT_NE(MciWndHandle, 0u);
    // The argument is the window that receives the focus. Going to the movie window must not count
    // as the game losing full screen.
    SYS_OnKillFocus(MciWndHandle);
    EXPECT_EQ(FullScreenFocusLost, 0u) << "the movie window is one of the game's own";
    MovieStopRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(FocusChangeExpected, 0u);
    EXPECT_EQ(FullScreenFocusLost, 0u);
}

TEST_F(Movies, ShutdownStopsTheMovieWithThePlayerThatPlayedIt) {
    Put("OP.MPG", "HLMOVIE 640 480 5000");
    Ask("OP.MPG", 0, 1);
    SYS_IdlePass();
    OS_HWND video = MovieVideoWindow;
    ASSERT_TRUE(OS_IsWindow(video));
    // No stop request and no idle pass are involved: the call itself closes the window and
    // releases the wait. TearDown then calls it a second time with nothing playing.
    MOV_Shutdown();
    EXPECT_FALSE(OS_IsWindow(video));
    EXPECT_EQ(MoviePlaying, 0u);
    EXPECT_EQ(MovieWait, 0u);
}

// A movie started while another plays: the first one is stopped and its
// window destroyed, and a stop then removes the second one; with both
// players.
TEST_F(Movies, AStartWhileAMoviePlaysReplacesItAndAStopRemovesTheLast) {
    for (u32 dx : {0x801u, 0x700u}) {
        SCOPED_TRACE(dx);
        MovieMethod = 0;
        DxVersion = dx;
        Put("A.MPG", "HLMOVIE 320 240 100000 0x112233");
        Put("B.MPG", "HLMOVIE 640 480 100000 0x445566");
        Ask("A.MPG", 1, 0);
        SYS_IdlePass();
        ASSERT_EQ(MoviePlaying, 1u);
        OS_HWND first = Shown();
        ASSERT_TRUE(OS_IsWindowVisible(first));
        // The first movie loops without a wait and this one waits without looping, so a stop of
        // the first that also cleared MovieWait would show below.
        Ask("B.MPG", 0, 1);
        SYS_IdlePass();
        ASSERT_EQ(MoviePlaying, 1u);
        OS_HWND second = Shown();
        EXPECT_FALSE(OS_IsWindow(first)) << "the first movie's window stays over the game";
        EXPECT_TRUE(OS_IsWindowVisible(second));
        EXPECT_EQ(MovieWait, 1u) << "the new movie's wait is kept";
        // MOVIESTOP.
        MovieStopRequest = 1;
        SYS_IdlePass();
        EXPECT_EQ(MoviePlaying, 0u);
        EXPECT_EQ(MovieWait, 0u);
        EXPECT_FALSE(OS_IsWindow(second));
        EXPECT_FALSE(OS_IsWindow(first));
    }
}

// A FIFO named as the movie is not opened (a reader would wait for a writer
// for ever).  Here a writer holds it open with a valid movie line waiting
// in it, so that an open that reads it returns.
TEST_F(Movies, AFifoNamedAsTheMovieIsNotPlayed) {
    std::string path = UseTestGame() + "/Mov/PIPE.MPG";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening for both reading and writing gives the FIFO a reader and a writer at once, so
    // neither this open nor the write below has to wait for another process.
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string line = "HLMOVIE 320 240 100000";
    line.resize(200, ' ');
    ASSERT_EQ(write(fd, line.data(), line.size()), (ssize_t)line.size());
    for (u32 dx : {0x801u, 0x700u}) {
        SCOPED_TRACE(dx);
        MovieMethod = 0;
        DxVersion = dx;
        Ask("PIPE.MPG", 0, 1);
        SYS_IdlePass();
        EXPECT_EQ(MoviePlaying, 0u);
        EXPECT_EQ(MovieWait, 0u) << "the script goes on";
        EXPECT_EQ(MovieVideoWindow + MciWndHandle, 0u);
    }
    close(fd);
}

}  // namespace
