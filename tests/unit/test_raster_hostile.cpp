// Transformed layers in poses far outside any game's range (huge positions
// and angles, depths of 1 and of the 32-bit limits, focal 0, pictures wider
// than the screen): nothing is drawn outside the clip window and the
// screen (the buffers have their exact sizes, so the sanitizers see any
// access outside them), and the span form draws exactly what the
// pixel-by-pixel form draws.
#include <random>

#include "../raster_cases.h"
#include "blit_fixture.h"

namespace {

class RasterHostile : public BlitTest {
   protected:
    void TearDown() override {
        BlitKernels = DISP_BestKernelSet();
        BlitTest::TearDown();
    }
};

std::string Describe(const RasterCase& c) {
    char text[400];
    snprintf(text, sizeof text,
             "%dx%d alpha %d out %d style %d rows %d level %u soft %d pos %d %d %d rot %d %d %d focal %d clip %d "
             "(%d %d %d %d)",
             c.W, c.H, c.Alpha, c.Out, c.Style, c.RowMode, c.Level, c.Soft, c.PosX, c.PosY, c.PosZ, c.RotX, c.RotY,
             c.RotZ, c.Focal, c.ClipOn, c.ClipX, c.ClipTop, c.ClipW, c.ClipH);
    return text;
}

TEST_F(RasterHostile, RandomPosesDrawTheSameSpanBySpanAsPixelByPixel) {
    std::mt19937 rng(35);
    for (u32 n = 0; n < 400; n++) {
        u8 bytes[64];
        for (u8& b : bytes) b = (u8)rng();
        RasterCase c = RC_Read(bytes, sizeof bytes);
        RasterOutcome span = RC_Draw(c, DISP_BestKernelSet());
        RasterOutcome pixels = RC_Draw(c, &DISP_ScalarKernels);
        ASSERT_TRUE(span.OutsideUntouched) << Describe(c);
        ASSERT_TRUE(span == pixels) << Describe(c);
    }
}

TEST_F(RasterHostile, ExtremePosesStayInsideTheClipWindowAndTheScreen) {
    const i32 big = 0x7FFFFFFF, small = (i32)0x80000000;
    struct Pose {
        i32 x, y, z, rx, ry, rz, focal;
    };
    const Pose poses[] = {
        {big, big, 1, 0, 0, 0, big},       {small, small, -1, 0, 0, 17, big},    {0, 0, 1, 0, 0, 4500, 3000},
        {0, 0, small, 0, 0, 100, small},   {0, 0, big, 9000, 0, 0, big},         {0, 0, 1000, small, big, small, 1000},
        {0, 0, 1000, -1, -1, -1, 1000},    {5, 5, 1000, 0, 0, 0, 0},             {0, 0, 1, 0, 100, 0, 1000},
        {0, 0, 1, 17900, 0, 0, 1000},      {0, 0, -1, 9000, 9000, 9000, 2000},  {100000, -100000, 3, 0, 200, 0, 3000},
        {0, 0, small, 18000, 0, 0, 1000},  {0, 0, big, 0, 27000, 0, small},      {0, 0, 16, 0, 9000, 0, 16},
    };
    struct Size {
        i32 w, h;
    };
    const Size sizes[] = {{1, 1}, {2000, 3}, {3, 1200}, {640, 480}, {65, 33}};
    for (const Pose& p : poses)
        for (const Size& z : sizes)
            for (u8 rowMode : {0, 1, 2})
                for (u8 style = 0; style < TRANS_TYPE_COUNT; style++) {
                    RasterCase c = {};
                    c.W = z.w, c.H = z.h;
                    c.Alpha = style & 1;
                    c.Out = style == TRANS_FADE;
                    c.Style = style;
                    c.RowMode = rowMode;
                    c.Level = style == TRANS_MASK ? 150 : 9;
                    c.Soft = 40;
                    c.PosX = p.x, c.PosY = p.y, c.PosZ = p.z;
                    c.RotX = p.rx, c.RotY = p.ry, c.RotZ = p.rz, c.Focal = p.focal;
                    // A clip rectangle inside the screen, or one reaching off
                    // every side of it.
                    c.ClipOn = true;
                    if (style & 1)
                        c.ClipX = 50, c.ClipTop = 400, c.ClipW = 500, c.ClipH = 300;
                    else
                        c.ClipX = -300, c.ClipTop = 900, c.ClipW = 2000, c.ClipH = 2000;
                    c.Seed = 1;
                    RasterOutcome o = RC_Draw(c, DISP_BestKernelSet());
                    ASSERT_TRUE(o.OutsideUntouched) << Describe(c);
                }
}

}  // namespace
