// Full screen: the ways in, the other windows' placements, the menu bar and
// its commands; leaving it from the idle pass, and the pointer's auto-hide.
#include <algorithm>
#include <functional>

#include "platform/os_misc.h"
#include "shell/sys_menu.h"
#include "shell_fixture.h"

namespace {

struct FullScreenExit : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        WindowX = 30;
        WindowY = 40;
        SYS_EnterFullScreen();
        // The pointer in the middle of the picture, away from the bar.
        MouseY = 300;
        HL_TakeLog();
    }
    static void Pump() { PumpAsTheLoopDoes(); }
    // The bar shown by the pointer at the top edge, as the idle pass does.
    static void ShowBar() {
        MouseY = 0;
        SYS_IdlePass();
        ASSERT_EQ(FullScreenMenuShown, 1u);
        MouseY = 10;
    }
    static std::string ItemText(OS_HMENU menu, u32 pos, u32* id) {
        char text[64];
        u32 state;
        if (!OS_GetMenuItemAt(menu, pos, id, &state, text, sizeof text)) return "";
        return text;
    }
};

// Windows of other programs, as the window list gives them.
OS_HWND OtherWindow(const char* title, i32 x, i32 y, bool visible = true) {
    static bool registered = false;
    if (!registered) {
        OS_WNDCLASS wc = {};
        wc.className = "OtherProgram";
        wc.proc = OS_DefWindowProc;
        OS_RegisterClass(&wc);
        registered = true;
    }
    return OS_CreateWindowEx(0, "OtherProgram", title, WS_CAPTION | (visible ? WS_VISIBLE : 0), x, y, 200, 100, 0, 0,
                             nullptr);
}

TEST_F(FullScreenExit, EnteringLeavesTheMainWindowBareOverTheModeWithTheBarHidden) {
    EXPECT_EQ(FullScreen, 1u);
    EXPECT_EQ(HL_IsFullScreen(), 1);
    EXPECT_EQ(OS_ScreenSaverActive(), 0);
    EXPECT_EQ(OS_GetMenu(MainWnd), 0u);
    EXPECT_EQ((u32)OS_GetWindowLong(MainWnd, GWL_STYLE), WS_VISIBLE);
    EXPECT_TRUE(OS_IsZoomed(MainWnd));
    OS_RECT rc = HL_WindowRect(MainWnd);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    // The bar: hidden, along the top edge, holding its own menu.
    ASSERT_TRUE(OS_IsWindow(FullScreenMenuWnd));
    EXPECT_FALSE(HL_IsVisible(FullScreenMenuWnd));
    EXPECT_EQ(FullScreenMenuShown, 0u);
    rc = HL_WindowRect(FullScreenMenuWnd);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, FullScreenMenuHideY);
    EXPECT_EQ(FullScreenMenu, OS_GetMenu(FullScreenMenuWnd));
    const char* texts[] = {"終了(&X)",  "ﾀｲﾄﾙ(&T)",  "ｳｨﾝﾄﾞｳ(&W)",        "早送り(&G)",
                           "ｾｰﾌﾞ(&S)", "ﾛｰﾄﾞ(&L)", "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)", "設定(&O)"};
    ASSERT_EQ(OS_GetMenuItemCount(FullScreenMenu), 8);
    for (u32 i = 0; i < 8; i++) {
        u32 id;
        EXPECT_EQ(ItemText(FullScreenMenu, i, &id), texts[i]);
        EXPECT_EQ(id, 20 + i);
    }
    // The menu state is the bar's now: the scene waits at no page, so Save
    // and Load are greyed.
    EXPECT_EQ(MenuItemEnabled(FullScreenMenu, FSMENU_TITLE), 1);
    EXPECT_EQ(MenuItemEnabled(FullScreenMenu, FSMENU_SAVE), 0);
    EXPECT_EQ(MenuItemEnabled(FullScreenMenu, FSMENU_LOAD), 0);
    EXPECT_EQ(MenuItemEnabled(FullScreenMenu, FSMENU_SETTINGS), 1);
    EXPECT_EQ(OS_GetFocus(), MainWnd);
    EXPECT_EQ(FocusChangeExpected, 0u);
    EXPECT_EQ(WindowX, 30) << "the window's position is kept for the way back";
}

// The menu item, the maximise box and the restore after a focus loss all
// enter full screen; without the 640 by 480 mode the first two do nothing.
TEST(FullScreenWaysIn, ItemMaximiseAndRestore) {
    struct Case {
        const char* what;
        bool possible;
        int way;  // 0 the menu item, 1 maximise, 2 restore after a focus loss
        u32 full;
        bool lostFocus;  // left full screen by a focus loss first
    };
    const Case cases[] = {
        {"menu item", true, 0, 1, false},
        {"maximise box", true, 1, 1, false},
        {"restore after focus loss", true, 2, 1, true},
        // Where nothing minimised the window, its menu is still there.
        {"menu item after focus loss", true, 0, 1, true},
        {"menu item without the mode", false, 0, 0, false},
        {"maximise box without the mode", false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEverything();
        if (!c.possible) HL_SetDisplayModes({{800, 600, 32, 60}}, 32);
        StartWithoutGameThread();
        if (c.lostFocus) {
            SYS_EnterFullScreen();
            HL_FocusLost(MainWnd);
            PumpAsTheLoopDoes();
            SYS_IdlePass();
            ASSERT_EQ(MinimizedFromFullScreen, 1u);
            ASSERT_EQ(HL_FindDialog("FULLSCREENMENU"), 0u);
        }
        if (c.way == 0) HL_MenuCommand(MainWnd, MENU_FULLSCREEN);
        if (c.way == 1) HL_WindowState(MainWnd, SIZE_MAXIMIZED);
        if (c.way == 2) HL_WindowState(MainWnd, SIZE_RESTORED);
        PumpAsTheLoopDoes();
        EXPECT_EQ(FullScreen, c.full);
        EXPECT_EQ(HL_IsFullScreen(), (int)c.full);
        EXPECT_EQ(OS_GetMenu(MainWnd), c.full ? 0u : MainMenu);
        EXPECT_EQ(MinimizedFromFullScreen, 0u);
        EXPECT_EQ(HL_FindDialog("FULLSCREENMENU"), FullScreenMenuWnd) << "one menu bar";
        EXPECT_EQ(Minimized, 0u);
        if (c.full) {
            OS_POINT top{0, 0};
            OS_ScreenToClient(MainWnd, &top);
            EXPECT_EQ(top.x, 0);
            EXPECT_EQ(top.y, 0);
            EXPECT_FALSE(OS_IsIconic(MainWnd));
        }
        if (c.full) {
            // Leaving destroys it; none is left behind.
            WindowModeRequest = 1;
            SYS_IdlePass();
            EXPECT_EQ(HL_FindDialog("FULLSCREENMENU"), 0u);
        }
        SYS_RequestQuit();
        SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
    }
}

// Other programs' windows: the visible ones with a title are kept (up to
// the table's size) and put back when full screen ends.
TEST_F(FullScreenExit, OtherWindowsGoBackToTheirPlacements) {
    SavedWindowPlacementCount = 0;
    std::vector<OS_HWND> others;
    for (int i = 0; i < 12; i++) others.push_back(OtherWindow("editor", 10 * i, 5 * i));
    OS_HWND hidden = OtherWindow("hidden", 1, 2, false), untitled = OtherWindow("", 3, 4);
    for (OS_HWND w : others) SYS_SaveWindowPlacementProc(w, 0);
    SYS_SaveWindowPlacementProc(hidden, 0);
    SYS_SaveWindowPlacementProc(untitled, 0);
    SYS_SaveWindowPlacementProc(MainWnd, 0);
    EXPECT_EQ(SavedWindowPlacementCount, 12u);
    EXPECT_EQ(SavedWindowPlacements[0].Placement.length, 44u);
    // The display change moves them; leaving puts each one back.
    for (OS_HWND w : others) OS_SetWindowPos(w, 0, 0, 0, 640, 480, SWP_NOZORDER);
    OS_SetWindowPos(untitled, 0, 0, 0, 640, 480, SWP_NOZORDER);
    for (OS_HWND w : others) SYS_RestoreWindowPlacementProc(w, 0);
    SYS_RestoreWindowPlacementProc(untitled, 0);
    for (int i = 0; i < 12; i++) {
        OS_RECT rc = HL_WindowRect(others[(size_t)i]);
        EXPECT_EQ(rc.left, 10 * i);
        EXPECT_EQ(rc.top, 5 * i);
        EXPECT_EQ(rc.right - rc.left, 200);
    }
    EXPECT_EQ(HL_WindowRect(untitled).left, 0) << "an untitled window keeps what the change did";
    // Past the table's size further windows are skipped.
    SavedWindowPlacementCount = SAVED_PLACEMENTS_MAX;
    OS_HWND late = OtherWindow("late", 7, 8);
    SYS_SaveWindowPlacementProc(late, 0);
    EXPECT_EQ(SavedWindowPlacementCount, SAVED_PLACEMENTS_MAX);
    for (u32 i = 0; i < SAVED_PLACEMENTS_MAX; i++) ASSERT_NE(SavedWindowPlacements[i].Window, late);
}

// Each command of the bar does what the window menu's does and hides the bar.
TEST_F(FullScreenExit, TheBarsCommands) {
    struct Case {
        const char* what;
        u32 id;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"back to the window", FSMENU_WINDOW, [] { return WindowModeRequest == 1; }},
        {"title", FSMENU_TITLE, [] { return HL_FindDialog("RESTART") != 0 && DialogOpen == 1 && SkipMode == 0; }},
        {"skip", FSMENU_SKIP, [] { return SkipMode == 1; }},
        {"save", FSMENU_SAVE, [] { return SaveRequest == 1 && SkipMode == 0; }},
        {"load", FSMENU_LOAD, [] { return LoadRequest == 1; }},
        {"quit", FSMENU_QUIT, [] { return HL_FindDialog("END") != 0; }},
        {"settings", FSMENU_SETTINGS,
         [] { return HL_FindDialog("OPTION") != 0 && DialogOpen == 1 && !OS_IsWindowEnabled(MainWnd); }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) SetUp();  // the run before has quit
        first = false;
        MenuLock = 0;  // skipping may start
        if (c.id != FSMENU_SKIP) SkipMode = 1;
        OS_EnableMenuItem(FullScreenMenu, c.id, MF_BYCOMMAND | MF_ENABLED);
        ShowBar();
        HL_MenuCommand(FullScreenMenuWnd, c.id);
        Pump();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(FullScreenMenuShown, 0u);
        EXPECT_FALSE(HL_IsVisible(FullScreenMenuWnd));
        EXPECT_EQ(FullScreen, 1u);
        SYS_RequestQuit();
        SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
    }
}

// "ｳｨﾝﾄﾞｳ(&W)" returns to the window, and the Auto/Manual text chosen in
// full screen is the window menu's too.
TEST_F(FullScreenExit, TheAutoTextChosenInFullScreenStaysInTheWindow) {
    ShowBar();
    HL_MenuCommand(FullScreenMenuWnd, FSMENU_AUTO);
    Pump();
    EXPECT_EQ(AutoMode, 1u);
    u32 id;
    EXPECT_EQ(ItemText(FullScreenMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    EXPECT_EQ(id, (u32)FSMENU_AUTO);
    HL_MenuCommand(FullScreenMenuWnd, FSMENU_WINDOW);
    Pump();
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(HL_IsFullScreen(), 0);
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    EXPECT_EQ(id, (u32)MENU_AUTO);
    OS_RECT rc = HL_WindowRect(MainWnd);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 40);
    EXPECT_EQ((u32)OS_GetWindowLong(MainWnd, GWL_STYLE) & WS_MAXIMIZEBOX, WS_MAXIMIZEBOX);
}

// Auto mode turned off from the bar: the window menu shows Manual after
// returning, as the bar did.
TEST_F(FullScreenExit, AutoTurnedOffInFullScreenShowsManualInTheWindow) {
    HL_MenuCommand(FullScreenMenuWnd, FSMENU_WINDOW);
    Pump();
    SYS_IdlePass();
    ASSERT_EQ(FullScreen, 0u);
    HL_MenuCommand(MainWnd, MENU_AUTO);
    Pump();
    ASSERT_EQ(AutoMode, 1u);
    HL_MenuCommand(MainWnd, MENU_FULLSCREEN);
    Pump();
    ASSERT_EQ(FullScreen, 1u);
    u32 id;
    EXPECT_EQ(ItemText(FullScreenMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    ShowBar();
    HL_MenuCommand(FullScreenMenuWnd, FSMENU_AUTO);
    Pump();
    EXPECT_EQ(AutoMode, 0u);
    EXPECT_EQ(ItemText(FullScreenMenu, MENU_AUTO_POSITION, &id), "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)");
    HL_MenuCommand(FullScreenMenuWnd, FSMENU_WINDOW);
    Pump();
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION, &id), "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)");
    EXPECT_EQ(id, (u32)MENU_AUTO);
}

// Alt shows the bar and gives it the keys; Alt+F4 there asks the quit
// question as on the main window, and a key let go below the bar hides it.
TEST_F(FullScreenExit, TheBarsKeys) {
    HL_Key(VK_MENU, 1);
    Pump();
    EXPECT_EQ(FullScreenMenuShown, 1u);
    EXPECT_EQ(OS_GetFocus(), FullScreenMenuWnd);
    HL_Key(VK_F4, 1);
    Pump();
    EXPECT_NE(HL_FindDialog("END"), 0u);
    EXPECT_EQ(FullScreenMenuShown, 0u);
    HL_Key(VK_F4, 0);
    HL_Key(VK_MENU, 0);
    Pump();
    OS_DestroyWindow(HL_FindDialog("END"));
    DialogOpen = 0;
    FocusChangeExpected = 0;
    // The pointer below the bar when a key is let go there.
    ShowBar();
    OS_SetFocus(FullScreenMenuWnd);
    HL_MouseMove(MainWnd, 100, 300);
    HL_Key(VK_SHIFT, 1);
    HL_Key(VK_SHIFT, 0);
    Pump();
    EXPECT_EQ(MouseY, 300);
    EXPECT_EQ(FullScreenMenuShown, 0u);
    EXPECT_EQ(OS_GetFocus(), MainWnd);
}

// Another program taking the focus from the bar hides it, stops skipping,
// and the idle pass leaves full screen, minimised.
TEST_F(FullScreenExit, LosingTheFocusFromTheBar) {
    ShowBar();
    ASSERT_EQ(OS_GetFocus(), FullScreenMenuWnd);
    SkipMode = 1;
    HL_FocusLost(MainWnd);
    Pump();
    EXPECT_EQ(FullScreenFocusLost, 1u);
    EXPECT_EQ(SkipMode, 0u);
    EXPECT_EQ(FullScreenMenuShown, 0u);
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_TRUE(OS_IsIconic(MainWnd));
}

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
