// The main window's input as the player gives it, through the layer's
// message queue: the keys (an action armed by a key-down, carried out by the
// key-up, only while no other key and no mouse press is held), Ctrl's held
// skip, the menu commands and the rules that grey Title, Save and Load, the
// Auto/Manual text, the clicks over each part of the message window, the
// right button, the wheel, the choices (by the pointer and by the keyboard),
// the scripts' mouse waits and tracking, and the window messages.
#include <string>

#include "message_fixture.h"
#include "shell/sys_menu.h"

namespace {

class Input : public MessageTest {
   public:
    void SetUp() override {
        MessageTest::SetUp();
        FlatPieces();
        if (OS_GetForegroundWindow() != MainWnd) OS_SetFocus(MainWnd);
        Pages(3);
        HL_TakeLog();
    }

    static void Pump() { PumpAsTheLoopDoes(); }
    static void Down(int vk) {
        HL_Key(vk, 1);
        Pump();
    }
    static void Up(int vk) {
        HL_Key(vk, 0);
        Pump();
    }
    static void Press(int vk) {
        Down(vk);
        Up(vk);
    }
    static void Mouse(u32 msg, i32 x, i32 y) {
        HL_MouseButton(MainWnd, msg, x, y);
        Pump();
    }
    static void Click(i32 x, i32 y, i32 rx, i32 ry) {
        Mouse(WM_LBUTTONDOWN, x, y);
        Mouse(WM_LBUTTONUP, rx, ry);
    }
    // What the render pass does with a backlog button after a step: the
    // key or button may step again.
    static void Frame() { SYS_PassBacklogButtons(); }
    // One iteration of the frame loop that renders.
    static void Render() {
        HL_AdvanceTime(600);
        SYS_GameFrame();
    }
    static void Back() {
        SUB_BacklogBack();
        Frame();
    }

    // Scene 10 (neither the title scene 5 nor one of the scenes 1 to 3
    // without a way to the title) with n pages; all but the last have ended
    // and are in the backlog, the last waits.
    void Pages(u32 n) {
        Code c;
        for (u32 i = 0; i < n; i++) WaitPage(Msg(c, Text("abc")), (u16)(i + 1));
        c.op(0x08).imm32(600000);
        Play(10, c);
        for (u32 i = 0; i < n; i++) {
            while (!PageWait && !ScriptFault) Steps(1);
            if (i + 1 < n) SUB_PageNext();
        }
    }
    // A choice menu in scene 10, its result into variable 20000.
    void Offer(u8 n) {
        Code c;
        c.setvar(20000).op(0x28).r8(n).r8(10);
        for (u8 i = 0; i < n; i++) c.str(i ? "b" : "a");
        c.op(0x08).imm32(600000);
        Play(10, c);
        Steps(2);
        IntVars[20000] = -1;
    }
    static void PointAt(u8 i) {
        HL_MouseMove(MainWnd, 320, (ChoiceRow[i].TopY + ChoiceRow[i].BottomY) / 2);
        Pump();
        Render();
    }
    // The state of a window-menu item by id: 1 enabled, 0 greyed.
    static int Enabled(u32 id) { return MenuItemEnabled(MainMenu, id); }
    static std::string ItemText(OS_HMENU menu, u32 pos, u32* id = nullptr) {
        u32 itemId = 0, state;
        char text[64] = {};
        OS_GetMenuItemAt(menu, pos, &itemId, &state, text, sizeof text);
        if (id) *id = itemId;
        return text;
    }
};

// ---- keys -------------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    void (*setup)();
    int vk;
    bool (*done)();
};

class Keys : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, TheKeyUpActs) {
    const KeyCase& k = GetParam();
    ASSERT_EQ(PageWait, 1u);
    ASSERT_EQ(BacklogIndex, 2);
    if (k.setup) k.setup();
    Press(k.vk);
    EXPECT_TRUE(k.done());
    EXPECT_EQ(KeyAction, 0);
    EXPECT_EQ(EnterHeld | SpaceHeld | EscHeld | HomeHeld | EndHeld | PgUpHeld | PgDnHeld, 0u);
}

bool NoDialog() { return !HL_FindDialog("RESTART") && !HL_FindDialog("END"); }
bool PageStays() { return PageWait == 1 && BacklogActive == 0 && MessageWindowShown == 1 && NoDialog(); }

const KeyCase KeyCases[] = {
    {"EnterEndsThePage", nullptr, VK_RETURN, [] { return PageWait == 0u && BacklogIndex == 3; }},
    {"EnterLeavesTheBacklog", [] { Input::Back(); }, VK_RETURN,
     [] { return BacklogActive == 0u && BacklogIndex == 2 && PageWait == 1u; }},
    {"SpaceHidesTheWindow", nullptr, VK_SPACE,
     [] { return MessageWindowShown == 0u && TextRedraw == 1u && SaveLoadEnabled == 0u; }},
    {"SpaceShowsItAgain", [] { MessageWindowShown = 0; }, VK_SPACE,
     [] { return MessageWindowShown == 1u && SaveLoadEnabled == 1u; }},
    {"EscAsksToReturnToTheTitle", nullptr, VK_ESCAPE,
     [] { return HL_FindDialog("RESTART") != 0 && DialogOpen == 0u && FocusChangeExpected == 1u; }},
    {"EscShowsAHiddenWindowFirst", [] { MessageWindowShown = 0; }, VK_ESCAPE,
     [] { return MessageWindowShown == 1u && NoDialog(); }},
    {"EscInTheTitleSceneDoesNothing", [] { SceneNumber = 5; }, VK_ESCAPE, PageStays},
    {"EscLeavesTheBacklog", [] { Input::Back(); }, VK_ESCAPE, [] { return BacklogActive == 0u && NoDialog(); }},
    {"EscInASystemSceneDoesNothing", [] { SysSceneActive = 1; }, VK_ESCAPE, PageStays},
    {"HomeAsksToReturnToTheTitle", nullptr, VK_HOME, [] { return HL_FindDialog("RESTART") != 0; }},
    {"HomeInASceneWithoutTitleDoesNothing", [] { SceneNumber = 2; }, VK_HOME, PageStays},
    {"HomeWhileTheTitleLoadsDoesNothing", [] { TitleFadeIn = 1; }, VK_HOME, PageStays},
    {"EndAsksToQuit", nullptr, VK_END, [] { return HL_FindDialog("END") != 0; }},
    {"PageUpStepsBack", nullptr, VK_PRIOR, [] { return BacklogActive == 1u && BacklogIndex == 1; }},
    {"PageDownStepsForward", [] { Input::Back(), Input::Back(); }, VK_NEXT,
     [] { return BacklogActive == 1u && BacklogIndex == 1; }},
    {"PageUpWithoutAWaitingPageDoesNothing", [] { PageWait = 0; }, VK_PRIOR, [] { return BacklogActive == 0u; }},
    {"PageUpOverAHiddenWindowDoesNothing", [] { MessageWindowShown = 0; }, VK_PRIOR,
     [] { return BacklogActive == 0u; }},
    {"EnterWhileTheLeftButtonIsHeld", [] { LeftDown = 1; }, VK_RETURN, PageStays},
    {"EndWhileTheRightButtonIsHeld", [] { RightDown = 1; }, VK_END, NoDialog},
    {"EnterWhileSpaceIsHeld", [] { Input::Down(VK_SPACE); }, VK_RETURN,
     [] {
         Input::Up(VK_SPACE);  // its action went with the other key's key-up
         return PageStays();
     }},
    {"EscWhileCtrlIsHeld", [] { Input::Down(VK_CONTROL); }, VK_ESCAPE,
     [] {
         Input::Up(VK_CONTROL);
         return NoDialog() && HoldSkip == 0u;
     }},
};
INSTANTIATE_TEST_SUITE_P(Table, Keys, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The key-down arms, the key-up acts: nothing happens before the release.
TEST_F(Input, NothingHappensBeforeTheKeyUp) {
    Down(VK_RETURN);
    EXPECT_EQ(KeyAction, 1);
    EXPECT_EQ(EnterHeld, 1u);
    EXPECT_EQ(PageWait, 1u);
    Down(VK_RETURN);  // the auto-repeat arms nothing new
    Up(VK_RETURN);
    EXPECT_EQ(PageWait, 0u);
    EXPECT_EQ(EnterHeld, 0u);
}

TEST_F(Input, CtrlSkipsWhileHeld) {
    Down(VK_CONTROL);
    EXPECT_EQ(HoldSkip, 1u);
    EXPECT_EQ(CtrlHeld, 1u);
    Down(VK_CONTROL);
    EXPECT_EQ(HoldSkip, 1u);
    WindowRedraw = TextRedraw = 0;
    Up(VK_CONTROL);
    EXPECT_EQ(HoldSkip, 0u);
    EXPECT_EQ(CtrlHeld, 0u);
    EXPECT_EQ(TextRedraw, 1u) << "the page is drawn again with its shadows";
}

TEST_F(Input, CtrlDoesNotSkipOverAHiddenWindowNorWhenSkippingIsNotAllowed) {
    MessageWindowShown = 0;
    Down(VK_CONTROL);
    EXPECT_EQ(HoldSkip, 0u);
    EXPECT_EQ(CtrlHeld, 1u);
    MessageWindowShown = 1;
    Down(VK_CONTROL);  // a repeat of the same press does not start it
    EXPECT_EQ(HoldSkip, 0u);
    Up(VK_CONTROL);
    SkipAllowed = 0;
    Down(VK_CONTROL);
    EXPECT_EQ(HoldSkip, 0u);
    Up(VK_CONTROL);
}

// Any key ends the menu's skip mode and a drag of the message window.
TEST_F(Input, AnyKeyEndsSkippingAndDragging) {
    for (int vk : {(int)'A', VK_F1, VK_LEFT, VK_RETURN}) {
        SkipMode = 1;
        MsgDragActive = 1;
        Press(vk);
        EXPECT_EQ(SkipMode, 0u) << vk;
        EXPECT_EQ(MsgDragActive, 0u) << vk;
    }
}

TEST_F(Input, AltF4AsksToQuit) {
    Down(VK_MENU);
    EXPECT_EQ(MenuPopupOpen, 1u);
    Down(VK_F4);
    EXPECT_NE(HL_FindDialog("END"), 0u);
    Up(VK_F4);
    Up(VK_MENU);
    EXPECT_EQ(MenuPopupOpen, 0u);
}

// ---- menu commands and state -------------------------------------------------------------------

struct MenuCase {
    const char* name;
    void (*setup)();
    int title, saveLoad;
};

class MenuState : public Input, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuState, TitleSaveAndLoadFollowTheGame) {
    const MenuCase& k = GetParam();
    if (k.setup) k.setup();
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    EXPECT_EQ(Enabled(MENU_TITLE), k.title);
    EXPECT_EQ(Enabled(MENU_SAVE), k.saveLoad);
    EXPECT_EQ(Enabled(MENU_LOAD), k.saveLoad);
    EXPECT_EQ(SaveLoadEnabled, (u32)k.saveLoad);
    EXPECT_EQ(MenuBarRedrawRequest, 1u);
}

const MenuCase MenuCases[] = {
    {"AWaitingPage", nullptr, 1, 1},
    {"ASystemScene", [] { SysSceneActive = 1; }, 0, 0},
    {"TheBacklog", [] { BacklogActive = 1; }, 0, 0},
    {"ASaveRequest", [] { SaveRequest = 1; }, 0, 0},
    {"ALoadRequest", [] { LoadRequest = 1; }, 0, 0},
    {"ATitleRequest", [] { TitleRequest = 1; }, 0, 0},
    {"TheMenuLock", [] { MenuLock = 0; }, 1, 0},
    {"TheTitleScene", [] { SceneNumber = 5; }, 0, 1},
    {"ASceneWithoutTitle", [] { SceneNumber = 3; }, 0, 1},
    {"AHiddenWindow", [] { MessageWindowShown = 0; }, 1, 0},
    {"TextStillComing", [] { PageWait = 0; }, 1, 0},
    {"AChoice", [] { PageWait = 0, ChoiceActive = 1; }, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, MenuState, ::testing::ValuesIn(MenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.name); });

// The backlog greys the items while it is shown and gives them back after.
TEST_F(Input, TheBacklogGreysTitleSaveAndLoad) {
    EXPECT_EQ(Enabled(MENU_SAVE), 1) << "the page wait enabled them";
    Press(VK_PRIOR);
    EXPECT_EQ(Enabled(MENU_TITLE), 0);
    EXPECT_EQ(Enabled(MENU_SAVE), 0);
    Frame();
    Press(VK_NEXT);
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(Enabled(MENU_TITLE), 1);
    EXPECT_EQ(Enabled(MENU_LOAD), 1);
}

// The full-screen and settings items are enabled from the start.
TEST_F(Input, TheFullScreenAndSettingsItemsStartEnabled) {
    EXPECT_EQ(Enabled(MENU_FULLSCREEN), 1);
    EXPECT_EQ(Enabled(MENU_SETTINGS), 1);
}

TEST_F(Input, TheTitleItemAsksToReturnToTheTitle) {
    SkipMode = 1;
    HL_MenuCommand(MainWnd, MENU_TITLE);
    Pump();
    EXPECT_NE(HL_FindDialog("RESTART"), 0u);
    EXPECT_EQ(DialogOpen, 1u);
    EXPECT_EQ(SkipMode, 0u);
    EXPECT_EQ(OS_IsWindowEnabled(MainWnd), 0);
}

TEST_F(Input, TheQuitItemAsksToQuit) {
    HL_MenuCommand(MainWnd, MENU_QUIT);
    Pump();
    EXPECT_NE(HL_FindDialog("END"), 0u);
}

TEST_F(Input, SaveAndLoadAskTheGameThreadAndGreyTheItems) {
    HoldSkip = 1;
    HL_MenuCommand(MainWnd, MENU_SAVE);
    Pump();
    EXPECT_EQ(SaveRequest, 1u);
    EXPECT_EQ(HoldSkip, 0u);
    EXPECT_EQ(Enabled(MENU_TITLE), 0);
    EXPECT_EQ(Enabled(MENU_SAVE), 0);
    HL_MenuCommand(MainWnd, MENU_LOAD);  // greyed: nothing comes
    Pump();
    EXPECT_EQ(LoadRequest, 0u);
    SaveRequest = 0;
    SYS_UpdateSaveLoadMenu();
    SnapshotReady = 1;  // a save screen's snapshot waits
    HL_MenuCommand(MainWnd, MENU_SAVE);
    HL_MenuCommand(MainWnd, MENU_LOAD);
    Pump();
    EXPECT_EQ(SaveRequest, 0u);
    EXPECT_EQ(LoadRequest, 1u);
}

TEST_F(Input, TheSkipItemSkipsOnlyWhereItMay) {
    HL_MenuCommand(MainWnd, MENU_SKIP);
    Pump();
    EXPECT_EQ(SkipMode, 1u);
    SkipMode = 0;
    SkipAllowed = 0;
    HL_MenuCommand(MainWnd, MENU_SKIP);
    Pump();
    EXPECT_EQ(SkipMode, 0u);
    SkipAllowed = 1;
    MenuLock = 0;  // locked menus leave the skip to the script
    SaveLoadEnabled = 0;
    HL_MenuCommand(MainWnd, MENU_SKIP);
    Pump();
    EXPECT_EQ(SkipMode, 1u);
    SkipMode = 0;
    ChoiceActive = 1;
    SkipThroughChoices = 1;
    HL_MenuCommand(MainWnd, MENU_SKIP);
    Pump();
    EXPECT_EQ(SkipMode, 0u);
}

// Hovering a greyed Title, Save or Load item closes the menu: the main
// window is disabled and enabled again and takes the focus.
TEST_F(Input, AGreyedItemUnderThePointerClosesTheMenu) {
    HL_TakeLog();
    OS_PostMessage(MainWnd, WM_MENUSELECT, OS_MAKELONG(MENU_SAVE, MF_GRAYED | MF_DISABLED), (OS_LPARAM)MainMenu);
    OS_PostMessage(MainWnd, WM_MENUSELECT, OS_MAKELONG(MENU_SKIP, MF_GRAYED | MF_DISABLED), (OS_LPARAM)MainMenu);
    Pump();
    std::vector<std::string> log = HL_TakeLog();
    std::string main = std::to_string(MainWnd);
    std::vector<std::string> want = {"EnableWindow(" + main + ",0)", "EnableWindow(" + main + ",1)"};
    std::vector<std::string> got;
    for (const std::string& l : log)
        if (l.rfind("EnableWindow", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, want);
    EXPECT_EQ(OS_GetFocus(), MainWnd);
}

// The Auto/Manual item shows the mode that is on, in brackets, and keeps
// it when a menu is made anew for the other screen mode.
TEST_F(Input, TheAutoItemShowsTheMode) {
    u32 id;
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION, &id), "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)");
    HL_MenuCommand(MainWnd, MENU_AUTO);
    Pump();
    EXPECT_EQ(AutoMode, 1u);
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    EXPECT_EQ(id, (u32)MENU_AUTO);
    EXPECT_EQ(OS_GetMenuItemCount(MainMenu), 8);
    // A menu bar with the resource's text, as full screen makes one.
    FullScreen = 1;
    FullScreenMenu = OS_LoadMenu("Talvek35");
    SYS_UpdateAutoMenu();
    EXPECT_EQ(ItemText(FullScreenMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    EXPECT_EQ(id, (u32)FSMENU_AUTO);
    // Back in the window, from the idle pass.
    FullScreenMenuWnd = 0;
    WindowModeRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(FullScreen, 0u);
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION, &id), "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)");
    HL_MenuCommand(MainWnd, MENU_AUTO);
    Pump();
    EXPECT_EQ(AutoMode, 0u);
    EXPECT_EQ(ItemText(MainMenu, MENU_AUTO_POSITION), "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)");
}

// ---- the left button over the message window --------------------------------------------------

struct ClickCase {
    const char* name;
    void (*setup)();
    i32 x, y, rx, ry;  // press and release
    bool (*done)();
};

class Clicks : public Input, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, TheReleaseActs) {
    const ClickCase& k = GetParam();
    if (k.setup) k.setup();
    Click(k.x, k.y, k.rx, k.ry);
    EXPECT_TRUE(k.done());
    EXPECT_EQ(LeftDown, 0u);
    EXPECT_EQ(MsgDragActive, 0u);
}

// The demo's geometry: drag handle x 40-600, y 354-362; back button x
// 548-572 and forward button x 576-600, both y 440-464 (strictly inside).
const ClickCase ClickCases[] = {
    {"APictureClickEndsThePage", nullptr, 320, 200, 320, 200, [] { return PageWait == 0u; }},
    {"ATextClickEndsThePage", nullptr, 100, 400, 100, 400, [] { return PageWait == 0u; }},
    {"TheDragHandleEndsNoPage", nullptr, 300, 358, 300, 358, [] { return PageWait == 1u; }},
    {"TheBackButtonStepsBack", nullptr, 560, 452, 561, 453,
     [] { return BacklogActive == 1u && BacklogIndex == 1 && PageWait == 1u; }},
    {"TheBackButtonLeftBeforeTheReleaseDoesNotStep", nullptr, 560, 452, 560, 300,
     [] { return BacklogActive == 0u && BacklogBackArmed == 0u && PageWait == 1u; }},
    {"TheForwardButtonStepsForward", [] { Input::Back(), Input::Back(); }, 588, 452, 588, 452,
     [] { return BacklogActive == 1u && BacklogIndex == 1; }},
    {"TheForwardButtonOnTheLivePageEndsNoPage", nullptr, 588, 452, 588, 452,
     [] { return BacklogActive == 0u && PageWait == 1u; }},
    {"TheButtonEdgeIsOutside", nullptr, 548, 452, 548, 452, [] { return PageWait == 0u && BacklogActive == 0u; }},
    {"AClickOverAHiddenWindowShowsIt", [] { MessageWindowShown = 0; }, 320, 200, 320, 200,
     [] { return MessageWindowShown == 1u && PageWait == 1u; }},
    {"AClickInTheBacklogLeavesIt", [] { Input::Back(); }, 320, 200, 320, 200,
     [] { return BacklogActive == 0u && BacklogIndex == 2 && PageWait == 1u; }},
    {"APressWhileAKeyIsHeldIsNotTaken", [] { Input::Down(VK_SPACE); }, 320, 200, 320, 200,
     [] {
         KeyAction = 0;
         Input::Up(VK_SPACE);
         return PageWait == 1u;
     }},
    {"APressWhileTheRightButtonIsHeldIsNotTaken", [] { RightDown = 1; }, 320, 200, 320, 200,
     [] { return PageWait == 1u; }},
};
INSTANTIATE_TEST_SUITE_P(Table, Clicks, ::testing::ValuesIn(ClickCases),
                         [](const ::testing::TestParamInfo<ClickCase>& i) { return std::string(i.param.name); });

// A press on the drag handle keeps the pointer where the window's reference
// position stays within its limits; the release frees it.
TEST_F(Input, TheDragHandleDragsTheWindow) {
    MsgWindowX = 10;
    MsgWindowY = 20;
    MsgWindowMaxX = 40;
    MsgWindowMaxY = 50;
    Mouse(WM_LBUTTONDOWN, 300, 358);
    EXPECT_EQ(MsgDragActive, 1u);
    EXPECT_EQ(MsgDragLastX, 300);
    EXPECT_EQ(MsgDragLastY, 358);
    OS_POINT tl{290, 338};
    OS_ClientToScreen(MainWnd, &tl);
    EXPECT_EQ(MsgDragOrigin.left, tl.x);
    EXPECT_EQ(MsgDragOrigin.top, tl.y);
    EXPECT_EQ(MsgDragOrigin.right, tl.x + 40);
    EXPECT_EQ(MsgDragOrigin.bottom, tl.y + 50);
    // The frame loop follows the pointer.
    HL_MouseMove(MainWnd, 310, 368);
    Pump();
    Render();
    EXPECT_EQ(MsgWindowX, 20);
    EXPECT_EQ(MsgWindowY, 30);
    Mouse(WM_LBUTTONUP, 310, 368);
    EXPECT_EQ(MsgDragActive, 0u);
    EXPECT_EQ(PageWait, 1u);
}

// Without a waiting page the message window has no hit areas.
TEST_F(Input, WithoutAWaitingPageTheButtonsAreNotThere) {
    PageWait = 0;
    Mouse(WM_LBUTTONDOWN, 560, 452);
    EXPECT_EQ(MsgWindowArea, 0);
    EXPECT_EQ(BacklogBackPressed, 0u);
    Mouse(WM_LBUTTONDOWN, 300, 358);
    EXPECT_EQ(MsgDragActive, 0u);
}

// A release without its press does nothing.
TEST_F(Input, AReleaseWithoutItsPressIsIgnored) {
    Mouse(WM_LBUTTONUP, 320, 200);
    Mouse(WM_RBUTTONUP, 320, 200);
    EXPECT_EQ(PageWait, 1u);
}

TEST_F(Input, AClickEndsTheMenusSkipping) {
    SkipMode = 1;
    Mouse(WM_LBUTTONDOWN, 320, 200);
    EXPECT_EQ(SkipMode, 0u);
}

// ---- the right button ----------------------------------------------------------------------------

TEST_F(Input, TheRightButtonShowsTheWindowAndLeavesTheBacklog) {
    MessageWindowShown = 0;
    Mouse(WM_RBUTTONDOWN, 320, 200);
    Mouse(WM_RBUTTONUP, 320, 200);
    EXPECT_EQ(MessageWindowShown, 1u);
    EXPECT_EQ(PageWait, 1u);
    Back();
    Mouse(WM_RBUTTONDOWN, 320, 200);
    Mouse(WM_RBUTTONUP, 320, 200);
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(RightDown, 0u);
}

// Held, the right button skips (the frame loop times the hold); it is not
// armed while a choice waits, while skipping is not allowed or while Ctrl
// already skips.
TEST_F(Input, TheRightButtonsHoldSkips) {
    Mouse(WM_RBUTTONDOWN, 320, 200);
    EXPECT_EQ(RightHoldPending, 1u);
    SYS_GameFrame();
    HL_AdvanceTime(501);
    SYS_GameFrame();
    HL_AdvanceTime(1);
    SYS_GameFrame();
    EXPECT_EQ(HoldSkip, 1u);
    Mouse(WM_RBUTTONUP, 320, 200);
    EXPECT_EQ(HoldSkip, 0u);
    EXPECT_EQ(RightHoldPending, 0u);
    EXPECT_EQ(RightHoldStart, 0u);

    for (void (*setup)() : {+[] { ChoiceActive = 1; }, +[] { SkipAllowed = 0; }, +[] { HoldSkip = 1; }}) {
        ChoiceActive = 0;
        SkipAllowed = 1;
        HoldSkip = 0;
        setup();
        Mouse(WM_RBUTTONDOWN, 320, 200);
        EXPECT_EQ(RightHoldPending, 0u);
        EXPECT_EQ(RightDown, 1u);
        CtrlHeld = 1;  // Ctrl's skip outlives the button
        Mouse(WM_RBUTTONUP, 320, 200);
        CtrlHeld = 0;
        EXPECT_EQ(RightDown, 0u);
    }
    EXPECT_EQ(HoldSkip, 1u);
}

// ---- the wheel ----------------------------------------------------------------------------------

// One notch, one page; the next notch needs the frame that releases the
// step; a turn of two notches in one message does nothing.
TEST_F(Input, TheWheelStepsOnePagePerNotch) {
    HL_MouseWheel(MainWnd, 320, 200, 1);
    Pump();
    EXPECT_EQ(BacklogIndex, 1);
    HL_MouseWheel(MainWnd, 320, 200, 1);
    Pump();
    EXPECT_EQ(BacklogIndex, 1) << "one step until the frame has seen it";
    Frame();
    HL_MouseWheel(MainWnd, 320, 200, 1);
    Pump();
    EXPECT_EQ(BacklogIndex, 0);
    Frame();
    HL_MouseWheel(MainWnd, 320, 200, -1);
    Pump();
    EXPECT_EQ(BacklogIndex, 1);
    Frame();
    OS_PostMessage(MainWnd, WM_MOUSEWHEEL, OS_MAKELONG(0, (u16)(i16)-240), 0);
    Pump();
    EXPECT_EQ(BacklogIndex, 1);
    HL_MouseWheel(MainWnd, 320, 200, -1);
    Pump();
    EXPECT_EQ(BacklogActive, 0u) << "forward onto the live page";
}

TEST_F(Input, TheWheelDoesNothingOverAHiddenWindowOrPointerOrWhileAKeyIsHeld) {
    MessageWindowShown = 0;
    HL_MouseWheel(MainWnd, 320, 200, 1);
    Pump();
    MessageWindowShown = 1;
    CursorShown = 0;
    OS_PostMessage(MainWnd, WM_MOUSEWHEEL, OS_MAKELONG(0, 120), 0);
    Pump();
    CursorShown = 1;
    Down(VK_CONTROL);
    HL_MouseWheel(MainWnd, 320, 200, 1);
    Pump();
    Up(VK_CONTROL);
    EXPECT_EQ(BacklogActive, 0u);
}

// ---- choices ---------------------------------------------------------------------------------------

TEST_F(Input, APressOnAChoiceReleasedElsewhereChoosesNothing) {
    Offer(2);
    PointAt(0);
    ASSERT_EQ(ChoiceHover, 0);
    Mouse(WM_LBUTTONDOWN, 320, (ChoiceRow[0].TopY + ChoiceRow[0].BottomY) / 2);
    PointAt(1);
    EXPECT_EQ(ChoiceHover, CHOICE_NONE) << "the pressed choice is left";
    Mouse(WM_LBUTTONUP, 320, (ChoiceRow[1].TopY + ChoiceRow[1].BottomY) / 2);
    EXPECT_EQ(ChoiceActive, 1u);
    EXPECT_EQ(IntVars[20000], -1);
    EXPECT_EQ(LeftDown, 0u);
    // Pressed and released on the second: it is chosen.
    PointAt(1);
    Click(320, (ChoiceRow[1].TopY + ChoiceRow[1].BottomY) / 2, 320, (ChoiceRow[1].TopY + ChoiceRow[1].BottomY) / 2);
    EXPECT_EQ(ChoiceActive, 0u);
    EXPECT_EQ(IntVars[20000], 1);
}

TEST_F(Input, ClicksBesideTheChoicesChooseNothing) {
    Offer(2);
    HL_MouseMove(MainWnd, 5, 5);
    Pump();
    Render();
    Click(5, 5, 5, 5);
    EXPECT_EQ(ChoiceActive, 1u);
    EXPECT_EQ(IntVars[20000], -1);
}

// The arrow keys move the highlight over the choices and Enter makes the
// highlighted one; the pointer takes the highlight back when it moves.
TEST_F(Input, TheKeyboardChooses) {
    Offer(3);
    HL_MouseMove(MainWnd, 5, 5);
    Pump();
    Press(VK_DOWN);
    Render();
    EXPECT_EQ(ChoiceHover, 0);
    Press(VK_UP);
    Render();
    EXPECT_EQ(ChoiceHover, 2) << "round to the last";
    Press(VK_DOWN);
    Press(VK_DOWN);
    Render();
    EXPECT_EQ(ChoiceHover, 1);
    PointAt(2);
    EXPECT_EQ(ChoiceHover, 2) << "the pointer moved";
    HL_MouseMove(MainWnd, 5, 5);
    Pump();
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(ChoiceActive, 0u);
    EXPECT_EQ(IntVars[20000], 0) << "down from the pointer's last choice, round to the first";
}

TEST_F(Input, EnterWithoutAKeyboardChoiceChoosesNothing) {
    Offer(2);
    PointAt(1);
    Press(VK_RETURN);
    EXPECT_EQ(ChoiceActive, 1u);
}

// ---- the scripts' mouse waits and tracking --------------------------------------------------------

// In the scenario a mouse wait reports the release point, in the system
// scene the press point; tracking keeps the press and the release.
TEST_F(Input, MouseWaitsReportTheClick) {
    MouseWait = MouseWaitRec{1, 20001, 20002, 20003, 0, 0, 0};
    Mouse(WM_LBUTTONDOWN, 100, 110);
    Mouse(WM_LBUTTONUP, 120, 130);
    EXPECT_EQ(IntVars[20001], 120);
    EXPECT_EQ(IntVars[20002], 130);
    EXPECT_EQ(IntVars[20003], 1);
    EXPECT_EQ(MouseWait.Active, 0u);

    MouseWait = MouseWaitRec{1, 20001, 20002, 20003, 0, 0, 0};
    Mouse(WM_RBUTTONDOWN, 140, 150);
    Mouse(WM_RBUTTONUP, 160, 170);
    EXPECT_EQ(IntVars[20001], 160);
    EXPECT_EQ(IntVars[20003], 2);

    SysSceneActive = 1;
    MouseWait2nd = MouseWaitRec{1, 10011, 20005, 20006, 0, 0, 0};
    Mouse(WM_LBUTTONDOWN, 200, 210);
    Mouse(WM_LBUTTONUP, 220, 230);
    EXPECT_EQ(IntVars[10011], 200);
    EXPECT_EQ(IntVars[20005], 210);
    EXPECT_EQ(IntVars[20006], 1);
    EXPECT_EQ(MouseWait2nd.Active, 0u);
    EXPECT_EQ(SaveByte(4000 + 4 * 11 + 3), 200) << "a persistent variable is written through";
}

TEST_F(Input, TrackingKeepsThePressAndTheRelease) {
    MouseTrack = MouseTrackRec{1, 20010, 20011, 20012, 20013, 20014, 20015, 20016, 20017, 20018};
    Mouse(WM_LBUTTONDOWN, 100, 110);
    EXPECT_EQ(IntVars[20013], 100);
    EXPECT_EQ(IntVars[20014], 110);
    EXPECT_EQ(IntVars[20015], 1);
    Mouse(WM_RBUTTONDOWN, 1, 2);  // the script has not taken the press yet
    Mouse(WM_RBUTTONUP, 1, 2);
    EXPECT_EQ(IntVars[20013], 100);
    EXPECT_EQ(IntVars[20018], 0) << "the right button did not press";
    Mouse(WM_LBUTTONUP, 120, 130);
    EXPECT_EQ(IntVars[20016], 120);
    EXPECT_EQ(IntVars[20017], 130);
    EXPECT_EQ(IntVars[20018], 1);
    IntVars[20015] = 0;  // the script takes it
    Mouse(WM_RBUTTONDOWN, 140, 150);
    EXPECT_EQ(IntVars[20015], 2);
    Mouse(WM_RBUTTONUP, 160, 170);
    EXPECT_EQ(IntVars[20016], 160);
    EXPECT_EQ(IntVars[20018], 2);
}

// A press that the window does not take (a key is held) still reaches the
// script's wait.
TEST_F(Input, AnUntakenPressStillStartsTheWait) {
    MouseWait = MouseWaitRec{1, 20001, 20002, 20003, 0, 0, 0};
    Down(VK_SPACE);
    Mouse(WM_LBUTTONDOWN, 100, 110);
    EXPECT_EQ(MouseWait.PressButton, 1);
    EXPECT_EQ(LeftDown, 0u);
    Up(VK_SPACE);
}

// A click in the system scene ends its skippable waits.
TEST_F(Input, AClickEndsTheSystemScenesSkippableWaits) {
    SysSceneActive = 1;
    TimeWait2nd = TimeWaitRec{1, 1000, 0, 0};
    TimerWait2nd = TimerWaitRec{1, 1000, 1};
    SysWait = 1;
    Click(320, 200, 320, 200);
    EXPECT_EQ(TimeWait2nd.Active, 0u);
    EXPECT_EQ(TimerWait2nd.Active, 1u) << "not skippable";
    EXPECT_EQ(SysWait, 0u);
    EXPECT_EQ(PageWait, 1u) << "the scenario's page stays";
}

// ---- window messages --------------------------------------------------------------------------------

TEST_F(Input, LosingTheFocusEndsSkipping) {
    SkipMode = 1;
    HoldSkip = 1;
    CtrlHeld = 1;
    OS_SendMessage(MainWnd, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(SkipMode | HoldSkip | CtrlHeld, 0u);
    EXPECT_EQ(FullScreenFocusLost, 0u) << "in the window nothing else happens";
}

TEST_F(Input, MinimisingSilencesAndRestoringGivesTheVolumesBack) {
    HL_WindowState(MainWnd, SIZE_MINIMIZED);
    Pump();
    EXPECT_EQ(Minimized, 1u);
    HL_WindowState(MainWnd, SIZE_RESTORED);
    Pump();
    EXPECT_EQ(Minimized, 0u);
}

TEST_F(Input, PaintingShowsTheBackBuffer) {
    Fill(BackBuffer, 0x00345678);
    OS_InvalidateRect(MainWnd, nullptr, FALSE);
    Pump();
    EXPECT_EQ(HL_FrontPixel(10, 10) & 0xFFFFFF, 0x345678u);
    EXPECT_EQ(HL_FrontPixel(639, 479) & 0xFFFFFF, 0x345678u);
}

// The editable boxes open the input method while they have the focus; the
// main window's stays off.
TEST_F(Input, TheEditableBoxesSwitchTheInputMethod) {
    TextInputBox& b = EditBoxes[0];
    b.X = 100, b.Y = 100, b.W = 200, b.H = 24, b.Right = 300, b.Bottom = 124;
    b.InUse = b.CreateRequest = 1;
    SYS_IdlePass();
    ASSERT_TRUE(OS_IsWindow(b.Window));
    EXPECT_EQ(HL_ImeOpen(b.Window), 1);
    OS_SetFocus(MainWnd);
    EXPECT_EQ(HL_ImeOpen(b.Window), 0);
    EXPECT_EQ(HL_ImeOpen(MainWnd), 0);
    OS_SetFocus(b.Window);
    EXPECT_EQ(HL_ImeOpen(b.Window), 1);
    b.DestroyRequest = 1;
    SYS_IdlePass();
    EXPECT_FALSE(OS_IsWindow(b.Window));
    EXPECT_EQ(HL_ImeOpen(MainWnd), 0);
}

TEST_F(Input, TheInputMethodsWindowShowsOnlyInFullScreen) {
    EXPECT_EQ(OS_SendMessage(MainWnd, WM_IME_SETCONTEXT, 1, 0), 0);
    FullScreen = 1;
    EXPECT_EQ(OS_SendMessage(MainWnd, WM_IME_SETCONTEXT, 1, 0), 1);
}

// While the program stops, every handler returns at once.
TEST_F(Input, NothingActsOnceTheGameThreadStops) {
    GameThreadStop = 1;
    Press(VK_RETURN);
    Click(320, 200, 320, 200);
    HL_MenuCommand(MainWnd, MENU_SAVE);
    Pump();
    GameThreadStop = 0;
    EXPECT_EQ(PageWait, 1u);
    EXPECT_EQ(SaveRequest, 0u);
}

}  // namespace
