// Leaving full screen from the idle pass, its menu bar and the pointer's
// auto-hide.
#include <algorithm>

#include "platform/os_misc.h"
#include "shell_fixture.h"

namespace {

struct FullScreenExit : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        // As full screen leaves the main window: no menu, no frame, 640 by 480.
        WindowX = 30;
        WindowY = 40;
        FullScreen = 1;
        FullScreenMenuShown = 0;
        OS_SetMenu(MainWnd, 0);
        OS_SetWindowLong(MainWnd, GWL_STYLE, WS_VISIBLE);
        OS_SetWindowPos(MainWnd, OS_HWND_TOP, 0, 0, 640, 480, SWP_FRAMECHANGED);
        // A stand-in for the menu bar window, with a procedure of its own.
        OS_WNDCLASS bar = {};
        bar.className = "FullScreenBar";
        bar.proc = OS_DefWindowProc;
        OS_RegisterClass(&bar);
        FullScreenMenuWnd = OS_CreateWindowEx(0, "FullScreenBar", "", WS_POPUP, 0, 0, 640, FullScreenMenuHideY,
                                              MainWnd, 0, nullptr);
        // The pointer in the middle of the picture, away from the bar.
        MouseY = 300;
        HL_TakeLog();
    }
};

TEST_F(FullScreenExit, BackToTheWindowWithItsMenuAndMaximiseBox) {
    WindowModeRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(FullScreenMenuShown, 1u);
    EXPECT_FALSE(OS_IsWindow(FullScreenMenuWnd));
    EXPECT_EQ(OS_GetMenu(MainWnd), MainMenu);
    EXPECT_EQ((u32)OS_GetWindowLong(MainWnd, GWL_STYLE), 0x10CB0000u);
    OS_RECT rc = HL_WindowRect(MainWnd);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 40);
    OS_RECT client;
    OS_GetClientRect(MainWnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(OS_GetFocus(), MainWnd);
    EXPECT_EQ(FocusChangeExpected, 0u);
    std::vector<std::string> log = HL_TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "ChangeDisplaySettings(null)"), log.end());
    EXPECT_EQ(OS_ScreenSaverActive(), 1);
}

TEST_F(FullScreenExit, LosingTheFocusMinimisesWithoutTheMaximiseBox) {
    FullScreenFocusLost = 1;
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(MinimizedFromFullScreen, 1u);
    EXPECT_TRUE(OS_IsIconic(MainWnd));
    EXPECT_EQ((u32)OS_GetWindowLong(MainWnd, GWL_STYLE) & ~WS_VISIBLE, 0x00CA0000u);
}

// The focus lost in the pass that leaves full screen for the window is not
// kept for the next entry: the same pass minimises.
TEST_F(FullScreenExit, AFocusLossWithTheWindowRequestMinimisesInTheSamePass) {
    WindowModeRequest = 1;
    FullScreenFocusLost = 1;
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(WindowModeRequest, 0u);
    EXPECT_EQ(FullScreenFocusLost, 0u);
    EXPECT_EQ(MinimizedFromFullScreen, 1u);
    EXPECT_TRUE(OS_IsIconic(MainWnd));
    EXPECT_EQ((u32)OS_GetWindowLong(MainWnd, GWL_STYLE) & ~WS_VISIBLE, 0x00CA0000u);
}

TEST_F(FullScreenExit, TheBarShowsAtTheTopEdgeAndHidesBelowIt) {
    MouseY = 1;
    SYS_IdlePass();
    EXPECT_EQ(FullScreenMenuShown, 1u);
    EXPECT_EQ(DialogOpen, 1u);
    EXPECT_TRUE(HL_IsVisible(FullScreenMenuWnd));
    MouseY = FullScreenMenuHideY;  // on the bar's last row: stays
    SYS_IdlePass();
    EXPECT_EQ(FullScreenMenuShown, 1u);
    MenuPopupOpen = 1;  // an open menu keeps it
    MouseY = 300;
    SYS_IdlePass();
    EXPECT_EQ(FullScreenMenuShown, 1u);
    MenuPopupOpen = 0;
    SYS_IdlePass();
    EXPECT_EQ(FullScreenMenuShown, 0u);
    EXPECT_EQ(DialogOpen, 0u);
    EXPECT_FALSE(HL_IsVisible(FullScreenMenuWnd));
    EXPECT_EQ(OS_GetFocus(), MainWnd);
}

TEST_F(FullScreenExit, ThePointerHidesAfterTenQuietSeconds) {
    MouseY = 300;
    LastInputTime = 1000;
    NowMs = 11000;
    SYS_IdlePass();
    EXPECT_EQ(CursorShown, 1u);
    NowMs = 11001;
    SYS_IdlePass();
    EXPECT_EQ(CursorShown, 0u);
    EXPECT_EQ(HL_CursorCounter(), -1);
}

}  // namespace
