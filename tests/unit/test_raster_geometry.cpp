// The geometry of transformed layers: where the corners of a moved, turned,
// zoomed or perspective picture land, which texel each pixel shows, the
// edge walker and the span set-up, tiles and their borders.
#include "raster_fixture.h"

namespace {

const i32 PX = 319, PY = 239;  // the pivot of a picture that fills its canvas

struct GridCase {
    const char* name;
    i32 w, h;
    i32 posX, posY, posZ, rotX, rotY, rotZ;
    std::vector<std::string> grid;  // 7 by 7 around the pivot moved by (posX, posY)
};

// A 4 by 3 picture: bottom row "abcd", middle "efgh", top "ijkl".  At
// natural size it covers 5 columns (column 0 shows twice); turned, the
// truncated steps drop the last texel of a span.  An 8 by 4 one at half
// size shows columns 0, 1, 3, 4, 6 of its rows 0 and 3.
const GridCase kGridCases[] = {
    {"NaturalSizeAWholeTurn", 4, 3, 0, 0, 1000, 0, 0, 36000,
     {".......", ".......", ".iijkl.", ".eefgh.", ".aabcd.", ".......", "......."}},
    {"MovedRightAndUp", 4, 3, 10, 5, 1000, 0, 0, 36000,
     {".......", ".......", ".iijkl.", ".eefgh.", ".aabcd.", ".......", "......."}},
    {"AQuarterTurnClockwise", 4, 3, 0, 0, 1000, 0, 0, 9000,
     {".......", "..aae..", "..bbf..", "..ccg..", "..ddh..", ".......", "......."}},
    {"AQuarterTurnAndFourMore", 4, 3, 0, 0, 1000, 0, 0, 45000,
     {".......", "..aae..", "..bbf..", "..ccg..", "..ddh..", ".......", "......."}},
    {"AQuarterTurnAnticlockwise", 4, 3, 0, 0, 1000, 0, 0, -9000,
     {".......", ".......", "..lhd..", "..kgc..", "..jfb..", "..iea..", "......."}},
    {"ThreeQuarterTurnsClockwise", 4, 3, 0, 0, 1000, 0, 0, 27000,
     {".......", ".......", "..lhd..", "..kgc..", "..jfb..", "..iea..", "......."}},
    {"AHalfTurnUpsideDown", 4, 3, 0, 0, 1000, 0, 0, 18000,
     {".......", ".......", "..dcba.", "..hgfe.", "..lkji.", ".......", "......."}},
    {"BehindTheEyeTurnedAHalfTurn", 4, 3, 0, 0, -1000, 0, 0, 0,
     {".......", ".......", "..dcba.", "..hgfe.", "..lkji.", ".......", "......."}},
    {"TwiceAsFarAtHalfSize", 8, 4, 0, 0, 2000, 0, 0, 0,
     {".......", ".......", ".yzBCE.", ".abdeg.", ".......", ".......", "......."}},
    // Perspective: tiles at depth 0 turned about x or y.
    {"TilesAWholeTurnAboutY", 4, 3, 0, 0, 1000, 0, 36000, 0,
     {".......", ".......", ".iijkl.", ".eefgh.", ".aabcd.", ".......", "......."}},
    {"TilesAHalfTurnAboutXMirroredTopToBottom", 4, 3, 0, 0, 1000, 18000, 0, 0,
     {".......", ".......", ".aabcd.", ".eefgh.", ".iijkl.", ".......", "......."}},
    {"TilesAHalfTurnAboutYMirroredLeftToRight", 4, 3, 0, 0, 1000, 0, 18000, 0,
     {".......", ".......", "..lkji.", "..hgfe.", "..dcba.", ".......", "......."}},
    // Degenerate quads draw only what their edges reach.  Edge-on about x
    // the picture is one row, where its nearer top edge (depth 999, the
    // bottom one 1001) is the wider; edge-on about y it is one column of 3
    // rows, but the rows above and below the pivot only hold the right
    // edge's texel u 4, past the picture; far away it is one point.
    {"EdgeOnAboutXALine", 4, 3, 0, 0, 1000, 9000, 0, 0,
     {".......", ".......", ".......", ".iijkl.", ".......", ".......", "......."}},
    {"EdgeOnAboutYAPoint", 4, 3, 0, 0, 1000, 0, 9000, 0,
     {".......", ".......", ".......", "...a...", ".......", ".......", "......."}},
    {"FarAwayAPoint", 4, 3, 0, 0, 1000000, 0, 0, 0,
     {".......", ".......", ".......", "...a...", ".......", ".......", "......."}},
    {"FarAwayTurnedAPoint", 4, 3, 0, 0, 1000000, 0, 0, 4500,
     {".......", ".......", ".......", "...a...", ".......", ".......", "......."}},
};

class Projected : public RasterTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(Projected, LandWhereTheProjectionPutsThem) {
    const GridCase& c = GetParam();
    Pic(0, c.w, c.h, false, Lettered(c.w, c.h));
    Pose(c.posX, c.posY, c.posZ, c.rotX, c.rotY, c.rotZ);
    Draw(0, 0);
    EXPECT_EQ(Grid(PX + c.posX, PY + c.posY, 3, 3), c.grid);
    // Nothing lands outside the grid.
    u32 drawn = 0;
    for (u32 p : back_) drawn += p != 0;
    u32 inGrid = 0;
    for (const std::string& row : c.grid)
        for (char ch : row) inGrid += ch != '.';
    EXPECT_EQ(drawn, inGrid);
}

INSTANTIATE_TEST_SUITE_P(Poses, Projected, ::testing::ValuesIn(kGridCases),
                         [](const ::testing::TestParamInfo<GridCase>& i) { return std::string(i.param.name); });

using Geometry = RasterTest;

// Natural size: SubW + 1 columns from PivotX - (SubW >> 1), one texel row
// per memory row, u advancing by (SubW << 16) / (SubW + 1) per pixel.
TEST_F(Geometry, AtNaturalSizeAPictureCoversOneColumnMoreThanItsWidth) {
    for (i32 w : {100, 101, 640}) {
        const i32 h = 7;
        std::fill(back_.begin(), back_.end(), 0u);
        Pic(0, w, h, false, Lettered(w, h));
        Pose(0, 0, 1000, 0, 0, 36000);
        Draw(0, 0);
        i32 left = PX - (w >> 1), right = PX + w - (w >> 1), bottom = PY - (h - 1 - (h >> 1));
        i32 du = (i32)(((i64)w << 16) / (w + 1));
        std::vector<u32> shown(w, 0);
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++) {
                bool inside = x >= left && x <= right && y >= bottom && y < bottom + h;
                u32 want = inside ? Letter(w, (i32)((i64)(x - left) * du >> 16), y - bottom) : 0u;
                ASSERT_EQ(At(x, y), want) << "width " << w << ", column " << x << ", row " << y;
                if (inside && y == bottom) shown[(x - left) * du >> 16]++;
            }
        if (w == 640) {
            // The picture starts at column -1, so one of the two pixels of
            // column 0 is off the screen; the truncated step shows column
            // 635 twice and never reaches column 639.
            EXPECT_EQ(shown[0], 1u);
            EXPECT_EQ(shown[635], 2u);
            EXPECT_EQ(shown[639], 0u);
        } else {
            EXPECT_EQ(shown[0], 2u) << w;  // column 0 covers the first two pixels
            EXPECT_EQ(std::count(shown.begin(), shown.end(), 0u), 0) << w;
        }
    }
}

TEST_F(Geometry, ASpanLeftOfTheScreenOrTheClipSamplesAsIfUnclipped) {
    const i32 w = 300, h = 5;
    Pic(0, w, h, false, Lettered(w, h));
    Pose(0, 0, 1000, 0, 0, 36000);
    Draw(0, 0);
    std::vector<u32> whole = back_;
    for (i32 clipX : {0, 30}) {
        std::fill(back_.begin(), back_.end(), 0u);
        LayerStateRec& l = LayerState[0];
        l.ClipOn = clipX != 0;
        l.ClipX = clipX, l.ClipW = 640 - clipX, l.ClipTop = 480, l.ClipH = 480;
        Pose(-200, 0, 1000, 0, 0, 36000);  // from column -31
        Draw(0, 0);
        for (i32 y = PY - 3; y <= PY + 3; y++)
            for (i32 x = clipX; x < 400; x++)
                ASSERT_EQ(At(x, y), whole[(size_t)y * 640 + x + 200]) << "clip " << clipX << ", column " << x;
    }
}

// The edge walker, called on its own: the rows it writes and the values it
// leaves in them.
class Edges : public RasterTest {
   protected:
    void SetUp() override {
        RasterTest::SetUp();
        Reset();
    }
    // Every row reset (the quad's edges lie below the screen).
    void Reset() {
        for (u32 k = 0; k < 4; k++) QuadScreenX[k] = 0, QuadScreenY[k] = -5;
        DISP_QuadSpanAll();
    }
    u32 RowsWritten() {
        u32 n = 0;
        for (i32 r = 0; r < 480; r++) n += SpanMaxX[r] != -0x8000;
        return n;
    }
};

TEST_F(Edges, OffTheScreenWriteNothingAndAcrossItEveryRowOnce) {
    struct Case {
        i32 ya, yb;
        u32 rows;
    };
    const Case cases[] = {{-10, -1, 0}, {480, 2000, 0}, {-1000, 2000, 480}, {479, -1, 480}, {0, 0, 1}, {100, 109, 10}};
    for (const Case& c : cases) {
        Reset();
        DISP_QuadEdge(5, c.ya, 25, c.yb, 0, 0, 10, 10);
        EXPECT_EQ(RowsWritten(), c.rows) << c.ya << " to " << c.yb;
    }
}

TEST_F(Edges, RowsBelowTheScreenAreSteppedOverToWhereSteppingLands) {
    // From row -1000 at x 0 to row 1000 at x 2000: x steps by one per row,
    // u by a half, v down by a quarter.
    DISP_QuadEdge(0, -1000, 2000, 1000, 0, 4000, 1000, 3500);
    for (i32 r : {0, 1, 250, 479}) {
        EXPECT_EQ(SpanMinX[r], 1000 + r) << r;
        EXPECT_EQ(SpanMinU[r], (1000 + r) / 2) << r;
        EXPECT_EQ(SpanMinV[r], 4000 - (1000 + r + 3) / 4) << r;
        EXPECT_EQ(SpanMaxX[r], SpanMinX[r]) << r;  // the first point sets both ends
    }
}

TEST_F(Edges, AHorizontalEdgeWritesBothEndsAndHugeOnesEndAtTheScreen) {
    DISP_QuadEdge(40, 7, 10, 7, 1, 2, 3, 4);
    EXPECT_TRUE(SpanMinX[7] == 10 && SpanMinU[7] == 3 && SpanMinV[7] == 4);
    EXPECT_TRUE(SpanMaxX[7] == 40 && SpanMaxU[7] == 1 && SpanMaxV[7] == 2);
    // Ends at the limits of 32 bits: every step wraps, nothing hangs, only
    // the screen's rows are written.
    DISP_QuadEdge(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
    EXPECT_EQ(RowsWritten(), 480u);
}

// An untouched row keeps its reset span and is skipped; a span set up for a
// row starting left of the clip is pre-stepped onto the clip's left edge.
TEST_F(Edges, TheSpanSetUpPreStepsOntoTheClipAndFlagsFullRows) {
    ClipLeft = SpanClipLeft = 0;
    ClipRight = SpanClipRight = 639;
    DISP_QuadEdge(-10, 3, 700, 3, 0, 0, 71, 0);  // 711 pixels, u 0 to 71
    DISP_SetupSpan3D(3);
    EXPECT_EQ(SpanX0, 0);
    EXPECT_EQ(SpanX1, 639);
    EXPECT_EQ(SpanDU, (71 << 16) / 711);
    EXPECT_EQ(SpanU, 10 * ((71 << 16) / 711));
    EXPECT_EQ(full_[3], 1);
    // With the clip from x 5 the row counts as full only when its span
    // starts exactly there.
    ClipLeft = SpanClipLeft = 5;
    full_[3] = 0;
    DISP_SetupSpan3D(3);
    EXPECT_EQ(SpanX0, 5);
    EXPECT_EQ(SpanU, 15 * ((71 << 16) / 711));
    EXPECT_EQ(full_[3], 0);
    DISP_QuadEdge(5, 4, 700, 4, 0, 0, 71, 0);
    DISP_SetupSpan3D(4);
    EXPECT_EQ(full_[4], 1);
}

// ---- tiles ---------------------------------------------------------------------------------------

using Tiles = RasterTest;

TEST_F(Tiles, TheLastTileReachesThePicturesEdgeWhateverItsWidth) {
    // 33 texels wide: two tile columns, the second one model unit wide; the
    // border pixel belongs to the first tile, which shows column 31 there.
    Pic(0, 33, 2, false, Lettered(33, 2));
    EXPECT_EQ(ImageSlot[0].TileCols, 2u);
    Pose(0, 0, 1000, 0, 36000, 0);
    Draw(0, 0);
    i32 left = PX - 16, row = PY + 1;  // the row of texel row 1
    EXPECT_EQ(At(left + 32, row), Letter(33, 31, 1));
    EXPECT_EQ(At(left + 33, row), Letter(33, 32, 1));
    EXPECT_EQ(At(left + 34, row), 0u);
    EXPECT_EQ(At(left, row), Letter(33, 0, 1));
}

TEST_F(Tiles, ATransparentBorderTexelLeavesItsPixelToTheNextTile) {
    const i32 w = 64, h = 4;
    for (u32 transparent : {0u, 1u}) {
        std::vector<u32> px = Lettered(w, h);
        if (transparent)
            for (i32 v = 0; v < h; v++) px[(size_t)v * w + 31] = 0;
        std::fill(back_.begin(), back_.end(), 0u);
        Pic(0, w, h, true, px);
        Pose(0, 0, 1000, 0, 36000, 0);
        Draw(0, 0);
        // Tile 0's last pixel shows its column 31 unless that is
        // transparent; tile 1 then draws its column 32 there.
        // (memory row PY shows texel row 1)
        EXPECT_EQ(At(PX, PY), transparent ? Letter(w, 32, 1) : Letter(w, 31, 1));
        EXPECT_EQ(At(PX - 1, PY), Letter(w, 30, 1));
        EXPECT_EQ(At(PX + 1, PY), Letter(w, 32, 1));
    }
}

// A tile that spans the clip width flags its rows; the next tile does not
// draw in them, even in a pixel the first one left transparent.
TEST_F(Tiles, AFullRowIsSkippedByLaterTiles) {
    const i32 w = 64, h = 64;
    for (u32 transparent : {0u, 1u}) {
        std::vector<u32> px = Lettered(w, h);
        if (transparent)
            for (i32 v = 0; v < h; v++) px[(size_t)v * w + 31] = 0;
        std::fill(back_.begin(), back_.end(), 0u);
        Pic(0, w, h, true, px);
        // Twenty times natural size; tile 0 spans columns -1 to 639, tile 1
        // starts at column 639.
        Pose(16, 20, 50, 0, 36000, 0);
        Draw(0, 0);
        // Tile row 0 lies on rows 19 and up.
        for (i32 y = 19; y < 480; y++) {
            ASSERT_EQ(full_[y], 1) << y;
            ASSERT_NE(At(600, y), 0u) << y;  // texel column 29
            u32 p = At(639, y);
            if (transparent)
                ASSERT_EQ(p, 0u) << y;
            else
                ASSERT_EQ(((p & 0xFFFFFF) - 1) % w, 31u) << y;
        }
    }
}

// Turned about y by 60 degrees at the distance where the corner at model
// x 32 has depth 0: that tile is skipped, the other drawn.
TEST_F(Tiles, ATileWithACornerAtDepth0IsNotDrawn) {
    const i32 w = 64, h = 32;
    Pic(0, w, h, false, Lettered(w, h));
    LayerState[0].Focal = 28;
    Pose(0, 0, 28, 0, 6000, 0);
    Draw(0, 0);
    u32 drawn = 0;
    for (u32 p : back_) {
        if (!p) continue;
        drawn++;
        ASSERT_LE(((p & 0xFFFFFF) - 1) % w, 32u);  // tile 0's columns and its clamp
    }
    EXPECT_GT(drawn, 0u);
}

}  // namespace
