// Cursor files: the ani tool and the layer's parser agree on frames, hotspot,
// rates and pixels; .CUR images of every bit depth decode with their masks;
// malformed files are refused.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_window.h"
#include "test_temp.h"

namespace {

namespace fs = std::filesystem;

// Owns a directory for the length of one test. The destructor removes it with everything inside,
// so the object must outlive each path built from it and each command that reads there.
struct TempDir {
    fs::path path;
    TempDir() {
        path = TEST_MakeTempDir("talvek-cursor");
    }
    ~TempDir() { fs::remove_all(path); }
};

// Pixels are 0xAARRGGBB words, which on a little-endian machine lie in memory as B, G, R, A and so
// match PNG_FORMAT_BGRA. `px` must hold at least w * h of them. The function returns void because
// ASSERT_TRUE needs that; a failed write ends this helper but not the test that called it.
void WritePng(const fs::path& path, int w, int h, const std::vector<u32>& px) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = (u32)w;
    img.height = (u32)h;
    img.format = PNG_FORMAT_BGRA;
    ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, px.data(), w * 4, nullptr));
}

// A file that can't be opened gives an empty vector, not an error, so the failure shows up later
// when the parser or a comparison gets no bytes.
std::vector<u8> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `cmd` through the shell and returns its standard output. Standard error is not captured,
// and paths go in unquoted, so they must not contain spaces. If popen fails, `*rc` keeps the
// caller's value, so callers start it at something other than the status they expect.
std::string RunTool(const std::string& cmd, int* rc) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // The output has been read to its end before this wait, so the child can't block on a full
    // pipe. A child that did not exit normally gives -1, which matches no expected status.
    int status = pclose(p);
    *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A frame picture: a diagonal ramp with a transparent corner, different per frame.
std::vector<u32> FramePixels(int w, int h, int frame) {
    // Alpha takes three values so that full, half and no transparency all get compared. For frame
    // 2, pixel (10, 3) has red 80 + 80 = 0xA0, green 24 = 0x18 and blue 120 = 0x78, giving
    // 0xFFA01878.
    std::vector<u32> px((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            u32 a = (x + y < 4) ? 0 : (x == y ? 0x80 : 0xFF);
            // Red and green are cut to a byte but blue is not: frame * 60 fits up to frame 4
            // (240), and frame 5 would spill 300 into green.
            u32 rgb = ((u32)(x * 8 + frame * 40) & 0xFF) << 16 | ((u32)(y * 8) & 0xFF) << 8 | (u32)(frame * 60);
            // A fully transparent pixel is stored as plain zero, without its ramp colour, so the
            // whole vector can be compared for equality.
            px[(size_t)y * w + x] = a ? (a << 24 | rgb) : 0;
        }
    return px;
}

// ---- little writers for hand-made files ---------------------------------------------

void Put16(std::vector<u8>* v, u32 x) {
    v->push_back((u8)x);
    v->push_back((u8)(x >> 8));
}
void Put32(std::vector<u8>* v, u32 x) {
    for (int i = 0; i < 4; i++) v->push_back((u8)(x >> (8 * i)));
}
// Overwrites four bytes in place, which keeps all later offsets valid. The caller must make sure
// that at + 3 lies inside the vector.
void Set32(std::vector<u8>* v, size_t at, u32 x) {
    for (int i = 0; i < 4; i++) (*v)[at + i] = (u8)(x >> (8 * i));
}
void PutId(std::vector<u8>* v, const char* id) {
    for (int i = 0; i < 4; i++) v->push_back((u8)id[i]);
}

// A .CUR (type 2) or .ICO (type 1) with one BMP image: `rows` are the colour
// rows top-down, already packed in the depth's own form (palette indices or
// BGR bytes), `mask` one bit per pixel (1 transparent) top-down.
std::vector<u8> MakeIconFile(u16 type, int w, int h, u16 bpp, const std::vector<u32>& palette,
                             const std::vector<std::vector<u8>>& rows, const std::vector<std::vector<u8>>& mask,
                             u16 hotX, u16 hotY) {
    // Bitmap rows are padded to whole 32-bit units. Two pixels at 24 bits are 48 bits, so (48 +
    // 31) / 32 * 4 = 8 bytes; three pixels at 1 bit take 4.
    u32 xorStride = (u32)((w * bpp + 31) / 32 * 4), andStride = (u32)((w + 31) / 32 * 4);
    std::vector<u8> img;
    Put32(&img, 40);
    Put32(&img, (u32)w);
    // The header's height counts the colour rows and the mask rows together, so it is twice the
    // visible height, and a parser has to halve it.
    Put32(&img, (u32)(2 * h));
    Put16(&img, 1);
    Put16(&img, bpp);
    Put32(&img, 0);
    Put32(&img, 0);
    Put32(&img, 0);
    Put32(&img, 0);
    // The colour count is written out even when it is below the depth's maximum, so a test can use
    // a short palette, such as 3 entries at 8 bits.
    Put32(&img, (u32)palette.size());
    Put32(&img, 0);
    for (u32 c : palette) Put32(&img, c);
    // Bitmaps store the bottom row first, so the top-down input is walked backwards, here and for
    // the mask. Both tables need at least `h` rows.
    for (int y = h - 1; y >= 0; y--) {
        std::vector<u8> r = rows[(size_t)y];
        // Callers pass just the meaningful bytes; the resize adds the zero padding, and would cut
        // a row longer than the stride.
        r.resize(xorStride, 0);
        img.insert(img.end(), r.begin(), r.end());
    }
    for (int y = h - 1; y >= 0; y--) {
        std::vector<u8> r = mask[(size_t)y];
        r.resize(andStride, 0);
        img.insert(img.end(), r.begin(), r.end());
    }
    std::vector<u8> f;
    Put16(&f, 0);
    Put16(&f, type);
    Put16(&f, 1);
    // The directory has one byte per side, so sizes from 256 up would not survive the cast.
    f.push_back((u8)w);
    f.push_back((u8)h);
    f.push_back(0);
    f.push_back(0);
    // In a cursor these two words are the hotspot. An icon uses the same place for planes and bit
    // count, so what is passed here must not become an icon's hotspot.
    Put16(&f, hotX);
    Put16(&f, hotY);
    Put32(&f, (u32)img.size());
    // The image starts right after the 6-byte header and one 16-byte directory entry: 6 + 16 = 22.
    Put32(&f, 22);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

// A small animated cursor with a rate and a sequence chunk around the given
// icon resources.
std::vector<u8> MakeAni(const std::vector<std::vector<u8>>& icons, const std::vector<u32>& seq,
                        const std::vector<u32>& rates, u32 defaultRate) {
    std::vector<u8> body;
    PutId(&body, "ACON");
    PutId(&body, "anih");
    Put32(&body, 36);
    Put32(&body, 36);
    // Frames and steps are separate counts: two icons played as 1, 0, 1 give 2 frames and 3 steps.
    Put32(&body, (u32)icons.size());
    Put32(&body, (u32)seq.size());
    for (int i = 0; i < 4; i++) Put32(&body, 0);
    Put32(&body, defaultRate);
    Put32(&body, 3);  // icons, sequenced
    PutId(&body, "rate");
    Put32(&body, (u32)rates.size() * 4);
    for (u32 r : rates) Put32(&body, r);
    PutId(&body, "seq ");
    Put32(&body, (u32)seq.size() * 4);
    for (u32 s : seq) Put32(&body, s);
    std::vector<u8> fram;
    PutId(&fram, "fram");
    for (const std::vector<u8>& ic : icons) {
        PutId(&fram, "icon");
        Put32(&fram, (u32)ic.size());
        fram.insert(fram.end(), ic.begin(), ic.end());
        // RIFF chunks start on even offsets. The padding byte is not part of the icon's own size
        // field, but it does count in the enclosing LIST size, which is taken from `fram`
        // afterwards.
        if (ic.size() & 1) fram.push_back(0);
    }
    PutId(&body, "LIST");
    Put32(&body, (u32)fram.size());
    body.insert(body.end(), fram.begin(), fram.end());
    std::vector<u8> f;
    PutId(&f, "RIFF");
    // The RIFF size leaves out the 8 bytes of id and size in front of it, so it is the file length
    // minus 8.
    Put32(&f, (u32)body.size());
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A 3x2 1-bit cursor: colours white, black, white / black, white, black, with
// the middle pixel of the top row masked out.
std::vector<u8> OneBitCursor() {
    // The leftmost pixel is the highest bit: 0xA0 starts 101, so white, black, white, and 0x40
    // starts 010. The same 0x40 in the mask hides the middle pixel. The file is 22 + 40 + 8 + 8 +
    // 8 = 86 bytes, an even number, so MakeAni adds no padding after it.
    std::vector<std::vector<u8>> rows = {{0xA0}, {0x40}};
    std::vector<std::vector<u8>> mask = {{0x40}, {0x00}};
    return MakeIconFile(2, 3, 2, 1, {0x000000, 0xFFFFFF}, rows, mask, 2, 1);
}

}  // namespace

TEST(Cursor, ToolRoundTripThroughTheParser) {
    HL_Reset();
    TempDir dir;
    const int w = 24, h = 20;
    std::string frames;
    for (int i = 0; i < 3; i++) {
        fs::path p = dir.path / ("f" + std::to_string(i) + ".png");
        WritePng(p, w, h, FramePixels(w, h, i));
        frames += " " + p.string();
    }
    fs::path ani = dir.path / "T.ANI";
    int rc = -1;
    RunTool(std::string(TALVEK_TOOL) + " ani build " + ani.string() + frames + " --rate 7 --hotspot 5,3", &rc);
    ASSERT_EQ(rc, 0);

    std::vector<u8> bytes = ReadAll(ani);
    HL_CursorData c;
    ASSERT_TRUE(HL_ParseCursorBytes(bytes.data(), bytes.size(), &c));
    ASSERT_EQ(c.frames.size(), 3u);
    // No order was given to the tool, so the parser must report the frames in file order, and the
    // single --rate value once per step.
    EXPECT_EQ(c.sequence, (std::vector<u32>{0, 1, 2}));
    EXPECT_EQ(c.rates, (std::vector<u32>{7, 7, 7}));
    for (int i = 0; i < 3; i++) {
        const HL_CursorImage& f = c.frames[(size_t)i];
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        EXPECT_EQ(f.hotX, 5);
        EXPECT_EQ(f.hotY, 3);
        EXPECT_EQ(f.pixels, FramePixels(w, h, i)) << "frame " << i;
    }

    // The same file through the layer's loader.
    OS_HCURSOR cur = OS_LoadCursorFromFile(ani.c_str());
    ASSERT_NE(cur, 0u);
    EXPECT_EQ(HL_CursorFrameCount(cur), 3);

    std::string info = RunTool(std::string(TALVEK_TOOL) + " ani info " + ani.string(), &rc);
    EXPECT_EQ(rc, 0);
    // The newline inside the searched text pins the end of the line, so "frames 30" or a fourth
    // rate would not match.
    EXPECT_NE(info.find("frames 3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("frame 2: 24x20 hotspot 5,3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("rates 7 7 7\n"), std::string::npos) << info;
}

// Each command must exit with exactly 1. A crash, or the shell's 127 for a tool it can't find,
// therefore fails the test instead of passing as a refusal.
TEST(Cursor, ToolRefusesBadInput) {
    TempDir dir;
    fs::path png = dir.path / "a.png";
    WritePng(png, 4, 4, FramePixels(4, 4, 0));
    int rc = 0;
    std::string tool = std::string(TALVEK_TOOL) + " ani build " + (dir.path / "o.ani").string() + " ";
    // Columns of a 4-pixel-wide frame run from 0 to 3, so 4 is the first value out of range.
    RunTool(tool + png.string() + " --hotspot 4,0 2>/dev/null", &rc);
    EXPECT_EQ(rc, 1);  // hotspot outside the frame
    RunTool(tool + (dir.path / "missing.png").string() + " 2>/dev/null", &rc);
    EXPECT_EQ(rc, 1);
    RunTool(std::string(TALVEK_TOOL) + " ani info " + png.string() + " 2>/dev/null", &rc);
    EXPECT_EQ(rc, 1);  // not a cursor
}

// Feeds one image per colour depth to the parser and compares it with pixels worked out by hand. A
// masked pixel that is black becomes fully transparent (0), while an unmasked one gets alpha 0xFF.
TEST(Cursor, BitmapDepthsAndMasks) {
    struct Case {
        const char* name;
        std::vector<u8> file;
        int w, h, hotX, hotY;
        std::vector<u32> pixels;
    };
    std::vector<Case> cases;
    cases.push_back({"1-bit", OneBitCursor(), 3, 2, 2, 1,
                     {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}});
    {
        // The masked pixel has a colour: it would invert the screen, and shows black.
        std::vector<std::vector<u8>> rows = {{0x12}, {0x30}};
        std::vector<std::vector<u8>> mask = {{0x00}, {0x80}};
        cases.push_back({"4-bit", MakeIconFile(2, 2, 2, 4, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, rows, mask, 0, 1),
                         2, 2, 0, 1, {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF000000}});
    }
    {
        // Index 7 lies past the 3-entry palette: first colour.
        std::vector<std::vector<u8>> rows = {{2, 0}, {7, 1}};
        std::vector<std::vector<u8>> mask = {{0x40}, {0x00}};
        cases.push_back({"8-bit", MakeIconFile(2, 2, 2, 8, {0x000000, 0x202020, 0x303030}, rows, mask, 1, 0), 2, 2,
                         1, 0, {0xFF303030, 0x00000000, 0xFF000000, 0xFF202020}});
    }
    {
        // Bytes come as blue, green, red, so 01 02 03 reads as 0xFF030201. The 6 bytes given per
        // row are padded to 8 by MakeIconFile.
        std::vector<std::vector<u8>> rows = {{0x01, 0x02, 0x03, 0, 0, 0}, {0xFF, 0, 0, 0, 0, 0}};
        std::vector<std::vector<u8>> mask = {{0x00}, {0x40}};
        cases.push_back({"24-bit", MakeIconFile(2, 2, 2, 24, {}, rows, mask, 1, 1), 2, 2, 1, 1,
                         {0xFF030201, 0xFF000000, 0xFF0000FF, 0x00000000}});
    }
    {
        // 32-bit without any alpha: the mask decides.
        std::vector<std::vector<u8>> rows = {{0x10, 0x20, 0x30, 0x00, 0, 0, 0, 0}};
        std::vector<std::vector<u8>> mask = {{0x40}};
        cases.push_back({"32-bit no alpha", MakeIconFile(2, 2, 1, 32, {}, rows, mask, 0, 0), 2, 1, 0, 0,
                         {0xFF302010, 0x00000000}});
    }
    {
        // 32-bit with alpha: alpha as stored, the mask is ignored.
        std::vector<std::vector<u8>> rows = {{0x10, 0x20, 0x30, 0x80, 0, 0, 0, 0}};
        std::vector<std::vector<u8>> mask = {{0xC0}};
        cases.push_back({"32-bit alpha", MakeIconFile(2, 2, 1, 32, {}, rows, mask, 0, 0), 2, 1, 0, 0,
                         {0x80302010, 0x00000000}});
    }
    {
        // An icon (type 1) has its hotspot in the middle.
        std::vector<std::vector<u8>> rows(4, std::vector<u8>(16, 0xFF));
        std::vector<std::vector<u8>> mask(4, std::vector<u8>{0x00});
        std::vector<u32> px(16, 0xFFFFFFFF);
        // The 9, 9 in the directory lies outside the 4x4 picture and must be ignored; the expected
        // hotspot is 4 / 2 = 2 on both axes.
        cases.push_back({"icon", MakeIconFile(1, 4, 4, 32, {}, rows, mask, 9, 9), 4, 4, 2, 2, px});
    }
    for (const Case& c : cases) {
        HL_CursorData d;
        ASSERT_TRUE(HL_ParseCursorBytes(c.file.data(), c.file.size(), &d)) << c.name;
        ASSERT_EQ(d.frames.size(), 1u) << c.name;
        EXPECT_EQ(d.frames[0].width, c.w) << c.name;
        EXPECT_EQ(d.frames[0].height, c.h) << c.name;
        EXPECT_EQ(d.frames[0].hotX, c.hotX) << c.name;
        EXPECT_EQ(d.frames[0].hotY, c.hotY) << c.name;
        EXPECT_EQ(d.frames[0].pixels, c.pixels) << c.name;
    }
}

TEST(Cursor, PngImageInsideACursor) {
    TempDir dir;
    fs::path p = dir.path / "p.png";
    // At 5x3 the ramp has 9 transparent pixels, one half-transparent at (2, 2) and 5 opaque ones,
    // so alpha is checked through the PNG path too.
    std::vector<u32> px = FramePixels(5, 3, 1);
    WritePng(p, 5, 3, px);
    std::vector<u8> png = ReadAll(p);
    std::vector<u8> f;
    Put16(&f, 0);
    Put16(&f, 2);
    Put16(&f, 1);
    // The PNG file stands whole where a bitmap header would begin, and nothing in the directory
    // marks it, so the parser must recognise it from the image bytes.
    f.insert(f.end(), {5, 3, 0, 0});
    Put16(&f, 4);
    Put16(&f, 2);
    Put32(&f, (u32)png.size());
    Put32(&f, 22);
    f.insert(f.end(), png.begin(), png.end());
    HL_CursorData d;
    ASSERT_TRUE(HL_ParseCursorBytes(f.data(), f.size(), &d));
    EXPECT_EQ(d.frames[0].pixels, px);
    EXPECT_EQ(d.frames[0].hotX, 4);
    EXPECT_EQ(d.frames[0].hotY, 2);
}

TEST(Cursor, SequenceAndRatesOfAnAnimation) {
    std::vector<u8> ic = OneBitCursor();
    // Rates belong to steps, not frames: three rates go with two icons. The default of 9 must not
    // replace any of them, not even the 0.
    std::vector<u8> ani = MakeAni({ic, ic}, {1, 0, 1}, {3, 0, 12}, 9);
    HL_CursorData d;
    ASSERT_TRUE(HL_ParseCursorBytes(ani.data(), ani.size(), &d));
    EXPECT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.sequence, (std::vector<u32>{1, 0, 1}));
    EXPECT_EQ(d.rates, (std::vector<u32>{3, 0, 12}));
}

TEST(Cursor, MalformedFilesAreRefused) {
    std::vector<u8> ic = OneBitCursor();
    const std::vector<u8> ani = MakeAni({ic, ic}, {1, 0, 1}, {3, 4, 5}, 9);
    HL_CursorData d;
    // Both files must parse untouched first; otherwise the refusals below could come from a
    // mistake in the builders and prove nothing.
    ASSERT_TRUE(HL_ParseCursorBytes(ani.data(), ani.size(), &d));
    ASSERT_TRUE(HL_ParseCursorBytes(ic.data(), ic.size(), &d));

    // Cut anywhere.
    for (size_t n = 0; n < ani.size(); n++) {
        std::vector<u8> cut(ani.begin(), ani.begin() + (long)n);
        EXPECT_FALSE(HL_ParseCursorBytes(cut.data(), cut.size(), &d)) << "ani cut at " << n;
    }
    for (size_t n = 0; n < ic.size(); n++) {
        std::vector<u8> cut(ic.begin(), ic.begin() + (long)n);
        EXPECT_FALSE(HL_ParseCursorBytes(cut.data(), cut.size(), &d)) << "cur cut at " << n;
    }

    // Offsets in the animation built by MakeAni.
    const size_t anih = 12 + 8;            // anih body
    const size_t rateLen = anih + 36 + 4;  // size field of the rate chunk
    const size_t seqBody = rateLen + 4 + 12 + 8;
    const size_t icon0 = seqBody + 12 + 8 + 4 + 8;  // first icon's bytes
    const size_t image0 = icon0 + 22;              // its BITMAPINFOHEADER
    // One false field in an otherwise good file. `at` counts from the start of whichever file
    // `wholeFile` selects, so the .CUR rows use 22 where the .ANI rows use image0.
    struct Lie {
        const char* what;
        size_t at;
        u32 value;
        bool wholeFile;  // true: patch the .ANI; false: patch the .CUR alone
    };
    // Several values sit right at a limit: the .ANI is 296 bytes, so its RIFF size should be 288,
    // and 296 overruns by 8. Others aim at wraparound: 64 + 0xFFFFFFF0 is 48 in 32-bit arithmetic,
    // which would look in range. A directory offset of 8 still fits the data (8 + 64 is below 86),
    // so it takes a separate check against the directory's end.
    const Lie lies[] = {
        {"RIFF size past the end", 4, (u32)ani.size(), true},
        {"not ACON", 8, 0x4E4F4341u + 1, true},
        {"anih header size too small", anih, 20, true},
        {"anih header size past its chunk", anih, 40, true},
        {"more frames than icons", anih + 4, 3, true},
        {"fewer frames than icons", anih + 4, 1, true},
        {"no frames", anih + 4, 0, true},
        {"no steps", anih + 8, 0, true},
        {"huge step count", anih + 8, 0x7FFFFFFF, true},
        {"steps beyond the sequence chunk", anih + 8, 4, true},
        {"rate chunk past the end", rateLen, 0xFFFFFFF0u, true},
        {"sequence index past the frames", seqBody + 4, 2, true},
        {"icon chunk past its list", icon0 - 4, 0x10000, true},
        {"icon count zero", icon0 + 4, 0, true},
        {"icon entry past the data", icon0 + 14, 200, true},
        {"icon entry offset past the data", icon0 + 18, 0x1000, true},
        {"icon entry offset inside the directory", icon0 + 18, 8, true},
        {"bitmap width zero", image0 + 4, 0, true},
        {"bitmap width huge", image0 + 4, 0x40000000, true},
        {"bitmap height odd", image0 + 8, 3, true},
        {"bitmap height negative", image0 + 8, 0xFFFFFFFC, true},
        {"bitmap header size huge", image0, 0x7FFFFFFF, true},
        {"palette larger than the depth allows", image0 + 32, 3, true},
        {"palette past the data", 22 + 32, 0, false},  // and 8 bits: 256 colours that are not there
        {"CUR reserved word", 0, 0x00020001, false},
        {"CUR image size past the end", 14, 0x1000, false},
        {"CUR image bits 16", 22 + 14, 0, false},
        {"CUR compressed image", 22 + 16, 1, false},
    };
    for (const Lie& l : lies) {
        // A fresh copy for each row keeps the lies from adding up, so every refusal has one cause.
        std::vector<u8> f = l.wholeFile ? ani : ic;
        if (!strcmp(l.what, "CUR image bits 16")) {
            // The depth is patched as a single byte, and the row's own `value` is not used.
            f[22 + 14] = 16;
        } else {
            Set32(&f, l.at, l.value);
            if (!strcmp(l.what, "palette past the data")) f[22 + 14] = 8;
        }
        EXPECT_FALSE(HL_ParseCursorBytes(f.data(), f.size(), &d)) << l.what;
    }

    // A sequence announced in the header but missing, and a second header.
    {
        std::vector<u8> f = ani;
        // Eight bytes before the body is the chunk's id. Only the name changes, so all sizes still
        // add up and the parser can walk past the chunk; the refusal has to come from the missing
        // sequence.
        memcpy(&f[seqBody - 8], "junk", 4);
        EXPECT_FALSE(HL_ParseCursorBytes(f.data(), f.size(), &d)) << "announced sequence missing";
        memcpy(&f[seqBody - 8], "anih", 4);
        EXPECT_FALSE(HL_ParseCursorBytes(f.data(), f.size(), &d)) << "second anih";
    }
    // Random bytes after a valid RIFF header.
    std::vector<u8> noise(600);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    u32 x = 12345;
    for (u8& b : noise) b = (u8)((x = x * 1103515245u + 12345u) >> 24);
    memcpy(noise.data(), "RIFF", 4);
    // 592 is 600 - 8, the true size, so the file gets past the outer header and the noise is read
    // as chunks.
    Set32(&noise, 4, 592);
    memcpy(noise.data() + 8, "ACON", 4);
    EXPECT_FALSE(HL_ParseCursorBytes(noise.data(), noise.size(), &d));
}
