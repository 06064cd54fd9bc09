// Helpers of the drawing tests: a back buffer of their own, pictures put
// straight into image slots, layers with a view of the whole screen, and
// the pixel rules written out channel by channel as the tests expect them.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/disp.h"
#include "raster/rast_globals.h"
#include "shell_fixture.h"

// d + (s * a >> 8) - (d * a >> 8) for each colour channel on its own; the
// alpha byte of d stays.
inline u32 Mix(u32 d, u32 s, u32 a) {
    u32 r = d & 0xFF000000u;
    for (u32 sh = 0; sh < 24; sh += 8) {
        u32 dc = (d >> sh) & 0xFF, sc = (s >> sh) & 0xFF;
        r |= (dc + (sc * a >> 8) - (dc * a >> 8)) << sh;
    }
    return r;
}

// Source alpha 0 skips, 255 copies the word, any other blends.
inline u32 AlphaRule(u32 d, u32 s) {
    u32 a = s >> 24;
    return a == 0 ? d : a == 255 ? s : Mix(d, s, a);
}

// Each colour channel raised by v, at most 255; alpha byte 0.
inline u32 Whitened(u32 s, u32 v) {
    u32 r = 0;
    for (u32 sh = 0; sh < 24; sh += 8) {
        u32 c = ((s >> sh) & 0xFF) + v;
        r |= (c > 255 ? 255 : c) << sh;
    }
    return r;
}

// Pixels with alpha 0, 255 and in between (or, for an opaque picture, any
// alpha byte, which a copy carries over).
inline std::vector<u32> RandomPixels(u32 n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u32> px(n);
    for (u32& p : px) {
        u32 k = rng() % 3;
        u32 a = k == 0 ? 0 : k == 1 ? 255 : rng() & 0xFF;
        p = a << 24 | (rng() & 0xFFFFFF);
    }
    return px;
}

// A layer of the screen's size, at natural size, viewing it whole.
inline void TestLayer(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    l.Initialised = 1;
    l.Width = 640;
    l.Height = 480;
    l.ViewX0 = 0;
    l.ViewX1 = 640;
    l.ViewY0 = 0;
    l.ViewY1 = 480;
}

// A shown picture of w by h in the slot, its first column at layer x drawX
// and its first memory row at layer row drawY; px holds memory rows, the
// bottom one first.
inline bool TestPicture(u16 slot, i32 w, i32 h, bool alpha, const std::vector<u32>& px, i32 drawX, i32 drawY) {
    if (!DISP_GrowSlotBuffer(slot, (u64)w * h * 4)) return false;
    ImageSlotRec& s = ImageSlot[slot];
    memcpy(s.Buffer, px.data(), (size_t)w * h * 4);
    s.Pixels = (u32*)s.Buffer;
    s.Present = s.Shown = 1;
    s.HasAlpha = alpha ? 1 : 0;
    s.Width = s.SubW = w;
    s.Height = s.SubH = h;
    s.SubX = s.SubY = 0;
    s.DrawX = s.QuakeDrawX = drawX;
    s.DrawY = s.QuakeDrawY = drawY;
    return true;
}

class BlitTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        RAST_ResetGlobals();
        DISP_FillTables();
        back_.assign(640 * 480, 0);
        BackBuffer = back_.data();
    }
    void TearDown() override {
        BackBuffer = nullptr;
        RAST_ResetGlobals();
        DISP_ResetGlobals();
    }

    void Layer(u16 layer) { TestLayer(layer); }
    void Picture(u16 slot, i32 w, i32 h, bool alpha, const std::vector<u32>& px, i32 drawX, i32 drawY) {
        ASSERT_TRUE(TestPicture(slot, w, h, alpha, px, drawX, drawY));
    }
    void Draw(u16 layer, u16 slot) {
        CurLayer = layer;
        CurSlot = slot;
        DISP_DrawLayer();
    }
    // Back-buffer pixel at column x of memory row y.
    u32& At(i32 x, i32 y) { return back_[(size_t)y * 640 + x]; }

    std::vector<u32> back_;
};
