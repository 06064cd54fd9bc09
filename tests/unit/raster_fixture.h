// Helpers of the rasteriser tests: a layer with a pose, lettered pictures,
// the written map and full-row flags of their own, and the screen around
// the pivot read back as a grid of texel letters.
#pragma once

#include <string>
#include <vector>

#include "blit_fixture.h"
#include "raster/rast.h"

// Texel (u, v) of a lettered picture w wide: opaque, its index + 1.
inline u32 Letter(i32 w, i32 u, i32 v) { return 0xFF000000u | (u32)(v * w + u + 1); }

inline std::vector<u32> Lettered(i32 w, i32 h) {
    std::vector<u32> px((size_t)w * h);
    for (i32 v = 0; v < h; v++)
        for (i32 u = 0; u < w; u++) px[(size_t)v * w + u] = Letter(w, u, v);
    return px;
}

// The letter of a texel index: a-z, A-Z, 0-9; '.' for an untouched pixel
// (0), '?' for anything else.
inline char LetterOf(u32 pixel) {
    static const char codes[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (pixel == 0) return '.';
    u32 i = (pixel & 0xFFFFFF) - 1;
    return (pixel >> 24) == 0xFF && i < sizeof codes - 1 ? codes[i] : '?';
}

class RasterTest : public BlitTest {
   protected:
    void SetUp() override {
        BlitTest::SetUp();
        written_.assign(640 * 480, 0);
        full_.assign(480, 0);
        WrittenMap = written_.data();
        RowFullFlags = full_.data();
        Layer(0);
        LayerState[0].Focal = LayerState[0].PosZ = 1000;
    }
    void TearDown() override {
        WrittenMap = RowFullFlags = nullptr;
        BlitTest::TearDown();
    }

    // A shown picture in the slot with its corners and pivot.
    void Pic(u16 slot, i32 w, i32 h, bool alpha, const std::vector<u32>& px) {
        Picture(slot, w, h, alpha, px, 0, 0);
        DISP_QuadSetup(slot);
    }
    void Pose(i32 x, i32 y, i32 z, i32 rx, i32 ry, i32 rz) {
        LayerStateRec& l = LayerState[0];
        l.PosX = x, l.PosY = y, l.PosZ = z;
        l.RotX = rx, l.RotY = ry, l.RotZ = rz;
    }
    // Columns cx - dx to cx + dx of memory rows cy + dy down to cy - dy
    // (the top screen row first), as letters.
    std::vector<std::string> Grid(i32 cx, i32 cy, i32 dx, i32 dy) {
        std::vector<std::string> g;
        for (i32 y = cy + dy; y >= cy - dy; y--) {
            std::string row;
            for (i32 x = cx - dx; x <= cx + dx; x++) row += LetterOf(At(x, y));
            g.push_back(row);
        }
        return g;
    }

    std::vector<u8> written_, full_;
};
