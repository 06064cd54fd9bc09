// Clipped drawing of pieces, tints, coverage maps and restores into the
// back buffer (see disp_screen.h).
#include "graphics/disp_screen.h"

#include <cstring>

#include "shell/sys_globals.h"
#include "script/sub_globals.h"

// Each drawing routine clips its rectangle to the screen with DISP_ClipRect and then works through
// the remaining rows of BackBuffer; an empty rectangle or a missing buffer draws nothing. Pieces
// and coverage maps are stored bottom-up, so the source row falls as the screen row rises.
// DISP_Piece makes the view that DISP_BlendPiece draws, and returns a null one unless the stored
// size is exactly w * h * 4, which keeps the row arithmetic inside the pixels.
PieceView DISP_Piece(const UiPiece& p, u32 w, u32 h) {
    if (!p.Draw || w == 0 || h == 0 || (u64)w * h * 4 != p.Size) return {nullptr, 0, 0};
    return {p.Draw, (i32)w, (i32)h};
}

bool DISP_ClipRect(i64 x, i64 y, i64 w, i64 h, ScreenRect* r) {
    // The result excludes its right and bottom edges: x -10 with w 30 gives 0 to 20. On false, r
    // is left unset.
    i64 x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    i64 x1 = x + w > SCREEN_W ? SCREEN_W : x + w, y1 = y + h > SCREEN_H ? SCREEN_H : y + h;
    if (w <= 0 || h <= 0 || x0 >= x1 || y0 >= y1) return false;
    *r = {(i32)x0, (i32)y0, (i32)x1, (i32)y1};
    return true;
}

void DISP_BlendPiece(const PieceView& p, i64 x, i64 y, i64 cols) {
    ScreenRect r;
    if (!p.Px || !BackBuffer || !DISP_ClipRect(x, y, cols < p.W ? cols : p.W, p.H, &r)) return;
    for (i32 sy = r.Y0; sy < r.Y1; sy++) {
        // Piece rows are bottom-up: screen row y + H - 1 is the piece's row 0.
        const u32* src = p.Px + (size_t)(y + p.H - 1 - sy) * p.W + (r.X0 - x);
        u32* dst = DISP_ScreenPixel(BackBuffer, r.X0, sy);
        BlitKernels->Alpha(dst, src, (u32)(r.X1 - r.X0));
    }
}

void DISP_TintArea(i64 x, i64 y, i64 w, i64 h) {
    ScreenRect r;
    u32 a = WindowAlpha;
    if (a == 0 || !BackBuffer || !DISP_ClipRect(x, y, w, h, &r)) return;
    for (i32 sy = r.Y0; sy < r.Y1; sy++) {
        u32* dst = DISP_ScreenPixel(BackBuffer, r.X0, sy);
        u32 n = (u32)(r.X1 - r.X0);
        if (a >= 255) {
            for (u32 c = 0; c < n; c++) dst[c] = WindowTint;
        } else {
            // WindowTint is added without being scaled by a, unlike the colour in
            // DISP_DrawCoverage.
            for (u32 c = 0; c < n; c++) dst[c] = DISP_DarkenAdd(dst[c], a, WindowTint);
        }
    }
}

void DISP_RestoreArea(i64 x, i64 y, i64 w, i64 h) {
    ScreenRect r;
    if (!BackBuffer || !LayerCache || !DISP_ClipRect(x, y, w, h, &r)) return;
    for (i32 sy = r.Y0; sy < r.Y1; sy++)
        memcpy(DISP_ScreenPixel(BackBuffer, r.X0, sy), DISP_ScreenPixel(LayerCache, r.X0, sy),
               (size_t)(r.X1 - r.X0) * 4);
}

void DISP_DrawCoverage(const u8* cov, u32 stride, i32 w, i32 h, i64 x, i64 y, u32 k, bool shadow) {
    ScreenRect r;
    if (!cov || !BackBuffer || !DISP_ClipRect(x, y, w, h, &r)) return;
    const u32 krb = k & 0x00FF00FFu, kg = k & 0x0000FF00u;
    for (i32 sy = r.Y0; sy < r.Y1; sy++) {
        // With y 100 and h 16, screen row 100 reads map row 15, the last one stored.
        const u8* c = cov + (size_t)(y + h - 1 - sy) * stride + (r.X0 - x);
        u32* dst = DISP_ScreenPixel(BackBuffer, r.X0, sy);
        for (i32 n = r.X1 - r.X0, i = 0; i < n; i++) {
            u32 a = c[i];
            if (a == 0) continue;
            u32 d = dst[i];
            if (shadow) {
                dst[i] = a == 255 ? 0 : DISP_DarkenAdd(d, a, 0);
            } else if (a == 255) {
                dst[i] = k;
            } else {
                // The colour is scaled by the coverage in two lanes, so no product spills into a
                // neighbouring channel: 255 at coverage 128 adds 127.
                u32 add = (((krb * a) >> 8) & 0x00FF00FFu) | (((kg * a) >> 8) & 0x0000FF00u);
                dst[i] = DISP_DarkenAdd(d, a, add);
            }
        }
    }
}
