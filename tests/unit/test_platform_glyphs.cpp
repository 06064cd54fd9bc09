// Glyphs as the message window's rasteriser reads them: TextOutA at (0, 0)
// into a 1-bit bitmap made from a 1-bit header, black background, white
// text, the rows read back with GetDIBits; and the font list of the
// settings dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_gdi.h"

namespace {

// The glyph device as the program makes it: a memory DC, a w x h bitmap
// from a 1-bit header and a Shift-JIS font.
struct GlyphDevice {
    OS_HDC dc = 0;
    OS_HBITMAP bitmap = 0;
    OS_HFONT font = 0;
    i32 w, h;
    GlyphDevice(i32 width, i32 height, const char* face, i32 fontHeight, i32 weight = FW_NORMAL)
        : w(width), h(height) {
        dc = OS_CreateCompatibleDC(0);
        OS_BITMAPINFOHEADER hd{};
        hd.biSize = 40;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biPlanes = 1;
        hd.biBitCount = 1;
        bitmap = OS_CreateDIBitmap(dc, &hd);
        font = OS_CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, face);
        OS_SelectObject(dc, bitmap);
        OS_SelectObject(dc, font);
        OS_SetBkColor(dc, 0);
        OS_SetTextColor(dc, 0xFFFFFF);
    }
    ~GlyphDevice() {
        OS_DeleteDC(dc);
        OS_DeleteObject(bitmap);
        OS_DeleteObject(font);
    }
    u32 Stride() const { return (u32)((w + 31) / 32 * 4); }
    // The rows as GetDIBits gives them: bottom-up, each padded to 4 bytes.
    std::vector<u8> Bits() {
        std::vector<u8> bits(Stride() * (size_t)h, 0xAA);
        u8 info[48] = {};
        OS_BITMAPINFOHEADER* hd = (OS_BITMAPINFOHEADER*)info;
        hd->biSize = 40;
        hd->biWidth = w;
        hd->biHeight = h;
        hd->biPlanes = 1;
        hd->biBitCount = 1;
        EXPECT_EQ(OS_GetDIBits(dc, bitmap, 0, (u32)h, bits.data(), hd, DIB_RGB_COLORS), h);
        return bits;
    }
    // Pixel (x, y) counted from the top-left, read from the DIB rows.
    static bool Ink(const std::vector<u8>& bits, u32 stride, i32 h, i32 x, i32 y) {
        return (bits[(size_t)(h - 1 - y) * stride + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1;
    }
    bool Ink(i32 x, i32 y) { return Ink(Bits(), Stride(), h, x, y); }
    int Draw(const char* text) { return OS_TextOutA(dc, 0, 0, text, (i32)strlen(text)); }
    // Top-down picture of the bitmap, '#' for ink.
    std::vector<std::string> Picture() {
        std::vector<u8> bits = Bits();
        std::vector<std::string> rows((size_t)h, std::string((size_t)w, '.'));
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++)
                if (Ink(bits, Stride(), h, x, y)) rows[(size_t)y][(size_t)x] = '#';
        return rows;
    }
};

std::string Join(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

// Rows and columns of the ink, top-down.
struct Extent {
    i32 top = -1, bottom = -1, left = -1, right = -1;
};
Extent InkExtent(const std::vector<std::string>& pic) {
    Extent e;
    for (i32 y = 0; y < (i32)pic.size(); y++)
        for (i32 x = 0; x < (i32)pic[(size_t)y].size(); x++)
            if (pic[(size_t)y][(size_t)x] == '#') {
                if (e.top < 0) e.top = y;
                e.bottom = y;
                if (e.left < 0 || x < e.left) e.left = x;
                if (x > e.right) e.right = x;
            }
    return e;
}

}  // namespace

// The full-width box corner "┐" at the three sizes the rasteriser uses: its
// bar runs from the left edge to the middle, its stem from the middle down
// to the bottom edge; what lies elsewhere is background.  Read through the
// DIB rows, this pins the row order, the row padding, the bit order and the
// ink value.
class GlyphLayout : public ::testing::TestWithParam<i32> {};

TEST_P(GlyphLayout, BoxCornerLiesWhereTheCellPutsIt) {
    HL_Reset();
    i32 size = GetParam();
    GlyphDevice g(size, size, "ＭＳ ゴシック", size);
    ASSERT_EQ(g.Draw("┐"), 1);
    std::vector<u8> bits = g.Bits();
    u32 stride = g.Stride();
    EXPECT_EQ(stride, size == 32 ? 4u : 8u);
    std::vector<std::string> pic = g.Picture();
    SCOPED_TRACE(Join(pic));
    i32 mid = size / 2;
    // The bar: in the middle rows, from column 0 to about the middle.
    std::vector<i32> barRows;
    for (i32 y = 0; y < size; y++)
        if (pic[(size_t)y][0] == '#') barRows.push_back(y);
    ASSERT_FALSE(barRows.empty());
    EXPECT_LE(barRows.size(), 4u);
    EXPECT_NEAR(barRows.front(), mid - 1, 2);
    EXPECT_EQ(pic[(size_t)barRows.front()].find('.'), (size_t)InkExtent(pic).right + 1);
    // The stem: down to the last row (the first DIB row), about the middle.
    Extent bottom = InkExtent({pic[(size_t)size - 1]});
    EXPECT_NEAR(bottom.left, mid - 1, 2);
    EXPECT_LE(bottom.right - bottom.left, 3);
    EXPECT_NE(bits[(size_t)(bottom.left >> 3)], 0);  // DIB row 0 is the bottom row
    // Nothing above the bar, nothing right of the stem.
    Extent all = InkExtent(pic);
    EXPECT_EQ(all.top, barRows.front());
    EXPECT_EQ(all.bottom, size - 1);
    EXPECT_LE(all.right, mid + 2);
    // Bits past the width, in each row's padding, stay 0.
    for (i32 r = 0; r < size; r++)
        for (u32 b = (u32)size / 8; b < stride; b++) EXPECT_EQ(bits[(size_t)r * stride + b], 0) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlyphLayout, ::testing::Values(32, 40, 52),
                         [](const ::testing::TestParamInfo<i32>& p) { return "Height" + std::to_string(p.param); });

// Pinned: IPA Gothic standing in for "ＭＳ ゴシック" at a 40-pixel cell.  The
// long vowel mark "ー" is a bar in rows 18 to 20 from column 4 to 35, and
// the box line "─" fills both rows across the whole cell, so that lines of
// box characters join.
TEST(Glyphs, PinnedBarsOfTheGothicFaceAtForty) {
    HL_Reset();
    {
        GlyphDevice g(40, 40, "ＭＳ ゴシック", 40);
        g.Draw("ー");
        Extent e = InkExtent(g.Picture());
        EXPECT_EQ(e.top, 18);
        EXPECT_EQ(e.bottom, 20);
        EXPECT_EQ(e.left, 4);
        EXPECT_EQ(e.right, 35);
    }
    GlyphDevice g(40, 40, "ＭＳ ゴシック", 40);
    g.Draw("─");
    std::vector<std::string> pic = g.Picture();
    Extent e = InkExtent(pic);
    EXPECT_EQ(e.top, 19);
    EXPECT_EQ(e.bottom, 20);
    EXPECT_EQ(pic[19], std::string(40, '#'));
    EXPECT_EQ(pic[20], std::string(40, '#'));
}

// The cell: drawn in a white background, a full-width space fills exactly
// ascent plus descent rows from the top row and a full-width advance; a
// single byte half of it.  The cell of a font asked for by its cell height
// is that height.
TEST(Glyphs, TheCellStartsAtTheTopRowAndIsAsHighAsAsked) {
    HL_Reset();
    for (i32 height : {32, 40, 52}) {
        GlyphDevice g(2 * height + 8, height + 8, "ＭＳ ゴシック", height);
        OS_SetBkColor(g.dc, 0xFFFFFF);
        g.Draw("　");
        Extent full = InkExtent(g.Picture());
        EXPECT_EQ(full.top, 0) << height;
        EXPECT_EQ(full.bottom, height - 1) << height;
        EXPECT_EQ(full.left, 0) << height;
        EXPECT_EQ(full.right, height - 1) << height;
        OS_SetBkColor(g.dc, 0);
        g.Draw("　");  // the same cell back to black
        OS_SetBkColor(g.dc, 0xFFFFFF);
        OS_TextOutA(g.dc, 0, 0, " ", 1);
        Extent half = InkExtent(g.Picture());
        EXPECT_EQ(half.bottom, height - 1) << height;
        EXPECT_EQ(half.right, height / 2 - 1) << height;
    }
}

// One byte or two: a double-byte character is one glyph, a single byte
// (ASCII or half-width katakana) another; a text of several advances the
// pen by each cell; a lone lead byte at the end is read as one byte.
TEST(Glyphs, OneAndTwoByteCharacters) {
    HL_Reset();
    GlyphDevice kanji(40, 40, "ＭＳ ゴシック", 40);
    kanji.Draw("漢");
    Extent k = InkExtent(kanji.Picture());
    EXPECT_GT(k.right, 20);  // full width
    EXPECT_GE(k.left, 0);

    for (const char* single : {"A", "ｱ"}) {
        GlyphDevice g(40, 40, "ＭＳ ゴシック", 40);
        ASSERT_EQ(OS_TextOutA(g.dc, 0, 0, single, 1), 1);
        Extent e = InkExtent(g.Picture());
        EXPECT_GE(e.top, 0) << single;
        EXPECT_LT(e.right, 20) << single;  // inside the half-width cell
    }

    // "Aー" in one call: the bar of "ー" starts one half cell to the right.
    GlyphDevice two(80, 40, "ＭＳ ゴシック", 40);
    two.Draw("Aー");
    std::vector<std::string> pic = two.Picture();
    EXPECT_EQ(pic[19].substr(20, 4), "....");
    EXPECT_EQ(pic[19].substr(20 + 4, 32), std::string(32, '#'));
    EXPECT_EQ(pic[19].substr(20 + 36), std::string(80 - 56, '.'));
}

// The opaque cell: a character is drawn over what the bitmap held; its cell
// goes to the background colour, what lies outside its cell stays (so a
// half-width character after a full-width one leaves the right half alone).
TEST(Glyphs, ACellCoversWhatWasThereAndNothingElse) {
    HL_Reset();
    GlyphDevice g(40, 40, "ＭＳ ゴシック", 40);
    g.Draw("漢");
    std::vector<std::string> before = g.Picture();
    OS_TextOutA(g.dc, 0, 0, " ", 1);
    std::vector<std::string> after = g.Picture();
    for (i32 y = 0; y < 40; y++) {
        EXPECT_EQ(after[(size_t)y].substr(0, 20), std::string(20, '.')) << y;
        EXPECT_EQ(after[(size_t)y].substr(20), before[(size_t)y].substr(20)) << y;
    }
    // Black on white inverts the picture of the character.
    GlyphDevice inv(40, 40, "ＭＳ ゴシック", 40);
    OS_SetBkColor(inv.dc, 0xFFFFFF);
    OS_SetTextColor(inv.dc, 0);
    inv.Draw("漢");
    std::vector<std::string> neg = inv.Picture();
    for (i32 y = 0; y < 40; y++)
        for (i32 x = 0; x < 40; x++) EXPECT_NE(neg[(size_t)y][(size_t)x], before[(size_t)y][(size_t)x]);
}

// Faces: an unknown name, a face without Japanese and an empty name all
// fall back to the Japanese face without a word; the three names of the
// original faces map to distinct IPA faces.
TEST(Glyphs, UnknownFacesFallBackToTheJapaneseFace) {
    HL_Reset();
    GlyphDevice ref(40, 40, "ＭＳ ゴシック", 40);
    ref.Draw("漢あ");
    std::vector<std::string> want = ref.Picture();
    for (const char* face : {"NoSuchFace", "DejaVu Sans", ""}) {
        GlyphDevice g(40, 40, face, 40);
        EXPECT_EQ(g.Draw("漢あ"), 1) << face;
        EXPECT_EQ(g.Picture(), want) << face;
    }
    std::vector<std::vector<std::string>> seen;
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝"}) {
        GlyphDevice g(40, 40, face, 40);
        g.Draw("A");  // proportional and serif faces differ in their Latin letters
        for (const auto& other : seen) EXPECT_NE(g.Picture(), other) << face;
        seen.push_back(g.Picture());
    }
}

// A heavy weight draws thicker strokes.
TEST(Glyphs, BoldIsHeavier) {
    HL_Reset();
    auto count = [](GlyphDevice& g) {
        int n = 0;
        for (const std::string& r : g.Picture())
            for (char c : r) n += c == '#';
        return n;
    };
    GlyphDevice normal(40, 40, "ＭＳ ゴシック", 40), bold(40, 40, "ＭＳ ゴシック", 40, FW_BOLD);
    normal.Draw("漢");
    bold.Draw("漢");
    EXPECT_GT(count(bold), count(normal) * 11 / 10);
}

// A character is rasterised once per face and size: drawing it again, or
// with a font made again with the same face and size (a font change that was
// cancelled), takes it from the layer's cache.
TEST(Glyphs, DrawnCharactersComeFromTheCache) {
    HL_Reset();
    u32 start = HL_GlyphsRasterised();
    {
        GlyphDevice g(52, 52, "ＭＳ 明朝", 52);
        g.Draw("龍");
        EXPECT_EQ(HL_GlyphsRasterised(), start + 1);
        g.Draw("龍");
        g.Draw("龍龍");
        EXPECT_EQ(HL_GlyphsRasterised(), start + 1);
    }
    GlyphDevice again(52, 52, "ＭＳ 明朝", 52);
    again.Draw("龍");
    EXPECT_EQ(HL_GlyphsRasterised(), start + 1);
    GlyphDevice other(40, 40, "ＭＳ 明朝", 40);
    other.Draw("龍");
    EXPECT_EQ(HL_GlyphsRasterised(), start + 2);
}

TEST(Glyphs, ColoursAndRefusedTargets) {
    HL_Reset();
    OS_HDC dc = OS_CreateCompatibleDC(0);
    EXPECT_EQ(OS_SetBkColor(dc, 0x123456), 0xFFFFFFu);  // a new DC: white background
    EXPECT_EQ(OS_SetTextColor(dc, 0xFFFFFF), 0u);      // and black text
    EXPECT_EQ(OS_SetBkColor(dc, 0), 0x123456u);
    EXPECT_EQ(OS_SetBkColor(0xDEAD, 0), CLR_INVALID);
    // Only 1-bit bitmaps take text; the DC's stock bitmap does not.
    EXPECT_EQ(OS_TextOutA(dc, 0, 0, "A", 1), 0);
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = 16;
    hd.biHeight = 16;
    hd.biPlanes = 1;
    hd.biBitCount = 32;
    OS_HBITMAP deep = OS_CreateDIBitmap(dc, &hd);
    OS_SelectObject(dc, deep);
    EXPECT_EQ(OS_TextOutA(dc, 0, 0, "A", 1), 0);
    EXPECT_EQ(OS_TextOutA(dc, 0, 0, "A", 0), 0);
    OS_DeleteDC(dc);
    OS_DeleteObject(deep);
}

// ---- the font list ------------------------------------------------------------------------

namespace {
struct Listed {
    std::string face;
    u8 pitch;
    u32 type;
    u8 charSet;
};
std::vector<Listed> ListFonts(const char* face = "", int stopAfter = 1000) {
    struct Ctx {
        std::vector<Listed> out;
        int stopAfter;
    } ctx{{}, stopAfter};
    OS_LOGFONT lf;
    memset(&lf, 0, sizeof lf);
    lf.lfCharSet = SHIFTJIS_CHARSET;
    strcpy(lf.lfFaceName, face);
    OS_EnumFontFamiliesEx(
        0, &lf,
        [](const OS_LOGFONT* f, u32 type, OS_LPARAM p) -> int {
            Ctx* c = (Ctx*)p;
            c->out.push_back(Listed{f->lfFaceName, (u8)(f->lfPitchAndFamily & 3), type, f->lfCharSet});
            return (int)c->out.size() < c->stopAfter ? 1 : 0;
        },
        (OS_LPARAM)&ctx, 0);
    return ctx.out;
}
const Listed* Find(const std::vector<Listed>& l, const char* face) {
    for (const Listed& x : l)
        if (x.face == face) return &x;
    return nullptr;
}
}  // namespace

// The Japanese faces fontconfig knows, by their Japanese names, with the
// names of the original faces that stand for them; the pitch says which are
// fixed.  No name starts with '@', each comes once.
TEST(FontList, JapaneseFacesWithTheirPitch) {
    std::vector<Listed> all = ListFonts();
    struct Want {
        const char* face;
        u8 pitch;
    };
    for (Want w : {Want{"ＭＳ ゴシック", FIXED_PITCH}, Want{"ＭＳ 明朝", FIXED_PITCH}, Want{"IPAゴシック", FIXED_PITCH},
                   Want{"IPA明朝", FIXED_PITCH}, Want{"ＭＳ Ｐゴシック", VARIABLE_PITCH},
                   Want{"IPA Pゴシック", VARIABLE_PITCH}}) {
        const Listed* l = Find(all, w.face);
        ASSERT_NE(l, nullptr) << w.face;
        EXPECT_EQ(l->pitch, w.pitch) << w.face;
        EXPECT_EQ(l->type & TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE) << w.face;
        EXPECT_EQ(l->charSet, SHIFTJIS_CHARSET) << w.face;
    }
    EXPECT_EQ(Find(all, "DejaVu Sans"), nullptr);  // no Japanese
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_NE(all[i].face[0], '@') << all[i].face;
        for (size_t j = 0; j < i; j++) EXPECT_NE(all[i].face, all[j].face);
    }
    // A named face lists only itself; a callback returning 0 stops the list.
    std::vector<Listed> one = ListFonts("ＭＳ 明朝");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].face, "ＭＳ 明朝");
    EXPECT_TRUE(ListFonts("NoSuchFace").empty());
    EXPECT_EQ(ListFonts("", 1).size(), 1u);
}
