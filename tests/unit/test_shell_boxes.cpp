// The script's text-input boxes, served by the idle pass.
#include "shell_fixture.h"

namespace {

// Sets request flags in the TextBoxes and EditBoxes records, runs SYS_IdlePass, and checks the
// windows, names and variables that result. Windows are created, closed, reset and checked by that
// pass, so a test must run it after setting a flag before it looks at the outcome. Name entry 2
// has a Name that differs from its DefaultName, which shows which of the two was used.
struct Boxes : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        strcpy(NameTable[2].Name, "はなこ");
        strcpy(NameTable[2].DefaultName, "花子");
    }
    // Clears the record first so no request from an earlier use remains, then keeps Right = X + W
    // (260) and Bottom = Y + H (220). No window exists until the next idle pass.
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
    EXPECT_EQ(height, 18);
    // The open box is cut out of the window's DC, so drawing the game picture does not paint over
    // it; closing it must lift the exclusion.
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
    // 39 characters of two bytes make 78; the 79th byte stays unused, as it could hold only half a
    // character.
    EXPECT_EQ(HL_WindowText(w).size(), 78u);
    HL_TypeText(0, (int)w, "たろう");
    EditBoxes[1].DestroyRequest = 1;
    SYS_IdlePass();
    EXPECT_STREQ(NameTable[2].Name, "たろう");
}

TEST_F(Boxes, ResetPutsTheConfiguredNameBack) {
    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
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
        // 7 is neither possible answer, so a pass that stored nothing would be noticed.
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
    EditBoxes[0].DestroyRequest = EditBoxes[0].ResetRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(EditBoxes[0].InUse, 0u);
    // The close stored the typed name first; the reset then replaced it with the default.
    EXPECT_STREQ(NameTable[2].Name, "花子");

    Open(&EditBoxes[0], 2);
    SYS_IdlePass();
    HL_TypeText(0, (int)EditBoxes[0].Window, "たろう");
    IntVars[500] = 7;
    EditBoxes[0].ResultVar = 500;
    EditBoxes[0].DestroyRequest = EditBoxes[0].CheckRequest = EditBoxes[0].CheckBusy = 1;
    SYS_IdlePass();
    EXPECT_STREQ(NameTable[2].Name, "たろう");
    // The check comes after the close, finds no text in the closed box and answers 0, although the
    // stored name is not blank.
    EXPECT_EQ(IntVars[500], 0);
    EXPECT_EQ(EditBoxes[0].CheckBusy, 0u);
}

TEST_F(Boxes, ACheckOfABoxThatIsNotOpenReleasesTheScriptOnly) {
    EditBoxes[1].ResultVar = 600;
    IntVars[600] = 9;
    EditBoxes[1].CheckRequest = EditBoxes[1].CheckBusy = 1;
    SYS_IdlePass();
    // CheckBusy holds the script, so it must be cleared even with no box to check; the result
    // variable is left alone.
    EXPECT_EQ(EditBoxes[1].CheckBusy, 0u);
    EXPECT_EQ(IntVars[600], 9);
}

}  // namespace
