// The settings dialog: its controls and their first values from the settings,
// the pages of each kind of game, the edits, trackbars, radios and the font
// list changing the live settings, the system mixer followed by the timer,
// and OK, Cancel, Apply and Initialise.
#include <unistd.h>

#include <set>

#include "graphics/disp_message.h"
#include "platform/os_mixer.h"
#include "shell/sys_menu.h"
#include "shell_fixture.h"
#include "sound/snd_mixer.h"

namespace {

// Works the settings dialog as a user would and checks that controls, live settings and system
// mixer agree. SetUp starts the program without its game thread and gives the settings known
// values; Open brings up the dialog, and the small helpers type, drag, click or change page and
// then pump the messages, since a change takes effect when its notification is handled. The
// settings are the program's globals, so tests set them before Open and read them after each
// action. OK and Cancel only ask for the closing; SYS_IdlePass has to run before the window is
// gone and the dialog can be opened again.
struct Settings : ::testing::Test {
    void SetUp() override {
        ResetEverything();
        // Set before the start, so that the program finds these levels. The two channels of the
        // master differ, which lets tests see whether the balance survives; the larger one is the
        // level shown.
        HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {30000, 15000});
        HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {50000, 50000});
        StartWithoutGameThread();
        strcpy(ShortTitle, "DEMO");
        SND_MixerGetMaster();
        SND_MixerGetWave();
        HasSnowOption = 1;
        HasVoice = 0;
        // The values differ from one another, so a control tied to the wrong setting shows a wrong
        // number. AutoWait is five times AutoSpeed, the relation the dialog keeps.
        TextSpeed = 40;
        AutoSpeed = 60;
        AutoWait = 300;
        WindowColor[0] = 10;
        WindowColor[1] = 20;
        WindowColor[2] = 30;
        WindowOpacity = 70;
        BgmVolume = 8000;
        SeVolume = 6000;
        VoiceVolume = 9000;
    }
    void TearDown() override {
        if (OptionDlgWnd && OS_IsWindow(OptionDlgWnd)) OS_DestroyWindow(OptionDlgWnd);
    }

    // The program ended as the user ends it, and started again afresh.
    void Restart() {
        // An open dialog goes first and the program second, as a forced quit without the question.
        // SetUp then starts it afresh with the fixture's values.
        TearDown();
        SYS_RequestQuit();
        SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
        SetUp();
    }

    // Sets by hand the two flags that the menu command leaves set, then opens the dialog directly.
    OS_HWND Open() {
        FocusChangeExpected = 1;
        DialogOpen = 1;
        SYS_OpenOptionDialog();
        return OptionDlgWnd;
    }
    // Gives 0 for a number that has no control; the page check relies on this to pass over gaps in
    // the numbering.
    OS_HWND C(int id) { return HL_Control(OptionDlgWnd, id); }
    std::string Text(int id) { return HL_WindowText(C(id)); }
    i32 Pos(int id) { return (i32)OS_SendMessage(C(id), TBM_GETPOS, 0, 0); }
    u32 Checked(int id) { return (u32)OS_SendMessage(C(id), BM_GETCHECK, 0, 0); }
    int Visible(int id) { return HL_IsVisible(C(id)); }
    void Type(int id, const char* text) {
        HL_TypeText(OptionDlgWnd, id, text);
        PumpAsTheLoopDoes();
    }
    // The drag leaves its notifications in the queue, and pumping them is what moves the setting.
    // A test that needs the state between two notifications calls HL_DragTrackbar itself.
    void Drag(int id, i32 pos) {
        HL_DragTrackbar(OptionDlgWnd, id, pos);
        PumpAsTheLoopDoes();
    }
    void Click(int id) {
        HL_Click(OptionDlgWnd, id);
        PumpAsTheLoopDoes();
    }
    // Control 104 is the tab control, and pages count from 0.
    void Page(int page) {
        HL_Select(OptionDlgWnd, 104, page);
        PumpAsTheLoopDoes();
    }
};

TEST_F(Settings, TheMenuItemOpensTheDialogOverTheDisabledWindow) {
    EXPECT_EQ(MenuItemEnabled(MainMenu, MENU_SETTINGS), 1);
    HL_MenuCommand(MainWnd, MENU_SETTINGS);
    PumpAsTheLoopDoes();
    ASSERT_NE(HL_FindDialog("OPTION"), 0u);
    EXPECT_EQ(OptionDlgWnd, HL_FindDialog("OPTION"));
    EXPECT_EQ(DialogOpen, 1u);
    EXPECT_EQ(FocusChangeExpected, 1u);
    EXPECT_FALSE(HL_IsEnabled(MainWnd));
    EXPECT_TRUE(HL_IsVisible(OptionDlgWnd));
}

TEST_F(Settings, OpeningLaysOutEveryControlWithTheSettingsValues) {
    // These four values decide the radios expected below: 1 checks 107, 0 checks 109, screen mode
    // 2 checks 114 and 0 checks 117.
    SkipUnreadAllowed = 1;
    SkipThroughChoices = 0;
    StartupScreenMode = 2;
    SnowAnimation = 0;
    OS_HWND dlg = Open();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(HL_WindowText(dlg), "DEMO - 設定");
    OS_RECT wr = HL_WindowRect(dlg);
    i32 fx = OS_GetSystemMetrics(SM_CXFIXEDFRAME), fy = OS_GetSystemMetrics(SM_CYFIXEDFRAME);
    i32 cap = OS_GetSystemMetrics(SM_CYCAPTION);
    // The inside of the dialog is 330 by 327; the fixed frame adds to both sides and the caption
    // to the height.
    EXPECT_EQ(wr.right - wr.left, 2 * fx + 330);
    EXPECT_EQ(wr.bottom - wr.top, cap + 2 * fy + 327);
    // Centred over the 640 by 480 game area. That area starts inside the main window's frame, and
    // below its caption and menu bar, which is why these are added to the window's position.
    EXPECT_EQ(wr.left, (640 - (2 * fx + 330)) / 2 + WindowX + fx);
    EXPECT_EQ(wr.top, (480 - (cap + 2 * fy + 327)) / 2 + WindowY + cap + OS_GetSystemMetrics(SM_CYMENU) + fy);

    struct Rect {
        int id, x, y, w, h;
        const char* text;
    };
    // A sample from each page, hidden ones included. Controls of the voice page (324 and 327) are
    // here although the game has no voices, so both sound pages are built and only their
    // visibility differs.
    const Rect rects[] = {
        {100, 103, 295, 68, 24, "OK"},       {101, 179, 295, 68, 24, "ｷｬﾝｾﾙ"},  {102, 255, 295, 68, 24, "適用"},
        {103, 8, 295, 68, 24, "初期化"},     {104, 8, 8, 315, 279, ""},
        {106, 36, 56, 259, 18, "読み逃さないように、早送りできなくする"},
        {111, 18, 187, 158, 89, "起動時の表示モード"},                     {117, 203, 243, 92, 18, "静止画"},
        {161, 18, 110, 295, 113, "背景色"},  {167, 36, 152, 60, 18, "Ｇｒｅｅｎ"}, {168, 92, 152, 18, 18, "淡"},
        {169, 105, 149, 125, 18, ""},        {170, 232, 152, 18, 18, "濃"},     {171, 253, 148, 42, 18, "20"},
        {183, 36, 246, 259, 126, ""},        {257, 92, 111, 18, 18, "小"},      {327, 18, 215, 295, 59,
                                                                                "声を出力する時のＢＧＭと効果音"},
        {324, 105, 179, 125, 18, ""},        {350, 23, 42, 284, 144, "BMP_DLGINF"}, {352, 64, 213, 208, 48, ""},
    };
    for (const Rect& r : rects) {
        OS_RECT rc = HL_ChildRect(C(r.id));
        EXPECT_EQ(rc.left, r.x) << r.id;
        EXPECT_EQ(rc.top, r.y) << r.id;
        EXPECT_EQ(rc.right - rc.left, r.w) << r.id;
        EXPECT_EQ(rc.bottom - rc.top, r.h) << r.id;
        EXPECT_EQ(Text(r.id), r.text) << r.id;
        EXPECT_EQ(HL_WindowFont(C(r.id)), DialogFont) << r.id;
    }

    u32 tabs = (u32)OS_SendMessage(C(104), TCM_GETCURSEL, 0, 0);
    EXPECT_EQ(tabs, 0u);
    for (int id : {106, 110, 112, 113, 116}) EXPECT_EQ(Checked(id), 0u) << id;
    EXPECT_EQ(Checked(107), 1u);
    EXPECT_EQ(Checked(109), 1u);
    EXPECT_EQ(Checked(114), 1u);
    EXPECT_EQ(Checked(117), 1u);

    // A system volume is shown as the level divided by 655, rounded down, and then set to 655
    // times that: 50000 gives 76 and 49780. A game volume is divided by 100, so 8000 shows 80.
    struct Slider {
        int trackbar, edit;
        i32 pos;
        const char* shown;
    };
    // Master 30000 shows 45 %, and opening sets it to 655 x 45.
    const Slider sliders[] = {{153, 155, 40, "40"},   {158, 160, 60, "60"},     {164, 166, 10, "10"},
                              {169, 171, 20, "20"},   {174, 176, 30, "30"},     {179, 181, 70, "70"},
                              {253, 255, 29475, "45"}, {258, 260, 49780, "76"}, {264, 266, 8000, "80"},
                              {269, 271, 6000, "60"}};
    for (const Slider& s : sliders) {
        EXPECT_EQ(Pos(s.trackbar), s.pos) << s.trackbar;
        EXPECT_EQ(Text(s.edit), s.shown) << s.edit;
    }
    EXPECT_EQ(MasterVolumeLevel, 29475u);
    EXPECT_EQ(HL_MixerLineValues(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)[0], 29475u);
    // Apply starts disabled although the opening itself has just changed the master; only a change
    // by the user counts.
    EXPECT_FALSE(HL_IsEnabled(C(102)));
    EXPECT_EQ(OS_GetFocus(), C(100));
    EXPECT_FALSE(HL_IsEnabled(MainWnd));
}

TEST_F(Settings, EachPageShowsItsControlsForEachKindOfGame) {
    struct Case {
        const char* name;
        u32 snow, voice;
    };
    for (Case k : {Case{"snow, no voices", 1, 0}, Case{"no snow, voices", 0, 1}}) {
        HasSnowOption = k.snow;
        HasVoice = k.voice;
        // The dialog reopens on the tab last used, and the first kind of game leaves it on page 3,
        // so the page is put back by hand.
        OptionDlgPage = 0;
        Open();
        // Checks both directions over the whole range of numbers: the wanted controls are visible
        // and the others that exist are hidden.
        auto shown = [&](std::set<int> want) {
            for (int id = 105; id <= 352; id++) {
                if (!C(id)) continue;
                EXPECT_EQ(Visible(id) != 0, want.count(id) != 0) << k.name << " control " << id;
            }
        };
        std::set<int> page0{105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
        if (k.snow) page0.insert({115, 116, 117});
        shown(page0);
        OS_RECT g = HL_ChildRect(C(111));
        // Without the snow group beside it, the display-mode group takes the full width of 295.
        EXPECT_EQ(g.right - g.left, k.snow ? 158 : 295) << k.name;
        Page(1);
        std::set<int> page1;
        for (int id = 150; id <= 183; id++) page1.insert(id);
        shown(page1);
        Page(2);
        std::set<int> page2;
        // The sound page has two versions: 250 to 271 for a game without voices, and 300 to 329
        // for one with them.
        for (int id = k.voice ? 300 : 250; id <= (k.voice ? 329 : 271); id++) page2.insert(id);
        shown(page2);
        Page(3);
        shown({350, 351, 352});
        for (int id = 100; id <= 104; id++) EXPECT_TRUE(Visible(id)) << k.name << id;
        Click(100);
        // The click on OK only requests the closing; the window is destroyed in this pass.
        SYS_IdlePass();
        EXPECT_FALSE(OS_IsWindow(OptionDlgWnd)) << k.name;
    }
}

TEST_F(Settings, ReopeningShowsTheTabLastSelected) {
    Open();
    Page(2);
    // Closed with Cancel on purpose: the tab is remembered even when the settings are put back.
    Click(101);
    SYS_IdlePass();
    EXPECT_EQ(DialogOpen, 0u);
    Open();
    EXPECT_EQ(OS_SendMessage(C(104), TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Visible(262));
    EXPECT_FALSE(Visible(105));
}

TEST_F(Settings, TheFontListHoldsFixedFacesAndAChoiceChangesTheMessageFont) {
    strcpy(MessageFontFace, "No Such Face");
    Open();
    OS_HWND combo = C(183);
    i32 n = (i32)OS_SendMessage(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GT(n, 0) << "no Japanese fixed-pitch face is installed";
    // A face that is not in the list leaves the box without a selection, and does not fall back on
    // the first entry.
    EXPECT_EQ(OS_SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    std::vector<std::string> items;
    for (i32 i = 0; i < n; i++) {
        char face[300] = {};
        OS_SendMessage(combo, CB_GETLBTEXT, (OS_WPARAM)i, (OS_LPARAM)face);
        items.push_back(face);
        // Windows marks the faces for vertical writing with a leading '@'; they must not be
        // offered here.
        EXPECT_NE(face[0], '@');
        EXPECT_NE(face[0], '$');
    }
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    EXPECT_NE(std::find(items.begin(), items.end(), "ＭＳ ゴシック"), items.end());

    // The position is searched for, as it depends on the fonts installed on the machine.
    i32 at = (i32)(std::find(items.begin(), items.end(), "ＭＳ ゴシック") - items.begin());
    OS_HFONT before = MessageFont;
    // With text on the page a new font has to cause a redraw. The two flags are cleared first, so
    // that the checks see the ones set by the choice.
    PageHasText = 1;
    WindowRedraw = TextRedraw = 0;
    HL_Select(OptionDlgWnd, 183, at);
    PumpAsTheLoopDoes();
    EXPECT_STREQ(MessageFontFace, "ＭＳ ゴシック");
    EXPECT_NE(MessageFont, before);
    std::string face;
    HL_FontInfo(MessageFont, &face, nullptr, nullptr);
    EXPECT_EQ(face, "ＭＳ ゴシック");
    EXPECT_EQ(WindowRedraw, 1u);
    EXPECT_EQ(TextRedraw, 1u);
    EXPECT_TRUE(HL_IsEnabled(C(102)));

    // Reopened with a face of the list, that face is selected.
    Click(100);
    SYS_IdlePass();
    strcpy(MessageFontFace, "ｍｓ ゴシック");  // not the same letters: no match
    Open();
    EXPECT_EQ(OS_SendMessage(C(183), CB_GETCURSEL, 0, 0), CB_ERR);
    Click(100);
    SYS_IdlePass();
    strcpy(MessageFontFace, "ＭＳ ゴシック");
    Open();
    EXPECT_EQ(OS_SendMessage(C(183), CB_GETCURSEL, 0, 0), at);
}

TEST_F(Settings, VolumeEditsShowPercentagesRoundedDown) {
    struct Case {
        u32 master;
        u16 bgm;
        const char* masterShown;
        u32 masterAfter;
        const char* bgmShown;
        u16 bgmAfter;
    };
    // 654 / 655 rounds down to 0, so the master ends at 0, while 655 is just enough for 1. The top
    // is a special case: 100 stands for 65535 and not for 65500. For the game volumes, 1234
    // becomes 12 and then 1200, and 99 becomes 0.
    for (Case k : {Case{65535, 10000, "100", 65535, "100", 10000}, Case{654, 1234, "0", 0, "12", 1200},
                   Case{655, 99, "1", 655, "0", 0}}) {
        HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {k.master, k.master});
        // Makes the program read the level just set, so that each case opens from its own master
        // value.
        SND_MixerGetMaster();
        BgmVolume = k.bgm;
        Open();
        EXPECT_EQ(Text(255), k.masterShown) << k.master;
        EXPECT_EQ(MasterVolumeLevel, k.masterAfter) << k.master;
        EXPECT_EQ(Text(266), k.bgmShown) << k.bgm;
        EXPECT_EQ(BgmVolume, k.bgmAfter) << k.bgm;
        EXPECT_EQ(Pos(264), (i32)k.bgmAfter) << k.bgm;
        Click(100);
        SYS_IdlePass();
    }
}

TEST_F(Settings, TypedValuesAreClampedAndMoveTheirTrackbars) {
    Open();
    struct Case {
        int edit, trackbar;
        const char* typed;
        i32 pos;
        // The settings have different widths, so each case reads its own through a function that
        // widens it to u32.
        u32 (*setting)();
    };
    // Parsing skips leading spaces and stops at the first character that is not a digit: "  7x" is
    // 7 and "abc" is 0. The value is then held within the trackbar's range, so "-5" gives 0 and
    // "300" gives 255 for a colour.
    const Case cases[] = {
        {155, 153, "150", 100, [] { return TextSpeed; }},
        {155, 153, "  7x", 7, [] { return TextSpeed; }},
        {160, 158, "20", 20, [] { return AutoWait; }},
        {166, 164, "-5", 0, [] { return (u32)WindowColor[0]; }},
        {171, 169, "300", 255, [] { return (u32)WindowColor[1]; }},
        {181, 179, "abc", 0, [] { return (u32)WindowOpacity; }},
        {266, 264, "55", 5500, [] { return (u32)BgmVolume; }},
        {271, 269, "101", 10000, [] { return (u32)SeVolume; }},
        {255, 253, "100", 65535, [] { return MasterVolumeLevel; }},
        {260, 258, "10", 6550, [] { return WaveVolumeLevel; }},
    };
    for (const Case& c : cases) {
        Type(c.edit, c.typed);
        EXPECT_EQ(Pos(c.trackbar), c.pos) << c.edit << " " << c.typed;
        // Edit 160 shows the automatic speed, but the setting read for it is the wait made from
        // it: 20 x 5 = 100.
        u32 want = c.edit == 160 ? 100u : (u32)c.pos;
        EXPECT_EQ(c.setting(), want) << c.edit << " " << c.typed;
        // The edit is not rewritten while the user types: after "150" the setting is 100 and the
        // text still says 150.
        EXPECT_EQ(Text(c.edit), c.typed) << "the typed text stays";
    }
    EXPECT_EQ(AutoSpeed, 20u);
    EXPECT_EQ(HL_MixerLineValues(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT)[0], 6550u);
    EXPECT_TRUE(HL_IsEnabled(C(102)));
}

TEST_F(Settings, TrackbarsSetTheSettingsAndTheirEditsRoundTheVolumes) {
    // The game with voices uses the 300 numbers for its sound page, hence 314 and 303 below.
    HasVoice = 1;
    Open();
    PageHasText = 1;
    WindowRedraw = TextRedraw = 0;
    Drag(164, 200);
    EXPECT_EQ(WindowColor[0], 200);
    EXPECT_EQ(Text(166), "200");
    EXPECT_EQ(WindowRedraw, 1u);
    EXPECT_EQ(TextRedraw, 1u);
    Drag(158, 33);
    EXPECT_EQ(AutoSpeed, 33u);
    // The wait follows the speed at once: 33 x 5 = 165.
    EXPECT_EQ(AutoWait, 165u);
    // A game volume ends at the multiple of 100 below; a system volume at
    // 655 times the percentage shown.
    Drag(314, 5678);
    EXPECT_EQ(BgmVolume, 5600);
    EXPECT_EQ(Pos(314), 5600);
    EXPECT_EQ(Text(316), "56");
    // 30000 / 655 rounds down to 45, and 655 x 45 = 29475. The trackbar itself moves back to that
    // level, and so does the reading kept of the mixer.
    Drag(303, 30000);
    EXPECT_EQ(Text(305), "45");
    EXPECT_EQ(MasterVolumeLevel, 29475u);
    EXPECT_EQ(Pos(303), 29475);
    EXPECT_EQ(MasterVolumeCurrent.Largest, 29475u);
    EXPECT_EQ(OptionMasterSetByDialog, 1u);
    EXPECT_TRUE(HL_IsEnabled(C(102)));
}

TEST_F(Settings, AMasterChangeDuringAFadeDoesNotEnableApply) {
    Open();
    // Opening set the master to 655 x its percentage, as the dialog's own change.
    EXPECT_EQ(OptionMasterSetByDialog, 1u);
    // Cleared so that the check at the end can tell whether the drag set it again.
    OptionMasterSetByDialog = 0;
    SndChannels[18].FadingOut = 1;
    Drag(253, 20000);
    // The level itself is still set, 20000 / 655 rounding down to 30. Only the marks of a user's
    // change, Apply and the dialog's flag, are left alone while the channel fades out.
    EXPECT_EQ(MasterVolumeLevel, 655u * 30);
    EXPECT_FALSE(HL_IsEnabled(C(102)));
    EXPECT_EQ(OptionMasterSetByDialog, 0u);
    SndChannels[18].FadingOut = 0;
}

TEST_F(Settings, RadiosSetTheirSettingAndGoingOnThroughChoicesEndsASkip) {
    Open();
    SkipMode = 1;
    // Shows that clicking the radio already chosen does not run the change: the skip would have
    // ended if it were treated as one.
    Click(109);  // already the setting: nothing changes
    EXPECT_EQ(SkipMode, 1u);
    EXPECT_EQ(Checked(109), 1u);
    Click(110);
    EXPECT_EQ(SkipThroughChoices, 1u);
    EXPECT_EQ(SkipMode, 0u);
    EXPECT_EQ(Checked(110), 1u);
    EXPECT_EQ(Checked(109), 0u);
    SkipMode = 1;
    Click(109);
    EXPECT_EQ(SkipThroughChoices, 0u);
    // Only switching to going on through choices ends a running skip; switching back leaves it
    // running.
    EXPECT_EQ(SkipMode, 1u);
    Click(113);
    EXPECT_EQ(StartupScreenMode, 1u);
    EXPECT_EQ(Checked(113), 1u);
    EXPECT_EQ(Checked(112) + Checked(114), 0u);
    Click(116);
    EXPECT_EQ(SnowAnimation, 1u);
    EXPECT_EQ(Checked(117), 0u);
}

TEST_F(Settings, CancelReturnsToTheLastApplyAndOkKeepsTheChanges) {
    strcpy(MessageFontFace, "ＭＳ ゴシック");
    // SetUp does not set the start-up mode, so the test remembers whatever it is.
    u32 mode = StartupScreenMode;
    Open();
    Drag(153, 90);
    Click(107);
    Click(102);  // Apply: the new point of return
    EXPECT_FALSE(HL_IsEnabled(C(102)));
    EXPECT_EQ(OS_GetFocus(), C(100));
    // Apply copies the live settings into the saved set, and that copy is what Cancel goes back
    // to.
    EXPECT_EQ(OptionSavedSettings.TextSpeed, 90u);
    Drag(153, 10);
    Drag(179, 5);
    // Picks a radio that is not the current one, so that there is a change for Cancel to undo.
    Click(mode == 1 ? 114 : 113);
    Type(271, "20");
    Type(255, "10");
    OS_HFONT font = MessageFont;
    PageHasText = 1;
    WaitIconSaved = 1;
    // Escape acts as the Cancel button.
    HL_KeyPress(VK_ESCAPE);
    PumpAsTheLoopDoes();
    // Back to 90, the value applied, and not to the 40 of the opening.
    EXPECT_EQ(TextSpeed, 90u);
    EXPECT_EQ(SkipUnreadAllowed, 1u);
    EXPECT_EQ(WindowOpacity, 70);
    EXPECT_EQ(StartupScreenMode, mode);
    EXPECT_EQ(SeVolume, 6000);
    EXPECT_EQ(MasterVolumeLevel, 29475u);
    // The system volume goes back in the mixer too: "10" had set it to 6550.
    EXPECT_EQ(HL_MixerLineValues(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)[0], 29475u);
    EXPECT_EQ(MessageFont, font) << "the face did not change, the font stays";
    EXPECT_EQ(WaitIconSaved, 0u) << "the page is drawn again all the same";
    EXPECT_EQ(OptionDlgCloseRequest, 1u);
    EXPECT_EQ(FocusMainRequest, 1u);
    EXPECT_TRUE(HL_IsEnabled(MainWnd));
    SYS_IdlePass();
    EXPECT_FALSE(OS_IsWindow(OptionDlgWnd));
    EXPECT_EQ(DialogOpen, 0u);

    // The second round ends with OK without a click on Apply, and the change stays.
    Open();
    Drag(153, 25);
    Click(100);
    EXPECT_EQ(TextSpeed, 25u);
    EXPECT_EQ(OptionDlgCloseRequest, 1u);
}

TEST_F(Settings, CancelPutsBackTheFontFace) {
    strcpy(MessageFontFace, "Nothing Listed");
    Open();
    HL_Select(OptionDlgWnd, 183, 0);
    PumpAsTheLoopDoes();
    EXPECT_STRNE(MessageFontFace, "Nothing Listed");
    OS_HFONT chosen = MessageFont;
    Click(101);
    EXPECT_STREQ(MessageFontFace, "Nothing Listed");
    // The face really changed here, so the font is made again, unlike in a Cancel that finds the
    // same face.
    EXPECT_NE(MessageFont, chosen);
}

TEST_F(Settings, InitialiseSetsTheDefaultsButKeepsTheSystemVolumesOfTheOpening) {
    HasVoice = 1;
    // The defaults differ from the fixture's values, so a setting that Initialise left out would
    // show.
    EngineConfig.DefaultTextSpeed = 55;
    EngineConfig.DefaultAutoSpeed = 12;
    EngineConfig.DefaultWindowColor[2] = 99;
    EngineConfig.DefaultWindowOpacity = 80;
    EngineConfig.DefaultSkipUnreadAllowed = 1;
    EngineConfig.DefaultStartupScreenMode = 1;
    EngineConfig.DefaultVoiceDucking = 1;
    EngineConfig.DefaultSnowAnimation = 0;
    Open();
    // Moves the master to 655 x 91 = 59605. Initialise has to bring it back to 29475, the level
    // after the opening, since the system volumes have no default of their own.
    Drag(303, 60000);
    // With ducking in force, channel 18 must aim at the reduced volume, 7500, and not at the full
    // 10000. Channel 12 keeps the full volume.
    VoiceDuckActive = 1;
    Click(103);
    EXPECT_EQ(TextSpeed, 55u);
    EXPECT_EQ(Text(155), "55");
    EXPECT_EQ(Pos(153), 55);
    EXPECT_EQ(AutoWait, 60u);
    EXPECT_EQ(WindowColor[2], 99);
    EXPECT_EQ(Pos(174), 99);
    EXPECT_EQ(WindowOpacity, 80);
    EXPECT_EQ(SkipUnreadAllowed, 1u);
    EXPECT_EQ(Checked(107), 1u);
    EXPECT_EQ(Checked(113), 1u);
    EXPECT_EQ(Checked(117), 1u);
    EXPECT_EQ(VoiceDucking, 1u);
    EXPECT_EQ(Checked(328), 1u);
    EXPECT_EQ(MasterVolumeLevel, 29475u);
    EXPECT_EQ(Text(305), "45");
    EXPECT_EQ(BgmVolume, 10000);
    EXPECT_EQ(SeVolume, 10000);
    EXPECT_EQ(VoiceVolume, 10000);
    EXPECT_EQ(DuckedBgmVolume, 7500);
    EXPECT_EQ(DuckedSeVolume, 7500);
    EXPECT_EQ(SndChannels[18].TargetVolume, 7500u);
    EXPECT_EQ(SndChannels[12].TargetVolume, 10000u);
    EXPECT_TRUE(HL_IsEnabled(C(102)));
}

TEST_F(Settings, TheTimerFollowsTheMixerWithoutEchoingTheDialogsOwnChanges) {
    Open();
    // The first tick sees the opening's own change of the master and lets it be.
    HL_AdvanceTime(100);
    PumpAsTheLoopDoes();
    EXPECT_EQ(OptionMasterSetByDialog, 0u);
    EXPECT_EQ(Pos(253), 29475);
    // A change made outside the game shows within 100 ms.
    HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {13100, 13100});
    // Moves the headless clock on by the timer's interval; the pump then delivers the tick.
    HL_AdvanceTime(100);
    PumpAsTheLoopDoes();
    EXPECT_EQ(Pos(253), 13100);
    EXPECT_EQ(Text(255), "20");
    EXPECT_EQ(MasterVolumeLevel, 29475u) << "the edit's handler ignores the timer's write";
    EXPECT_EQ(OptionMasterEditGuard, 0u);
    // A write by the timer sets off the dialog's own handlers, so each control has a guard. The
    // edit's is used up at once by the text change. The trackbar's remains set until its next
    // scroll notification.
    EXPECT_EQ(OptionMasterTrackbarGuard, 1u);
    // The next scroll notification of that trackbar is swallowed: a drag's
    // first one; its end notification sets the volume.
    HL_DragTrackbar(OptionDlgWnd, 253, 40000);
    OS_MSG m;
    // Takes a single message, the first notification of the drag, so that the state between it and
    // the end notification can be checked.
    ASSERT_TRUE(OS_GetMessage(&m));
    OS_DispatchMessage(&m);
    EXPECT_EQ(MasterVolumeLevel, 29475u);
    EXPECT_EQ(OptionMasterTrackbarGuard, 0u);
    PumpAsTheLoopDoes();
    // 40000 / 655 rounds down to 61, which sets 39955.
    EXPECT_EQ(MasterVolumeLevel, 655u * 61);
    EXPECT_EQ(OptionMasterSetByDialog, 1u);
    // The dialog's own change is not moved back by the timer.
    HL_AdvanceTime(100);
    PumpAsTheLoopDoes();
    EXPECT_EQ(OptionMasterSetByDialog, 0u);
    EXPECT_EQ(Pos(253), (i32)(655 * 61));
    // The reading is remembered even when the timer leaves the controls alone, so the next tick
    // compares with the level now set and finds no change.
    EXPECT_EQ(OptionLastMasterReading, MasterVolumeCurrent.Largest);
}

TEST_F(Settings, ControlsShowTheGameCursorAndEditsTheIBeam) {
    Open();
    OS_SendMessage(C(100), WM_SETCURSOR, (OS_WPARAM)C(100), OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(HL_CurrentCursor(), GameCursor);
    OS_SendMessage(C(155), WM_SETCURSOR, (OS_WPARAM)C(155), OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(HL_CurrentCursor(), OS_LoadCursor(IDC_IBEAM));
    // Over its border an edit shows the game's cursor; the I-beam is for its inside only.
    OS_SendMessage(C(255), WM_SETCURSOR, (OS_WPARAM)C(255), OS_MAKELPARAM(HTBORDER, WM_MOUSEMOVE));
    EXPECT_EQ(HL_CurrentCursor(), GameCursor);
    Click(100);
    // Given back: the controls no longer set the cursor themselves.
    OS_SetCursor(0);
    OS_SendMessage(C(155), WM_SETCURSOR, (OS_WPARAM)C(155), OS_MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(HL_CurrentCursor(), OS_LoadCursor(IDC_IBEAM));
}

TEST_F(Settings, OpeningShowsTheMixerAsItIsNowAndLeavesIt) {
    struct Case {
        const char* what;
        u32 type;
        int trackbar, edit;
        bool reopen;  // changed while the dialog was closed, else since start-up
    };
    const Case cases[] = {
        {"master since start-up", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 253, 255, false},
        {"WAVE since start-up", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 258, 260, false},
        {"master since the last closing", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 253, 255, true},
        {"WAVE since the last closing", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 258, 260, true},
    };
    for (const Case& c : cases) {
        // The cases "since start-up" need a program whose last reading of the mixer dates from its
        // start, so each case begins with a new run.
        Restart();
        if (c.reopen) {
            Open();
            Click(100);
            SYS_IdlePass();
        }
        // 13100 is 20 x 655, so rounding to a percentage does not move it. The second channel is
        // half the first, and the comparison of both shows that the balance is kept too.
        HL_SetMixerLine(c.type, {13100, 6550});  // changed outside the game
        Open();
        EXPECT_EQ(Pos(c.trackbar), 13100) << c.what;
        EXPECT_EQ(Text(c.edit), "20") << c.what;
        EXPECT_EQ(HL_MixerLineValues(c.type), (std::vector<u32>{13100, 6550})) << c.what << ": not put back";
        Click(101);  // Cancel returns to the reading of this opening
        SYS_IdlePass();
        EXPECT_EQ(HL_MixerLineValues(c.type), (std::vector<u32>{13100, 6550})) << c.what;
    }
}

TEST_F(Settings, AnOutsideChangeShowsAfterADialogSetThatLeftTheLevelAsItWas) {
    struct Case {
        const char* what;
        u32 reading;      // the master when the dialog opens
        const char* typed;  // then typed into the master's edit, or null
    };
    // In each case the dialog sets the level that is already there: 65535 shows 100 and gives
    // 65535 again, 19650 is 30 x 655, and after 30000 has become 29475, typing 45 gives 29475 once
    // more. The mixer does not change, so the mark of the dialog's own change must not make the
    // timer pass over the outside change that follows.
    const Case cases[] = {
        {"opening at 65535", 65535, nullptr},
        {"opening at 30 x 655", 19650, nullptr},
        {"typing the percentage shown", 19650, "30"},
        {"typing it after the opening's own change", 30000, "45"},
    };
    for (const Case& c : cases) {
        HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {c.reading, c.reading});
        Open();
        // Lets the first tick deal with the opening's own set of the master before anything else
        // happens.
        HL_AdvanceTime(100);
        PumpAsTheLoopDoes();
        if (c.typed) {
            Type(255, c.typed);
            HL_AdvanceTime(100);
            PumpAsTheLoopDoes();
        }
        HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {6550, 6550});
        HL_AdvanceTime(100);
        PumpAsTheLoopDoes();
        // 6550 is 10 x 655; one tick is enough for both the trackbar and the edit to show it.
        EXPECT_EQ(Pos(253), 6550) << c.what;
        EXPECT_EQ(Text(255), "10") << c.what;
        Click(100);
        SYS_IdlePass();
    }
}

TEST_F(Settings, TheRadioAlreadySetLeavesApplyDisabled) {
    // These values make 106, 110, 113, 116 and 329 the checked radios, one for each group, so each
    // click in the loop is on a radio already set.
    HasVoice = 1;
    SkipUnreadAllowed = 0;
    SkipThroughChoices = 1;
    StartupScreenMode = 1;
    SnowAnimation = 1;
    VoiceDucking = 0;
    Open();
    for (int id : {106, 110, 113, 116, 329}) {
        EXPECT_EQ(Checked(id), 1u) << id;
        Click(id);
        EXPECT_FALSE(HL_IsEnabled(C(102))) << id;
        EXPECT_EQ(Checked(id), 1u) << id;
    }
    // The other radio of a group is a real change, which shows that Apply can still be enabled.
    Click(107);
    EXPECT_TRUE(HL_IsEnabled(C(102)));
}

TEST_F(Settings, ALevelStoredWhereTheControlWasMissingDoesNotSilenceIt) {
    struct Case {
        const char* what;
        u32 missing, present;
    };
    const Case cases[] = {
        {"master", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"WAVE", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
    };
    std::string save = UseTestGame() + "/SAV/TALVEK35.SAV";
    // Sets up only the mixer lines it is given; a line left out stands for a control the machine
    // lacks.
    auto start = [](std::vector<u32> lines) {
        ResetEverything();
        for (u32 t : lines) HL_SetMixerLine(t, {30000, 15000});
        StartWithoutGameThread();
    };
    auto quit = [] {
        SYS_RequestQuit();
        SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
    };
    // The run begun by SetUp ends first, because its exit writes the save file that each case then
    // deletes.
    quit();  // the fixture's run
    for (const Case& c : cases) {
        unlink(save.c_str());
        // Two runs where the control is missing: the first makes the file,
        // the second starts from it; both write the settings at exit.
        for (int run = 0; run < 2; run++) {
            start({c.present});
            quit();
        }
        // On a machine that has the control the stored level is set.
        start({c.missing, c.present});
        // The level stored without the control is the full one. The mixer's balance of 30000 to
        // 15000 is kept, so the second channel gets half of 65535, rounded down to 32767.
        EXPECT_EQ(HL_MixerLineValues(c.missing), (std::vector<u32>{65535, 32767})) << c.what;
        quit();
    }
    unlink(save.c_str());  // the other tests start from the mixer's own levels
}

TEST_F(Settings, TrackbarsShowATickAtEveryStepOfTheirRange) {
    struct Case {
        int trackbar;
        i32 max, step;
        u32 voice;
    };
    const Case cases[] = {
        {153, 100, 10, 0},    {158, 100, 10, 0},    {164, 255, 32, 0},    {169, 255, 32, 0},
        {174, 255, 32, 0},    {179, 100, 10, 0},    {253, 65535, 6553, 0}, {258, 65535, 6553, 0},
        {264, 10000, 1000, 0}, {269, 10000, 1000, 0}, {303, 65535, 6553, 1}, {308, 65535, 6553, 1},
        {314, 10000, 1000, 1}, {319, 10000, 1000, 1}, {324, 10000, 1000, 1},
    };
    for (u32 voice : {0u, 1u}) {
        HasVoice = voice;
        Open();
        for (const Case& c : cases) {
            // Each kind of game checks the trackbars of its own pages; those up to 269 are covered
            // in the round without voices.
            if (c.voice != voice) continue;
            std::vector<i32> want;
            // Steps stop short of the end, which is added separately so that it appears once. A
            // range of 255 in steps of 32 gives 0, 32 and so on to 224, then 255; 65535 in steps
            // of 6553 has its last two ticks at 65530 and 65535.
            for (i32 p = 0; p < c.max; p += c.step) want.push_back(p);
            want.push_back(c.max);  // the end has its tick too
            EXPECT_EQ(HL_TrackbarTicks(C(c.trackbar)), want) << c.trackbar;
        }
        Click(100);
        SYS_IdlePass();
    }
}

TEST_F(Settings, TheWebPageGroupHasItsCaptionCentred) {
    Open();
    Page(3);
    float width = 0;
    float left = HL_GroupCaptionLeft(C(351), &width);
    ASSERT_GT(width, 0.0f);
    // The group is 284 wide, so equal space on both sides puts the caption at half of what its
    // measured width leaves, give or take a pixel for rounding.
    EXPECT_NEAR(left, (284 - width) / 2, 1.0f);
    EXPECT_EQ(HL_GroupCaptionLeft(C(105)), 8.0f) << "the other groups keep their caption at the left";
}

}  // namespace
