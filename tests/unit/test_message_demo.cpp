// The demo played through: start-up on a copy of the built demo game, the
// frame loop and the idle pass on the test clock, clicks and choices given
// through the routines the window procedure calls.  The title offers its
// menu, the story shows its pages with speakers, goes back and forth in the
// backlog, branches at its choice and returns to the title, whose "終了"
// ends the program; the title's "名前を決める" names the hero in a box.  A
// game saved from the story's pages is loaded back, from the story and from
// the title, and the title item returns to the title.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "message_fixture.h"

namespace {

class DemoGame : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        std::string tool = TALVEK_TOOL;
        game_ = dir_ / "DEMO0";
        std::string cmd = "cp -r '" + tool.substr(0, tool.rfind('/')) + "/demo/DEMO0' '" + game_ + "' && rm -f '" +
                          game_ + "/SAV/TALVEK35.SAV'";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        // The registry of this test process names the copy.
        std::string reg = std::string(getenv("XDG_CONFIG_HOME")) + "/talvek";
        mkdir(getenv("XDG_CONFIG_HOME"), 0700);
        mkdir(reg.c_str(), 0700);
        std::ofstream(reg + "/registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                                "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO]\n"
                                                "\"CDPath\"=\"" << game_ << "\"\n\"Install KOE\"=dword:00000001\n";
        ASSERT_TRUE(OS_SetProgramFolder(game_.c_str(), "TALVEK35.EXE"));
        ASSERT_EQ(SYS_StartUp(nullptr, SW_SHOWNORMAL), -1);
        // The frame loop runs here, on the test clock; no sound starts.
        StopGameThread();
        for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++)
            if (kind != SND_REQ_STOP) SoundExecutorTable[kind] = NoSound;
        if (OS_GetForegroundWindow() != MainWnd) OS_SetFocus(MainWnd);
    }

    // Serves a sound request by playing nothing: the request is dropped, as
    // after a sound that failed, so nothing waits for it.
    static void NoSound(u32 k) {
        SndChannel& c = SndChannels[k];
        for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++)
            if (kind != SND_REQ_STOP) c.*SndRequestKinds[kind].Latched = 0;
        c.Busy = 0;
    }

    // Frames and idle passes until the condition holds (false after a
    // minute of game time).
    template <typename F>
    bool RunUntil(F done) {
        u32 until = NowMs + 60000;
        while (!done()) {
            if ((i32)(NowMs - until) > 0 || Quitting || HL_TakeMessageBoxes().size()) return false;
            SYS_GameFrame();
            SYS_IdlePass();
        }
        return true;
    }
    // The page waits for its click, wholly shown.
    bool Page() {
        return RunUntil([] { return PageWait && !MsgTextWait && TextCellsShown == TextCellsDrawn; });
    }
    // A click as the window procedure gives it.
    static void Click() {
        OS_EnterCriticalSection(&GameLock);
        SUB_PageNext();
        OS_LeaveCriticalSection(&GameLock);
    }
    // The pointer over a choice until it is highlighted, then a press and a
    // release on it.
    bool Choose(u8 i) {
        if (!RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; })) return false;
        HL_MouseMove(MainWnd, 320, (ChoiceRow[i].TopY + ChoiceRow[i].BottomY) / 2);
        if (!RunUntil([i] { return ChoiceHover == i; })) return false;
        OS_EnterCriticalSection(&GameLock);
        SUB_ChoicePress(MouseX, MouseY);
        SUB_ChoiceRelease();
        OS_LeaveCriticalSection(&GameLock);
        HL_MouseMove(MainWnd, 5, 5);
        return ChoiceActive == 0;
    }
    // The text of the page shown, as CP932.
    static std::string Shown() {
        std::string s;
        for (u32 i = TextStart; i < TextEnd; i++) {
            const GlyphRec& g = TextGlyphs[i];
            if (g.Kind == GLYPH_DOUBLE) {
                s += (char)g.Byte1;
                s += (char)g.Byte2;
                i++;
            } else if (g.Kind == GLYPH_SINGLE) {
                s += (char)g.Byte1;
            } else if (g.Kind == GLYPH_BLANK_FULL) {
                i++;
            }
        }
        return s;
    }
    static std::string Name() {
        std::string s;
        for (u32 i = NameStart; i < NameEnd; i += 2) s += std::string{(char)NameGlyphs[i].Byte1, (char)NameGlyphs[i].Byte2};
        return s;
    }
    // Pixels of the presented picture in the text area that are the colour.
    static u32 Presented(u32 color) {
        u32 n = 0;
        for (i32 y = 376; y < 440; y++)
            for (i32 x = 60; x < 600; x++) n += (HL_FrontPixel(x, y) & 0xFFFFFF) == color;
        return n;
    }

    // The save or load screen waits for its click, every picture in.
    bool ScreenWaits() {
        return RunUntil([] {
            return SysSceneActive && MouseWait2nd.Active && !ImageLoadBusy2nd && !LayerFlipBusy2nd &&
                   ImageLoadLatched2nd == 0;
        });
    }
    // A click on the system scene as the main window completes its mouse
    // wait: the press point and the button.
    static void SystemClick(i32 x, i32 y, i32 button) {
        OS_EnterCriticalSection(&GameLock);
        IntVars[MouseWait2nd.X] = x;
        IntVars[MouseWait2nd.Y] = y;
        IntVars[MouseWait2nd.Button] = button;
        MouseWait2nd.Active = 0;
        OS_LeaveCriticalSection(&GameLock);
    }
    // A request of the window menu.
    static void Request(u32* flag) {
        OS_EnterCriticalSection(&GameLock);
        *flag = 1;
        OS_LeaveCriticalSection(&GameLock);
    }
    // The whole page loaded back: the screen change over, the page shown whole.
    bool Loaded() {
        return RunUntil([] {
            return !SysSceneActive && !LoadFadeIn && !LoadFinished && PageWait && !MsgTextWait &&
                   TextCellsShown == TextCellsDrawn;
        });
    }
    // The presented picture.
    static std::vector<u32> Picture() {
        i32 w, h;
        return HL_FrontImage(&w, &h);
    }
    // The presented picture is the one given, but for the wait icon's
    // square, which blinks.
    static bool Presents(const std::vector<u32>& p) {
        std::vector<u32> now = Picture();
        if (now.size() != p.size()) return false;
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++) {
                bool icon = x >= WaitIconPosX && x < WaitIconPosX + FontSize && y >= WaitIconPosY &&
                            y < WaitIconPosY + FontSize;
                if (!icon && (now[(size_t)y * 640 + x] & 0xFFFFFF) != (p[(size_t)y * 640 + x] & 0xFFFFFF)) return false;
            }
        return true;
    }

    ScratchDir dir_;
    std::string game_;
};

TEST_F(DemoGame, TitleStoryChoiceBacklogAndBack) {
    // The title's menu.
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    EXPECT_EQ(SceneNumber, 0);
    EXPECT_STREQ(ChoiceText[0], "はじめから");
    EXPECT_STREQ(ChoiceText[1], "つづきから");
    EXPECT_STREQ(ChoiceText[2], "終了");
    EXPECT_NE(HL_FrontPixel(320, ChoiceRow[0].TopY + 1) & 0xFFFFFF, 0u) << "the bars are on the screen";
    ASSERT_TRUE(Choose(0));

    // The story: narration, then the speakers.
    ASSERT_TRUE(Page());
    EXPECT_EQ(SceneNumber, 2);
    EXPECT_EQ(PageHasName, 0u);
    EXPECT_EQ(Shown().substr(0, 12), "駅前の広場。");
    EXPECT_GT(Presented(0xFFFFFF), 100u) << "white text reached the window";
    Click();
    ASSERT_TRUE(Page());
    EXPECT_EQ(PageHasName, 1u);
    EXPECT_EQ(Name(), "ユウ");
    Click();
    ASSERT_TRUE(Page());
    EXPECT_EQ(Name(), "アキラ");
    EXPECT_EQ(NameGlyphs[NameStart].Color, 0x00FFD0A0u) << "the speaker's colour";
    EXPECT_GT(Presented(0xFFC878), 10u) << "the coloured word";

    // Back through the backlog and forward to the live page again.
    OS_EnterCriticalSection(&GameLock);
    SUB_BacklogBack();
    OS_LeaveCriticalSection(&GameLock);
    ASSERT_TRUE(RunUntil([] { return BacklogBackOnce == 0; }));
    EXPECT_EQ(BacklogActive, 1u);
    EXPECT_EQ(Name(), "ユウ");
    OS_EnterCriticalSection(&GameLock);
    SUB_BacklogBack();
    OS_LeaveCriticalSection(&GameLock);
    ASSERT_TRUE(RunUntil([] { return BacklogBackOnce == 0; }));
    EXPECT_EQ(PageHasName, 0u);
    EXPECT_GT(Presented(0xCBCBCB), 100u) << "the backlog's text is dimmed";
    Click();  // nothing reaches the page while the backlog is shown
    EXPECT_EQ(BacklogActive, 1u);
    for (int k = 0; k < 2; k++) {
        OS_EnterCriticalSection(&GameLock);
        SUB_BacklogNext();
        OS_LeaveCriticalSection(&GameLock);
        ASSERT_TRUE(RunUntil([] { return BacklogFwdOnce == 0; }));
    }
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(Name(), "アキラ");

    // Two more pages, then the choice: the library.
    for (int k = 0; k < 2; k++) {
        Click();
        ASSERT_TRUE(Page());
    }
    Click();
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(Page());
    EXPECT_EQ(Name(), "アキラ");
    EXPECT_EQ(Shown().substr(0, 8), "「図書館");
    for (int k = 0; k < 2; k++) {
        Click();
        ASSERT_TRUE(Page());
    }
    EXPECT_EQ(Shown(), "――おしまい。");
    // Back on the title's menu, whose last choice ends the program.
    Click();
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    EXPECT_EQ(SceneNumber, 0);
    ASSERT_TRUE(Choose(2));
    RunUntil([] { return Quitting != 0; });
    EXPECT_EQ(Quitting, 1u);
}

// The title's fourth choice plays the motion sample (scene 3) on layers 10
// to 12 under the snow of layer 20 and comes back to the menu with those
// layers and the snow gone.
TEST_F(DemoGame, TheMotionSampleMovesItsLayersAndComesBack) {
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    EXPECT_STREQ(ChoiceText[3], "動きの見本");
    ASSERT_TRUE(Choose(3));
    struct Seen {
        i32 lowestView = 1 << 30, lowestX = 1 << 30, farthest = 0;
        bool quake = false, path = false, zoom = false, turn = false, spin = false, sway = false, keys = false;
        bool loop = false, once = false, kept = false, scene3 = false, snow = false;
        std::set<const u32*> frames;
        std::set<u32> skyPixels;
    } seen;
    bool back = RunUntil([&seen] {
        const LayerStateRec& sky = LayerState[10];
        const LayerStateRec& badge = LayerState[11];
        const LayerStateRec& cel = LayerState[12];
        seen.scene3 |= SceneNumber == 3;
        seen.snow |= SnowGroup[0].Active && SnowGroup[0].Count && SnowGroup[1].Active && SnowGroup[2].Active;
        if (sky.Initialised) seen.lowestView = std::min(seen.lowestView, sky.ViewY0);
        seen.quake |= sky.QuakeActiveX && sky.QuakeActiveY;
        seen.path |= sky.PanPathActive != 0;
        if (badge.MoveActiveX) seen.lowestX = std::min(seen.lowestX, -badge.PosX);
        seen.zoom |= badge.ZoomActive != 0;
        seen.farthest = std::max(seen.farthest, badge.PosZ);
        seen.turn |= badge.RotActiveZ && badge.RotActiveY == 0;
        seen.spin |= badge.SpinActiveZ != 0;
        seen.sway |= badge.SwayActiveX != 0;
        seen.keys |= badge.KeyActive != 0;
        seen.loop |= cel.AnimRunning && cel.AnimLoop;
        seen.once |= cel.AnimRunning && !cel.AnimLoop;
        if (cel.AnimRunning) seen.frames.insert(ImageSlot[cel.SerialSlot].Pixels);
        seen.kept |= seen.once && !cel.AnimRunning && ImageSlot[cel.SerialSlot].Present && !cel.SerialBound;
        if (SceneNumber == 3 && sky.PanActiveY) seen.skyPixels.insert(HL_FrontPixel(320, 100));
        return seen.scene3 && SceneNumber == 0 && ChoiceActive && ChoiceRedraw == 0;
    });
    ASSERT_TRUE(back) << "the sample did not return to the title's menu";
    EXPECT_EQ(seen.lowestView, 0) << "the sky panned to its bottom half";
    EXPECT_GT(seen.skyPixels.size(), 3u) << "the window showed the pan";
    EXPECT_TRUE(seen.quake && seen.path);
    EXPECT_EQ(seen.lowestX, -160) << "the badge moved 160 to the right";
    EXPECT_TRUE(seen.zoom);
    EXPECT_GT(seen.farthest, 1400) << "toward the keyframe path's farthest key, 1500";
    EXPECT_TRUE(seen.turn && seen.spin && seen.sway && seen.keys);
    EXPECT_TRUE(seen.loop && seen.once && seen.kept);
    EXPECT_EQ(seen.frames.size(), 4u) << "the four frames, in one serial buffer";
    EXPECT_TRUE(seen.snow) << "snow fell over the sample";
    for (const SnowGroupRec& g : SnowGroup) EXPECT_EQ(g.Active | g.Density, 0u) << "the snow has gone";
    for (u16 layer : {10, 11, 12, 20}) EXPECT_EQ(LayerState[layer].Initialised, 0u) << layer;
}

// The hero's name, typed into the box of the title's fifth item, is the
// speaker's name from then on.
TEST_F(DemoGame, TheHeroIsNamedInABox) {
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    EXPECT_STREQ(ChoiceText[4], "名前を決める");
    ASSERT_TRUE(Choose(4));
    ASSERT_TRUE(Page());
    EXPECT_EQ(SceneNumber, 4);
    ASSERT_TRUE(RunUntil([] { return EditBoxes[0].Window != 0 && OS_IsWindow(EditBoxes[0].Window); }));
    OS_HWND box = EditBoxes[0].Window;
    EXPECT_EQ(HL_WindowText(box), "ユウ");
    OS_SetWindowText(box, "");
    HL_TypeText(0, (int)box, "ケン");
    Click();
    ASSERT_TRUE(Page());
    EXPECT_FALSE(OS_IsWindow(box)) << "the box stayed open";
    EXPECT_STREQ(NameTable[0].Name, "ケン");
    EXPECT_EQ(Name(), "ケン");
    EXPECT_EQ(Shown(), "「ケンです。よろしく」");
    Click();
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    EXPECT_EQ(SceneNumber, 0);

    // Spaces only: the configured name comes back.
    ASSERT_TRUE(Choose(4));
    ASSERT_TRUE(Page());
    ASSERT_TRUE(RunUntil([] { return EditBoxes[0].Window != 0 && OS_IsWindow(EditBoxes[0].Window); }));
    box = EditBoxes[0].Window;
    EXPECT_EQ(HL_WindowText(box), "ケン");
    OS_SetWindowText(box, " \x81\x40");
    Click();
    ASSERT_TRUE(Page());
    EXPECT_STREQ(NameTable[0].Name, "ユウ");
    EXPECT_EQ(Name(), "ユウ");
}

TEST_F(DemoGame, APageSavedFromTheStoryLoadsBackFromTheStoryAndFromTheTitle) {
    OS_SYSTEMTIME when = {2025, 3, 2, 4, 5, 6, 7, 0};
    HL_SetLocalTime(&when);
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0; }));
    ASSERT_TRUE(Choose(0));
    ASSERT_TRUE(Page());
    Click();
    ASSERT_TRUE(Page());
    ASSERT_EQ(Name(), "ユウ");
    const std::string text = Shown();
    const std::vector<u32> page = Picture();

    // The Save item: the save screen over the page, its slots empty.
    Request(&SaveRequest);
    ASSERT_TRUE(ScreenWaits());
    EXPECT_EQ(SnapshotReady, 1u);
    EXPECT_EQ(HL_FrontPixel(30, 72) & 0xFFFFFF, 0x303040u) << "slot 1 shows NO DATA";
    SystemClick(300, 120, 1);
    ASSERT_TRUE(RunUntil([] { return SysSceneActive == 0; }));
    EXPECT_EQ(SnapshotReady, 0u);
    std::vector<u8> slot = ReadBytes(game_ + "/SAV/DEMO0001.SAV");
    ASSERT_EQ(slot.size(), 120177u);
    EXPECT_EQ(slot[3], 2) << "the demo's thumbnail kind";
    const u8 stamp[7] = {0x07, 0xE9, 3, 4, 5, 6, 7};
    EXPECT_EQ(memcmp(&slot[4 + 160 * 120 * 4], stamp, 7), 0);
    // The story goes on from where it was.
    ASSERT_TRUE(Page());
    EXPECT_EQ(Shown(), text);
    Click();
    ASSERT_TRUE(Page());
    ASSERT_EQ(Name(), "アキラ");

    // The Load item: slot 1 with its thumbnail and date; loading it brings
    // the saved page back as it was.
    Request(&LoadRequest);
    ASSERT_TRUE(ScreenWaits());
    u32 thumbnail;  // the thumbnail's top-left pixel: the last row of the file's bottom-up rows
    memcpy(&thumbnail, &slot[4 + 119 * 160 * 4], 4);
    EXPECT_EQ(HL_FrontPixel(28, 70) & 0xFFFFFF, thumbnail & 0xFFFFFF);
    for (u16 layer = 131; layer < 144; layer++)
        EXPECT_TRUE(ImageSlot[2 * layer + LayerState[layer].Page].Present) << "the date's layer " << layer;
    SystemClick(300, 120, 1);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(SceneNumber, 2);
    EXPECT_EQ(Name(), "ユウ");
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(IntVars[100], 3) << "the story's background number came with the save";
    EXPECT_TRUE(Presents(page)) << "the loaded page looks as the saved one did";

    // The title item (the RESTART question's yes) returns to the title.
    Request(&TitleRequest);
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0 && !TitleFadeIn; }));
    EXPECT_EQ(SceneNumber, 0);
    EXPECT_EQ(IntVars[100], 1);
    // Its "つづきから": the load screen; going back returns to the menu.
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(ScreenWaits());
    SystemClick(300, 120, 2);
    ASSERT_TRUE(RunUntil([] { return ChoiceActive && ChoiceRedraw == 0 && !SysSceneActive; }));
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(ScreenWaits());
    SystemClick(300, 260, 1);  // slot 2 holds nothing and loads nothing
    ASSERT_TRUE(ScreenWaits());
    SystemClick(300, 120, 1);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Shown(), text);
    EXPECT_TRUE(Presents(page));
    // The story goes on from the loaded page to its choice.
    for (int k = 0; k < 3; k++) {
        Click();
        ASSERT_TRUE(Page());
    }
    Click();
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(Page());
    EXPECT_EQ(Shown().substr(0, 8), "「図書館");
    HL_SetLocalTime(nullptr);
}

}  // namespace
