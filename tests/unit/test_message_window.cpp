// Drawing the message window: the name plate's pieces for names of every
// length, the window colour, shadows, the backlog's dim colours, the wait
// icon's frames and place, the drag that keeps the window on screen, the
// restores, the presentation of the icon's square, and one page with the
// demo's sheet compared with a stored picture.
#include <cstdlib>
#include <string>

#include "message_fixture.h"
#include "png_fixture.h"

namespace {

class Window : public MessageTest {
   protected:
    void SetUp() override {
        MessageTest::SetUp();
        FlatPieces();
        Fill(BackBuffer, 0x00808080);
        Fill(LayerCache, 0x00404040);
    }
    // A page with a speaker and its text, rasterised.
    void Page(const Text& name, const Text& text) {
        Code c;
        Speaker(c, name, text);
        WaitPage(c, 1);
        Play(100, c);
        Steps(2);
    }
};

// ---- the name plate ----------------------------------------------------------------------

struct PlateCase {
    const char* label;
    const char* name;
    std::vector<std::pair<i32, u32>> row;  // x, piece (index of the sheet's order, or -1 background)
};

class NamePlate : public Window, public ::testing::WithParamInterface<PlateCase> {};

// The middle piece covers (160 - (64 - 56)) / 13 = 11 cells; the plate's
// top row (y 320) shows only pieces.
TEST_P(NamePlate, PiecesFollowTheNamesLength) {
    const PlateCase& k = GetParam();
    ASSERT_EQ(NameBaseCells, 11u);
    Page(Text(k.name), Text("a"));
    DISP_DrawNamePlate();
    for (auto [x, piece] : k.row)
        EXPECT_EQ(Back(x, 320), piece == (u32)-1 ? 0x808080u : PieceColor(piece) & 0xFFFFFF) << "x " << x;
}

const PlateCase PlateCases[] = {
    // 4 cells: the left piece whole, 48 columns of the middle, the right at 104.
    {"Short", "ユウ", {{40, 0}, {55, 0}, {56, 1}, {103, 1}, {104, 3}, {119, 3}, {120, -1}}},
    // 11 cells: the middle whole under the right piece at 174, no extra.
    {"Exact", "ユウユウaaa", {{56, 1}, {173, 1}, {174, 3}, {189, 3}, {190, 1}, {215, 1}, {216, -1}}},
    // 13 cells: two extra pieces from 174, the right at 194.
    {"Long", "ユウユウaaaaa", {{173, 1}, {174, 2}, {183, 2}, {184, 2}, {193, 2}, {194, 3}, {209, 3}, {210, 1}, {216, -1}}},
};
INSTANTIATE_TEST_SUITE_P(Names, NamePlate, ::testing::ValuesIn(PlateCases),
                         [](const ::testing::TestParamInfo<PlateCase>& i) { return i.param.label; });

TEST_F(Window, ALeftPieceOnePixelWideIsNotDrawn) {
    NamePlateLeftUsed = 0;
    Page(Text("ユウ"), Text("a"));
    DISP_DrawNamePlate();
    EXPECT_EQ(Back(40, 320), 0x808080u);
    EXPECT_EQ(Back(56, 320), PieceColor(1) & 0xFFFFFF);
}

// ---- colour, shadows and the backlog ----------------------------------------------------------

TEST_F(Window, OpacityFromNothingToTheWindowColour) {
    SetPiece(MsgFrame, UiPieceSize[UIPIECE_MSGFRAME].Width, UiPieceSize[UIPIECE_MSGFRAME].Height, 0);
    Page(Text("ユウ"), Text("a"));
    const u32 expect[][2] = {{0, 0x808080}, {70, 0x323D53}, {100, 0x0F1F3F}};  // each channel times 255 >> 8
    for (auto [opacity, color] : expect) {
        WindowOpacity = (u8)opacity;
        SUB_WindowColor();
        Fill(BackBuffer, 0x00808080);
        DISP_DrawMessageText();
        EXPECT_EQ(Back(45, 450), color) << "panel A at opacity " << opacity;
        EXPECT_EQ(Back(45, 459), color) << "panel B at opacity " << opacity;
        EXPECT_EQ(Back(45, 470), 0x808080u) << "below the panels";
    }
}

// The backlog draws names at 191/256 and text at 204/256 of their colours.
TEST_F(Window, TheBacklogDimsNamesAndText) {
    Page(Text("■"), Text("■"));
    const i32 nameX = 74, nameY = 336, textX = 70, textY = 386;  // the squares' middles
    DISP_DrawNamePlate();
    DISP_DrawMessageText();
    EXPECT_EQ(Back(nameX, nameY), 0xFFFFFFu);
    EXPECT_EQ(Back(textX, textY), 0xFFFFFFu);
    BacklogActive = 1;
    DISP_DrawNamePlate();
    DISP_DrawMessageText();
    EXPECT_EQ(Back(nameX, nameY), 0xBEBEBEu);
    EXPECT_EQ(Back(textX, textY), 0xCBCBCBu);
    EXPECT_EQ(TextColor, 0x00FFFFFFu) << "the colour of text still to come stays";
}

// While skipping, glyphs are drawn without their shadows.
TEST_F(Window, SkippingDrawsNoShadows) {
    Page(Text("ユウ"), Text("「あいうえお」"));
    auto blackInText = [] {
        u32 n = 0;
        for (i32 y = 370; y < 400; y++)
            for (i32 x = 55; x < 200; x++) n += Back(x, y) == 0;
        return n;
    };
    DISP_DrawMessageText();
    EXPECT_GT(blackInText(), 20u);
    Fill(BackBuffer, 0x00808080);
    HoldSkip = 1;
    DISP_DrawMessageText();
    EXPECT_EQ(blackInText(), 0u);
}

// ---- the wait icon -------------------------------------------------------------------------------

// The frames run 7 (from the start value 15), 6, ..., 0 and wrap, each shown
// for more than its time.
TEST_F(Window, TheWaitIconRunsItsFramesDown) {
    Page(Text("ユウ"), Text("a"));
    ASSERT_EQ(PageWait, 1u);
    ASSERT_EQ(WaitIconLastTime, NowMs - 100);
    FullRedraw = 0;
    std::vector<std::pair<u32, u32>> shown;  // frame, ms it lasted
    u32 since = NowMs;
    for (u32 t = 0; t < 4000 && shown.size() < 9; t++) {
        NowMs++;
        u8 before = WaitIconFrame;
        DISP_DrawWaitIcon();
        if (WaitIconFrame != before) {
            shown.push_back({before & 7u, NowMs - since});
            since = NowMs;
        }
    }
    const std::vector<std::pair<u32, u32>> want = {{7, 1},   {6, 101}, {5, 601}, {4, 201}, {3, 701},
                                                   {2, 101}, {1, 101}, {0, 1001}, {7, 101}};
    EXPECT_EQ(shown, want);
}

TEST_F(Window, AnUnchangedIconDrawsNothing) {
    Page(Text("ユウ"), Text("a"));
    FullRedraw = 0;
    NowMs++;
    DISP_DrawWaitIcon();
    ASSERT_EQ(WaitIconChanged, 1u);
    EXPECT_EQ(Back(WaitIconPosX + 5, WaitIconPosY + 5), PieceColor(9) & 0xFFFFFF);
    auto before = Snapshot();
    NowMs += 10;
    DISP_DrawWaitIcon();
    EXPECT_EQ(WaitIconChanged, 0u);
    EXPECT_TRUE(Changed(before).empty());
    // A full redraw draws it again, over its kept background.
    FullRedraw = 1;
    Fill(BackBuffer, 0x00808080);
    DISP_DrawWaitIcon();
    EXPECT_EQ(WaitIconChanged, 1u);
    EXPECT_EQ(Back(WaitIconPosX + 5, WaitIconPosY + 5), PieceColor(9) & 0xFFFFFF);
}

// After text that ends in the last half cell of a line the icon starts the
// next line; otherwise it takes the cell after the text.
TEST_F(Window, TheIconFollowsTheText) {
    const MsgLayoutRec& m = MsgLayout;
    struct Case {
        u32 letters;
        i32 x, line;
    };
    for (const Case& k : {Case{3, 3, 0}, Case{53, 0, 1}, Case{52, 52, 0}}) {
        Fill(BackBuffer, 0x00808080);
        Code c;
        Msg(c, Text(std::string(k.letters, 'a').c_str()));
        WaitPage(c, 1);
        Play(100, c);
        Steps(2);
        NowMs += 200;
        DISP_DrawWaitIcon();
        EXPECT_EQ(WaitIconPosX, m.TextX + k.x * HalfCellWidth) << k.letters;
        EXPECT_EQ(WaitIconPosY, m.TextY + k.line * (FontSize + 1)) << k.letters;
        PageStartPending = 1;
        PageWait = 0;
    }
}

// Only the icon's square reaches the window when nothing else changed.
TEST_F(Window, OnlyTheIconsSquareIsPresented) {
    Page(Text("ユウ"), Text("a"));
    OS_BitBlt(WindowDC, 0, 0, 640, 480, BackBufferDC, 0, 0, SRCCOPY);
    Fill(BackBuffer, 0x00123456);
    FullRedraw = 0;
    NowMs += 200;
    SYS_PassWaitIcon();
    ASSERT_EQ(WaitIconOn, 1u);
    u32 presents = HL_PresentCount();
    SYS_PresentParts();
    EXPECT_EQ(HL_PresentCount(), presents + 1);
    const i32 x = WaitIconPosX, y = WaitIconPosY, f = FontSize;
    EXPECT_EQ(HL_FrontPixel(x, y) & 0xFFFFFF, PieceColor(9) & 0xFFFFFF);
    EXPECT_EQ(HL_FrontPixel(x + f - 1, y + f - 1) & 0xFFFFFF, PieceColor(9) & 0xFFFFFF);
    EXPECT_EQ(HL_FrontPixel(x + f, y) & 0xFFFFFF, 0x808080u) << "outside the square";
    EXPECT_EQ(HL_FrontPixel(x - 1, y) & 0xFFFFFF, 0x808080u);
}

// ---- dragging ---------------------------------------------------------------------------------

// The group keeps its shape and stays on screen however far it is dragged.
TEST_F(Window, DraggingStopsAtTheScreensEdges) {
    ASSERT_EQ(MsgWindowX, 30);
    ASSERT_EQ(MsgWindowY, 320);
    ASSERT_EQ(MsgWindowMaxX, 60);
    ASSERT_EQ(MsgWindowMaxY, 328);
    const UiGeometryRec start = UiGeometry;
    auto shifted = [&](i32 dx, i32 dy) {
        const UiGeometryRec& g = UiGeometry;
        EXPECT_EQ(g.NameTextX, start.NameTextX + dx);
        EXPECT_EQ(g.MsgButtonBArea.Right, start.MsgButtonBArea.Right + dx);
        EXPECT_EQ(g.MsgPanelB.X, start.MsgPanelB.X + dx);
        EXPECT_EQ(g.NameTextY, start.NameTextY + dy);
        EXPECT_EQ(g.MsgDragArea.Bottom, start.MsgDragArea.Bottom + dy);
        EXPECT_EQ(g.MsgPanelB.Y, start.MsgPanelB.Y + dy);
        EXPECT_EQ(g.MsgPanelB.W, start.MsgPanelB.W) << "sizes stay";
    };
    MsgWindowDirX = 0;
    SUB_WindowMoveX(100000);
    EXPECT_EQ(MsgWindowX, 0);
    shifted(-30, 0);
    MsgWindowDirX = 1;
    SUB_WindowMoveX(0x7FFFFFFF);
    EXPECT_EQ(MsgWindowX, 60);
    shifted(30, 0);
    MsgWindowDirY = 1;
    SUB_WindowMoveY(5);
    SUB_WindowMoveY(100000);
    EXPECT_EQ(MsgWindowY, 328);
    MsgWindowDirY = 0;
    SUB_WindowMoveY(-5);  // nothing
    SUB_WindowMoveY(1000);
    EXPECT_EQ(MsgWindowY, 0);
    shifted(30, -320);
}

// The render pass moves the window with the pointer, erasing it at its old
// place from the layer cache before the layout changes.
TEST_F(Window, TheDragStepFollowsThePointer) {
    Page(Text("ユウ"), Text("a"));
    LayerCacheValid = 1;
    DISP_DrawNamePlate();
    DISP_DrawMessageText();
    ASSERT_EQ(Back(600, 470), PieceColor(4) & 0xFFFFFF) << "the frame's right edge";
    MsgDragActive = 1;
    MsgDragLastX = 300;
    MsgDragLastY = 400;
    MouseX = -200;
    MouseY = 390;
    WindowRedraw = TextRedraw = 0;
    WaitIconSaved = 1;
    SYS_PassDrag();
    EXPECT_EQ(MsgWindowX, 0);
    EXPECT_EQ(MsgWindowY, 310);
    EXPECT_EQ(MsgLayout.FrameX, 0);
    EXPECT_EQ(MsgLayout.FrameY, 342);
    EXPECT_EQ(Back(600, 470), 0x404040u) << "restored from the cache";
    EXPECT_EQ(Back(45, 330), 0x404040u) << "the left piece restored";
    EXPECT_TRUE(WindowRedraw && TextRedraw);
    EXPECT_EQ(WaitIconSaved, 0u);
    EXPECT_EQ(MsgDragLastX, -200);
    // No movement: nothing happens.
    WindowRedraw = 0;
    SYS_PassDrag();
    EXPECT_EQ(WindowRedraw, 0u);
}

// A shorter name drawn after a longer one leaves nothing of it behind.
TEST_F(Window, TheRestoreTakesTheWholeOldPlate) {
    Page(Text("ユウユウユウユウ"), Text("a"));
    LayerCacheValid = 1;
    DISP_DrawNamePlate();
    ASSERT_EQ(Back(230, 320), PieceColor(3) & 0xFFFFFF) << "the right piece after 16 cells";
    Page(Text("ユ"), Text("a"));
    DISP_RestoreWindowBack();
    for (auto [x, y] : {std::pair{230, 320}, {200, 330}, {45, 330}, {60, 340}})
        EXPECT_EQ(Back(x, y), 0x404040u) << x << "," << y;
    DISP_DrawNamePlate();
    EXPECT_EQ(Back(230, 320), 0x404040u);
    EXPECT_EQ(Back(45, 330), PieceColor(0) & 0xFFFFFF);
}

// ---- one page against a stored picture ---------------------------------------------------------

// The demo's sheet, the window colour of the demo, a speaker, colours and a
// line break drawn with the pinned font over a gradient; alpha is ignored.
// TALVEK_WRITE_PICTURES=1 writes the picture anew.
TEST_F(Window, APageLooksAsStored) {
    std::string cmd = std::string(TALVEK_TOOL) + " bpx encode " + TALVEK_SOURCE_DIR + "/demo/pictures/TALVEK35.png --mode 3 --part 0,0,580,284 '" +
                      Folder(BpxFolder) + "TALVEK35.BPX' > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    ASSERT_EQ(SYS_LoadSystemSheet(), 1u);
    SUB_WindowLayout();
    for (i32 y = 0; y < 480; y++)
        for (i32 x = 0; x < 640; x++)
            BackBuffer[(479 - y) * 640 + x] = (u32)(x * 255 / 639) << 16 | (u32)(y * 255 / 479) << 8 | 0x80;
    SetField(NameColorTable[0].Text, "ユウ");
    NameColorTable[0].Color = 0x00FFE0A0;
    Page(Text("ユウ"), Text("「今日は、いい天気ですね。").brk().s("散歩に").color(0x80, 0xFF, 0x80).s("行きませんか")
                           .deflt().s("？」 (ok)"));
    NowMs += 200;
    DISP_DrawNamePlate();
    DISP_DrawMessageText();
    DISP_DrawWaitIcon();
    Png got{640, 480, std::vector<u32>(640 * 480)};
    for (i32 y = 0; y < 480; y++)
        for (i32 x = 0; x < 640; x++) got.px[(size_t)y * 640 + x] = 0xFF000000u | Back(x, y);
    const std::string stored = std::string(TALVEK_SOURCE_DIR) + "/tests/data/message_page.png";
    if (getenv("TALVEK_WRITE_PICTURES")) SavePng(stored, got);
    Png want = LoadPng(stored);
    ASSERT_EQ(want.w, 640);
    ASSERT_EQ(want.h, 480);
    u32 differ = 0;
    for (size_t i = 0; i < got.px.size(); i++) differ += (want.px[i] & 0xFFFFFF) != (got.px[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0u);
}

}  // namespace
