// Start-up checks, the whole life of the program on its two threads, the
// quit question and the shutdown.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/os_misc.h"
#include "shell/sys_menu.h"
#include "shell_fixture.h"

namespace {

// Drives the program through its real entry point on a headless platform and judges it by the exit
// code, the recorded message boxes and the log of platform calls. Start-up tests call WinMain on
// the test's own thread, where it returns by itself. Tests that need a user put it on a second
// thread through Running, which waits for the window, and then click, close or post to it. Others
// start without the game thread and call the window procedure directly. The log and the box list
// are emptied by being taken, so a test takes them first when it must ignore earlier calls.
bool LogHas(const std::vector<std::string>& log, const std::string& prefix) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// Returns the log's size when nothing matches, so a missing entry compares as later than every
// entry that was found. A chain of "less than" checks therefore has to end with a check against
// log.size().
size_t LogIndex(const std::vector<std::string>& log, const std::string& prefix) {
    for (size_t i = 0; i < log.size(); i++)
        if (log[i].rfind(prefix, 0) == 0) return i;
    return log.size();
}

struct Life : ::testing::Test {
    void SetUp() override { ResetEverything(); }
};

TEST_F(Life, ASecondInstanceEndsAtOnceWithoutAWindowOrMessage) {
    // The name is claimed before WinMain runs, so WinMain meets a mutex that exists already. The
    // handle stays open until the checks are done, because closing it earlier would let the
    // start-up go on.
    OS_HMUTEX first = OS_CreateMutex("StudioTalvekTalvek35");
    ASSERT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
    // Drops the log of the set-up, so that the checks below see WinMain's own calls only.
    HL_TakeLog();
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), 1);
    std::vector<std::string> log = HL_TakeLog();
    EXPECT_FALSE(LogHas(log, "CreateWindow"));
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_TRUE(LogHas(log, "TerminalLine(another TALVEK35 is running)"));
    OS_CloseMutex(first);
    SingleInstanceMutex = 0;
}

TEST_F(Life, AnOldDirectXStopsStartUpWithItsMessage) {
    struct Case {
        u32 version;
        const char* text;
    };
    // Version 0 gets the text saying that DirectX is not installed at all, while 0x100 and 0x300
    // get the one saying that DirectX 5 is not installed.
    const Case cases[] = {
        {0,
         "ＤｉｒｅｃｔＸがインストールされていません。\nこのゲームをお楽しみになるには、ＤｉｒｅｃｔＸ５以上が必要です。"},
        {0x300,
         "ＤｉｒｅｃｔＸ５がインストールされていません。\nこのゲームをお楽しみになるには、ＤｉｒｅｃｔＸ５以上が必要です。"},
        {0x100,
         "ＤｉｒｅｃｔＸ５がインストールされていません。\nこのゲームをお楽しみになるには、ＤｉｒｅｃｔＸ５以上が必要です。"},
    };
    for (const Case& c : cases) {
        ResetEverything();
        UseTestGame();
        HL_SetDxVersion(c.version);
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), STARTUP_FAILED);
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "TALVEK35.EXE");
        EXPECT_EQ(boxes[0].type, MB_OK);
        EXPECT_FALSE(LogHas(HL_TakeLog(), "CreateWindow"));
        // A start-up that failed here still holds the mutex, and the process lives on for the next
        // case. Left open, it would make the next WinMain take the second-instance exit, which
        // shows no box, and the box count of 1 would fail.
        OS_CloseMutex(SingleInstanceMutex);
        SingleInstanceMutex = 0;
    }
}

TEST_F(Life, MissingInstallPathsStopStartUpBeforeTheWindow) {
    UseTestGame();
    // Comes after UseTestGame, so the registry file is gone when WinMain looks for the install
    // paths, whatever the set-up put there.
    unlink((std::string(getenv("XDG_CONFIG_HOME")) + "/talvek/registry.reg").c_str());
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), STARTUP_FAILED);
    std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.EXE");
    // rfind with position 0 can match at the start only, so this compares the opening sentence and
    // leaves the rest of the text free.
    EXPECT_EQ(boxes[0].text.rfind("このパソコンではGAMEを実行できません｡", 0), 0u);
    EXPECT_FALSE(LogHas(HL_TakeLog(), "CreateWindow"));
}

// A start-up that stops after its failure box exits with a failure, and one
// line on the terminal names the file (and the registry key) and the cause.
TEST_F(Life, AStartUpFailureExitsWithAFailureAndSaysWhy) {
    ScratchDir dir;
    const std::string game = dir / "GAME0", dat = game + "/TALVEK35.DAT";
    mkdir(game.c_str(), 0755);
    mkdir((game + "/SAV").c_str(), 0755);
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]";
    const std::string entry = key + "\n\"CDPath\"=\"" + game + "\"\n";
    DatFields tooBig;
    // With 26 characters a line and two cells a character, 4 lines make 4 x 26 x 2 = 208 cells,
    // over the limit of 186 that the expected message names.
    tooBig.lines = 4;  // 208 cells a page
    DatFields voices;
    // Voices make the start-up ask for one more registry value, "Install KOE", which no registry
    // text in the table supplies.
    voices.hasVoice = 1;
    enum Config { MISSING, FOLDER, WRITTEN };
    struct Case {
        const char* what;
        Config config;
        std::vector<u8> bytes;  // what is written when WRITTEN
        bool registryFile;
        std::string registry;   // the registry file's sections
        std::string line;
    };
    RegistryFile reg;
    const std::string regPath = reg.dir / "talvek/registry.reg";
    const std::vector<u8> good = BuildDat(DatFields());
    const std::string read = "cannot read the engine configuration " + dat + ": ", in = "the registry file " + regPath + ": ";
    // Each row breaks one thing. The first three pair a good registry with an unusable
    // configuration, and the other four pair a readable configuration with a registry that lacks
    // the file, the key or one value.
    const Case cases[] = {
        {"configuration missing", MISSING, {}, true, entry, read + "No such file or directory"},
        {"configuration is a folder", FOLDER, {}, true, entry, read + "Is a directory"},
        {"configuration refused", WRITTEN, BuildDat(tooBig), true, entry,
         read + "a page of 4 lines of 26 characters holds 208 cells, more than 186"},
        {"no registry file", WRITTEN, good, false, "",
         "cannot read the registry file " + regPath + ": No such file or directory (the game reads " + key + ")"},
        {"no key", WRITTEN, good, true, "[HKEY_CURRENT_USER\\Software\\Other]\n", in + key + " does not exist"},
        {"no disc path", WRITTEN, good, true, key + "\n", in + key + " has no string value \"CDPath\""},
        {"no voice flag", WRITTEN, BuildDat(voices), true, entry,
         in + key + " has no dword value \"Install KOE\" (the game has voices)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEverything();
        // The case before may have left either a file or a folder at this path. remove_all takes
        // both, and a path that does not exist is no error.
        std::filesystem::remove_all(dat);
        if (c.config == FOLDER) mkdir(dat.c_str(), 0755);
        if (c.config == WRITTEN) WriteBytes(dat, c.bytes);
        // Removed each time, so that the case without a registry file does not find the one
        // written for the case before.
        unlink(regPath.c_str());
        if (c.registryFile) reg.Write(c.registry);
        ASSERT_TRUE(OS_SetProgramFolder(game.c_str(), "TALVEK35.EXE"));
        HL_TakeLog();
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), STARTUP_FAILED);
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 1u);
        std::vector<std::string> lines;
        // Strips the wrapper from the logged call: "TerminalLine(" is 13 characters and the
        // closing bracket one more. "TerminalLine(abc)" has 17 characters, so substr(13, 3) gives
        // "abc".
        for (const std::string& e : HL_TakeLog())
            if (e.rfind("TerminalLine(", 0) == 0) lines.push_back(e.substr(13, e.size() - 14));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        OS_CloseMutex(SingleInstanceMutex);
        SingleInstanceMutex = 0;
    }
}

TEST_F(Life, TheProbeAnswersEachVersion) {
    // The value has to come back unchanged, minor digits included: 0x600 and 0x601 stay distinct,
    // as do 0x800 and 0x801, and 0 stands for no DirectX.
    for (u32 v : {0u, 0x100u, 0x200u, 0x300u, 0x500u, 0x600u, 0x601u, 0x700u, 0x800u, 0x801u}) {
        HL_SetDxVersion(v);
        EXPECT_EQ(SYS_GetDXVersion(), v);
    }
}

TEST_F(Life, StartUpMakesA640By480GameAreaBelowTheMenuBar) {
    StartWithoutGameThread();
    OS_RECT rc;
    OS_GetClientRect(MainWnd, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_TRUE(HL_IsVisible(MainWnd));
    EXPECT_EQ(HL_WindowText(MainWnd), "GAME");  // the title from the configuration
    u64 size = 0;
    // The save file exists as soon as the start-up is over, before anything has been saved by the
    // player.
    EXPECT_TRUE(OS_QueryFileSize((std::string(SaveFolder) + "TALVEK35.SAV").c_str(), &size));
    EXPECT_EQ(OS_GetMenuItemCount(MainMenu), 8);
    EXPECT_EQ(OS_GetMenuItemCount(SystemMenu), 4);  // no Restore, no Size
    EXPECT_EQ(FullScreenPossible, 1u);
    i32 bw = 0, bh = 0;
    EXPECT_TRUE(OS_GetBitmapSize(BannerBitmap, &bw, &bh));
    EXPECT_EQ(bw, 208);
    EXPECT_EQ(bh, 48);
    // Without a cursor file the pointer is the arrow, never invisible.
    EXPECT_EQ(GameCursor, OS_LoadCursor(IDC_ARROW));
}

TEST_F(Life, NoFullScreenModeAtTheDesktopDepthLeavesFullScreenImpossible) {
    // The desktop runs at 32 bits. The 640 by 480 mode has the wrong depth and the 32-bit mode has
    // the wrong size, so neither will do for full screen.
    HL_SetDisplayModes({{640, 480, 16, 60}, {800, 600, 32, 60}}, 32);
    StartWithoutGameThread();
    EXPECT_EQ(FullScreenPossible, 0u);
    EXPECT_EQ(FullScreen, 0u);
}

// The start-up screen mode: full screen when chosen, or as at the last exit,
// on a display that has the mode; the mode the run ended in is saved.
TEST_F(Life, TheStartUpScreenModeAndTheSavedOne) {
    struct Case {
        const char* what;
        u8 startupMode, saved;
        bool fullScreenPossible;
        u8 full;
    };
    // Start-up mode 0 follows the saved mode, 1 asks for the window and 2 for full screen. The two
    // "chosen" rows save the opposite mode, so a start-up that followed the saved one would fail
    // them. Without a suitable display mode the result is the window in either case.
    const Case cases[] = {
        {"as at the last exit, full screen", 0, 1, true, 1},
        {"as at the last exit, window", 0, 0, true, 0},
        {"full screen chosen", 2, 0, true, 1},
        {"window chosen", 1, 1, true, 0},
        {"no full-screen mode", 0, 1, false, 0},
        {"full screen chosen, no full-screen mode", 2, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // full: the screen mode the run starts in (-1: any, the run that
        // makes the save file).
        auto run = [&c](int full) {
            ResetEverything();
            if (!c.fullScreenPossible) HL_SetDisplayModes({{800, 600, 32, 60}}, 32);
            StartWithoutGameThread();
            if (full >= 0) {
                EXPECT_EQ(FullScreen, (u32)full);
                EXPECT_EQ(HL_IsFullScreen(), full);
                // The separate menu window exists exactly when the run is in full screen.
                EXPECT_EQ(OS_IsWindow(FullScreenMenuWnd), full);
            }
            // The quit request comes first, so the close that follows asks no question. The window
            // procedure is called directly because no message loop is running in this test.
            SYS_RequestQuit();
            SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
            EXPECT_EQ(HL_IsFullScreen(), 0) << "the display mode is given back at exit";
        };
        run(-1);
        char path[512];
        // SaveFolder is read only after the first run, whose start-up has set it; the path is then
        // turned into a native one for plain file access.
        ASSERT_TRUE(OS_NativePath((std::string(SaveFolder) + "TALVEK35.SAV").c_str(), path, sizeof path));
        std::vector<u8> save = ReadBytes(path);
        // Guards the two writes below, the further of which is to index 14.
        ASSERT_GT(save.size(), 14u);
        // Byte 3 of the save file holds the screen mode of the last exit and byte 14 the chosen
        // start-up mode.
        save[3] = c.saved;
        save[14] = c.startupMode;
        WriteBytes(path, save);
        run(c.full);
        // The exit writes the mode the run really had. In the row with saved 1 and no full-screen
        // mode, the byte goes from 1 to 0.
        EXPECT_EQ(ReadBytes(path)[3], c.full);
    }
}

// Before the first menu update the window menu's Title, Save and Load items
// are as the updates would set them: no save is possible in the opening.
TEST_F(Life, TheMenuStartsAsTheGameStateSetsIt) {
    StartWithoutGameThread();
    struct Case {
        u32 id;
        int enabled;
    };
    const Case cases[] = {{MENU_SAVE, 0}, {MENU_LOAD, 0}, {MENU_TITLE, SYS_InTitleScene() ? 0 : 1}};
    for (const Case& c : cases) EXPECT_EQ(MenuItemEnabled(MainMenu, c.id), c.enabled) << c.id;
    EXPECT_EQ(SaveLoadEnabled, 0u);
    // Commands for disabled items must have no effect. They are pumped before the check, so that a
    // request raised while handling them would show.
    HL_MenuCommand(MainWnd, MENU_SAVE);
    HL_MenuCommand(MainWnd, MENU_LOAD);
    PumpAsTheLoopDoes();
    EXPECT_EQ(SaveRequest, 0u);
    EXPECT_EQ(LoadRequest, 0u);
}

// Runs the program on a thread of its own, in real time, as the entry point
// does; the test plays the user.
struct Running {
    std::thread ui;
    // Written on the program's thread and read on the test's. The starting value is one that no
    // test expects as an exit code.
    std::atomic<int> exitCode{-100};
    Running() {
        UseTestGame();
        HL_SetRealTime(1);
        ui = std::thread([this] { exitCode = WinMain(nullptr, nullptr, "", SW_SHOWNORMAL); });
        // Tests act on the window at once, so the constructor holds them back until it exists and
        // the game thread is not marked to stop.
        WaitFor([] { return MainWnd != 0 && GameThreadStop == 0; });
    }
    // Destroying a std::thread that is still joinable terminates the process, so the thread is
    // joined here if the test did not call Join. Real time is switched off only after the program
    // has ended.
    ~Running() {
        if (ui.joinable()) ui.join();
        HL_SetRealTime(0);
    }
    // Polls the condition up to 2000 times with a sleep of at least 2 ms between tries, so it
    // gives up after 4 seconds or a little more. It returns false then, and the caller decides
    // whether that fails the test.
    template <class F>
    static bool WaitFor(F f) {
        for (int i = 0; i < 2000; i++) {
            if (f()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    int Join() {
        // The exit code is stored as the thread's last act, so it is read only after the join.
        ui.join();
        return exitCode;
    }
};

TEST_F(Life, ClosingAsksTheQuestionAndYesEndsWithCodeZeroInOrder) {
    Running app;
    HL_TakeLog();
    HL_CloseBox(MainWnd);
    // The dialog can be found before it is shown, so the wait covers both; a click needs the
    // finished dialog.
    ASSERT_TRUE(Running::WaitFor([] { return HL_FindDialog("END") != 0 && HL_IsVisible(HL_FindDialog("END")); }));
    OS_HWND dlg = HL_FindDialog("END");
    EXPECT_FALSE(HL_IsEnabled(MainWnd));
    EXPECT_EQ(GameThreadStop, 0u);  // the game runs on under the question
    // Control 31 is the Yes button of this dialog, and 32 is No.
    HL_Click(dlg, 31);
    EXPECT_EQ(app.Join(), 0);
    std::vector<std::string> log = HL_TakeLog();
    size_t wait = LogIndex(log, "WaitForThread"), mutex = LogIndex(log, "CloseMutex"),
           destroy = LogIndex(log, "DestroyWindow(" + std::to_string(MainWnd) + ")"), quit = LogIndex(log, "PostQuit");
    // The order matters: the game thread has ended before the mutex is released, and the window
    // outlives both steps.
    EXPECT_LT(wait, mutex);
    EXPECT_LT(mutex, destroy);
    EXPECT_LT(destroy, quit);
    // Shows that the entries were really found. A missing one would have index log.size(), and one
    // of these four comparisons would fail.
    EXPECT_LT(quit, log.size());
}

TEST_F(Life, NoKeepsTheGameRunningAndASecondCloseBringsTheQuestionForward) {
    Running app;
    HL_CloseBox(MainWnd);
    ASSERT_TRUE(Running::WaitFor([] { return HL_FindDialog("END") != 0; }));
    OS_HWND first = HL_FindDialog("END");
    HL_CloseBox(MainWnd);  // a second close while the question is open
    // Gives the program's thread time to handle the second close. An unchanged handle then shows
    // that the first dialog was kept and no other put in its place.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(HL_FindDialog("END"), first);
    HL_Click(first, 32);
    // The dialog is taken down on the program's thread, so the test waits for both the window and
    // the DialogOpen flag to clear before it looks at the rest.
    ASSERT_TRUE(Running::WaitFor([] { return HL_FindDialog("END") == 0 && DialogOpen == 0; }));
    EXPECT_TRUE(HL_IsEnabled(MainWnd));
    EXPECT_EQ(GameThreadStop, 0u);
    // The program is still running after No, so the test has to end it itself; the join would
    // otherwise wait without end.
    SYS_RequestQuit();
    OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Join(), 0);
}

TEST_F(Life, AForcedQuitEndsWithoutTheQuestion) {
    Running app;
    HL_TakeLog();
    OS_EnterCriticalSection(&GameLock);
    SYS_RequestQuit();
    OS_LeaveCriticalSection(&GameLock);
    // Posted, not called directly: the window belongs to the program's thread, whose loop has to
    // handle the message.
    OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Join(), 0);
    EXPECT_FALSE(LogHas(HL_TakeLog(), "CreateDialog(END)"));
    EXPECT_EQ(Quitting, 1u);
    EXPECT_EQ(PageHasText, 0u);
}

// A scenario that reaches its end command ends the program as a forced quit:
// no question, no message, exit code 0.
TEST_F(Life, TheEndOfTheScenarioEndsTheProgramWithoutTheQuestion) {
    std::string scene = UseTestGame() + "/TXT/SEEN0000.TXT";
    // Keeps the scenario's bytes, so that the game folder can be given back as it was.
    std::vector<u8> waiting = ReadBytes(scene);
    WriteBytes(scene, {0, 0, 0x00, 0x05, 0xFF, 0xFF});
    {
        // The inner block ends the program's thread before the scenario file is restored. Nothing
        // is clicked or posted here; the scenario alone has to bring WinMain to its end.
        Running app;
        EXPECT_EQ(app.Join(), 0);
    }
    WriteBytes(scene, waiting);
    std::vector<std::string> log = HL_TakeLog();
    EXPECT_FALSE(LogHas(log, "CreateDialog(END)"));
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_TRUE(LogHas(log, "CloseMutex"));
}

// A game ended by a fatal error box (a broken scenario, the retry question
// answered No) exits with status 1; the scenario's end command with 0.
TEST_F(Life, AFatalErrorExitsWithStatusOne) {
    std::string scene = UseTestGame() + "/TXT/SEEN0000.TXT";
    std::vector<u8> waiting = ReadBytes(scene);
    struct Case {
        const char* what;
        std::vector<u8> bytes;  // empty: no file
        int answer;
        int exitCode;
    };
    const Case cases[] = {
        {"a fetch past the end of the scenario", {0, 0, 0x00}, IDOK, 1},
        {"no scenario, and No to the retry question", {}, IDNO, 1},
        {"the end command", {0, 0, 0x00, 0x05, 0xFF, 0xFF}, IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEverything();
        if (c.bytes.empty())
            unlink(scene.c_str());
        else
            WriteBytes(scene, c.bytes);
        // The answer is queued before WinMain starts, because the same thread runs the program and
        // cannot answer a box while it is open.
        HL_PushMessageBoxAnswer(c.answer);
        int code = WinMain(nullptr, nullptr, "", SW_SHOWNORMAL);
        EXPECT_EQ(code, c.exitCode);
        // A fatal error shows one box and the end command none, even though an answer was waiting
        // for it.
        EXPECT_EQ(HL_TakeMessageBoxes().size(), c.exitCode ? 1u : 0u);
    }
    WriteBytes(scene, waiting);
}

// A fatal box with a long text (a 127-character file name) is wrapped to the
// screen: no line wider than the 1024-pixel screen at 8 pixels a half-width
// character (16 a double-byte one) with the box's margins, nothing lost, and
// short lines untouched.
TEST_F(Life, AFatalBoxWithALongTextFitsTheScreen) {
    // The long texts differ in where they can be broken: a name without spaces, 30 words with
    // spaces, and 90 double-byte characters, which are 90 x 16 = 1440 pixels on one line.
    std::string longName(127, 'a');
    std::string spaced;
    for (int i = 0; i < 30; i++) spaced += "word ";
    std::string japanese;
    for (int i = 0; i < 90; i++) japanese += "読";
    const std::string texts[] = {
        "ERROR : DISP_BpxLoad : /home/player/games/DEMO0/BPX/" + longName + ".bpxを読み込めません｡",
        "ERROR : CMD_LOAD : " + spaced,
        japanese + "｡",
        "ERROR : SUB_LoadScr : SEEN0001.TXTが壊れています｡",
        "二行の文です｡\n\n二行目｡",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        SYS_Fatal(text.c_str());
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& shown = boxes[0].text;
        std::string joined;
        int px = 0;
        for (size_t i = 0; i < shown.size(); i++) {
            u8 b = (u8)shown[i];
            if (b == '\n') {
                px = 0;
                continue;
            }
            // These are the lead-byte ranges of Shift-JIS. The trail byte is taken together with
            // its lead byte, since it could look like a lead byte or a plain character by itself.
            // Half-width katakana lie outside the ranges and count 8 pixels.
            bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            joined += shown[i];
            if (lead && i + 1 < shown.size()) joined += shown[++i];
            px += lead ? 16 : 8;
            // Sixty pixels are kept for the margins. 120 half-width characters are 960 pixels and
            // pass with 1020, while 121 would come to 1028.
            EXPECT_LE(px + 60, 1024) << "line too wide in: " << shown;
        }
        // Line breaks are left out on both sides of the comparison, so wrapping may add breaks but
        // may not drop or replace a character, not even a space at the end of a line.
        std::string original;
        for (char ch : text) {
            if (ch != '\n') original += ch;
        }
        EXPECT_EQ(joined, original);
        // Both widths come to 8 pixels a byte, so a text under 60 bytes is at most 472 pixels wide
        // and has no need of wrapping.
        if (text.size() < 60) {
            EXPECT_EQ(shown, text);
        }
    }
}

TEST_F(Life, ACloseDuringShutdownDoesNothing) {
    StartWithoutGameThread();
    // The state of a shutdown already under way. With ForcedQuit set as well, a close that was
    // acted on would go ahead without a question, so the window still standing shows that it was
    // ignored.
    GameThreadStop = 1;
    ForcedQuit = 1;
    EXPECT_EQ(SYS_WndProc(MainWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(OS_IsWindow(MainWnd));
    EXPECT_TRUE(HL_TakeLog().empty());
}

TEST_F(Life, ClosingWithAnOpenBoxDestroysItWithoutKeepingItsText) {
    StartWithoutGameThread();
    strcpy(NameTable[3].Name, "ALICE");
    EditBoxes[0] = TextInputBox{};
    EditBoxes[0].NameIndex = 3;
    EditBoxes[0].X = 10;
    EditBoxes[0].Y = 20;
    EditBoxes[0].W = 200;
    EditBoxes[0].H = 24;
    // Right and Bottom repeat the position plus the size: 10 + 200 = 210 and 20 + 24 = 44.
    EditBoxes[0].Right = 210;
    EditBoxes[0].Bottom = 44;
    EditBoxes[0].InUse = EditBoxes[0].CreateRequest = 1;
    // CreateRequest only asks for the box; the idle pass makes the window.
    SYS_IdlePass();
    OS_HWND box = EditBoxes[0].Window;
    ASSERT_TRUE(OS_IsWindow(box));
    // The box belongs to no dialog, so its own window handle goes where a control's number would.
    HL_TypeText(0, (int)box, "BOB");
    EXPECT_EQ(HL_WindowText(box), "BOB");
    // One rectangle is cut out of the window's drawing area while the box is open, so that the
    // game's picture is not painted over it.
    EXPECT_EQ(HL_ExcludedRects(WindowDC).size(), 1u);
    SYS_RequestQuit();
    SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(OS_IsWindow(box));
    // The typed "BOB" is dropped: closing the program does not count as confirming the input.
    EXPECT_STREQ(NameTable[3].Name, "ALICE");
    EXPECT_EQ(EditBoxes[0].InUse, 0u);
}

TEST_F(Life, AMessageBoxFromTheGameThreadWhileItHoldsTheLock) {
    u32 uiThread = OS_GetCurrentThreadId();
    HL_PushMessageBoxAnswer(IDYES);
    std::atomic<int> answer{0};
    std::thread game([&] {
        OS_EnterCriticalSection(&GameLock);
        // The box is opened with the game lock held, so it has to come up and return its answer
        // without that lock. If it needed the lock on another thread, the join below would not
        // return.
        answer = OS_MessageBox(0, "読み直しますか？", "TITLE", MB_YESNO);
        OS_LeaveCriticalSection(&GameLock);
    });
    game.join();
    EXPECT_EQ(answer, IDYES);
    std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box ran on the thread that asked for it and was not handed over to the test's thread.
    EXPECT_NE(boxes[0].threadId, uiThread);
    EXPECT_EQ(boxes[0].text, "読み直しますか？");
}

}  // namespace
