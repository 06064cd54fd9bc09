// The user-interface sheet: its pieces cut at the configuration's
// rectangles from every way a sheet can be stored, the extent of the
// message-window group, and the sheets that cannot be used.
#include <functional>

#include "config_fixture.h"
#include "disp_fixture.h"
#include "shell/sys_config.h"

namespace {

// The sheet pixel at column x of memory row r (counted from the bottom of
// the 640 by 480 sheet).
u32 SheetValue(u32 x, u32 r) { return 0xFF000000u | r << 10 | x; }

// Escape coding of one plane: every value a literal, the escape itself as
// escape, 1, escape.
void CodePlane(std::vector<u8>* out, const std::vector<u8>& plane, u8 e) {
    for (u8 v : plane) {
        if (v == e)
            out->insert(out->end(), {e, 1, e});
        else
            out->push_back(v);
    }
}

// A 640 by 480 sheet of SheetValue pixels whose stored part is sx, sy, sw,
// sh (sy in memory rows), in mode 0 (opaque planes), 1 (raw pixels), 2
// (coded opaque planes) or 3 (coded planes with alpha).
std::vector<u8> SheetFile(u8 mode, u16 sx, u16 sy, u16 sw, u16 sh) {
    std::vector<u32> part;
    for (u32 j = 0; j < sh; j++)
        for (u32 i = 0; i < sw; i++) part.push_back(SheetValue(sx + i, sy + j));
    std::vector<u8> data;
    if (mode == 1) {
        for (u32 v : part)
            for (u32 b = 0; b < 4; b++) data.push_back((u8)(v >> (8 * b)));
    } else {
        const u8 e = 0xA5;
        const bool coded = mode == 2 || mode == 3;
        if (coded) data.push_back(e);
        for (u32 b = 0; b < (mode == 3 ? 4u : 3u); b++) {
            std::vector<u8> plane;
            for (u32 v : part) plane.push_back((u8)(v >> (8 * b)));
            if (coded)
                CodePlane(&data, plane, e);
            else
                data.insert(data.end(), plane.begin(), plane.end());
        }
    }
    return BpxFile(mode, 640, 480, sx, sy, sw, sh, data);
}

// Geometry of the configuration fixture, by the stored index.
struct GeometryChange {
    u32 index;
    u16 value;
};

class SheetTest : public DispTest {
   protected:
    void SetUp() override {
        DispTest::SetUp();
        sheetPath_ = dir_ / "BPX/TALVEK35.BPX";
    }
    // The configuration with the fixture's message window, changed as given.
    void Configure(const std::vector<GeometryChange>& changes, u8 font = 20) {
        DatFields f;
        f.font = font;
        for (const GeometryChange& c : changes) f.geometry[c.index] = c.value;
        std::vector<u8> dat = BuildDat(f);
        ASSERT_EQ(SYS_ParseConfig(dat.data(), (u32)dat.size()), 1);
    }
    u32 Load(const std::vector<u8>& sheet) {
        WriteBytes(sheetPath_, sheet);
        return SYS_LoadSystemSheet();
    }

    // A piece holds the sheet rectangle [left, right) by [top, bottom)
    // (top-down), its bottom row first: the pixels want_ gives.
    void ExpectPiece(const char* name, const UiPiece& p, i32 left, i32 right, i32 top, i32 bottom, bool opaque) {
        SCOPED_TRACE(name);
        u32 w = (u32)(right - left), h = (u32)(bottom - top);
        ASSERT_EQ(p.Size, w * h * 4);
        ASSERT_NE(p.Buffer, nullptr);
        EXPECT_EQ(p.Draw, p.Buffer);
        u32 wrong = 0;
        for (u32 i = 0; i < h; i++)
            for (u32 j = 0; j < w; j++) {
                u32 want = want_((u32)left + j, 480 - (u32)bottom + i);
                u32 got = p.Buffer[i * w + j];
                if (opaque ? (got & 0xFFFFFF) != (want & 0xFFFFFF) : got != want) wrong++;
            }
        EXPECT_EQ(wrong, 0u);
    }
    void ExpectRect(const char* name, const UiPiece& p, const UiRect& r, bool opaque) {
        ExpectPiece(name, p, r.Left, r.Right, r.Top, r.Bottom, opaque);
    }
    // Every piece of the configuration is what the sheet holds at its place.
    void ExpectAllPieces(bool opaque) {
        const UiGeometryRec& g = UiGeometry;
        if (NamePlateLeftUsed) ExpectRect("NamePlateLeft", NamePlateLeft, g.NamePlateLeftSrc, opaque);
        ExpectRect("NamePlateMid", NamePlateMid, g.NamePlateMidSrc, opaque);
        ExpectRect("NamePlateExtra", NamePlateExtra, g.NamePlateExtraSrc, opaque);
        ExpectRect("NamePlateRight", NamePlateRight, g.NamePlateRightSrc, opaque);
        ExpectRect("MsgFrame", MsgFrame, g.MsgFrameSrc, opaque);
        ExpectRect("MsgButtonA", MsgButtonA, g.MsgButtonASrc, opaque);
        ExpectRect("MsgButtonAHot", MsgButtonAHot, g.MsgButtonAHotSrc, opaque);
        ExpectRect("MsgButtonB", MsgButtonB, g.MsgButtonBSrc, opaque);
        ExpectRect("MsgButtonBHot", MsgButtonBHot, g.MsgButtonBHotSrc, opaque);
        ExpectPiece("WaitIconStrip", WaitIconStrip, 0, 8 * FontSize, g.WaitIconTop, g.WaitIconTop + FontSize, opaque);
        const UiChoiceBar& n = g.ChoiceBarSrc;
        const UiChoiceBar& h = g.ChoiceHiBarSrc;
        ExpectPiece("ChoiceLeft", ChoiceLeft, n.LeftEndLeft, n.LeftEndRight, n.Top, n.Bottom, opaque);
        ExpectPiece("ChoiceMid", ChoiceMid, n.MidLeft, n.MidRight, n.Top, n.Bottom, opaque);
        ExpectPiece("ChoiceRight", ChoiceRight, n.RightEndLeft, n.RightEndRight, n.Top, n.Bottom, opaque);
        ExpectPiece("ChoiceHiLeft", ChoiceHiLeft, h.LeftEndLeft, h.LeftEndRight, h.Top, h.Bottom, opaque);
        ExpectPiece("ChoiceHiMid", ChoiceHiMid, h.MidLeft, h.MidRight, h.Top, h.Bottom, opaque);
        ExpectPiece("ChoiceHiRight", ChoiceHiRight, h.RightEndLeft, h.RightEndRight, h.Top, h.Bottom, opaque);
    }
    void ExpectSheetMessage() {
        auto boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.BPX");
        EXPECT_EQ(boxes[0].text,
                  "ＴＡＬＶＥＫ３４.ＢＰＸの読み込みに失敗しました｡\n\n"
                  "正しくインストールできなかったか､インストール後にファイルが壊れてしまったようです｡\n"
                  "スキャンディスクなどでインストールするドライブをチェックした後､再インストールしてください｡");
        EXPECT_EQ(boxes[0].type, (u32)MB_OK);
    }

    std::string sheetPath_;
    std::function<u32(u32 x, u32 r)> want_ = SheetValue;
};

TEST_F(SheetTest, TheCutExampleOfAFullSheet) {
    // MsgFrameSrc: Left 10, Right 30, Top 400, Bottom 420.
    Configure({{31, 10}, {32, 30}, {33, 400}, {34, 420}});
    ASSERT_EQ(Load(SheetFile(1, 0, 0, 640, 480)), 1u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    ASSERT_EQ(MsgFrame.Size, 20u * 20 * 4);
    // Its first row is sheet memory row 60 (top-down row 419).
    EXPECT_EQ(MsgFrame.Buffer[0], SheetValue(10, 60));
    EXPECT_EQ(MsgFrame.Buffer[20 * 19 + 19], SheetValue(29, 79));
    ExpectAllPieces(false);
    // The slot that decoded it is empty again, with the header's stored part.
    EXPECT_EQ(ImageSlot[0].Present, 0u);
    EXPECT_TRUE(ImageSlot[0].SubW == 640 && ImageSlot[0].SubH == 480);
}

// The pieces of every stored form of a sheet: the whole canvas or only the
// used part, opaque planes, raw pixels and coded planes.
struct LayoutCase {
    const char* name;
    u8 mode;
    u16 subY, subW, subH;
    u8 font;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SheetLayouts : public SheetTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SheetLayouts, EveryPieceHoldsItsRectangle) {
    const LayoutCase& c = GetParam();
    Configure({}, c.font);
    ASSERT_EQ(Load(SheetFile(c.mode, 0, c.subY, c.subW, c.subH)), 1u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    ExpectAllPieces(c.mode == 0);
    const ImageSlotRec& s = ImageSlot[0];
    EXPECT_EQ(s.Present, 0u);
    EXPECT_TRUE(s.SubX == 0 && s.SubY == c.subY && s.SubW == c.subW && s.SubH == c.subH)
        << "the stored part stays the header's in every mode";
    EXPECT_EQ(s.Allocated, 1u) << "the slot keeps its buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetLayouts,
    ::testing::Values(LayoutCase{"RawWhole", 1, 0, 640, 480, 20}, LayoutCase{"RawUsedPart", 1, 190, 590, 290, 20},
                      LayoutCase{"OpaqueUsedPart", 0, 190, 590, 290, 20},
                      LayoutCase{"CodedUsedPart", 3, 190, 590, 290, 20},
                      LayoutCase{"CodedFont16", 3, 190, 590, 290, 16}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(SheetTest, TheWaitIconStripHasEightSquareFrames) {
    Configure({}, 16);
    ASSERT_EQ(Load(SheetFile(3, 0, 190, 590, 290)), 1u);
    EXPECT_EQ(WaitIconStrip.Size, 128u * 16 * 4);
    // Its bottom row is memory row 480 - 16 - WaitIconTop.
    EXPECT_EQ(WaitIconStrip.Buffer[0], SheetValue(0, 464));
    EXPECT_EQ(WaitIconStrip.Buffer[127], SheetValue(127, 464));
}

// Sheets that cannot be used: the failure message, and nothing changes.
struct BadSheetCase {
    const char* name;
    std::vector<GeometryChange> geometry;
    std::vector<u8> file;  // empty: no file at all
};
void PrintTo(const BadSheetCase& c, std::ostream* os) { *os << c.name; }

std::vector<BadSheetCase> BadSheetCases() {
    std::vector<u8> part = SheetFile(3, 0, 196, 580, 284);
    return {
        {"Missing", {}, {}},
        {"AMask", {}, FlatMask(7)},
        // MsgFrameSrc's Bottom 290 reaches below the stored part's rows.
        {"PieceBelowThePart", {{34, 290}}, part},
        // The normal choice bar's right end reaches right of the part.
        {"PieceRightOfThePart", {{78, 570}, {79, 600}, {83, 580}}, part},
        // The wait icon's strip, 8 x 20 wide, at rows 270 to 290.
        {"WaitIconBelowThePart", {{41, 270}}, part},
        // MsgFrameSrc's Right 700 lies right of the sheet, whatever its mode.
        {"OpaquePieceRightOfTheSheet", {{32, 700}}, SheetFile(0, 0, 0, 640, 480)},
    };
}

class BadSheets : public SheetTest, public ::testing::WithParamInterface<BadSheetCase> {};

TEST_P(BadSheets, ShowTheFailureAndKeepThePieces) {
    const BadSheetCase& c = GetParam();
    Configure({});
    ASSERT_EQ(Load(SheetFile(1, 0, 0, 640, 480)), 1u);
    const UiPiece frame = MsgFrame, strip = WaitIconStrip;
    const u16 x = MsgWindowX, maxY = MsgWindowMaxY;
    Configure(c.geometry);
    if (c.file.empty()) {
        unlink(sheetPath_.c_str());
        EXPECT_EQ(SYS_LoadSystemSheet(), 0u);
    } else {
        EXPECT_EQ(Load(c.file), 0u);
    }
    ExpectSheetMessage();
    EXPECT_EQ(MsgFrame.Buffer, frame.Buffer);
    EXPECT_EQ(MsgFrame.Size, frame.Size);
    EXPECT_EQ(WaitIconStrip.Buffer, strip.Buffer);
    EXPECT_EQ(MsgFrame.Buffer[0], SheetValue(0, 300)) << "the pieces of the first sheet";
    EXPECT_TRUE(MsgWindowX == x && MsgWindowMaxY == maxY);
    EXPECT_EQ(ImageSlot[0].Present, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sheets, BadSheets, ::testing::ValuesIn(BadSheetCases()),
                         [](const ::testing::TestParamInfo<BadSheetCase>& i) { return std::string(i.param.name); });

// Sheets that start: a whole-canvas sheet reads its cuts from the canvas,
// zero outside the stored part, even where a piece lies outside that part
// or the canvas;
// data that end early, a clear sheet and a sheet of an unknown mode give
// what they hold.  The slot that decodes them showed another picture before.
struct GoodSheetCase {
    const char* name;
    std::vector<GeometryChange> geometry;
    std::vector<u8> file;
    bool opaque;
    i32 sx, sy, sw, sh;  // the stored part (sy in memory rows)
    u32 stored;          // pixels of it the file holds
};
void PrintTo(const GoodSheetCase& c, std::ostream* os) { *os << c.name; }

std::vector<GoodSheetCase> GoodSheetCases() {
    std::vector<u8> whole = SheetFile(1, 0, 0, 640, 480);
    std::vector<u8> cut(whole.begin(), whole.end() - 4);
    const u32 part = 580 * 284;
    // A canvas of 640 by 400, whose top rows hold the wait icon and the bars.
    std::vector<u8> low = SheetFile(0, 0, 0, 640, 400);
    low[7] = 400 & 0xFF, low[6] = 400 >> 8;
    return {
        {"OpaqueCanvasLowerThanThePieces", {}, low, true, 0, 0, 640, 400, 640 * 400},
        // MsgFrameSrc's Bottom 290 reaches below the stored part's rows.
        {"OpaquePieceBelowThePart", {{34, 290}}, SheetFile(0, 0, 196, 580, 284), true, 0, 196, 580, 284, part},
        // The normal choice bar's right end reaches right of the part.
        {"CodedPieceRightOfThePart", {{78, 570}, {79, 600}, {83, 580}}, SheetFile(2, 0, 196, 580, 284), true, 0, 196,
         580, 284, part},
        {"ClearSheetPartOffCanvas", {}, BpxFile(6, 640, 480, 600, 0, 640, 480), false, 0, 0, 0, 0, 0},
        {"UnknownMode", {}, BpxFile(9, 640, 480, 0, 0, 640, 480), false, 0, 0, 0, 0, 0},
        {"RawShorterThanItsData", {}, cut, false, 0, 0, 640, 480, 640 * 480 - 1},
    };
}

class GoodSheets : public SheetTest, public ::testing::WithParamInterface<GoodSheetCase> {};

TEST_P(GoodSheets, StartWithTheCanvasTheyHold) {
    const GoodSheetCase& c = GetParam();
    Configure({});
    ASSERT_TRUE(DISP_GrowSlotBuffer(0, 640 * 480 * 4));
    for (u32 i = 0; i < 640 * 480; i++) ((u32*)ImageSlot[0].Buffer)[i] = 0xFFEEEEEE;
    Configure(c.geometry);
    ASSERT_EQ(Load(c.file), 1u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    want_ = [&c](u32 x, u32 r) {
        bool inside = (i32)x >= c.sx && (i32)x < c.sx + c.sw && (i32)r >= c.sy && (i32)r < c.sy + c.sh &&
                      (r - c.sy) * (u32)c.sw + (x - c.sx) < c.stored;
        return inside ? SheetValue(x, r) : 0u;
    };
    ExpectAllPieces(c.opaque);
    EXPECT_EQ(ImageSlot[0].Present, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sheets, GoodSheets, ::testing::ValuesIn(GoodSheetCases()),
                         [](const ::testing::TestParamInfo<GoodSheetCase>& i) { return std::string(i.param.name); });

// The extent of the message-window group.
struct ExtentCase {
    const char* name;
    std::vector<GeometryChange> geometry;
    u16 x, y, maxX, maxY;
};
void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

class SheetExtent : public SheetTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(SheetExtent, LimitsTheGroupToTheScreen) {
    const ExtentCase& c = GetParam();
    Configure(c.geometry);
    ASSERT_EQ(Load(SheetFile(3, 0, 190, 590, 290)), 1u);
    EXPECT_EQ(MsgWindowX, c.x);
    EXPECT_EQ(MsgWindowY, c.y);
    EXPECT_EQ(MsgWindowMaxX, c.maxX);
    EXPECT_EQ(MsgWindowMaxY, c.maxY);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetExtent,
    ::testing::Values(
        // Frame at 30, 352 of 580 by 120 is the far edge; the plate's top at 320.
        ExtentCase{"TheFixturesWindow", {}, 30, 320, 60, 328},
        // A left end at 20, 300 takes part in every edge.
        ExtentCase{"ALeftEndAboveTheGroup", {{9, 20}, {10, 300}}, 20, 300, 50, 308},
        // One pixel wide: no piece, and its y leaves the smallest y alone,
        // while its x, its size and its bottom still count.
        ExtentCase{"AnUnusedLeftEnd", {{6, 1}, {9, 20}, {10, 300}}, 20, 320, 50, 328},
        ExtentCase{"AnUnusedLeftEndLow", {{6, 1}, {10, 460}}, 30, 320, 60, 308},
        // A group wider than the screen cannot move across.
        ExtentCase{"WiderThanTheScreen", {{29, 700}}, 30, 320, 0, 328}),
    [](const ::testing::TestParamInfo<ExtentCase>& i) { return std::string(i.param.name); });

TEST_F(SheetTest, AnUnusedLeftEndIsNotCut) {
    Configure({{6, 1}});
    ASSERT_EQ(Load(SheetFile(3, 0, 190, 590, 290)), 1u);
    EXPECT_EQ(NamePlateLeftUsed, 0u);
    EXPECT_EQ(NamePlateLeft.Buffer, nullptr);
    EXPECT_EQ(NamePlateLeft.Size, 0u);
    ExpectAllPieces(false);
}

TEST_F(SheetTest, ASheetReadWhileLayerZeroShowsAPictureLeavesItsSlotEmpty) {
    Configure({});
    WritePicture("BG", PlainPicture(640, 480));
    // The first picture goes to page 1, the second back to page 0.
    for (int k = 0; k < 2; k++) {
        LoadOnGameThread(0, "BG");
        DISP_LayerCommit();
        DISP_LayerFinish(0);
    }
    ASSERT_EQ(LayerState[0].Page, 0u);
    ASSERT_TRUE(ImageSlot[0].Present && ImageSlot[0].Shown);
    ASSERT_EQ(Load(SheetFile(1, 0, 0, 640, 480)), 1u);
    EXPECT_EQ(ImageSlot[0].Present, 0u);
}

}  // namespace
