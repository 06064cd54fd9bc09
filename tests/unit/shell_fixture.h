// A clean process state for each test of the shell: the headless layer reset,
// every subsystem's globals back to their initial values, the tables empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "graphics/disp_globals.h"
#include "platform/os_file.h"
#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "sound/snd_globals.h"

extern const OS_ResourceTable SYS_Resources;

// Named mutexes and the registry file of this test process live in folders
// of its own, so tests that run side by side do not meet.
inline void UsePrivateFolders() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = TEST_MakeProcessTempDir("talvek-run");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
}

inline void ResetEverything() {
    UsePrivateFolders();
    if (GameThreadHandle) {
        GameThreadStop = 1;
        OS_CloseThread(GameThreadHandle);
    }
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    DISP_ResetGlobals();
    SND_ResetGlobals();
    memset(LoadExecutorTable, 0, sizeof LoadExecutorTable);
    memset(SoundExecutorTable, 0, sizeof SoundExecutorTable);
    memset(SndStreamStopTable, 0, sizeof SndStreamStopTable);
    OS_RegisterResources(&SYS_Resources);
    SYS_CreateLocks();
}

// A game folder with a valid configuration (product key "KEY", title
// "GAME") and the registry entry that names its disc path: what start-up
// needs to get as far as the window.  Returns the game folder.
inline const std::string& UseTestGame() {
    static std::string game;
    if (game.empty()) {
        game = TEST_MakeProcessTempDir("talvek-game") + "/GAME0";
        mkdir(game.c_str(), 0755);
        for (const char* sub : {"CUR", "TXT", "BPX", "MSK", "QSN", "SAV", "Mov"})
            mkdir((game + "/" + sub).c_str(), 0755);
        DatFields dat;
        dat.startupMode = 1;  // the window, whatever the last run left
        WriteBytes(game + "/TALVEK35.DAT", BuildDat(dat));
        WriteBytes(game + "/BPX/TALVEK35.BPX", BlankSheet());
        // Scene 0 waits (for 24 days) at its first command.
        WriteBytes(game + "/TXT/SEEN0000.TXT", {0, 0, 0x00, 0x08, 0x00, 0x7F, 0xFF, 0xFF, 0xFF});
    }
    // Each test finds the save folder as made: what the runs of an earlier
    // test wrote there (the system save file above all, whose settings the
    // next start-up would take) is gone; runs within one test share it.
    static const ::testing::TestInfo* lastTest = nullptr;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != lastTest) {
        lastTest = test;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(game + "/SAV", ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    OS_SetProgramFolder(game.c_str(), "TALVEK35.EXE");
    std::string reg = std::string(getenv("XDG_CONFIG_HOME")) + "/talvek";
    mkdir(getenv("XDG_CONFIG_HOME"), 0700);
    mkdir(reg.c_str(), 0700);
    std::ofstream(reg + "/registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n"
                                            "\"CDPath\"=\"" << game << "\"\n";
    return game;
}

// Stops the game thread that start-up made, so that the test drives the
// frame loop itself.
inline void StopGameThread() {
    GameThreadStop = 1;
    OS_WaitForThread(GameThreadHandle, OS_INFINITE);
    OS_CloseThread(GameThreadHandle);
    GameThreadHandle = nullptr;
    GameThreadStop = 0;
}
// Runs start-up as the entry point does, then stops the game thread so the
// test drives the frame loop and the idle pass itself.
inline void StartWithoutGameThread() {
    UseTestGame();
    ASSERT_EQ(SYS_StartUp(nullptr, SW_SHOWNORMAL), -1);
    StopGameThread();
    HL_TakeLog();
    HL_TakeSleeps();
}

// The state of a menu item by id: 1 enabled, 0 greyed, -1 not there.
inline int MenuItemEnabled(OS_HMENU menu, u32 id) {
    for (u32 pos = 0;; pos++) {
        u32 itemId, state;
        char text[64];
        if (!OS_GetMenuItemAt(menu, pos, &itemId, &state, text, sizeof text)) return -1;
        if (itemId == id) return (state & (MF_GRAYED | MF_DISABLED)) ? 0 : 1;
    }
}

// Dispatches the queued messages the way the program's loop does.
inline void PumpAsTheLoopDoes() { HL_PumpMessages({EndDlgWnd, RestartDlgWnd, OptionDlgWnd}); }
