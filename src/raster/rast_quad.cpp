// The geometry that every rasteriser of transformed layers shares: the
// projection of a whole image slot (turned about z only) and of one 32 by 32
// texel tile (turned about x, y and z, with the perspective divide), the
// rejection of quads outside the clip window, the edge walker that fills
// the per-row span tables, and the span set-up of one row.
//
// Coordinates, texels and steps are 32-bit and wrap as the machine's
// arithmetic does; an edge's rows below the screen are jumped over at once
// (the accumulators land where stepping would have put them) and its rows
// above it are not walked, so no pose, however large, costs more than the
// 480 rows of the screen or writes outside the span tables.
#include "raster/rast.h"

#include "graphics/disp_globals.h"
#include "raster/rast_wrap.h"
#include "shell/sys_globals.h"

#define LAST_ROW (SPAN_ROWS - 1)

u32 RAST_Angle(i32 angle) {
    i32 r = angle % 36000;
    return (u32)(r < 0 ? r + 36000 : r);
}

// (v * entry) >> 16: the product of a coordinate and a table entry.
static i32 Fix(i32 a, i32 b) { return RW_Mul(a, b) >> 16; }

// model * Focal / depth + pivot, the product first.
static i32 Project(i32 model, i32 focal, i32 depth, i32 pivot) {
    return RW_Add(RW_Div(RW_Mul(model, focal), depth), pivot);
}

void DISP_QuadProject(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot % SLOT_COUNT];
    const LayerStateRec& l = LayerState[CurLayer % LAYER_COUNT];
    u32 a = RAST_Angle(l.RotZ);
    i32 sn = SinTable[a], cs = CosTable[a];
    i32 left = s.CornerX[0], right = s.CornerX[2], top = s.CornerY[0], bottom = s.CornerY[2];
    const i32 mx[4] = {left, right, right, left}, my[4] = {top, top, bottom, bottom};
    const i32 mu[4] = {0, s.CornerU[2], s.CornerU[2], 0}, mv[4] = {0, 0, s.CornerV[2], s.CornerV[2]};
    // The dispatcher never draws a layer at depth 0; a caller that does
    // gets a quad without a projection, which is not drawn.
    QuadNoDepth = l.PosZ == 0 ? 1 : 0;
    for (u32 k = 0; k < 4; k++) {
        QuadModelX[k] = mx[k];
        QuadModelY[k] = my[k];
        QuadU[k] = mu[k];
        QuadV[k] = mv[k];
        if (QuadNoDepth) continue;
        i32 x = RW_Sub(RW_Mul(mx[k], cs), RW_Mul(my[k], sn)) >> 16;
        i32 y = RW_Add(RW_Mul(mx[k], sn), RW_Mul(my[k], cs)) >> 16;
        QuadScreenX[k] = Project(RW_Add(x, l.PosX), l.Focal, l.PosZ, s.PivotX);
        QuadScreenY[k] = Project(RW_Sub(l.PosY, y), l.Focal, l.PosZ, s.PivotY);
    }
}

void DISP_QuadStrip(u32 j) {
    const ImageSlotRec& s = ImageSlot[CurSlot % SLOT_COUNT];
    bool last = j == s.LastTileRow;
    i32 ya = RW_Sub(s.CornerY[0], RW_Mul(32, (i32)j));
    i32 yb = last ? s.CornerY[2] : RW_Sub(ya, 32);
    i32 va = RW_Mul(32, (i32)j);
    i32 vb = last ? s.CornerV[2] : RW_Add(va, 32);
    QuadModelY[0] = QuadModelY[1] = ya;
    QuadModelY[2] = QuadModelY[3] = yb;
    QuadV[0] = QuadV[1] = va;
    QuadV[2] = QuadV[3] = vb;
}

void DISP_QuadTile(u32 i) {
    const ImageSlotRec& s = ImageSlot[CurSlot % SLOT_COUNT];
    const LayerStateRec& l = LayerState[CurLayer % LAYER_COUNT];
    bool last = i == s.LastTileCol;
    i32 xl = RW_Add(s.CornerX[0], RW_Mul(32, (i32)i));
    i32 xr = last ? s.CornerX[2] : RW_Add(xl, 32);
    i32 ua = RW_Mul(32, (i32)i);
    i32 ub = last ? s.CornerU[2] : RW_Add(ua, 32);
    QuadModelX[0] = QuadModelX[3] = xl;
    QuadModelX[1] = QuadModelX[2] = xr;
    QuadU[0] = QuadU[3] = ua;
    QuadU[1] = QuadU[2] = ub;
    u32 ax = RAST_Angle(l.RotX), ay = RAST_Angle(l.RotY), az = RAST_Angle(l.RotZ);
    i32 sX = SinTable[ax], cX = CosTable[ax], sY = SinTable[ay], cY = CosTable[ay];
    i32 sZ = SinTable[az], cZ = CosTable[az];
    QuadNoDepth = 0;
    for (u32 k = 0; k < 4; k++) {
        i32 x = QuadModelX[k], y = QuadModelY[k];
        // About x (the corner starts at depth 0), about y, about z.
        i32 y1 = Fix(y, cX), z1 = Fix(y, sX);
        i32 x2 = RW_Add(RW_Mul(x, cY), RW_Mul(z1, sY)) >> 16;
        i32 z2 = RW_Sub(RW_Mul(z1, cY), RW_Mul(x, sY)) >> 16;
        i32 x3 = RW_Sub(RW_Mul(x2, cZ), RW_Mul(y1, sZ)) >> 16;
        i32 y3 = RW_Add(RW_Mul(x2, sZ), RW_Mul(y1, cZ)) >> 16;
        // The perspective divide.  A corner in the eye plane (depth 0) has
        // no projection, nor has one whose depth does not fit 32 bits: the
        // tile is skipped for this frame.  Corners behind the eye come out
        // mirrored.
        i64 d = (i64)z2 + l.PosZ;
        if (d == 0 || d != (i64)(i32)d) {
            QuadNoDepth = 1;
            QuadScreenX[k] = QuadScreenY[k] = 0;
            continue;
        }
        QuadScreenX[k] = Project(RW_Add(x3, l.PosX), l.Focal, (i32)d, s.PivotX);
        QuadScreenY[k] = Project(RW_Sub(l.PosY, y3), l.Focal, (i32)d, s.PivotY);
    }
}

u32 RAST_QuadRejected(void) {
    if (QuadNoDepth) return 1;
    bool left = true, right = true, below = true, above = true;
    for (u32 k = 0; k < 4; k++) {
        left = left && QuadScreenX[k] < ClipLeft;
        right = right && QuadScreenX[k] > ClipRight;
        below = below && QuadScreenY[k] < ClipTop;
        above = above && QuadScreenY[k] > ClipBottomIn;
    }
    return left || right || below || above ? 1 : 0;
}

// ---- the span tables ------------------------------------------------------------------------

static void MarkDirty(i32 lo, i32 hi) {
    if (lo < SpanDirtyLoEven) SpanDirtyLoEven = lo;
    if (hi > SpanDirtyHiEven) SpanDirtyHiEven = hi;
    if (lo < SpanDirtyLoOdd) SpanDirtyLoOdd = lo;
    if (hi > SpanDirtyHiOdd) SpanDirtyHiOdd = hi;
}

static void UpdateRow(i32 r, i32 x, i32 u, i32 v) {
    if (SpanMinX[r] > x) {
        SpanMinX[r] = x;
        SpanMinU[r] = u;
        SpanMinV[r] = v;
    }
    if (SpanMaxX[r] < x) {
        SpanMaxX[r] = x;
        SpanMaxU[r] = u;
        SpanMaxV[r] = v;
    }
}

void DISP_QuadEdge(i32 xa, i32 ya, i32 xb, i32 yb, i32 ua, i32 va, i32 ub, i32 vb) {
    if ((ya < 0 && yb < 0) || (ya > LAST_ROW && yb > LAST_ROW)) return;
    if (ya == yb) {
        UpdateRow(ya, xa, ua, va);
        UpdateRow(ya, xb, ub, vb);
        MarkDirty(ya, ya);
        return;
    }
    // From the end with the smaller row to the other.
    i32 xs = xa, ys = ya, us = ua, vs = va, xe = xb, ye = yb, ue = ub, ve = vb;
    if (yb < ya) {
        xs = xb, ys = yb, us = ub, vs = vb;
        xe = xa, ye = ya, ue = ua, ve = va;
    }
    i32 n = RW_Sub(ye, ys);
    i32 dx = RW_Div(RW_Shl16(RW_Sub(xe, xs)), n);
    i32 du = RW_Div(RW_Shl16(RW_Sub(ue, us)), n);
    i32 dv = RW_Div(RW_Shl16(RW_Sub(ve, vs)), n);
    u32 X = (u32)RW_Shl16(xs), U = (u32)RW_Shl16(us), V = (u32)RW_Shl16(vs);
    i32 first = ys, last = ye > LAST_ROW ? LAST_ROW : ye;
    if (first < 0) {
        // The rows below the screen, stepped through at once.
        u32 skip = (u32)(0 - (i64)first);
        X += skip * (u32)dx;
        U += skip * (u32)du;
        V += skip * (u32)dv;
        first = 0;
    }
    for (i32 r = first; r <= last; r++) {
        UpdateRow(r, (i32)X >> 16, (i32)U >> 16, (i32)V >> 16);
        X += (u32)dx;
        U += (u32)du;
        V += (u32)dv;
    }
    MarkDirty(first, last);
}

// Puts the rows of one parity (0 even, 1 odd) that edges wrote since its
// last reset back to "no edge reached".
static void ResetRows(u32 parity) {
    i32& lo = parity ? SpanDirtyLoOdd : SpanDirtyLoEven;
    i32& hi = parity ? SpanDirtyHiOdd : SpanDirtyHiEven;
    i32 r = lo < 0 ? 0 : lo;
    if ((u32)(r & 1) != parity) r++;
    for (; r <= hi && r < SPAN_ROWS; r += 2) {
        SpanMinX[r] = 0x7FFF;
        SpanMaxX[r] = -0x8000;
    }
    lo = SPAN_ROWS;
    hi = -1;
}

static void WalkEdges(void) {
    for (u32 k = 0; k < 4; k++) {
        u32 e = (k + 1) & 3;
        DISP_QuadEdge(QuadScreenX[k], QuadScreenY[k], QuadScreenX[e], QuadScreenY[e], QuadU[k], QuadV[k], QuadU[e],
                      QuadV[e]);
    }
}

// The back buffer's pixel at offset, kept as a plain address (nothing is
// drawn through it before the row walk has checked the row).
static u32* BackBufferAt(i64 offset) { return (u32*)((uintptr_t)BackBuffer + (uintptr_t)(offset * 4)); }

void DISP_QuadSpanEven(void) {
    ResetRows(0);
    WalkEdges();
    BlitDst = BackBufferAt(ClipRowOffset);
}

void DISP_QuadSpanOdd(void) {
    ResetRows(1);
    WalkEdges();
    // BackBufferRow1 + ClipRowOffset.
    BlitDst = BackBufferAt((i64)ClipRowOffset + 640);
}

void DISP_QuadSpanAll(void) {
    ResetRows(0);
    ResetRows(1);
    WalkEdges();
    BlitDst = BackBufferAt(ClipRowOffset);
}

// The span of row r: the first and last x to draw, and the texel stepper
// from the first one.  Returns x0 before it is moved onto the clip's left
// edge (the full-row test of the perspective family reads it).
static i32 SetupSpan(i32 r) {
    i32 w = RW_Add(RW_Sub(SpanMaxX[r], SpanMinX[r]), 1);
    if (w <= 0) w = 1;  // a row the walk does not draw
    i32 du = RW_Div(RW_Shl16(RW_Sub(SpanMaxU[r], SpanMinU[r])), w);
    i32 dv = RW_Div(RW_Shl16(RW_Sub(SpanMaxV[r], SpanMinV[r])), w);
    i32 u = RW_Shl16(SpanMinU[r]), v = RW_Shl16(SpanMinV[r]);
    i32 x0 = SpanMinX[r];
    if (x0 < 0) {
        // The stepper advances to x = 0.
        u = RW_Sub(u, RW_Mul(x0, du));
        v = RW_Sub(v, RW_Mul(x0, dv));
        x0 = 0;
    }
    SpanDU = du;
    SpanDV = dv;
    SpanU = u;
    SpanV = v;
    SpanX0 = x0;
    SpanX1 = ClipRight < SpanMaxX[r] ? ClipRight : SpanMaxX[r];
    return x0;
}

static void ClipSpanLeft(void) {
    if (SpanX0 < SpanClipLeft) {
        i32 k = RW_Sub(SpanClipLeft, SpanX0);
        SpanU = RW_Add(SpanU, RW_Mul(k, SpanDU));
        SpanV = RW_Add(SpanV, RW_Mul(k, SpanDV));
        SpanX0 = SpanClipLeft;
    }
}

void DISP_SetupSpan(i32 row) {
    if (row < 0 || row > LAST_ROW) return;
    SetupSpan(row);
    ClipSpanLeft();
}

void DISP_SetupSpan3D(i32 row) {
    if (row < 0 || row > LAST_ROW) return;
    i32 x0 = SetupSpan(row);
    // The test takes x0 before it moves onto the clip's left edge.
    if (x0 == SpanClipLeft && SpanX1 == SpanClipRight && RowFullFlags) RowFullFlags[row] = 1;
    ClipSpanLeft();
}
