// The layer draw dispatcher: where a picture lands and what is cut off (the
// view, the clip rectangle, the screen, the quakes), the sway and the
// choice between the plain blitters and the rasterisers of transformed
// layers with their row parity.
#include <string>

#include "blit_fixture.h"

namespace {

// Pixel (r, c) of a picture: its memory row and column, opaque.
u32 Px(i32 r, i32 c) { return 0xFF000000u | (u32)r << 12 | (u32)c; }

std::vector<u32> Numbered(i32 w, i32 h) {
    std::vector<u32> px((size_t)w * h);
    for (i32 r = 0; r < h; r++)
        for (i32 c = 0; c < w; c++) px[(size_t)r * w + c] = Px(r, c);
    return px;
}

class Place : public BlitTest {
   protected:
    // Picture (r, c) lies at back-buffer column x, memory row y; 0 elsewhere.
    template <typename F>
    void ExpectScreen(F where) {
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++) {
                u32 want = where(x, y);
                ASSERT_EQ(At(x, y), want) << "column " << x << ", memory row " << y;
            }
    }
};

TEST_F(Place, AWidePictureAtANegativeXIsCutAtTheLeftOfTheView) {
    Layer(0);
    Picture(0, 700, 20, false, Numbered(700, 20), -30, 100);
    Draw(0, 0);
    EXPECT_EQ(BlitWidth, 640);
    EXPECT_EQ(BlitDst, BackBuffer);  // column 0 of the window's first row
    ExpectScreen([](i32 x, i32 y) { return y >= 100 && y < 120 ? Px(y - 100, x + 30) : 0u; });
}

TEST_F(Place, APictureWhollyOutsideTheViewDrawsNothingButItsChangeEnds) {
    for (i32 x : {-100, 640, 2000}) {
        Layer(0);
        LayerState[0].TransType = TRANS_FADE;
        LayerState[0].Page = 0;
        Picture(1, 100, 20, false, Numbered(100, 20), x, 10);
        ImageSlot[1].TransProgress = 1;
        TransStep = 255;
        Draw(0, 1);
        ExpectScreen([](i32, i32) { return 0u; });
        EXPECT_EQ(LayerState[0].TransType, TRANS_CUT) << x;
        EXPECT_EQ(LayerState[0].Page, 1u) << x;
    }
}

TEST_F(Place, ThePanViewChoosesThePartOfTheLayerOnScreen) {
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.Width = 1000;
    l.Height = 800;
    l.ViewX0 = 300, l.ViewX1 = 940;
    l.ViewY0 = 200, l.ViewY1 = 680;
    Picture(0, 1000, 800, false, Numbered(1000, 800), 0, 0);
    Draw(0, 0);
    ExpectScreen([](i32 x, i32 y) { return Px(y + 200, x + 300); });
}

TEST_F(Place, TheClipRectangleKeepsTheDrawingInsideIt) {
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.ClipOn = 1;
    l.ClipX = 100, l.ClipW = 50;
    l.ClipTop = 300, l.ClipH = 40;  // memory rows 260 to 299
    Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
    Draw(0, 0);
    // The rectangle shows the part of the picture that lies under it.
    ExpectScreen([](i32 x, i32 y) { return x >= 100 && x < 150 && y >= 260 && y < 300 ? Px(y, x) : 0u; });
}

TEST_F(Place, AClipRectangleOffTheScreenIsCutToIt) {
    struct Clip {
        i32 x, w, top, h;
    };
    for (Clip c : {Clip{-50, 100, 600, 200}, Clip{600, 500, 20, 500}, Clip{-100000, 200000, 100000, 200000},
                   Clip{0, -5, 480, 480}}) {
        Layer(0);
        LayerStateRec& l = LayerState[0];
        l.ClipOn = 1;
        l.ClipX = c.x, l.ClipW = c.w, l.ClipTop = c.top, l.ClipH = c.h;
        Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
        back_.assign(640 * 480, 0);
        Draw(0, 0);
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++) {
                bool in = x >= c.x && x < c.x + c.w && y >= c.top - c.h && y < c.top;
                ASSERT_EQ(At(x, y), in ? Px(y, x) : 0u) << c.x << " " << c.top << ": " << x << "," << y;
            }
    }
}

// A quake on one axis and side shakes a full-screen picture by its offset;
// the band it uncovers keeps what lies below.
struct QuakeCase {
    const char* name;
    bool vertical;
    u32 side;
    i32 offset;
    u32 (*want)(i32 x, i32 y);
};
void PrintTo(const QuakeCase& c, std::ostream* os) { *os << c.name; }

class Quakes : public Place, public ::testing::WithParamInterface<QuakeCase> {};

TEST_P(Quakes, ShakeThePictureAndUncoverABand) {
    const QuakeCase& c = GetParam();
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.QuakeViewX0 = l.QuakeViewY0 = 0;
    l.QuakeViewX1 = 640;
    l.QuakeViewY1 = 480;
    if (c.vertical) {
        l.QuakeActiveY = 1;
        l.QuakeSideY = c.side;
        l.QuakeOffsetY = c.offset;
        l.QuakeRowY = 480 - c.offset;
    } else {
        l.QuakeActiveX = 1;
        l.QuakeSideX = c.side;
        l.QuakeOffsetX = c.offset;
    }
    Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
    Draw(0, 0);
    ExpectScreen(c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Place, Quakes,
    ::testing::Values(
        // Up by 3 memory rows: the 3 bottom rows of the window are left.
        QuakeCase{"VerticalSide0LeavesTheBottomRows", true, 0, 3,
                  [](i32 x, i32 y) { return y < 3 ? 0u : Px(y - 3, x); }},
        QuakeCase{"VerticalSide1LeavesTheTopRows", true, 1, 5,
                  [](i32 x, i32 y) { return y >= 475 ? 0u : Px(y + 5, x); }},
        // Right by 4: its last 4 columns are not drawn, the leftmost 4 screen columns are left.
        QuakeCase{"HorizontalSide0MovesItRight", false, 0, 4,
                  [](i32 x, i32 y) { return x < 4 ? 0u : Px(y, x - 4); }},
        QuakeCase{"HorizontalSide1MovesItLeft", false, 1, 6,
                  [](i32 x, i32 y) { return x >= 634 ? 0u : Px(y, x + 6); }}),
    [](const ::testing::TestParamInfo<QuakeCase>& i) { return std::string(i.param.name); });

TEST_F(Place, AVerticalQuakeSetsItsRowWindow) {
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.QuakeActiveY = 1;
    l.QuakeOffsetY = 3;
    l.QuakeRowY = 477;
    l.QuakeViewY1 = 480;
    Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
    Draw(0, 0);
    EXPECT_EQ(QuakeRowTop, -3);
}

TEST_F(Place, AShakenPictureAtTheRightEdgeStaysInsideTheScreen) {
    // 38 columns at x 600 end inside the view, but shaken 4 to the right
    // they would run past column 639 into the next row and, on the top
    // row, past the end of the back buffer.
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.QuakeActiveX = 1;
    l.QuakeOffsetX = 4;
    l.QuakeViewX0 = 0, l.QuakeViewX1 = 640;
    Picture(0, 38, 10, false, Numbered(38, 10), 600, 470);
    Draw(0, 0);
    EXPECT_EQ(BlitWidth, 36);
    ExpectScreen([](i32 x, i32 y) { return y >= 470 && x >= 604 ? Px(y - 470, x - 604) : 0u; });
}

TEST_F(Place, AQuakeLargerThanTheWindowDrawsNothing) {
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.QuakeActiveX = l.QuakeActiveY = 1;
    l.QuakeOffsetX = 100000;
    l.QuakeOffsetY = -7000000;
    l.QuakeRowY = 480 + 7000000;
    l.QuakeViewX0 = 0, l.QuakeViewX1 = 640;
    l.QuakeViewY0 = 0, l.QuakeViewY1 = 480;
    Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
    Draw(0, 0);
    ExpectScreen([](i32, i32) { return 0u; });
}

TEST_F(Place, AMaskWipeReadsTheMaskByWindowPositionAndNeverPastIt) {
    // A view wider than the screen, clipped at a negative x: the mask is
    // read at window columns, which stop at 640.
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.TransType = TRANS_MASK;
    l.TransSoft = 0;
    l.TransRange = 256;
    std::vector<u8> mask(MASK_BYTES, 255);
    l.MaskPtr = mask.data();
    l.ClipOn = 1;
    l.ClipX = -200, l.ClipW = 900, l.ClipTop = 480, l.ClipH = 480;
    Picture(1, 640, 480, false, Numbered(640, 480), 0, 0);
    ImageSlot[1].TransProgress = 1;
    TransStep = 10;
    Draw(0, 1);
    // Window columns 200 to 639 are screen columns 0 to 439; the window's
    // columns from 640 on would read the mask past its rows.
    ExpectScreen([](i32 x, i32 y) { return x < 440 ? Px(y, x) : 0u; });
    l.MaskPtr = nullptr;
}

TEST_F(Place, ASlotWhosePartDoesNotFitItsBufferIsNotDrawn) {
    Layer(0);
    Picture(0, 8, 8, false, std::vector<u32>(64, 0xFFFFFFFF), 0, 0);
    ImageSlot[0].SubW = 9;  // more than the buffer holds
    Draw(0, 0);
    ExpectScreen([](i32, i32) { return 0u; });
    ImageSlot[0].SubW = 8;
    ImageSlot[0].Pixels = nullptr;
    Draw(0, 0);
    ExpectScreen([](i32, i32) { return 0u; });
}

// ---- the transformed path ----------------------------------------------------------------------

// Rasterisers that note what the dispatcher left them.
struct Seen {
    int calls;
    i32 clipTop, rowOffset, rowEnd, clipLeft, clipRightEx;
    i32 posX, posY, posZ;
    const char* table;
};
Seen Last;
void Note(const char* table) {
    Last.calls++;
    Last = {Last.calls, ClipTop, ClipRowOffset, RowEnd, ClipLeft, ClipRightEx, LayerState[0].PosX,
            LayerState[0].PosY, LayerState[0].PosZ, table};
}
void AffineAll() { Note("affine all"); }
void AffineEven() { Note("affine even"); }
void AffineOdd() { Note("affine odd"); }
void PerspAll() { Note("persp all"); }
void PerspEven() { Note("persp even"); }
void PerspOdd() { Note("persp odd"); }

class Transformed : public Place {
   protected:
    void SetUp() override {
        Place::SetUp();
        Last = {};
        for (u32 t = 0; t < RAST_TABLE_SIZE; t++) {
            AffineAllTable[t] = AffineAll;
            AffineEvenTable[t] = AffineEven;
            AffineOddTable[t] = AffineOdd;
            PerspAllTable[t] = PerspAll;
            PerspEvenTable[t] = PerspEven;
            PerspOddTable[t] = PerspOdd;
        }
        Layer(0);
        LayerState[0].Focal = LayerState[0].PosZ = 1000;
        Picture(0, 640, 480, false, Numbered(640, 480), 0, 0);
    }
    void Clip(i32 firstRow) {
        LayerStateRec& l = LayerState[0];
        l.ClipOn = 1;
        l.ClipX = 10, l.ClipW = 100;
        l.ClipH = 50;
        l.ClipTop = firstRow + 50;
    }
};

TEST_F(Transformed, ASwayMakesANaturalSizeLayerTransformedWhileItRuns) {
    LayerStateRec& l = LayerState[0];
    l.SwayActiveY = 1;
    l.SwaySignY = 0;
    l.SwayOffsetY = 7;
    Draw(0, 0);
    EXPECT_EQ(Last.calls, 1);
    EXPECT_STREQ(Last.table, "affine all");
    EXPECT_EQ(Last.posY, -7);
    EXPECT_EQ(l.PosY, 0);  // the pose is put back
    l.SwayActiveY = 0;
    Draw(0, 0);
    EXPECT_EQ(Last.calls, 1);  // plain again
    EXPECT_EQ(At(5, 5), Px(5, 5));
}

TEST_F(Transformed, TheRowParityMovesTheFirstRowOntoARowOfItsKind) {
    struct Case {
        u8 rowMode;
        i32 firstRow;
        i32 clipTop, rowOffset;
        const char* table;
    };
    const Case cases[] = {
        {1, 3, 4, 2560, "affine even"}, {2, 3, 3, 1280, "affine odd"},  {1, 1, 2, 1280, "affine even"},
        {2, 1, 1, 0, "affine odd"},     {2, 0, 1, 0, "affine odd"},     {1, 0, 0, 0, "affine even"},
        {7, 4, 5, 2560, "affine odd"},
    };
    for (const Case& c : cases) {
        LayerState[0].RowMode = c.rowMode;
        Clip(c.firstRow);
        Draw(0, 0);
        std::string name = "row mode " + std::to_string(c.rowMode) + " from row " + std::to_string(c.firstRow);
        EXPECT_STREQ(Last.table, c.table) << name;
        EXPECT_EQ(Last.clipTop, c.clipTop) << name;
        EXPECT_EQ(Last.rowOffset, c.rowOffset) << name;
        EXPECT_EQ(Last.rowEnd, c.firstRow + 50) << name;  // the end row stays
    }
}

TEST_F(Transformed, ATurnAboutXOrYTakesThePerspectiveFamilyWithItsMapsCleared) {
    std::vector<u8> written(640 * 480, 1), full(480, 1);
    WrittenMap = written.data();
    RowFullFlags = full.data();
    LayerState[0].RotY = 4500;
    LayerState[0].RowMode = 1;
    Draw(0, 0);
    EXPECT_STREQ(Last.table, "persp even");
    EXPECT_EQ(written[12345] + written[307199] + full[0] + full[479], 0);
    LayerState[0].RotY = 0;
    LayerState[0].RotZ = 100;
    LayerState[0].RowMode = 0;
    Draw(0, 0);
    EXPECT_STREQ(Last.table, "affine all");
    EXPECT_TRUE(Last.clipTop == 0 && Last.rowEnd == 480 && Last.clipLeft == 0 && Last.clipRightEx == 640);
    WrittenMap = RowFullFlags = nullptr;
}

TEST_F(Transformed, AtDepth0NothingIsDrawnAndThePoseStays) {
    LayerStateRec& l = LayerState[0];
    l.PosZ = 0;
    l.SwayActiveX = l.SwayActiveZ = 1;
    l.SwaySignX = 1;
    l.SwayOffsetX = 3;
    l.SwayOffsetZ = 0;
    Draw(0, 0);
    EXPECT_EQ(Last.calls, 0);
    EXPECT_TRUE(l.PosX == 0 && l.PosY == 0 && l.PosZ == 0);
    ExpectScreen([](i32, i32) { return 0u; });
}

}  // namespace
