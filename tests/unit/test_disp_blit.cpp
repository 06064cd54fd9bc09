// The plain blitters: every style drawing an incoming and an outgoing page,
// opaque and with alpha, at several levels, against the rules of each style
// written out pixel by pixel; the worked pixels of the styles; and the end
// of a page change in the order the frame loop draws a layer's two slots.
#include <string>

#include "blit_fixture.h"

namespace {

// The picture is 11 by 8 (a vector and a part of one per row) at column 5,
// memory row 10 of the screen.
const i32 PicW = 11, PicH = 8, PicX = 5, PicY = 10;
const u8 Cells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};

struct StyleCase {
    u8 style;
    bool out, alpha;
    u32 level;
    u8 soft;
    std::string Name() const {
        static const char* names[] = {"Cut", "Dither", "Fade", "White", "Mask"};
        std::string n = std::string(names[style]) + (out ? "Out" : "In") + (alpha ? "Alpha" : "Opaque");
        if (style != TRANS_CUT) n += "At" + std::to_string(level);
        if (style == TRANS_MASK) n += "Soft" + std::to_string(soft);
        return n;
    }
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.Name(); }

// What the style does with one pixel: d below, s the picture's pixel at
// window row k and column c, m the mask value there.
u32 Expected(const StyleCase& c, u32 d, u32 s, u32 k, u32 col, u32 m) {
    u32 a = s >> 24;
    auto copy = [&](u32 src) { return c.alpha ? AlphaRule(d, src) : src; };
    switch (c.style) {
        case TRANS_CUT: return c.out ? d : copy(s);
        case TRANS_DITHER: {
            u32 mask = c.out ? (0xFFFFu << (c.level + 1)) & 0xFFFF : (2u << c.level) - 1;
            return (mask >> Cells[k & 3][col & 3] & 1) ? copy(s) : d;
        }
        case TRANS_FADE: {
            u32 level = c.out ? 255 - c.level : c.level;
            if (!c.alpha) return Mix(d, s, level);
            return a == 0 ? d : a == 255 ? Mix(d, s, level) : Mix(d, s, level * a >> 8);
        }
        case TRANS_WHITE: {
            u32 w = Whitened(s, c.out ? c.level : 255 - c.level);
            if (!c.alpha) return w;
            return a == 0 ? d : a == 255 ? w : Mix(d, w, a);
        }
        default: {
            // The wipe's table, with T0 = 256 - s, T1 = soft + 256 - s, K = 256 / soft.
            i32 st = (i32)c.level, soft = c.soft, t0 = 256 - st, t1 = soft + 256 - st, kk = 256 / soft;
            i32 mv = (i32)m;
            i32 f = 0;  // blend factor; -1 copy
            if (!c.out) {
                if (st < soft)
                    f = mv > t0 ? (mv - t0) * kk : 0;
                else
                    f = mv > t1 ? -1 : mv + soft > t1 ? (mv - t0) * kk : 0;
            } else {
                if (st > soft)
                    f = mv + soft < t1 ? -1 : mv < t1 ? (t1 - mv) * kk : 0;
                else
                    f = mv > t0 ? (t1 - mv) * kk : -1;
            }
            if (f < 0) return copy(s);
            if (!c.alpha) return Mix(d, s, (u32)f);
            return a == 0 ? d : Mix(d, s, (u32)f * a >> 8);
        }
    }
}

std::vector<StyleCase> StyleCases() {
    std::vector<StyleCase> cases;
    for (bool out : {false, true})
        for (bool alpha : {false, true}) {
            cases.push_back({TRANS_CUT, out, alpha, 0, 0});
            for (u32 level : {0u, 6u, 14u}) cases.push_back({TRANS_DITHER, out, alpha, level, 0});
            for (u32 level : {0u, 128u, 254u}) cases.push_back({TRANS_FADE, out, alpha, level, 0});
            for (u32 level : {0u, 100u, 254u}) cases.push_back({TRANS_WHITE, out, alpha, level, 0});
            for (u32 level : {0u, 40u, 100u, 200u, 256u, 290u, 320u}) cases.push_back({TRANS_MASK, out, alpha, level, 64});
            for (u32 level : {3u, 130u, 260u}) cases.push_back({TRANS_MASK, out, alpha, level, 7});
        }
    return cases;
}

class Styles : public BlitTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(Styles, DrawEachPixelByTheRuleOfTheStyle) {
    const StyleCase& c = GetParam();
    Layer(0);
    LayerStateRec& l = LayerState[0];
    l.TransType = c.style;
    l.TransSoft = c.soft;
    l.TransRange = (u16)(c.soft + 256);
    std::vector<u8> mask(MASK_BYTES);
    std::mt19937 rng(7);
    for (u8& m : mask) m = (u8)rng();
    l.MaskPtr = mask.data();
    // The outgoing page is the current page 0, the incoming one page 1.
    u16 slot = c.out ? 0 : 1;
    std::vector<u32> px = RandomPixels(PicW * PicH, 3);
    Picture(slot, PicW, PicH, c.alpha, px, PicX, PicY);
    ImageSlot[slot].Outgoing = c.out ? 1 : 0;
    ImageSlot[slot].TransProgress = 1;
    std::vector<u32> below = RandomPixels(640 * 480, 11);
    back_ = below;
    BackBuffer = back_.data();
    TransStep = c.level;
    Draw(0, slot);
    for (i32 y = 0; y < 480; y++)
        for (i32 x = 0; x < 640; x++) {
            u32 d = below[(size_t)y * 640 + x], want = d;
            i32 r = y - PicY, col = x - PicX;
            if (r >= 0 && r < PicH && col >= 0 && col < PicW)
                want = Expected(c, d, px[(size_t)r * PicW + col], (u32)y, (u32)x, mask[(size_t)y * 640 + x]);
            ASSERT_EQ(At(x, y), want) << "column " << x << ", memory row " << y;
        }
    l.MaskPtr = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Blitters, Styles, ::testing::ValuesIn(StyleCases()),
                         [](const ::testing::TestParamInfo<StyleCase>& i) { return i.param.Name(); });

// ---- worked pixels -------------------------------------------------------------------------

// A layer whose page 0 holds an opaque grey picture going out and whose page
// 1 brings a white one in, both full screen, crossfading in the given style.
class PageChange : public BlitTest {
   protected:
    void Start(u8 style, u32 page = 0) {
        Layer(0);
        LayerState[0].TransType = style;
        LayerState[0].Page = page;
        Picture(page, 640, 480, false, std::vector<u32>(640 * 480, 0xFF808080u), 0, 0);
        Picture(1 - page, 640, 480, false, std::vector<u32>(640 * 480, 0xFFFFFFFFu), 0, 0);
        ImageSlot[page].Outgoing = 1;
        ImageSlot[page].TransProgress = ImageSlot[1 - page].TransProgress = 1;
    }
    // Both slots in slot order, as the frame loop draws them.
    void DrawBoth() {
        Draw(0, 0);
        ImageSlotRec& s = ImageSlot[1];
        if (s.Shown && s.Present) Draw(0, 1);
    }
};

TEST_F(PageChange, AFadeAtLevel0ShowsOnlyTheOutgoingPageAt255Of256) {
    Start(TRANS_FADE);
    TransStep = 0;
    DrawBoth();
    // Grey 0x80 at 255/256 over black is 0x7F; white at level 0 adds nothing.
    EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0x7F7F7Fu);
    EXPECT_EQ(At(639, 479) & 0xFFFFFF, 0x7F7F7Fu);
}

TEST_F(PageChange, AFadeAt255EndsAndTheIncomingPageIsCopiedInTheSameFrameOnPage0) {
    Start(TRANS_FADE);
    TransStep = 255;
    DrawBoth();
    // Slot 0 went out and ended the change; slot 1, now a cut, is copied.
    EXPECT_EQ(At(320, 240), 0xFFFFFFFFu);
    EXPECT_EQ(LayerState[0].Page, 1u);
    EXPECT_EQ(LayerState[0].TransType, TRANS_CUT);
    EXPECT_TRUE(ImageSlot[0].Present == 0 && ImageSlot[0].Shown == 0 && ImageSlot[0].TransProgress == 0);
    EXPECT_TRUE(ImageSlot[1].Present == 1 && ImageSlot[1].Shown == 1 && ImageSlot[1].TransProgress == 0);
}

TEST_F(PageChange, AFadeAt255OnPage1DrawsTheIncomingPageAt255Of256ThenCopiesIt) {
    Start(TRANS_FADE, 1);
    TransStep = 255;
    DrawBoth();
    // Slot 0 comes in first and ends the change: the old page 1 is gone.
    EXPECT_EQ(At(320, 240) & 0xFFFFFF, 0xFEFEFEu);
    EXPECT_EQ(LayerState[0].Page, 0u);
    EXPECT_TRUE(ImageSlot[1].Present == 0 && ImageSlot[1].Shown == 0 && ImageSlot[1].Outgoing == 0);
    back_.assign(640 * 480, 0);
    DrawBoth();
    EXPECT_EQ(At(320, 240), 0xFFFFFFFFu);
}

TEST_F(PageChange, AnIncomingDitherAtLevel0DrawsOnlyCell0AndTheOutgoingAllOthers) {
    Start(TRANS_DITHER);
    TransStep = 0;
    DrawBoth();
    for (i32 y = 0; y < 8; y++)
        for (i32 x = 0; x < 8; x++) {
            bool cell0 = (y & 3) == 2 && (x & 3) == 0;
            EXPECT_EQ(At(x, y), cell0 ? 0xFFFFFFFFu : 0xFF808080u) << x << "," << y;
        }
    // Both slots take part in the change at least at level 1.
    EXPECT_EQ(ImageSlot[0].TransProgress, 1u);
    EXPECT_EQ(ImageSlot[1].TransProgress, 1u);
    TransStep = 9;
    DrawBoth();
    EXPECT_EQ(ImageSlot[1].TransProgress, 9u);
    TransStep = 15;
    DrawBoth();
    EXPECT_EQ(LayerState[0].Page, 1u);
    EXPECT_EQ(At(5, 7), 0xFFFFFFFFu);
}

TEST_F(PageChange, AMaskOfZerosShowsTheIncomingPageOnlyPast256AndEndsPast320) {
    Start(TRANS_MASK);
    LayerStateRec& l = LayerState[0];
    std::vector<u8> zeros(MASK_BYTES, 0);
    l.MaskPtr = zeros.data();
    l.MaskInUse = 1;
    l.TransSoft = 64;
    l.TransRange = 320;
    // The incoming picture alone, over black.
    ImageSlot[0].Present = ImageSlot[0].Shown = 0;
    struct Step {
        u32 s, want;
    };
    // Blends with (s - 256) * 4 of white over black, copied past 320.
    for (Step st : {Step{0, 0}, Step{256, 0}, Step{257, 0x030303}, Step{300, 0xAFAFAF}, Step{320, 0xFFFFFF},
                    Step{321, 0xFFFFFFFF}}) {
        back_.assign(640 * 480, 0);
        TransStep = st.s;
        Draw(0, 1);
        EXPECT_EQ(At(100, 100), st.want) << st.s;
        EXPECT_EQ(l.TransType, st.s > 320 ? TRANS_CUT : TRANS_MASK) << st.s;
    }
    EXPECT_EQ(l.MaskInUse, 0u);
    EXPECT_EQ(l.Page, 1u);
    l.MaskPtr = nullptr;
}

// A hard-edged mask wipe (soft 0) leaves no pixel to the layer below: at
// every position, each pixel is drawn by the incoming or the outgoing page,
// with every kernel set, opaque and with alpha.  The mask holds every value
// along the rows, at a different phase in each row.
struct HardWipeCase {
    const char* name;
    u32 kernels;
    bool alpha;
};

class HardWipes : public PageChange, public ::testing::WithParamInterface<HardWipeCase> {};

TEST_P(HardWipes, LeaveNoPixelUndrawn) {
    const HardWipeCase& c = GetParam();
    const BlitKernelSet* kernels = DISP_KernelSet(c.kernels);
    if (!kernels) GTEST_SKIP() << "no such kernels on this processor";
    BlitKernels = kernels;
    const u32 sentinel = 0x00123456, rows = 3;
    std::vector<u8> mask(MASK_BYTES, 0);
    for (u32 r = 0; r < rows; r++)
        for (u32 x = 0; x < 640; x++) mask[r * MASK_WIDTH + x] = (u8)(x * 7 + r * 3);
    for (u32 step = 0; step <= 256; step++) {
        Layer(0);
        LayerStateRec& l = LayerState[0];
        l.TransType = TRANS_MASK;
        l.Page = 0;
        l.MaskPtr = mask.data();
        l.MaskInUse = 1;
        l.TransSoft = 0;
        l.TransRange = 256;
        Picture(0, 640, rows, c.alpha, std::vector<u32>(640 * rows, 0xFF808080u), 0, 0);
        Picture(1, 640, rows, c.alpha, std::vector<u32>(640 * rows, 0xFFFFFFFFu), 0, 0);
        ImageSlot[0].Outgoing = 1;
        ImageSlot[0].TransProgress = ImageSlot[1].TransProgress = 1;
        back_.assign(640 * 480, sentinel);
        TransStep = step;
        DrawBoth();
        u32 undrawn = 0;
        for (u32 r = 0; r < rows; r++)
            for (i32 x = 0; x < 640; x++) undrawn += At(x, (i32)r) == sentinel;
        ASSERT_EQ(undrawn, 0u) << "position " << step;
    }
    LayerState[0].MaskPtr = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Blitters, HardWipes,
                         ::testing::Values(HardWipeCase{"ScalarOpaque", BLIT_KERNELS_SCALAR, false},
                                           HardWipeCase{"ScalarAlpha", BLIT_KERNELS_SCALAR, true},
                                           HardWipeCase{"Sse2Opaque", BLIT_KERNELS_SSE2, false},
                                           HardWipeCase{"Sse2Alpha", BLIT_KERNELS_SSE2, true},
                                           HardWipeCase{"Avx2Opaque", BLIT_KERNELS_AVX2, false},
                                           HardWipeCase{"Avx2Alpha", BLIT_KERNELS_AVX2, true}),
                         [](const ::testing::TestParamInfo<HardWipeCase>& i) { return std::string(i.param.name); });

TEST_F(PageChange, AWhiteFadeAtLevel0ShowsTheIncomingPictureWhiteInItsShape) {
    Layer(0);
    LayerState[0].TransType = TRANS_WHITE;
    std::vector<u32> px(4 * 4, 0x00123456);  // a transparent square ...
    px[5] = 0xFF102030;                      // ... with one opaque pixel
    px[6] = 0x80102030;                      // and one half-transparent
    Picture(1, 4, 4, true, px, 0, 0);
    ImageSlot[1].TransProgress = 1;
    TransStep = 0;
    Draw(0, 1);
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(1, 1), 0x00FFFFFFu);
    EXPECT_EQ(At(2, 1), 0x007F7F7Fu);
}

TEST_F(PageChange, ACutOnAnOutgoingSlotDrawsNothingAndEndsAtOnce) {
    for (u32 flip : {0u, 1u}) {
        Layer(0);
        LayerState[0].TransType = TRANS_CUT;
        LayerState[0].Page = 0;
        Picture(0, 8, 8, false, std::vector<u32>(64, 0xFFABCDEF), 0, 0);
        Picture(1, 8, 8, false, std::vector<u32>(64, 0xFF111111), 0, 0);
        ImageSlot[1].Shown = 0;  // the other page waits, loaded
        ImageSlot[0].Outgoing = ImageSlot[0].TransProgress = 1;
        ImageSlot[0].FlipAtEnd = flip;
        back_.assign(640 * 480, 0);
        Draw(0, 0);
        EXPECT_EQ(At(3, 3), 0u) << flip;
        // With FlipAtEnd the old page stays present and the other one is shown.
        EXPECT_EQ(ImageSlot[0].Present, flip);
        EXPECT_TRUE(ImageSlot[0].Shown == 0 && ImageSlot[0].Outgoing == 0 && ImageSlot[0].TransProgress == 0);
        EXPECT_EQ(ImageSlot[0].FlipAtEnd, 0u);
        EXPECT_EQ(LayerState[0].Page, flip);
    }
}

TEST_F(PageChange, TheEndReleasesTheSerialImageOfTheOldPage) {
    Start(TRANS_FADE);
    LayerStateRec& l = LayerState[0];
    l.AnimRunning = l.SerialBound = 1;
    l.SerialSlot = 0;
    TransStep = 255;
    Draw(0, 1);  // the incoming page ends the change
    EXPECT_TRUE(l.AnimRunning == 0 && l.SerialBound == 0);
    EXPECT_EQ(ImageSlot[0].Present, 0u);
    EXPECT_EQ(l.Page, 1u);
}

TEST_F(PageChange, ATransitionOfTheShownPageItselfLeavesItsPicture) {
    // A transition committed without a new picture runs on the shown page.
    Layer(0);
    LayerState[0].TransType = TRANS_FADE;
    Picture(0, 8, 8, false, std::vector<u32>(64, 0xFFABCDEF), 0, 0);
    TransStep = 255;
    Draw(0, 0);
    EXPECT_EQ(ImageSlot[0].Present, 1u);
    EXPECT_EQ(ImageSlot[0].Shown, 1u);
    EXPECT_EQ(LayerState[0].Page, 0u);
    EXPECT_EQ(LayerState[0].TransType, TRANS_CUT);
}

}  // namespace
