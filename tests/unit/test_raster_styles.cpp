// The transition styles of the affine and perspective rasterisers in their
// three row parities: what each draws of the outgoing and the incoming
// page, opaque and with alpha, where a clip window and the row parity put
// the rows, and how a page change ends.
#include <cstring>

#include "raster_fixture.h"

namespace {

const i32 PX = 319, PY = 239;
const u8 kCells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};

// The mask value of the tests' masks at column x of memory row r.
u8 MaskAt(i32 x, i32 r) { return (u8)(r * 37 + x * 11); }

// What a style makes of destination d and texel p at column x of memory row
// r, written out from the rules of the styles.
u32 Styled(u8 style, bool out, bool alpha, u32 level, i32 soft, u32 d, u32 p, i32 x, i32 r, u32 m) {
    u32 a = p >> 24;
    auto rule = [&](u32 q) { return alpha ? AlphaRule(d, q) : q; };
    switch (style) {
        case TRANS_CUT: return out ? d : rule(p);
        case TRANS_DITHER: {
            u32 cells = level > 15 ? 0 : out ? (0xFFFFu << (level + 1)) & 0xFFFF : (2u << level) - 1;
            return cells >> kCells[r & 3][x & 3] & 1 ? rule(p) : d;
        }
        case TRANS_FADE: {
            u32 k = out ? 255 - level : level;
            if (!alpha) return Mix(d, p, k);
            return a == 0 ? d : Mix(d, p, a == 255 ? k : k * a >> 8);
        }
        case TRANS_WHITE: {
            u32 q = Whitened(p, out ? level : 255 - level);
            if (!alpha) return q;
            return a == 0 ? d : a == 255 ? q : Mix(d, q, a);
        }
        default: {
            i64 s = level, A = 256 - s, B = soft + 256 - s, K = soft ? 256 / soft : 0, C = s - 256;
            i64 diff = -1;  // -1: not drawn, 0: drawn full, else partly
            if (out && soft < s) diff = (i64)m < A ? 0 : (i64)m < B ? B - m : -1;
            if (out && s <= soft) diff = (i64)m <= A ? 0 : B - m;
            if (!out && s < soft) diff = (i64)m > A ? m + C : -1;
            if (!out && s >= soft) diff = (i64)m > B ? 0 : (i64)m > A ? m + C : -1;
            if (diff < 0) return d;
            if (diff == 0) return rule(p);
            u32 f = (u32)(diff * K);
            return Mix(d, p, alpha ? f * a >> 8 : f);
        }
    }
}

struct StyleCase {
    const char* name;
    u8 style;
    std::vector<u32> levels;
    i32 soft;
};

const StyleCase kStyleCases[] = {
    {"Cut", TRANS_CUT, {0}, 0},
    {"Dither", TRANS_DITHER, {0, 7, 15, 16}, 0},
    {"Crossfade", TRANS_FADE, {0, 128, 255}, 0},
    {"White", TRANS_WHITE, {0, 200, 255}, 0},
    {"MaskSoft64", TRANS_MASK, {0, 40, 64, 100, 300, 321}, 64},
    {"MaskSoft255", TRANS_MASK, {0, 200, 255, 400}, 255},
};

// One way of drawing a slot: the kernels (the processor's, which draw span
// by span, or the plain ones, which select the pixel-by-pixel form), the
// family, the row mode, the role and the picture's kind.
struct Variant {
    const BlitKernelSet* Kernels;
    bool Persp;
    u8 RowMode;
    bool Out, Alpha;
    std::string Name() const {
        return std::string(Kernels->Name) + (Persp ? ", perspective" : ", affine") + ", row mode " +
               std::to_string(RowMode) + (Out ? ", outgoing" : ", incoming") + (Alpha ? ", alpha" : ", opaque");
    }
};

std::vector<Variant> Variants() {
    std::vector<Variant> all;
    for (const BlitKernelSet* k : {DISP_BestKernelSet(), &DISP_ScalarKernels})
        for (bool persp : {false, true})
            for (u8 rowMode : {0, 1, 2})
                for (bool out : {false, true})
                    for (bool alpha : {false, true}) all.push_back({k, persp, rowMode, out, alpha});
    return all;
}

class RasterStyles : public RasterTest, public ::testing::WithParamInterface<StyleCase> {
   protected:
    void SetUp() override {
        RasterTest::SetUp();
        mask_.resize(MASK_BYTES);
        for (i32 r = 0; r < 480; r++)
            for (i32 x = 0; x < 640; x++) mask_[(size_t)r * 640 + x] = MaskAt(x, r);
        const StyleCase& c = GetParam();
        LayerStateRec& l = LayerState[0];
        l.MaskPtr = mask_.data();
        l.TransSoft = (u8)c.soft;
        l.TransRange = (u16)(c.soft + 256);
    }
    void TearDown() override {
        LayerState[0].MaskPtr = nullptr;
        RasterTest::TearDown();
    }
    // Draws picture px (w by h) of the variant at the level over screen, in
    // the pose already set, and compares with the screen where the pixel at
    // index i of the screen whose texel is texel(i) (-1: none) went through
    // the style's rule.
    template <typename TexelOf>
    void Check(const Variant& v, u32 level, i32 w, i32 h, const std::vector<u32>& px,
               const std::vector<u32>& screen, TexelOf texel, const std::string& what) {
        const StyleCase& c = GetParam();
        LayerStateRec& l = LayerState[0];
        BlitKernels = v.Kernels;
        Pic(0, w, h, v.Alpha, px);
        ImageSlot[0].Outgoing = v.Out;
        ImageSlot[0].TransProgress = 1;
        l.RowMode = v.RowMode;
        l.Page = 0;
        l.TransType = c.style;  // the last level ends the change
        TransStep = level;
        back_ = screen;
        Draw(0, 0);
        std::vector<u32> want = screen;
        for (size_t i = 0; i < want.size(); i++) {
            i32 t = texel(i);
            if (t < 0) continue;
            i32 x = (i32)(i % 640), r = (i32)(i / 640);
            want[i] = Styled(c.style, v.Out, v.Alpha, level, c.soft, want[i], px[(size_t)t], x, r, MaskAt(x, r));
        }
        if (back_ == want) return;
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(back_[i], want[i]) << what << ", " << v.Name() << ", level " << level << ": column "
                                         << i % 640 << ", memory row " << i / 640;
    }
    std::vector<u8> mask_;
};

// An 8 by 6 picture at natural size (one tile: the perspective family draws
// it like the affine one) over a random screen: its 9 by 6 pixels go
// through the style, every other pixel stays.
TEST_P(RasterStyles, DrawEachTexelByTheStylesRule) {
    const StyleCase& c = GetParam();
    const i32 w = 8, h = 6, left = PX - 4, bottom = PY - 2;
    const i32 du = (8 << 16) / 9;
    std::vector<u32> screen = RandomPixels(640 * 480, 7);
    for (const Variant& v : Variants())
        for (u32 level : c.levels) {
            Pose(0, 0, 1000, 0, v.Persp ? 36000 : 0, v.Persp ? 0 : 36000);
            auto texel = [&](size_t i) {
                i32 x = (i32)(i % 640), r = (i32)(i / 640);
                if ((v.RowMode == 1 && (r & 1)) || (v.RowMode == 2 && !(r & 1))) return -1;
                if (x < left || x > left + w || r < bottom || r >= bottom + h) return -1;
                return (r - bottom) * w + ((x - left) * du >> 16);
            };
            Check(v, level, w, h, RandomPixels(w * h, level * 7 + v.Alpha), screen, texel, "natural size");
            if (HasFatalFailure()) return;
        }
}

// Posed pictures: which texel lands on which pixel is what the geometry
// tests check; here a lettered picture drawn plainly in the same pose and
// row mode names each pixel's texel, and every style must draw exactly
// those pixels from exactly those texels.
struct PoseCase {
    const char* name;
    i32 w, h;
    i32 x, y, z, rx, ry, rz;
};

const PoseCase kPoses[] = {
    {"turned 30 degrees and moved", 12, 9, 5, -3, 1000, 0, 0, 3000},
    {"zoomed 1.4 times", 12, 9, 0, 0, 700, 0, 0, 0},
    {"turned about x, y and z, 3 by 2 tiles", 70, 40, 0, 0, 1000, 2000, 2500, 1000},
};

TEST_P(RasterStyles, DrawTheTexelTheGeometryPicksByTheStylesRule) {
    const StyleCase& c = GetParam();
    std::vector<u32> screen = RandomPixels(640 * 480, 11);
    for (const PoseCase& p : kPoses) {
        bool persp = p.rx || p.ry;
        for (u8 rowMode : {0, 1, 2}) {
            // Each pixel's texel, from the lettered picture drawn plainly.
            LayerStateRec& l = LayerState[0];
            Pose(p.x, p.y, p.z, p.rx, p.ry, p.rz);
            BlitKernels = &DISP_ScalarKernels;
            Pic(0, p.w, p.h, false, Lettered(p.w, p.h));
            ImageSlot[0].Outgoing = 0;
            ImageSlot[0].TransProgress = 0;
            l.TransType = TRANS_CUT;
            l.RowMode = rowMode;
            std::fill(back_.begin(), back_.end(), 0u);
            Draw(0, 0);
            std::vector<u32> letters = back_;
            size_t reached = 0;
            for (size_t i = 0; i < letters.size(); i++) {
                if (!letters[i]) continue;
                reached++;
                u32 r = (u32)(i / 640);
                ASSERT_TRUE(rowMode == 0 || (r & 1) == (rowMode == 1 ? 0u : 1u))
                    << p.name << ", row mode " << (int)rowMode << ": memory row " << r;
            }
            ASSERT_GT(reached, (size_t)(p.w * p.h / (rowMode ? 3 : 2))) << p.name;
            auto texel = [&](size_t i) { return letters[i] ? (i32)(letters[i] & 0xFFFFFF) - 1 : -1; };
            for (const Variant& v : Variants()) {
                if (v.Persp != persp) continue;
                if (v.RowMode != rowMode) continue;
                for (u32 level : c.levels) {
                    std::vector<u32> px = RandomPixels(p.w * p.h, level * 13 + v.Alpha);
                    // A transparent texel on a tile's border leaves its pixel
                    // to the next tile, which the lettered picture does not
                    // show: the tiled picture has none.
                    if (persp)
                        for (u32& q : px)
                            if ((q >> 24) == 0) q |= 0x01000000u;
                    Check(v, level, p.w, p.h, px, screen, texel, p.name);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rasterisers, RasterStyles, ::testing::ValuesIn(kStyleCases),
                         [](const ::testing::TestParamInfo<StyleCase>& i) { return std::string(i.param.name); });

// ---- rows and clip -------------------------------------------------------------------------------

// A screen-filling picture through a clip rectangle whose first memory row
// is 3, with a hard-edged mask wipe half way (mask high on every other
// pixel): the even rows start at 4, the odd ones at 3, and each drawn pixel
// is one whose own mask byte is high.
TEST_F(RasterTest, TheRowParityAndTheClipPlaceRowsAndMaskRows) {
    std::vector<u8> mask(MASK_BYTES);
    for (i32 r = 0; r < 480; r++)
        for (i32 x = 0; x < 640; x++) mask[(size_t)r * 640 + x] = ((x + r / 2) & 1) ? 255 : 0;
    LayerStateRec& l = LayerState[0];
    l.MaskPtr = mask.data();
    l.ClipOn = 1;
    l.ClipX = 100, l.ClipW = 200, l.ClipTop = 53, l.ClipH = 50;
    for (bool persp : {false, true})
        for (u8 rowMode : {0, 1, 2})
            for (u8 style : {TRANS_CUT, TRANS_MASK}) {
                std::vector<u32> px(640 * 480, 0xFF123456u);
                Pic(0, 640, 480, false, px);
                ImageSlot[0].TransProgress = 1;
                l.TransType = style;
                l.TransSoft = 0;
                l.TransRange = 256;
                l.RowMode = rowMode;
                TransStep = 128;
                Pose(0, 0, 1000, 0, persp ? 36000 : 0, persp ? 0 : 36000);
                std::fill(back_.begin(), back_.end(), 0u);
                Draw(0, 0);
                i32 first = rowMode == 1 ? 4 : 3;
                for (i32 r = 0; r < 480; r++)
                    for (i32 x = 0; x < 640; x++) {
                        bool row = r >= first && r < 53 && (rowMode == 0 || ((r - first) & 1) == 0);
                        bool on = row && x >= 100 && x < 300 && (style == TRANS_CUT || mask[(size_t)r * 640 + x] > 128);
                        ASSERT_EQ(At(x, r), on ? 0xFF123456u : 0u)
                            << (persp ? "perspective" : "affine") << ", row mode " << (int)rowMode << ", style "
                            << (int)style << ": column " << x << ", memory row " << r;
                    }
            }
    l.MaskPtr = nullptr;
}

TEST_F(RasterTest, APictureOutsideTheClipWindowDrawsNothingButItsChangeEnds) {
    for (bool persp : {false, true})
        for (i32 x : {-2000, 2000}) {
            Pic(1, 64, 64, false, Lettered(64, 64));
            LayerStateRec& l = LayerState[0];
            l.TransType = TRANS_FADE;
            l.Page = 0;
            ImageSlot[1].TransProgress = 1;
            TransStep = 255;
            Pose(x, 0, 1000, 0, persp ? 300 : 0, persp ? 0 : 300);
            Draw(0, 1);
            EXPECT_EQ(std::count(back_.begin(), back_.end(), 0u), 640 * 480);
            EXPECT_EQ(l.TransType, TRANS_CUT);
            EXPECT_EQ(l.Page, 1u);
        }
}

// ---- the end of a page change ------------------------------------------------------------------------

struct EndCase {
    const char* name;
    bool persp;
    u8 rowMode;
    u8 style;
    bool out;
    u32 level;
    // After the draw:
    u8 transType;
    u32 page, outPresent, progress, maskInUse, animRunning;
};

// Page 0 (slot 0) goes out, slot 1 comes in; the mask is in use and slot 0
// shows a running cel animation.  progress is the drawn slot's.
const EndCase kEndCases[] = {
    {"AffineCutIncoming", false, 0, TRANS_CUT, false, 0, TRANS_CUT, 1, 0, 0, 1, 1},
    {"AffineCutOutgoing", false, 0, TRANS_CUT, true, 0, TRANS_CUT, 0, 0, 0, 1, 1},
    {"AffineDitherRunning", false, 0, TRANS_DITHER, false, 0, TRANS_DITHER, 0, 1, 1, 1, 1},
    {"AffineDitherRunningAt9", false, 1, TRANS_DITHER, true, 9, TRANS_DITHER, 0, 1, 9, 1, 1},
    {"AffineDitherIncomingEnds", false, 1, TRANS_DITHER, false, 15, TRANS_CUT, 1, 0, 0, 1, 1},
    {"AffineDitherOutgoingEnds", false, 2, TRANS_DITHER, true, 15, TRANS_CUT, 0, 0, 0, 1, 1},
    {"AffineFadeRunning", false, 0, TRANS_FADE, false, 254, TRANS_FADE, 0, 1, 1, 1, 1},
    {"AffineFadeOutgoingEnds", false, 0, TRANS_FADE, true, 255, TRANS_CUT, 0, 0, 0, 1, 1},
    {"AffineWhiteIncomingEnds", false, 2, TRANS_WHITE, false, 255, TRANS_CUT, 1, 0, 0, 1, 1},
    {"AffineMaskRunning", false, 0, TRANS_MASK, false, 300, TRANS_MASK, 0, 1, 300, 1, 1},
    {"AffineMaskAtItsRange", false, 0, TRANS_MASK, false, 320, TRANS_MASK, 0, 1, 320, 1, 1},
    {"AffineMaskIncomingEndsPastItsRange", false, 2, TRANS_MASK, false, 321, TRANS_CUT, 1, 0, 0, 0, 1},
    {"AffineMaskOutgoingEnds", false, 0, TRANS_MASK, true, 321, TRANS_CUT, 0, 0, 0, 1, 1},
    {"PerspCutOutgoingAllRowsReleasesTheAnimation", true, 0, TRANS_CUT, true, 0, TRANS_CUT, 0, 0, 0, 1, 0},
    {"PerspCutOutgoingEvenRowsKeepsIt", true, 1, TRANS_CUT, true, 0, TRANS_CUT, 0, 0, 0, 1, 1},
    {"PerspDitherIncomingAllRowsReleasesIt", true, 0, TRANS_DITHER, false, 15, TRANS_CUT, 1, 0, 0, 1, 0},
    {"PerspDitherIncomingOddRowsKeepsIt", true, 2, TRANS_DITHER, false, 15, TRANS_CUT, 1, 0, 0, 1, 1},
    {"PerspFadeOutgoingKeepsTheStyle", true, 0, TRANS_FADE, true, 255, TRANS_FADE, 0, 0, 0, 1, 0},
    {"PerspWhiteOutgoingKeepsTheStyle", true, 1, TRANS_WHITE, true, 255, TRANS_WHITE, 0, 0, 0, 1, 1},
    {"PerspFadeIncomingEnds", true, 1, TRANS_FADE, false, 255, TRANS_CUT, 1, 0, 0, 1, 1},
    {"PerspMaskIncomingAllRowsFreesTheMask", true, 0, TRANS_MASK, false, 321, TRANS_CUT, 1, 0, 0, 0, 0},
    {"PerspMaskIncomingEvenRowsFreesTheMask", true, 1, TRANS_MASK, false, 321, TRANS_CUT, 1, 0, 0, 0, 1},
    {"PerspMaskIncomingOddRowsKeepsTheMaskInUse", true, 2, TRANS_MASK, false, 321, TRANS_CUT, 1, 0, 0, 1, 1},
    {"PerspMaskOutgoingEnds", true, 2, TRANS_MASK, true, 321, TRANS_CUT, 0, 0, 0, 1, 1},
};

class RasterEnds : public RasterTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RasterEnds, ComeAtTheStylesLastLevel) {
    const EndCase& c = GetParam();
    LayerStateRec& l = LayerState[0];
    Pic(0, 8, 8, false, Lettered(8, 8));
    Pic(1, 8, 8, false, Lettered(8, 8));
    ImageSlot[0].Outgoing = 1;
    ImageSlot[0].TransProgress = ImageSlot[1].TransProgress = 1;
    l.Page = 0;
    l.TransType = c.style;
    l.TransSoft = 64;
    l.TransRange = 320;
    l.MaskInUse = 1;
    l.AnimRunning = 1;
    l.SerialSlot = 0;
    l.RowMode = c.rowMode;
    TransStep = c.level;
    Pose(5, 0, 1000, 0, c.persp ? 500 : 0, c.persp ? 0 : 500);
    u16 slot = c.out ? 0 : 1;
    Draw(0, slot);
    EXPECT_EQ(l.TransType, c.transType);
    EXPECT_EQ(l.Page, c.page);
    EXPECT_EQ(ImageSlot[0].Present, c.outPresent);
    EXPECT_EQ(ImageSlot[slot].TransProgress, c.progress);
    EXPECT_EQ(l.MaskInUse, c.maskInUse);
    EXPECT_EQ(l.AnimRunning, c.animRunning);
    bool ended = c.transType == TRANS_CUT || (c.persp && c.out && c.level == 255);
    EXPECT_EQ(ImageSlot[0].Shown, ended ? 0u : 1u);
    EXPECT_EQ(ImageSlot[0].Outgoing, ended ? 0u : 1u);
    EXPECT_EQ(ImageSlot[1].Present, 1u);
}

INSTANTIATE_TEST_SUITE_P(PageChanges, RasterEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(RasterTest, AnOutgoingPageWithFlipAtEndStaysPresentAndThePageFlips) {
    for (bool persp : {false, true}) {
        LayerStateRec& l = LayerState[0];
        Pic(0, 8, 8, false, Lettered(8, 8));
        ImageSlot[0].Outgoing = ImageSlot[0].FlipAtEnd = ImageSlot[0].TransProgress = 1;
        l.Page = 0;
        l.TransType = TRANS_DITHER;
        TransStep = 15;
        Pose(0, 3, 1000, persp ? 100 : 0, 0, 0);
        Draw(0, 0);
        const ImageSlotRec& s = ImageSlot[0];
        EXPECT_TRUE(s.Present == 1 && s.FlipAtEnd == 0 && s.Outgoing == 0 && s.Shown == 0 && s.TransProgress == 0);
        EXPECT_EQ(l.Page, 1u);
    }
}

// A crossfade at its last level in one frame: slot 0 (outgoing) is drawn
// first.  The affine outgoing end sets the style to cut, so the incoming
// picture is copied and ends the change; the perspective one keeps the
// crossfade, so the incoming picture is blended with weight 255.
TEST_F(RasterTest, TheLastFrameOfACrossfadeDrawsTheIncomingPageByItsFamily) {
    for (bool persp : {false, true}) {
        LayerStateRec& l = LayerState[0];
        Pic(0, 8, 8, false, std::vector<u32>(64, 0xFF0000FFu));
        Pic(1, 8, 8, false, std::vector<u32>(64, 0xFFFF0000u));
        ImageSlot[0].Outgoing = 1;
        ImageSlot[0].TransProgress = ImageSlot[1].TransProgress = 1;
        l.Page = 0;
        l.TransType = TRANS_FADE;
        TransStep = 255;
        Pose(0, 0, 1000, 0, persp ? 36000 : 0, persp ? 0 : 36000);
        std::fill(back_.begin(), back_.end(), 0xFF00FF00u);
        Draw(0, 0);
        EXPECT_EQ(l.TransType, persp ? TRANS_FADE : TRANS_CUT);
        Draw(0, 1);
        u32 under = Mix(0xFF00FF00u, 0xFF0000FFu, 0);
        EXPECT_EQ(At(PX, PY), persp ? Mix(under, 0xFFFF0000u, 255) : 0xFFFF0000u) << persp;
        EXPECT_EQ(l.TransType, TRANS_CUT);
        EXPECT_EQ(l.Page, 1u);
        EXPECT_EQ(ImageSlot[0].Present, 0u);
        EXPECT_EQ(ImageSlot[1].TransProgress, 0u);
    }
}

// A picture of one colour turned a little about y, crossfaded: the tiles
// meet without gaps (every row's pixels are one run) and no pixel is
// blended twice.
TEST_F(RasterTest, NeighbouringTilesMeetWithoutGapsOrDoubleBlending) {
    const u32 colour = 0xFF2080F0u, under = 0xFF102030u, once = Mix(under, colour, 128);
    for (i32 rotY : {300, 35700, 1500}) {
        Pic(0, 200, 150, false, std::vector<u32>(200 * 150, colour));
        LayerState[0].TransType = TRANS_FADE;
        TransStep = 128;
        Pose(0, 0, 1000, 200, rotY, 0);
        std::fill(back_.begin(), back_.end(), under);
        Draw(0, 0);
        u32 rows = 0;
        for (i32 y = 0; y < 480; y++) {
            i32 first = -1, last = -1, count = 0;
            for (i32 x = 0; x < 640; x++) {
                u32 p = At(x, y);
                if (p == under) continue;
                ASSERT_EQ(p, once) << "turn " << rotY << ", column " << x << ", row " << y;
                if (first < 0) first = x;
                last = x;
                count++;
            }
            if (count) rows++;
            ASSERT_TRUE(count == 0 || count == last - first + 1) << "a gap in row " << y << ", turn " << rotY;
        }
        EXPECT_GT(rows, 140u) << rotY;
    }
}

}  // namespace
