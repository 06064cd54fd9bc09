// A clean process state for each test of the shell: the headless layer reset,
// every subsystem's globals back to their initial values, the tables empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/disp_globals.h"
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
    char tmpl[] = "/tmp/talvek-run-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
}

inline void ResetEverything() {
    UsePrivateFolders();
    if (SingleInstanceMutex) OS_CloseMutex(SingleInstanceMutex);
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

// A temporary folder, removed at the end of the test.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/talvek-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Runs start-up as the entry point does, then stops the game thread so the
// test drives the frame loop and the idle pass itself.
inline void StartWithoutGameThread() {
    ASSERT_EQ(SYS_StartUp(nullptr, SW_SHOWNORMAL), -1);
    GameThreadStop = 1;
    OS_WaitForThread(GameThreadHandle, OS_INFINITE);
    OS_CloseThread(GameThreadHandle);
    GameThreadHandle = nullptr;
    GameThreadStop = 0;
    HL_TakeLog();
    HL_TakeSleeps();
}

// Dispatches the queued messages the way the program's loop does.
inline void PumpAsTheLoopDoes() { HL_PumpMessages({EndDlgWnd, RestartDlgWnd, OptionDlgWnd}); }
