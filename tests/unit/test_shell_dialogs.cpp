// The END and RESTART questions: answers, placement, and the cursor over
// their buttons.
#include "shell_fixture.h"

namespace {

// Answers take two steps: the pump lets the dialog record the answer, and SYS_IdlePass then
// destroys the dialog and acts on it. The tests look at the state after either step.
struct Questions : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        strcpy(ShortTitle, "DEMO");
    }
    // Both flags are raised before the dialog is created, and the idle pass that serves the answer
    // settles them. The handle is returned because tests need it after the dialog has closed.
    OS_HWND OpenEnd() {
        FocusChangeExpected = 1;
        DialogOpen = 1;
        SYS_OpenEndDialog();
        return EndDlgWnd;
    }
};

TEST_F(Questions, TheEndQuestionIsLaidOutAndWaitsWithTheFocusOnNo) {
    OS_HWND dlg = OpenEnd();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(HL_WindowText(dlg), "DEMO - 終了");
    EXPECT_EQ(HL_WindowText(HL_Control(dlg, 30)), "終了しますか？");
    struct Rect {
        int id, x, y, w, h;
    };
    // The controls are the text (30), Yes (31) and No (32). The buttons sit evenly in the 200 wide
    // client area: 18 is free on the left, and 112 + 70 = 182 leaves 18 on the right.
    for (Rect r : {Rect{30, 62, 18, 80, 12}, Rect{31, 18, 48, 70, 24}, Rect{32, 112, 48, 70, 24}}) {
        OS_RECT rc = HL_ChildRect(HL_Control(dlg, r.id));
        EXPECT_EQ(rc.left, r.x);
        EXPECT_EQ(rc.top, r.y);
        EXPECT_EQ(rc.right - rc.left, r.w);
        EXPECT_EQ(rc.bottom - rc.top, r.h);
        EXPECT_EQ(HL_WindowFont(HL_Control(dlg, r.id)), DialogFont);
    }
    std::string face;
    i32 height = 0;
    HL_FontInfo(DialogFont, &face, &height, nullptr);
    EXPECT_EQ(face, "ＭＳ Ｐゴシック");
    EXPECT_EQ(height, 12);
    // With the focus on No, a stray Return answers no and cannot end the game.
    EXPECT_EQ(OS_GetFocus(), HL_Control(dlg, 32));
    EXPECT_FALSE(HL_IsEnabled(MainWnd));
}

TEST_F(Questions, TheCloseBoxEscAndNoAnswerNoAndYesAnswersYes) {
    struct Case {
        const char* how;
        void (*act)(OS_HWND);
        u32 yes;
    };
    // The two key cases ignore the handle, since keys go to the window with the focus. Yes comes
    // last because it confirms the quit, which would carry over into later rounds.
    const Case cases[] = {
        {"close box", [](OS_HWND d) { HL_CloseBox(d); }, 0},
        {"Esc", [](OS_HWND) { HL_KeyPress(VK_ESCAPE); }, 0},
        {"no", [](OS_HWND d) { HL_Click(d, 32); }, 0},
        {"Enter on the default button", [](OS_HWND) { HL_KeyPress(VK_RETURN); }, 0},
        {"yes", [](OS_HWND d) { HL_Click(d, 31); }, 1},
    };
    for (const Case& c : cases) {
        OS_HWND dlg = OpenEnd();
        c.act(dlg);
        PumpAsTheLoopDoes();
        // At this point the answer is only recorded. The main window is already enabled again,
        // while the dialog itself lives until the idle pass.
        EXPECT_EQ(EndDlgCloseRequest, 1u) << c.how;
        EXPECT_EQ(EndDlgYes, c.yes) << c.how;
        EXPECT_TRUE(HL_IsEnabled(MainWnd)) << c.how;
        EXPECT_EQ(FocusMainRequest, 1u) << c.how;
        SYS_IdlePass();
        EXPECT_FALSE(OS_IsWindow(dlg)) << c.how;
        EXPECT_EQ(DialogOpen, 0u) << c.how;
        EXPECT_EQ(QuitConfirmed, c.yes) << c.how;
        // No takes the expected focus change back; after yes it stays set, as the program is about
        // to close.
        EXPECT_EQ(FocusChangeExpected, c.yes) << c.how;
    }
}

TEST_F(Questions, YesThroughTheIdlePassClosesTheProgram) {
    OS_HWND dlg = OpenEnd();
    HL_Click(dlg, 31);
    PumpAsTheLoopDoes();
    SYS_IdlePass();
    // With asking turned off, the WM_CLOSE that follows ends the program instead of opening the
    // question again.
    EXPECT_EQ(AskBeforeQuit, 0u);
    EXPECT_EQ(QuitConfirmed, 1u);
    OS_MSG msg;
    // The close is posted, not carried out inside the pass. PM_NOREMOVE leaves it in the queue for
    // the pump below, which destroys the main window.
    ASSERT_TRUE(OS_PeekMessage(&msg, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    PumpAsTheLoopDoes();
    EXPECT_FALSE(OS_IsWindow(MainWnd));
}

TEST_F(Questions, RestartYesAsksForTheTitle) {
    FocusChangeExpected = 1;
    DialogOpen = 1;
    // Both keys start as held and must read as released afterwards, since they may be let go while
    // the dialog has the focus.
    EscHeld = HomeHeld = 1;
    SYS_OpenRestartDialog();
    OS_HWND dlg = RestartDlgWnd;
    EXPECT_EQ(HL_WindowText(dlg), "DEMO - タイトルに戻る");
    EXPECT_EQ(HL_WindowText(HL_Control(dlg, 40)), "タイトルに戻りますか？");
    OS_RECT rc = HL_ChildRect(HL_Control(dlg, 40));
    EXPECT_EQ(rc.left, 42);
    EXPECT_EQ(rc.right - rc.left, 120);
    HL_Click(dlg, 41);
    PumpAsTheLoopDoes();
    SYS_IdlePass();
    EXPECT_EQ(TitleRequest, 1u);
    EXPECT_EQ(EscHeld, 0u);
    EXPECT_EQ(HomeHeld, 0u);
    EXPECT_EQ(DialogOpen, 0u);
    EXPECT_EQ(FocusChangeExpected, 0u);
}

TEST_F(Questions, PlacementOverTheGameAreaInFullScreenAndWhenMinimised) {
    // The outer size is the 200 by 90 client area plus a frame on either side and, for the height,
    // the caption.
    const i32 w = 2 * OS_GetSystemMetrics(SM_CXFIXEDFRAME) + 200;
    const i32 h = OS_GetSystemMetrics(SM_CYCAPTION) + 2 * OS_GetSystemMetrics(SM_CYFIXEDFRAME) + 90;
    i32 deskW = OS_GetSystemMetrics(SM_CXSCREEN), deskH = OS_GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* mode;
        u32 full, minimised;
        i32 x, y;
    };
    // The window case centres over the 640 by 480 picture and adds the window position and its
    // borders. With a frame 3 wide, w is 206: full screen gives x = (640 - 206) / 2 = 217, and a
    // window at 100 gives 317 + FrameCx. Minimised, the desktop is the reference.
    const Case cases[] = {
        {"window", 0, 0, (640 - w) / 2 + 100 + FrameCx, (480 - h) / 2 + 50 + CaptionMenuCy + FrameCy},
        {"full screen", 1, 0, (640 - w) / 2, (480 - h) / 2},
        {"minimised", 0, 1, (deskW - w) / 2, (deskH - h) / 2},
    };
    for (const Case& c : cases) {
        WindowX = 100;
        WindowY = 50;
        FullScreen = c.full;
        Minimized = c.minimised;
        OS_HWND dlg = OpenEnd();
        OS_RECT rc = HL_WindowRect(dlg);
        EXPECT_EQ(rc.left, c.x) << c.mode;
        EXPECT_EQ(rc.top, c.y) << c.mode;
        EXPECT_EQ(rc.right - rc.left, w) << c.mode;
        EXPECT_EQ(rc.bottom - rc.top, h) << c.mode;
        // No closes the dialog without quitting, so the next mode starts with the main window
        // alive and no question open.
        HL_Click(dlg, 32);
        PumpAsTheLoopDoes();
        SYS_IdlePass();
    }
    // RESTART keeps to the game area even while minimised.
    Minimized = 1;
    FullScreen = 0;
    SYS_OpenRestartDialog();
    EXPECT_EQ(HL_WindowRect(RestartDlgWnd).left, (640 - w) / 2 + 100 + FrameCx);
}

TEST_F(Questions, TheButtonsShowTheGameCursorUntilTheAnswer) {
    GameCursor = OS_LoadCursor(IDC_WAIT);  // any cursor that is not the arrow
    OS_HWND dlg = OpenEnd();
    // Set the arrow first, so that finding the game cursor afterwards proves the message changed
    // it.
    OS_SetCursor(OS_LoadCursor(IDC_ARROW));
    OS_HWND yes = HL_Control(dlg, 31);
    OS_SendMessage(yes, WM_SETCURSOR, (OS_WPARAM)yes, OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(OS_GetCursor(), GameCursor);
    // The text of the dialog shows it through the dialog itself.
    OS_SetCursor(OS_LoadCursor(IDC_ARROW));
    OS_HWND text = HL_Control(dlg, 30);
    // The default handling of WM_SETCURSOR in a child window asks the parent first, so the dialog
    // gets to choose the cursor.
    OS_SendMessage(text, WM_SETCURSOR, (OS_WPARAM)text, OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(OS_GetCursor(), GameCursor);
    // After the answer the buttons have their own procedures back.
    intptr_t before = OS_GetWindowLong(yes, GWL_WNDPROC);
    // No idle pass follows this click: it would destroy the dialog, and the button's procedure
    // could no longer be read.
    HL_Click(dlg, 32);
    PumpAsTheLoopDoes();
    EXPECT_NE(OS_GetWindowLong(yes, GWL_WNDPROC), before);
}

TEST_F(Questions, TheEditVariantShowsTheIBeamOverTheTextField) {
    OS_HWND dlg = OpenEnd();
    OS_HWND ctrl = HL_Control(dlg, 31);
    // The Yes button takes the part of the text field here. The procedure picks the cursor by the
    // hit-test code: the I-beam for HTCLIENT, the game cursor for HTBORDER.
    OS_SetWindowLong(ctrl, GWL_WNDPROC, (intptr_t)SYS_EditCursorSubclassProc);
    GameCursor = OS_LoadCursor(IDC_WAIT);
    OS_SendMessage(ctrl, WM_SETCURSOR, (OS_WPARAM)ctrl, OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(OS_GetCursor(), OS_LoadCursor(IDC_IBEAM));
    OS_SendMessage(ctrl, WM_SETCURSOR, (OS_WPARAM)ctrl, OS_MAKELPARAM(HTBORDER, WM_MOUSEMOVE));
    EXPECT_EQ(OS_GetCursor(), GameCursor);
}

// While a question is open the main window is disabled: its close box and
// Alt+F4 do nothing, and Alt+F4 in the question cancels the question.
TEST_F(Questions, AltF4AndTheCloseBoxActOnTheQuestionNotItsOwner) {
    struct Case {
        const char* how;
        void (*act)(void);
        u32 cancelled;
    };
    const Case cases[] = {
        {"close box of the main window", [] { HL_CloseBox(MainWnd); }, 0},
        {"WM_SYSCOMMAND close to the main window",
         [] { OS_PostMessage(MainWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
        {"Alt+F4 in the question",
         [] {
             // F4 must go down while Alt is held, because only then does Windows treat it as a
             // close command. It goes to the window with the focus, hence the focus assertion
             // before the action.
             HL_Key(VK_MENU, 1);
             HL_KeyPress(VK_F4);
             HL_Key(VK_MENU, 0);
         },
         1},
    };
    for (const Case& c : cases) {
        FocusChangeExpected = 1;
        DialogOpen = 1;
        SYS_OpenRestartDialog();
        OS_HWND dlg = RestartDlgWnd;
        ASSERT_EQ(OS_GetFocus(), HL_Control(dlg, 42)) << c.how;
        c.act();
        PumpAsTheLoopDoes();
        // A close that got through to the main window would have opened the END question.
        EXPECT_FALSE(EndDlgWnd && OS_IsWindow(EndDlgWnd)) << c.how;
        EXPECT_EQ(RestartDlgCloseRequest, c.cancelled) << c.how;
        EXPECT_EQ(RestartDlgYes, 0u) << c.how;
        EXPECT_TRUE(OS_IsWindow(MainWnd)) << c.how;
        // Where the action did nothing the question is still open, so it is answered no here and
        // both paths end in the same idle pass.
        if (!c.cancelled) HL_Click(dlg, 42);
        PumpAsTheLoopDoes();
        SYS_IdlePass();
        EXPECT_FALSE(OS_IsWindow(dlg)) << c.how;
        EXPECT_TRUE(HL_IsEnabled(MainWnd)) << c.how;
    }
}

// The END question over RESTART or the settings: its answer leaves the main
// window disabled until the other dialog is answered too.
TEST_F(Questions, EndOverAnotherDialogKeepsTheMainWindowDisabled) {
    struct Case {
        const char* other;
        OS_HWND* wnd;
        void (*open)(void);
        int cancelId;
    };
    // The table keeps the address of each handle variable, as the handle itself exists only once
    // the dialog is open.
    const Case cases[] = {
        {"RESTART", &RestartDlgWnd, SYS_OpenRestartDialog, 42},
        {"settings", &OptionDlgWnd, SYS_OpenOptionDialog, 101},  // its Cancel button
    };
    // Either dialog may be answered first: until both are closed the main
    // window stays disabled and the idle pass counts a dialog as open.
    for (const Case& c : cases) {
        for (bool endFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.other) + (endFirst ? ", END answered first" : ", END answered last"));
            DialogOpen = 1;
            c.open();
            OS_HWND other = *c.wnd;
            ASSERT_TRUE(OS_IsWindow(other));
            OS_HWND end = OpenEnd();
            // The order of the answers is swapped, not the order of opening: END always opens
            // second, on top of the other dialog.
            OS_HWND first = endFirst ? end : other, second = endFirst ? other : end;
            HL_Click(first, endFirst ? 32 : c.cancelId);
            PumpAsTheLoopDoes();
            SYS_IdlePass();
            EXPECT_FALSE(OS_IsWindow(first));
            EXPECT_FALSE(HL_IsEnabled(MainWnd));
            // DialogOpen is a flag, not a count. It is 1 with two dialogs open, stays 1 after the
            // first answer and drops to 0 after the second.
            EXPECT_EQ(DialogOpen, 1u);
            EXPECT_TRUE(OS_IsWindow(second));
            HL_Click(second, endFirst ? c.cancelId : 32);
            PumpAsTheLoopDoes();
            SYS_IdlePass();
            EXPECT_FALSE(OS_IsWindow(second));
            EXPECT_TRUE(HL_IsEnabled(MainWnd));
            EXPECT_EQ(DialogOpen, 0u);
        }
    }
}

// A second RESTART brings the first forward: one question, and its answer
// closes it.
TEST_F(Questions, ASecondRestartBringsTheFirstForward) {
    DialogOpen = 1;
    SYS_OpenRestartDialog();
    OS_HWND first = RestartDlgWnd;
    // Moving the focus to Yes makes the second call visible: it must put the focus back on No.
    OS_SetFocus(HL_Control(first, 41));
    SYS_OpenRestartDialog();
    EXPECT_EQ(RestartDlgWnd, first);
    EXPECT_EQ(OS_GetFocus(), HL_Control(first, 42));
    HL_Click(first, 41);
    PumpAsTheLoopDoes();
    SYS_IdlePass();
    EXPECT_FALSE(OS_IsWindow(first));
    // Searching by dialog name would also find a duplicate whose handle RestartDlgWnd does not
    // hold.
    EXPECT_EQ(HL_FindDialog("RESTART"), (OS_HWND)0);
    EXPECT_EQ(TitleRequest, 1u);
    EXPECT_TRUE(HL_IsEnabled(MainWnd));
}

}  // namespace
