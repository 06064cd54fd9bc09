// The script's text-input boxes, served by the idle pass.
#include "shell_fixture.h"

namespace {

// Requests are only latched in the box records. They take effect in the SYS_IdlePass that the test
// calls itself, so the state can be checked between two passes.
struct Boxes : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        // The two names differ so that a test can tell which one was used: an opened box shows
        // Name, a reset brings DefaultName back.
        strcpy(NameTable[2].Name, "はなこ");
        strcpy(NameTable[2].DefaultName, "花子");
    }
    // Latches an open; the window itself appears in the next idle pass. Right and Bottom must
    // agree with the size: 100 + 160 = 260 and 200 + 20 = 220. The record is zeroed first, Window
    // included, so call this only while the box has no window.
    static void Open(TextInputBox* b, u8 name) {
        *b = TextInputBox{};
        b->NameIndex = name;
        b->X = 100;
        b->Y = 200;
        b->W = 160;
        b->H = 20;
        b->Right = 260;
        b->Bottom = 220;
        b->InUse = b->CreateRequest = 1;
    }
};

TEST_F(Boxes, AReadOnlyBoxShowsItsNameAndKeepsOutOfThePresentation) {
    Open(&TextBoxes[1], 2);
    SYS_IdlePass();
    OS_HWND w = TextBoxes[1].Window;
    ASSERT_TRUE(OS_IsWindow(w));
    EXPECT_EQ(HL_WindowText(w), "はなこ");
    EXPECT_FALSE(HL_IsEnabled(w));
    EXPECT_EQ(OS_GetDlgCtrlID(w), TEXTBOX_ID);
    std::string face;
    i32 height;
    HL_FontInfo(HL_WindowFont(w), &face, &height, nullptr);
    EXPECT_EQ(face, "ＭＳ ゴシック");
    // The font is 2 less than the box height: 20 gives 18 here, and 30 gives 28 in the resize test
    // below.
    EXPECT_EQ(height, 18);
    // The rectangle of an open box is cut out of the main window's DC, so drawing the picture does
    // not paint over the box.
    ASSERT_EQ(HL_ExcludedRects(WindowDC).size(), 1u);
    EXPECT_EQ(HL_ExcludedRects(WindowDC)[0].right, 260);
    EXPECT_EQ(TextBoxes[1].CreateRequest, 0u);

    TextBoxes[1].DestroyRequest = 1;
    SYS_IdlePass();
    EXPECT_FALSE(OS_IsWindow(w));
    EXPECT_EQ(TextBoxes[1].InUse, 0u);
    EXPECT_TRUE(HL_ExcludedRects(WindowDC).empty());
}

TEST_F(Boxes, AnEditableBoxStoresWhatWasTypedCutTo79Bytes) {
    Open(&EditBoxes[1], 2);
    SYS_IdlePass();
    OS_HWND w = EditBoxes[1].Window;
    EXPECT_TRUE(HL_IsEnabled(w));
    EXPECT_EQ(OS_GetDlgCtrlID(w), EDITBOX1_ID);
    // 39 double-byte characters and a half one would not fit.
    std::string long_name;
    for (int i = 0; i < 40; i++) long_name += "あ";
    HL_TypeText(0, (int)w, long_name.c_str());
    // 40 characters of 2 bytes make 80, one over the limit. The last is dropped whole, which
    // leaves 39 * 2 = 78 and no stray lead byte.
    EXPECT_EQ(HL_WindowText(w).size(), 78u);
    HL_TypeText(0, (int)w, "たろう");
    EditBoxes[1].DestroyRequest = 1;
    SYS_IdlePass();
    EXPECT_STREQ(NameTable[2].Name, "たろう");
}

TEST_F(Boxes, ResetPutsTheConfiguredNameBack) {
    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
    // A reset leaves the box open, so the name table and the text in the window both have to
    // change.
    EditBoxes[0].ResetRequest = 1;
    SYS_IdlePass();
    EXPECT_STREQ(NameTable[2].Name, "花子");
    EXPECT_EQ(HL_WindowText(EditBoxes[0].Window), "花子");
}

TEST_F(Boxes, TheBlankCheckIgnoresBothKindsOfSpace) {
    struct Case {
        const char* text;
        i32 result;
    };
    const Case cases[] = {{"", 0}, {"   ", 0}, {"　　", 0}, {" 　 ", 0}, {" a", 1}, {"　花", 1}};
    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
    for (const Case& c : cases) {
        HL_TypeText(0, (int)EditBoxes[0].Window, c.text);
        // 7 is neither of the two results, so a check that never wrote the variable would fail
        // here.
        IntVars[500] = 7;
        EditBoxes[0].ResultVar = 500;
        EditBoxes[0].CheckRequest = EditBoxes[0].CheckBusy = 1;
        SYS_IdlePass();
        EXPECT_EQ(IntVars[500], c.result) << c.text;
        EXPECT_EQ(EditBoxes[0].CheckBusy, 0u);
    }
}

// Close and reset, or close and check, reach the pass together (both
// commands yield): the close keeps the typed name, then the reset and the
// check still run on the closed box.
TEST_F(Boxes, AResetOrACheckLatchedWithACloseStillRuns) {
    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
    HL_TypeText(0, (int)EditBoxes[0].Window, "たろう");
    // The order in the pass decides the outcome: the close stores たろう, then the reset overwrites
    // it with 花子. The other way round the typed name would win.
    EditBoxes[0].DestroyRequest = EditBoxes[0].ResetRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(EditBoxes[0].InUse, 0u);
    EXPECT_STREQ(NameTable[2].Name, "花子");

    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
    HL_TypeText(0, (int)EditBoxes[0].Window, "たろう");
    IntVars[500] = 7;
    EditBoxes[0].ResultVar = 500;
    EditBoxes[0].DestroyRequest = EditBoxes[0].CheckRequest = EditBoxes[0].CheckBusy = 1;
    SYS_IdlePass();
    EXPECT_STREQ(NameTable[2].Name, "たろう");
    // The typed name is not blank, yet the result is 0: the close has already taken the window and
    // its text away when the check runs.
    EXPECT_EQ(IntVars[500], 0);
    EXPECT_EQ(EditBoxes[0].CheckBusy, 0u);
}

TEST_F(Boxes, ACheckOfABoxThatIsNotOpenReleasesTheScriptOnly) {
    // This box was not opened, unlike the one closed in the same pass above, so the result
    // variable must keep its 9. CheckBusy still has to drop, or the script would go on waiting.
    EditBoxes[1].ResultVar = 600;
    IntVars[600] = 9;
    EditBoxes[1].CheckRequest = EditBoxes[1].CheckBusy = 1;
    SYS_IdlePass();
    EXPECT_EQ(EditBoxes[1].CheckBusy, 0u);
    EXPECT_EQ(IntVars[600], 9);
}

// A read-only box only shows a name: Return, Space and End still reach the
// game, and in full screen the box counts as one of the game's windows.
TEST_F(Boxes, AReadOnlyBoxLeavesTheKeyboardWithTheGame) {
    OS_SetFocus(MainWnd);
    Open(&TextBoxes[0], 2);
    SYS_IdlePass();
    ASSERT_TRUE(OS_IsWindow(TextBoxes[0].Window));
    EXPECT_EQ(OS_GetFocus(), MainWnd);
    HL_KeyPress(VK_END);
    PumpAsTheLoopDoes();
    EXPECT_TRUE(EndDlgWnd && OS_IsWindow(EndDlgWnd));

    FullScreen = 1;
    FocusChangeExpected = 0;
    // For WM_KILLFOCUS the first parameter is the window that gains the focus. FocusChangeExpected
    // is 0, so only recognising the box as the game's own keeps the loss from being latched.
    SYS_WndProc(MainWnd, WM_KILLFOCUS, (OS_WPARAM)TextBoxes[0].Window, 0);
    EXPECT_EQ(FullScreenFocusLost, 0u);
    FullScreen = 0;
}

// A second open of a box that is open moves and resizes its one window; the
// text typed so far reaches the name at the close.
TEST_F(Boxes, OpeningAnOpenBoxMovesItsOneWindow) {
    struct Case {
        const char* kind;
        TextInputBox* box;
    };
    for (Case c : {Case{"editable", &EditBoxes[0]}, Case{"read-only", &TextBoxes[1]}}) {
        Open(c.box, 2);
        SYS_IdlePass();
        OS_HWND first = c.box->Window;
        OS_SetWindowText(first, "たろう");
        c.box->X = 300;
        c.box->Y = 40;
        c.box->W = 200;
        c.box->H = 30;
        c.box->Right = 500;
        c.box->Bottom = 70;
        // Open() is not used for the second request, as it would zero Window and lose the handle
        // of the live box.
        c.box->CreateRequest = 1;
        SYS_IdlePass();
        EXPECT_EQ(c.box->Window, first) << c.kind;
        OS_RECT rc = HL_ChildRect(first);
        EXPECT_EQ(rc.left, 300) << c.kind;
        EXPECT_EQ(rc.top, 40) << c.kind;
        EXPECT_EQ(rc.right, 500) << c.kind;
        EXPECT_EQ(rc.bottom, 70) << c.kind;
        i32 height = 0;
        HL_FontInfo(HL_WindowFont(first), nullptr, &height, nullptr);
        EXPECT_EQ(height, 28) << c.kind;
        // Still one rectangle, now starting at 300: the old exclusion is replaced, not added to.
        ASSERT_EQ(HL_ExcludedRects(WindowDC).size(), 1u) << c.kind;
        EXPECT_EQ(HL_ExcludedRects(WindowDC)[0].left, 300) << c.kind;
        c.box->DestroyRequest = 1;
        SYS_IdlePass();
        EXPECT_FALSE(OS_IsWindow(first)) << c.kind;
        EXPECT_TRUE(HL_ExcludedRects(WindowDC).empty()) << c.kind;
        // The close copies the window text into the name for the read-only box too, not just for
        // the editable one.
        EXPECT_STREQ(NameTable[2].Name, "たろう") << c.kind;
        strcpy(NameTable[2].Name, "はなこ");
    }
}

}  // namespace
