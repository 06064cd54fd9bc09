// Drawing of the message window's parts into the 640 by 480 back buffer:
// pieces by the alpha rule, tinted areas, coverage maps with their shadow and
// colour passes, and copies back from the layer cache.  Positions are
// top-down screen pixels and may lie anywhere: every routine clips to the
// screen (and a piece to its own size), so nothing is written outside the
// back buffer.  Buffers are bottom-up, 640 pixels a row.
#pragma once

#include "graphics/disp_globals.h"

#define SCREEN_W 640
#define SCREEN_H 480

// A piece of the sheet seen with its size: no pixels when the piece was not
// cut or its buffer does not hold w by h pixels.
struct PieceView {
    const u32* Px;
    i32 W, H;
};
PieceView DISP_Piece(const UiPiece& p, u32 w, u32 h);

// The rectangle x, y, w, h clipped to the screen; false when nothing is left.
struct ScreenRect {
    i32 X0, Y0, X1, Y1;  // top-down, X1 and Y1 exclusive
};
bool DISP_ClipRect(i64 x, i64 y, i64 w, i64 h, ScreenRect* r);
// The back-buffer pixel of screen column x, top-down row y.
inline u32* DISP_ScreenPixel(u32* buffer, i32 x, i32 y) { return buffer + (size_t)(SCREEN_H - 1 - y) * SCREEN_W + x; }

// d - (d * a >> 8) + add on the two lanes: the window tint (add the tint
// colour) and the shadow of a glyph (add nothing).
inline u32 DISP_DarkenAdd(u32 d, u32 a, u32 add) {
    u32 rb = (d & 0x00FF00FFu) - ((((d & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu);
    u32 g = (d & 0x0000FF00u) - ((((d & 0x0000FF00u) * a) >> 8) & 0x0000FF00u);
    return rb + g + add;
}
// A colour scaled by k / 256 in each channel.
inline u32 DISP_ScaleColor(u32 c, u32 k) {
    return ((((c >> 16) & 0xFF) * k >> 8) << 16) | ((((c >> 8) & 0xFF) * k >> 8) << 8) | ((c & 0xFF) * k >> 8);
}

// Blends the first cols columns of a piece at top-left x, y by the alpha rule
// (the blitters' row kernel).
void DISP_BlendPiece(const PieceView& p, i64 x, i64 y, i64 cols);
// Tints the area with the window colour (WindowTint at WindowAlpha).
void DISP_TintArea(i64 x, i64 y, i64 w, i64 h);
// Copies the area from the layer cache into the back buffer.
void DISP_RestoreArea(i64 x, i64 y, i64 w, i64 h);
// Draws w by h coverage bytes (rows bottom-up, stride bytes apart) with their
// top-left at x, y: the shadow pass when shadow is set (black, one pixel
// right and down of the place is where the caller puts it), else the colour
// pass in colour k.
void DISP_DrawCoverage(const u8* cov, u32 stride, i32 w, i32 h, i64 x, i64 y, u32 k, bool shadow);
