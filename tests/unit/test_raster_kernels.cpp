// The texel kernels of the processor's kernel sets (AVX2 gathers eight
// texels of a span at once) against the pixel-by-pixel form of the plain
// set: a table of turned, zoomed and moved pictures, on the screen, partly
// and wholly off it and inside clip windows, drawn in every transition
// style, role and picture kind, must leave the same screen, maps and page
// change state word for word.
#include "../raster_cases.h"
#include "blit_fixture.h"

namespace {

class RasterKernels : public BlitTest {
   protected:
    void TearDown() override {
        BlitKernels = DISP_BestKernelSet();
        BlitTest::TearDown();
    }
};

struct Transform {
    const char* name;
    i32 w, h;
    i32 x, y, z, rx, ry, rz;
    bool clip;
    i32 clipX, clipTop, clipW, clipH;
};

// Focal length 1000: depth 1000 is natural size, 666 one and a half times.
const Transform kTransforms[] = {
    {"full screen turned 30 degrees, 1.5 times", 640, 480, 0, 0, 666, 0, 0, 3000, false, 0, 0, 0, 0},
    {"unturned, natural size", 100, 70, 0, 0, 1000, 0, 0, 36000, false, 0, 0, 0, 0},
    {"quarter turn, half size", 101, 67, 7, -5, 2000, 0, 0, 9000, false, 0, 0, 0, 0},
    {"upside down, twice the size", 90, 60, -3, 4, 500, 0, 0, 18000, false, 0, 0, 0, 0},
    {"negative angle, 1.3 times", 120, 80, 0, 0, 770, 0, 0, -4517, false, 0, 0, 0, 0},
    {"angle past a full turn, behind the eye", 80, 90, 10, 0, -1000, 0, 0, 1234567, false, 0, 0, 0, 0},
    {"a tenth of the size", 200, 150, 0, 0, 10000, 0, 0, 1700, false, 0, 0, 0, 0},
    {"eight times the size", 40, 30, 0, 0, 125, 0, 0, 2200, false, 0, 0, 0, 0},
    {"wider than the screen", 700, 60, 0, 0, 1000, 0, 0, 500, false, 0, 0, 0, 0},
    {"one texel wide", 1, 300, 0, 0, 900, 0, 0, 6000, false, 0, 0, 0, 0},
    {"off the left edge", 300, 200, -380, 0, 1000, 0, 0, 4500, false, 0, 0, 0, 0},
    {"off the right edge", 300, 200, 370, 10, 800, 0, 0, 33000, false, 0, 0, 0, 0},
    {"off the top", 300, 200, 0, 290, 1000, 0, 0, 1000, false, 0, 0, 0, 0},
    {"off the bottom", 300, 200, 20, -300, 900, 0, 0, 27500, false, 0, 0, 0, 0},
    {"wholly off the screen", 300, 200, 2000, 0, 1000, 0, 0, 1000, false, 0, 0, 0, 0},
    {"inside a clip window", 400, 300, 0, 0, 700, 0, 0, 2000, true, 151, 401, 301, 233},
    {"clip window off the left and top", 400, 300, -100, 50, 800, 0, 0, 31000, true, -57, 520, 300, 250},
    {"turned about y", 240, 160, 0, 0, 1000, 0, 3000, 0, false, 0, 0, 0, 0},
    {"turned about x, y and z, clipped", 200, 150, 30, -20, 900, 2000, 2500, 1000, true, 101, 379, 403, 301},
};

// The level of each style, one below and one at or past its soft edge for
// the mask wipe.
struct StyleLevel {
    u8 style;
    u32 level;
    u8 soft;
};
const StyleLevel kLevels[] = {
    {TRANS_CUT, 0, 0},      {TRANS_DITHER, 6, 0}, {TRANS_DITHER, 15, 0}, {TRANS_FADE, 100, 0},
    {TRANS_WHITE, 180, 0},  {TRANS_MASK, 30, 64}, {TRANS_MASK, 200, 64},
};

TEST_F(RasterKernels, EveryKernelSetDrawsTheTableOfTransformsAsThePlainForm) {
    std::vector<const BlitKernelSet*> sets = {DISP_KernelSet(BLIT_KERNELS_SSE2)};
    if (const BlitKernelSet* avx2 = DISP_KernelSet(BLIT_KERNELS_AVX2)) sets.push_back(avx2);
    u32 n = 0;
    for (const Transform& t : kTransforms)
        for (const StyleLevel& s : kLevels)
            for (u32 kind = 0; kind < 4; kind++, n++) {
                RasterCase c = {};
                c.W = t.w, c.H = t.h;
                c.Alpha = kind & 1;
                c.Out = kind & 2;
                c.Style = s.style;
                c.Level = s.level;
                c.Soft = s.soft;
                // All rows, even and odd rows in turn.
                c.RowMode = (u8)(n % 3);
                c.PosX = t.x, c.PosY = t.y, c.PosZ = t.z;
                c.RotX = t.rx, c.RotY = t.ry, c.RotZ = t.rz;
                c.Focal = 1000;
                c.ClipOn = t.clip;
                c.ClipX = t.clipX, c.ClipTop = t.clipTop, c.ClipW = t.clipW, c.ClipH = t.clipH;
                c.Seed = n * 7919 + 1;
                RasterOutcome plain = RC_Draw(c, &DISP_ScalarKernels);
                for (const BlitKernelSet* k : sets) {
                    RasterOutcome fast = RC_Draw(c, k);
                    ASSERT_TRUE(fast == plain) << t.name << ", kernels " << k->Name << ", style " << (int)s.style
                                               << " level " << s.level << ", alpha " << c.Alpha << ", outgoing "
                                               << c.Out << ", row mode " << (int)c.RowMode;
                }
            }
}

}  // namespace
