// Choices: the command, the bars' places for any number of choices, their
// two forms with the text rendered in, the highlight that follows the
// pointer (two bars redrawn and presented, the hover sound), the press and
// release that choose, and hostile choice commands.
#include <cstring>
#include <string>

#include "message_fixture.h"

namespace {

class Choices : public MessageTest {
   protected:
    void SetUp() override {
        MessageTest::SetUp();
        FlatPieces();
        Fill(BackBuffer, 0x00808080);
        Fill(LayerCache, 0x00808080);
        FullRedraw = 0;
        if (OS_GetForegroundWindow() != MainWnd) OS_SetFocus(MainWnd);
    }
    // A scene that sets the destination variable and offers the choices.
    void Offer(const std::vector<std::string>& texts, u8 pieces = 10, u16 var = 20000) {
        Code c;
        c.setvar(var);
        c.op(0x28).r8((u8)texts.size()).r8(pieces);
        for (const std::string& t : texts) c.str(t.c_str());
        c.op(0x08).imm32(600000);
        Play(5, c);
        Steps(2);
    }
    // The pointer over the middle of choice i's bar.
    static void PointAt(u8 i) {
        MouseX = 320;
        MouseY = (ChoiceRow[i].TopY + ChoiceRow[i].BottomY) / 2;
    }
    static u32 Pixel(const u32* bar, i32 w, i32 h, i32 x, i32 y) { return bar[(size_t)(h - 1 - y) * w + x]; }
};

// ---- places ------------------------------------------------------------------------------

struct PlaceCase {
    u32 count, height;
    std::vector<i32> tops;
    i32 lower;  // 1 when the bars are drawn one pixel below their tops
};

class ChoicePlaces : public Choices, public ::testing::WithParamInterface<PlaceCase> {};

// The block is centred with 4 pixels between bars; drawn from the bottom of
// the screen, it lies one pixel lower when 484 - n * (height + 4) is odd.
TEST_P(ChoicePlaces, BarsAreCentredFourPixelsApart) {
    const PlaceCase& k = GetParam();
    ChoiceBarSize[0].Height = (u16)k.height;
    ChoiceCount = (u8)k.count;
    ChoiceBarPieces = 10;
    DISP_SelectMake();
    for (u32 c = 0; c < k.count; c++) {
        EXPECT_EQ(ChoiceRow[c].TopY, k.tops[c]) << c;
        EXPECT_EQ(ChoiceRow[c].BottomY, k.tops[c] + (i32)k.height) << c;
        EXPECT_EQ(480 - ChoiceRow[c].Row - (i32)k.height, k.tops[c] + k.lower) << c;
    }
}

const PlaceCase PlaceCases[] = {
    {1, 32, {224}, 0},
    {1, 33, {223}, 1},
    {2, 32, {206, 242}, 0},
    {3, 32, {188, 224, 260}, 0},
    {3, 40, {176, 220, 264}, 0},
    {10, 32, {62, 98, 134, 170, 206, 242, 278, 314, 350, 386}, 0},
};
INSTANTIATE_TEST_SUITE_P(Counts, ChoicePlaces, ::testing::ValuesIn(PlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) {
                             return std::to_string(i.param.count) + "Of" + std::to_string(i.param.height);
                         });

// The highlighted bar (36 high, 196 wide) is centred on the normal one (32
// by 192); the click test uses it, the hover test the normal bar.
TEST_F(Choices, TheHighlightedBarIsCentredOnTheNormalOne) {
    Offer({"a", "b"});
    EXPECT_EQ(ChoiceHoverLeftX, 224);
    EXPECT_EQ(ChoiceHoverRightX, 416);
    EXPECT_EQ(ChoiceLeftX, 222);
    EXPECT_EQ(ChoiceRightX, 418);
    EXPECT_EQ(ChoiceBarWidth, 196);
    EXPECT_EQ(ChoiceHiRow[1].TopY, ChoiceRow[1].TopY - 2);
    EXPECT_EQ(ChoiceHiRow[1].BottomY, ChoiceHiRow[1].TopY + 36);
    EXPECT_EQ(ChoiceHiRow[1].X, 222);
    EXPECT_EQ(ChoiceHiRow[1].Row, ChoiceRow[1].Row - 2);
    EXPECT_EQ(ChoiceActive, 1u);
    EXPECT_EQ(ChoiceHover, CHOICE_NONE);
    EXPECT_EQ(ChoiceImagesInUse, 1u);
    EXPECT_EQ(ChoiceRedraw, 1u);
}

// ---- the bars ------------------------------------------------------------------------------

// The normal bar shows its text at 204/256 of its colour, the highlighted
// bar at the full colour; a colour escape gives its exact components, and
// 0xFF 3 goes back to the default colour, which carries on to the next
// choice only through the escapes.
TEST_F(Choices, TextIsRenderedIntoBothForms) {
    Offer({"■", "\xFF\x02\x80\x10\xFE■\xFF\x03■", "■", "─"});
    const i32 w = 192, h = 32, hw = 196, hh = 36;
    const u32* bar0 = ChoiceRow[0].Image;
    const u32* hi0 = ChoiceHiRow[0].Image;
    // One character of two cells starts at 16 + (10 - 2) * 10 / 2 = 56 (58
    // in the highlighted bar), 6 (8) rows below the top; its middle:
    EXPECT_EQ(Pixel(bar0, w, h, 66, 16), 0xFFCBCBCBu);
    EXPECT_EQ(Pixel(hi0, hw, hh, 68, 18), 0xFFFFFFFFu);
    // Choice 1: two squares from 16 + (10 - 4) * 10 / 2 = 46.
    const u32* bar1 = ChoiceRow[1].Image;
    const u32* hi1 = ChoiceHiRow[1].Image;
    EXPECT_EQ(Pixel(bar1, w, h, 56, 16), 0xFF000000u | DISP_ScaleColor(0x8010FE, 0xCC));
    EXPECT_EQ(Pixel(hi1, hw, hh, 58, 18), 0xFF8010FEu);
    EXPECT_EQ(Pixel(bar1, w, h, 76, 16), 0xFFCBCBCBu);
    EXPECT_EQ(Pixel(ChoiceRow[2].Image, w, h, 66, 16), 0xFFCBCBCBu);
    // The pieces around the text; the glyph's box replaces them (clear where
    // it has no ink), and the shadow's last column, right of the box, is
    // black where the glyph inks its last column (the full-width line).
    EXPECT_EQ(Pixel(bar0, w, h, 0, 0), PieceColor(10));
    EXPECT_EQ(Pixel(bar0, w, h, 100, 0), PieceColor(11));
    EXPECT_EQ(Pixel(bar0, w, h, 191, 31), PieceColor(12));
    EXPECT_EQ(Pixel(hi0, hw, hh, 195, 0), PieceColor(15));
    EXPECT_EQ(Pixel(bar0, w, h, 56, 6) >> 24, 0u);
    const u32* bar3 = ChoiceRow[3].Image;
    u32 shadow = 0;
    for (i32 y = 7; y < 27; y++) shadow += Pixel(bar3, w, h, 76, y) >> 24 && (Pixel(bar3, w, h, 76, y) & 0xFFFFFF) == 0;
    EXPECT_GT(shadow, 0u);
}

// Bars are blended over their tinted inner area: clear parts of a bar show
// the tint.
TEST_F(Choices, BarsShowTheTintThroughTheirClearParts) {
    SetPiece(ChoiceMid, ChoiceBarSize[0].MidWidth, ChoiceBarSize[0].Height, 0);
    Offer({"", "b"});
    ChoiceHover = 1;
    DISP_DrawChoices();
    EXPECT_EQ(Back(224 + 100, ChoiceRow[0].TopY + 10), 0x323D53u) << "tinted, seen through";
    EXPECT_EQ(Back(224 + 100, ChoiceRow[0].TopY + 1), 0x808080u) << "above the inner area";
    EXPECT_EQ(Back(224, ChoiceRow[0].TopY), PieceColor(10) & 0xFFFFFF);
    EXPECT_EQ(Back(222, ChoiceHiRow[1].TopY), PieceColor(13) & 0xFFFFFF) << "the highlighted form";
}

// ---- the highlight ----------------------------------------------------------------------

TEST_F(Choices, TheHighlightRedrawsAndPresentsTwoBars) {
    Offer({"a", "b", "c"});
    LayerCacheValid = 1;
    SYS_PassChoices();  // every bar, then
    EXPECT_EQ(ChoiceRedraw, 0u);
    EXPECT_EQ(PresentFull, 1u);
    PresentFull = 0;
    OS_BitBlt(WindowDC, 0, 0, 640, 480, BackBufferDC, 0, 0, SRCCOPY);
    auto& se8 = SndChannels[8];
    auto& se9 = SndChannels[9];
    // Onto choice 0: its bar alone, the hover sound on channel 8.
    PointAt(0);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, 0);
    EXPECT_EQ(ChoiceHoverChanged, 1u);
    EXPECT_EQ(se8.PlayOnceRequest, 1u);
    EXPECT_EQ(std::string(se8.FilePath), std::string(QsnFolder) + "HOVER.qsn");
    SYS_PresentParts();
    EXPECT_EQ(ChoiceHoverPrev, 0);
    // From choice 0 to choice 1: only those two bars change.
    auto before = Snapshot();
    u32 presents = HL_PresentCount();
    PointAt(1);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, 1);
    EXPECT_EQ(se9.PlayOnceRequest, 1u) << "the channels take turns";
    Box b = Changed(before);
    EXPECT_GE(b.y0, ChoiceHiRow[0].TopY);
    EXPECT_LT(b.y1, ChoiceHiRow[1].BottomY);
    EXPECT_GE(b.x0, ChoiceLeftX);
    EXPECT_LT(b.x1, ChoiceRightX);
    SYS_PresentParts();
    EXPECT_EQ(HL_PresentCount(), presents + 2);
    EXPECT_EQ(HL_FrontPixel(222, ChoiceHiRow[1].TopY) & 0xFFFFFF, PieceColor(13) & 0xFFFFFF);
    EXPECT_EQ(HL_FrontPixel(224, ChoiceRow[0].TopY) & 0xFFFFFF, PieceColor(10) & 0xFFFFFF);
    // Off every bar: the highlight goes, without a sound.
    se8.PlayOnceRequest = se9.PlayOnceRequest = 0;
    MouseX = 10;
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, CHOICE_NONE);
    EXPECT_EQ(ChoiceHoverChanged, 1u);
    EXPECT_EQ(se8.PlayOnceRequest + se9.PlayOnceRequest, 0u);
    // Nothing moves: nothing changes.
    SYS_PresentParts();
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHoverChanged, 0u);
}

// While another program is in front, nothing is highlighted.
TEST_F(Choices, NoHighlightInTheBackground) {
    Offer({"a", "b"});
    PointAt(1);
    SYS_PassChoices();
    ASSERT_EQ(ChoiceHover, 1);
    HL_FocusLost(MainWnd);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, CHOICE_NONE);
    EXPECT_EQ(ChoiceUnderCursor, CHOICE_NONE);
}

// ---- choosing ---------------------------------------------------------------------------------

// A press and a release on the same choice write its number, from 0, to
// the destination variable (through to the file for a persistent one).
TEST_F(Choices, PressAndReleaseOnAChooseIt) {
    Offer({"a", "b", "c"}, 10, 10005);
    LayerCacheValid = 1;
    Fill(LayerCache, 0x00112233);
    PointAt(2);
    SYS_PassChoices();
    SUB_ChoicePress(MouseX, MouseY);
    EXPECT_EQ(ChoicePressIndex, 2);
    EXPECT_EQ(ChoicePressPending, 1u);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, 2) << "still on it";
    SUB_ChoiceRelease();
    EXPECT_EQ(IntVars[10005], 2);
    EXPECT_EQ(SaveByte(4000 + 4 * 5 + 3), 2);
    EXPECT_EQ(ChoiceActive, 0u);
    EXPECT_EQ(ChoiceImagesInUse, 0u);
    EXPECT_EQ(ChoicePressPending, 0u);
    EXPECT_EQ(Back(320, ChoiceRow[2].TopY + 5), 0x112233u) << "the bars are restored";
    // Channel 8 took the hover sound of the first pass.
    SndChannel& ch = SndChannels[9];
    EXPECT_EQ(ch.PlayOnceRequest, 1u);
    EXPECT_EQ(std::string(ch.FilePath), std::string(QsnFolder) + "CLICK.QSN");
}

// A press on a choice that the pointer leaves before the release chooses
// nothing; the highlight shows only while the pointer is on the pressed one.
TEST_F(Choices, APressLeftBehindChoosesNothing) {
    Offer({"a", "b", "c"});
    IntVars[20000] = -1;
    PointAt(0);
    SYS_PassChoices();
    SUB_ChoicePress(MouseX, MouseY);
    PointAt(1);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, CHOICE_NONE);
    EXPECT_EQ(ChoiceUnderCursor, 1);
    PointAt(0);
    SYS_PassChoices();
    EXPECT_EQ(ChoiceHover, 0) << "back on the pressed choice";
    PointAt(1);
    SYS_PassChoices();
    SUB_ChoiceRelease();
    EXPECT_EQ(IntVars[20000], -1);
    EXPECT_EQ(ChoiceActive, 1u);
    EXPECT_EQ(ChoiceHover, 1);
    EXPECT_EQ(ChoicePressPending, 0u);
    // A press outside every bar chooses nothing either.
    MouseX = 5;
    SYS_PassChoices();
    SUB_ChoicePress(MouseX, MouseY);
    EXPECT_EQ(ChoicePressIndex, CHOICE_NONE);
    SUB_ChoiceRelease();
    EXPECT_EQ(ChoiceActive, 1u);
}

// The script's XOR with a constant drops a pending press.
TEST_F(Choices, TheConstantXorDropsAPress) {
    ChoicePressPending = 1;
    Code c;
    c.setvar(20000).op(0x22).r32(5);
    Play(5, c);
    Steps(2);
    EXPECT_EQ(IntVars[20000], 5);
    EXPECT_EQ(ChoicePressPending, 0u);
}

// A choice menu ends skip mode unless skipping goes through choices.
TEST_F(Choices, ChoicesStopSkipMode) {
    SkipMode = 1;
    Offer({"a"});
    EXPECT_EQ(SkipMode, 0u);
    SkipMode = 1;
    SkipThroughChoices = 1;
    Offer({"a"});
    EXPECT_EQ(SkipMode, 1u);
}

// ---- hostile choices ------------------------------------------------------------------------------

// Eleven choices: ten are offered, the eleventh is read and dropped.
TEST_F(Choices, MoreThanTenAreCutToTen) {
    std::vector<std::string> texts;
    for (int k = 0; k < 11; k++) texts.push_back("c" + std::to_string(k));
    Offer(texts);
    EXPECT_EQ(ChoiceCount, 10);
    EXPECT_STREQ(ChoiceText[9], "c9");
    EXPECT_EQ(CurOpcode, 0x28);
    Steps(1);
    EXPECT_EQ(CurOpcode, 0x08) << "the counter went past all eleven";
}

// A text of 200 bytes is cut to 79 on a character boundary; a text wider
// than its bar is drawn inside the bar.
TEST_F(Choices, LongTextsAreCut) {
    std::string longText;
    for (int k = 0; k < 100; k++) longText += "あ";
    Offer({longText, std::string(200, 'x')}, 2);
    EXPECT_EQ(strlen(ChoiceText[0]), 78u);
    EXPECT_EQ(strlen(ChoiceText[1]), 79u);
    ChoiceHover = 0;
    DISP_DrawChoices();
}

TEST_F(Choices, NoChoicesShowNothingAndDoNotWait) {
    Offer({});
    EXPECT_EQ(ChoiceActive, 0u);
    EXPECT_EQ(SYS_ScenarioBusy(), 0) << "nothing to wait for";
}

// A bar wider than the composer takes is not composed; the choices still
// have their places.
TEST_F(Choices, OversizedBarsAreLeftOut) {
    Offer({"a", "b"}, 255);
    EXPECT_EQ(ChoiceRow[0].Image, nullptr);
    EXPECT_EQ(ChoiceRow[1].TopY, 242);
    ChoiceHover = 1;
    DISP_DrawChoices();
    DISP_RestoreChoices();
}

}  // namespace
