// The rasterisers of transformed layers: the affine family draws an image
// slot as one texture-mapped quad, the perspective family as a grid of 32
// by 32 texel tiles, each in the five transition styles and three row
// parities.  Every member is its own instance of the templates below, with
// its own row and pixel loops; besides drawing, each ends the layer's page
// change when its level is the last, as the plain blitters do.
//
// A row is drawn in two steps: the texels of the row's span are fetched
// into a row of their own (by the processor's texel kernel: with AVX2,
// eight texels at a time with one gather), then the blitters' row kernels
// (vectorised for the processor) apply the style to it.  Texel u and v are linear along a
// span, so the pixels whose texel lies inside the picture form one run,
// found by a few tests on its ends; the fetch loop then needs no test.  A
// span whose stepper would wrap within the row (only poses far outside any
// game's range do that) is drawn pixel by pixel, which is also the
// reference form that the tests compare the span form with: the plain
// kernel set selects it for every row.
//
// In the perspective family the first tile that draws a pixel owns it
// (WrittenMap), and a row that one tile spans from clip edge to clip edge
// is skipped by the later tiles of the draw (RowFullFlags).
#include <cstring>

#include "graphics/disp.h"
#include "graphics/disp_pixel.h"
#include "raster/rast.h"
#include "raster/rast_wrap.h"
#include "shell/sys_globals.h"

namespace {

enum RowParity { ROWS_EVEN, ROWS_ODD, ROWS_ALL };

#define SCREEN_W 640

// The mask row of a mask wipe whose layer has no mask loaded.
const u8 NoMaskRow[SCREEN_W] = {};

// What the style does to the slot this frame.
struct Look {
    bool Out;    // the slot holds the outgoing page
    u32 Level;   // crossfade weight, or the whitening
    u16 Cells;   // the dither cells drawn
    MaskWipeStep Wipe;
    const u8* Mask;  // row 0 of the layer's mask; null: none loaded
};

// The slot's picture and the clamps of the quad being drawn.
struct Texture {
    const u32* Pixels;
    i32 W, H;        // SubW, SubH
    i32 MaxU, MaxV;  // QuadU[2], QuadV[2]
};

// One row being drawn: x0 to x1 inclusive, texel stepper at x0.
struct Row {
    i32 R;
    u32* Dst;        // back-buffer row
    const u8* Mask;  // mask row (mask wipe)
    u8* Written;     // written-map row (perspective family)
    i32 X0, X1;
    i32 U, V, DU, DV;
};

// ---- one pixel at a time -------------------------------------------------------------------------

// The style's rule for one texel that passed the lookup; returns whether the
// pixel counts as drawn for the written map.
template <u32 Style, bool Alpha>
inline bool StylePixel(const Look& k, u32* d, u32 p, i32 x, i32 r, u32 m) {
    switch (Style) {
        case TRANS_CUT: *d = Alpha ? PX_Alpha(*d, p) : p; return true;
        case TRANS_DITHER:
            if (!(k.Cells >> DISP_DitherCells[r & 3][x & 3] & 1)) return false;
            *d = Alpha ? PX_Alpha(*d, p) : p;
            return true;
        case TRANS_FADE: *d = Alpha ? PX_FadeAlpha(*d, p, k.Level) : PX_Blend(*d, p, k.Level); return true;
        case TRANS_WHITE: *d = Alpha ? PX_WhiteAlpha(*d, p, k.Level) : PX_White(p, k.Level); return true;
        default: {
            const MaskWipeStep& w = k.Wipe;
            u32 act = k.Out ? PX_MaskOut(m, w.Step, w.Soft, w.Weight) : PX_MaskIn(m, w.Step, w.Soft, w.Weight);
            *d = Alpha ? PX_MaskApplyAlpha(*d, p, act) : PX_MaskApply(*d, p, act);
            return true;
        }
    }
}

// The row pixel by pixel: u and v clamped to the quad's last texel, a texel
// outside the picture leaves its pixel alone.
template <u32 Style, bool Persp, bool Alpha>
void PixelRow(const Look& k, const Texture& t, const Row& w) {
    u32 U = (u32)w.U, V = (u32)w.V;
    for (i32 x = w.X0; x <= w.X1; x++, U += (u32)w.DU, V += (u32)w.DV) {
        i32 u = (i32)U >> 16, v = (i32)V >> 16;
        if (u > t.MaxU) u = t.MaxU;
        if (v > t.MaxV) v = t.MaxV;
        if (u < 0 || u >= t.W || v < 0 || v >= t.H) continue;
        u32 p = t.Pixels[(size_t)v * (size_t)t.W + (size_t)u];
        if (Persp) {
            // A transparent texel leaves its pixel to a later tile; a pixel
            // an earlier tile drew stays its.
            if (Alpha && (p >> 24) == 0) continue;
            if (w.Written[x]) continue;
        }
        bool drawn = StylePixel<Style, Alpha>(k, &w.Dst[x], p, x, w.R, Style == TRANS_MASK ? w.Mask[x] : 0);
        if (Persp && drawn) w.Written[x] = 1;
    }
}

// ---- a run at a time -------------------------------------------------------------------------------

// Narrows [lo, hi] to the k of 0 to n - 1 where holds(k) is true; holds is
// monotone in k (false then true, or true then false).
template <typename P>
void Narrow(i32 n, P holds, i32* lo, i32* hi) {
    bool first = holds(0), last = holds(n - 1);
    if (first && last) return;
    if (!first && !last) {
        *lo = 1;
        *hi = 0;
        return;
    }
    i32 a = 0, b = n - 1;  // holds(a) == first, holds(b) == last
    while (b - a > 1) {
        i32 m = a + (b - a) / 2;
        if (holds(m) == first)
            a = m;
        else
            b = m;
    }
    if (first) {
        if (a < *hi) *hi = a;
    } else {
        if (b > *lo) *lo = b;
    }
}

// The run [lo, hi] of the row's pixels whose texel lies inside the picture.
// False when the stepper wraps within the row (its texels are then not
// linear along it).
bool InsideRun(const Texture& t, const Row& w, i32* lo, i32* hi) {
    i32 n = w.X1 - w.X0 + 1;
    i64 u0 = w.U, v0 = w.V, du = w.DU, dv = w.DV;
    i64 ue = u0 + (n - 1) * du, ve = v0 + (n - 1) * dv;
    if (ue != (i64)(i32)ue || ve != (i64)(i32)ve) return false;
    auto u = [&](i32 k) {
        i64 c = (u0 + k * du) >> 16;
        return c < t.MaxU ? c : (i64)t.MaxU;
    };
    auto v = [&](i32 k) {
        i64 c = (v0 + k * dv) >> 16;
        return c < t.MaxV ? c : (i64)t.MaxV;
    };
    *lo = 0;
    *hi = n - 1;
    Narrow(n, [&](i32 k) { return u(k) >= 0; }, lo, hi);
    Narrow(n, [&](i32 k) { return u(k) < t.W; }, lo, hi);
    Narrow(n, [&](i32 k) { return v(k) >= 0; }, lo, hi);
    Narrow(n, [&](i32 k) { return v(k) < t.H; }, lo, hi);
    return true;
}

// n texels from the stepper (U, V), all inside the picture, by the
// processor's texel kernel.
inline void Fetch(const Texture& t, u32 U, u32 V, u32 DU, u32 DV, u32* out, i32 n) {
    TexelRun run;
    run.Pixels = t.Pixels;
    run.Pitch = t.W;
    run.MaxU = t.MaxU;
    run.MaxV = t.MaxV;
    run.U = U;
    run.V = V;
    run.DU = DU;
    run.DV = DV;
    BlitKernels->Texels(out, &run, (u32)n);
}

// The same into the pixels whose written-map byte is 0, marking them.
inline void FetchUnwritten(const Texture& t, u32 U, u32 V, u32 DU, u32 DV, u32* out, u8* wm, i32 n) {
    const u32* px = t.Pixels;
    const size_t w = (size_t)t.W;
    const i32 mu = t.MaxU, mv = t.MaxV;
    for (i32 i = 0; i < n; i++, U += DU, V += DV) {
        if (wm[i]) continue;
        i32 u = (i32)U >> 16, v = (i32)V >> 16;
        u = u < mu ? u : mu;
        v = v < mv ? v : mv;
        out[i] = px[(size_t)v * w + (size_t)u];
        wm[i] = 1;
    }
}

// The style on n fetched texels through the row kernels.
template <u32 Style, bool Alpha>
void StyleRun(const Look& k, u32* d, const u32* s, const u8* m, i32 n, u32 pattern) {
    const BlitKernelSet* K = BlitKernels;
    switch (Style) {
        case TRANS_CUT:
            if (Alpha)
                K->Alpha(d, s, (u32)n);
            else
                memcpy(d, s, (size_t)n * 4);
            break;
        case TRANS_DITHER: (Alpha ? K->DitherAlpha : K->Dither)(d, s, (u32)n, pattern); break;
        case TRANS_FADE: (Alpha ? K->FadeAlpha : K->Blend)(d, s, (u32)n, k.Level); break;
        case TRANS_WHITE: (Alpha ? K->WhiteAlpha : K->White)(d, s, (u32)n, k.Level); break;
        default:
            if (k.Out)
                (Alpha ? K->MaskOutAlpha : K->MaskOut)(d, s, m, (u32)n, &k.Wipe);
            else
                (Alpha ? K->MaskInAlpha : K->MaskIn)(d, s, m, (u32)n, &k.Wipe);
            break;
    }
}

// Marks the pixels of a drawn run in the written map: those whose texel
// passed the tests (not transparent), and for the dither only those whose
// cell was drawn.
template <u32 Style, bool Alpha>
void MarkRun(u8* wm, const u32* s, i32 n, u32 pattern) {
    for (i32 i = 0; i < n; i++) {
        bool mark = !Alpha || (s[i] >> 24) != 0;
        if (Style == TRANS_DITHER) mark = mark && (pattern >> (i & 3) & 1);
        wm[i] = mark ? 1 : 0;
    }
}

template <u32 Style, bool Persp, bool Alpha>
void SpanRow(const Look& k, const Texture& t, const Row& w) {
    i32 lo, hi;
    if (!InsideRun(t, w, &lo, &hi)) {
        PixelRow<Style, Persp, Alpha>(k, t, w);
        return;
    }
    if (lo > hi) return;
    i32 xa = w.X0 + lo, n = hi - lo + 1;
    u32 U = (u32)RW_Add(w.U, RW_Mul(lo, w.DU)), V = (u32)RW_Add(w.V, RW_Mul(lo, w.DV));
    u32 pattern = 0;
    if (Style == TRANS_DITHER) {
        pattern = DISP_DitherPattern(k.Cells, (u32)w.R, xa);
        if (!pattern) return;  // no cell of this row is drawn
    }
    if (Style == TRANS_CUT && !Alpha) {
        if (Persp)
            FetchUnwritten(t, U, V, (u32)w.DU, (u32)w.DV, w.Dst + xa, w.Written + xa, n);
        else
            Fetch(t, U, V, (u32)w.DU, (u32)w.DV, w.Dst + xa, n);
        return;
    }
    u32 texels[SCREEN_W];
    Fetch(t, U, V, (u32)w.DU, (u32)w.DV, texels, n);
    const u8* m = Style == TRANS_MASK ? w.Mask + xa : nullptr;
    if (!Persp) {
        StyleRun<Style, Alpha>(k, w.Dst + xa, texels, m, n, pattern);
        return;
    }
    // Only the pixels no earlier tile drew, run by run.
    u8* wm = w.Written + xa;
    for (i32 i = 0; i < n;) {
        while (i < n && wm[i]) i++;
        i32 s = i;
        while (i < n && !wm[i]) i++;
        if (i == s) break;
        u32 p = Style == TRANS_DITHER ? DISP_DitherPattern(k.Cells, (u32)w.R, xa + s) : 0;
        StyleRun<Style, Alpha>(k, w.Dst + xa + s, texels + s, m ? m + s : nullptr, i - s, p);
        MarkRun<Style, Alpha>(wm + s, texels + s, i - s, p);
    }
}

template <u32 Style, bool Persp>
void DrawRow(const Look& k, const Texture& t, const Row& w, bool alpha) {
    bool pixelwise = BlitKernels == &DISP_ScalarKernels;
    if (alpha)
        (pixelwise ? PixelRow<Style, Persp, true> : SpanRow<Style, Persp, true>)(k, t, w);
    else
        (pixelwise ? PixelRow<Style, Persp, false> : SpanRow<Style, Persp, false>)(k, t, w);
}

// ---- the quad ------------------------------------------------------------------------------------

// A tile's rows are short, so the processor's own prefetching, which
// follows long runs, does not see them coming: the rows a few steps ahead
// are fetched while this one is drawn.
inline void Prefetch(const Texture& t, i64 r, i64 end) {
    if (r >= end) return;
    i32 x = SpanMinX[r];
    if (x < 0) x = 0;
    if (x > SCREEN_W - 1) return;
    u32* d = BackBuffer + (size_t)r * SCREEN_W + x;
    __builtin_prefetch(d, 1);
    __builtin_prefetch(d + 16, 1);
    __builtin_prefetch(d + 32, 1);
    __builtin_prefetch(WrittenMap + (size_t)r * SCREEN_W + x, 1);
    i32 u = SpanMinU[r], v = SpanMinV[r];
    if (u >= 0 && u < t.W && v >= 0 && v < t.H) {
        const u32* p = t.Pixels + (size_t)v * (size_t)t.W + (size_t)u;
        __builtin_prefetch(p);
        __builtin_prefetch(p + 16);
        __builtin_prefetch(p + 32);
    }
}

template <u32 Parity>
void SpanTables(void) {
    if (Parity == ROWS_EVEN)
        DISP_QuadSpanEven();
    else if (Parity == ROWS_ODD)
        DISP_QuadSpanOdd();
    else
        DISP_QuadSpanAll();
}

// The projected quad (or tile), rejected already when outside the clip
// window: its span tables, then its rows from ClipTop in steps of the row
// parity while below RowEnd.  Only the rows between the quad's lowest and
// highest corner can hold a span; the others are passed over at once.
template <u32 Style, u32 Parity, bool Persp>
void DrawQuad(const Look& k, Texture t, bool alpha) {
    SpanTables<Parity>();
    t.MaxU = QuadU[2];
    t.MaxV = QuadV[2];
    const i64 step = Parity == ROWS_ALL ? 1 : 2;
    i64 lowest = QuadScreenY[0], highest = QuadScreenY[0];
    for (u32 c = 1; c < 4; c++) {
        if (QuadScreenY[c] < lowest) lowest = QuadScreenY[c];
        if (QuadScreenY[c] > highest) highest = QuadScreenY[c];
    }
    i64 from = ClipTop, end = RowEnd;
    if (end > SPAN_ROWS) end = SPAN_ROWS;
    if (end > highest + 1) end = highest + 1;
    i64 low = lowest > 0 ? lowest : 0;
    if (from < low) from += (low - from + step - 1) / step * step;
    for (i64 r64 = from; r64 < end; r64 += step) {
        i32 r = (i32)r64;
        if (Persp) Prefetch(t, r64 + 4 * step, end);
        if (Persp && RowFullFlags[r]) continue;
        if (ClipLeft > SpanMaxX[r] || SpanMinX[r] >= ClipRightEx) continue;
        if (Persp)
            DISP_SetupSpan3D(r);
        else
            DISP_SetupSpan(r);
        i32 n = SpanX1 - SpanX0 + 1;
        if (n > 0) {
            Row w;
            w.R = r;
            w.Dst = BackBuffer + (size_t)r * SCREEN_W;
            w.Mask = k.Mask ? k.Mask + (size_t)r * SCREEN_W : NoMaskRow;
            w.Written = Persp ? WrittenMap + (size_t)r * SCREEN_W : nullptr;
            w.X0 = SpanX0;
            w.X1 = SpanX1;
            w.U = SpanU;
            w.V = SpanV;
            w.DU = SpanDU;
            w.DV = SpanDV;
            // Inside the screen whatever the clip globals say.
            if (w.X0 < 0) {
                w.U = RW_Sub(w.U, RW_Mul(w.X0, w.DU));
                w.V = RW_Sub(w.V, RW_Mul(w.X0, w.DV));
                w.X0 = 0;
            }
            if (w.X1 > SCREEN_W - 1) w.X1 = SCREEN_W - 1;
            if (w.X0 <= w.X1) DrawRow<Style, Persp>(k, t, w, alpha);
            SpanU = RW_Add(SpanU, RW_Mul(n, SpanDU));
            SpanV = RW_Add(SpanV, RW_Mul(n, SpanDV));
        }
    }
}

// ---- the members --------------------------------------------------------------------------------

// The style's level for the slot's role.
template <u32 Style>
Look StyleLook(const LayerStateRec& l, bool out) {
    Look k = {};
    k.Out = out;
    u32 step = TransStep < 255 ? TransStep : 255;
    switch (Style) {
        case TRANS_CUT: break;
        case TRANS_DITHER:
            // A level outside 0 to 15 draws no cell of either page.
            DitherMask = TransStep > 15 ? 0 : DISP_DitherLevelCells(TransStep, out);
            k.Cells = DitherMask;
            break;
        case TRANS_FADE:
            if (out) TransStepInv = (i32)(255 - step);
            k.Level = out ? (u32)TransStepInv : step;
            break;
        case TRANS_WHITE:
            // The outgoing page turns white, the incoming one comes from white.
            if (!out) TransStepInv = (i32)(255 - step);
            k.Level = out ? step : (u32)TransStepInv;
            break;
        case TRANS_MASK:
            k.Wipe.Step = TransStep;
            k.Wipe.Soft = l.TransSoft;
            // A soft edge of 0 is a hard edge: the weight is never used.
            k.Wipe.Weight = l.TransSoft ? 256 / l.TransSoft : 256;
            k.Mask = l.MaskPtr;
            break;
    }
    return k;
}

// After drawing: the end of the page change at the style's last level, or
// the progress recorded.
template <u32 Style, u32 Parity, bool Persp>
void EndOfChange(void) {
    // Only the all-rows perspective members release a cel animation shown
    // by the slot that goes away.
    const u32 serial = Persp && Parity == ROWS_ALL ? PAGE_END_SERIAL : 0;
    // The cut leaves TransType (it is 0 already).  The perspective crossfade
    // and white fade leave it too on the outgoing page: the incoming page,
    // drawn next, ends the change in the same style.
    bool keepType = Style == TRANS_CUT || (Persp && (Style == TRANS_FADE || Style == TRANS_WHITE));
    u32 in = serial | (Style == TRANS_CUT ? 0 : PAGE_END_TYPE);
    // On odd rows the perspective wipe leaves the mask marked in use.
    if (Style == TRANS_MASK) in |= Persp && Parity == ROWS_ODD ? PAGE_END_MASK_KEPT : PAGE_END_MASK_FREE;
    DISP_EndOfChange(Style, serial | (keepType ? 0 : PAGE_END_TYPE), in);
}

template <u32 Style, u32 Parity, bool Persp>
void Member(void) {
    if (CurLayer >= LAYER_COUNT || CurSlot >= SLOT_COUNT) return;
    const LayerStateRec& l = LayerState[CurLayer];
    ImageSlotRec& s = ImageSlot[CurSlot];
    bool out = s.Outgoing != 0;
    // A cut never draws the outgoing page: it only ends at once.
    if (Style == TRANS_CUT && out) {
        EndOfChange<Style, Parity, Persp>();
        return;
    }
    Look k = StyleLook<Style>(l, out);
    Texture t = {};
    t.Pixels = DISP_SlotPixels(l, s);
    t.W = s.SubW;
    t.H = s.SubH;
    bool alpha = s.HasAlpha != 0;
    bool drawable = t.Pixels && BackBuffer && (!Persp || (WrittenMap && RowFullFlags));
    if (drawable && !Persp) {
        DISP_QuadProject();
        if (!RAST_QuadRejected()) DrawQuad<Style, Parity, false>(k, t, alpha);
    } else if (drawable) {
        for (u32 j = 0; j < s.TileRows; j++) {
            DISP_QuadStrip(j);
            for (u32 i = 0; i < s.TileCols; i++) {
                DISP_QuadTile(i);
                if (!RAST_QuadRejected()) DrawQuad<Style, Parity, true>(k, t, alpha);
            }
        }
    }
    EndOfChange<Style, Parity, Persp>();
}

}  // namespace

#define RAST_MEMBERS(family, persp)                                                             \
    void DISP_##family##CutEven(void) { Member<TRANS_CUT, ROWS_EVEN, persp>(); }                \
    void DISP_##family##CutOdd(void) { Member<TRANS_CUT, ROWS_ODD, persp>(); }                  \
    void DISP_##family##CutAll(void) { Member<TRANS_CUT, ROWS_ALL, persp>(); }                  \
    void DISP_##family##DitherEven(void) { Member<TRANS_DITHER, ROWS_EVEN, persp>(); }          \
    void DISP_##family##DitherOdd(void) { Member<TRANS_DITHER, ROWS_ODD, persp>(); }            \
    void DISP_##family##DitherAll(void) { Member<TRANS_DITHER, ROWS_ALL, persp>(); }            \
    void DISP_##family##FadeEven(void) { Member<TRANS_FADE, ROWS_EVEN, persp>(); }              \
    void DISP_##family##FadeOdd(void) { Member<TRANS_FADE, ROWS_ODD, persp>(); }                \
    void DISP_##family##FadeAll(void) { Member<TRANS_FADE, ROWS_ALL, persp>(); }                \
    void DISP_##family##WhiteEven(void) { Member<TRANS_WHITE, ROWS_EVEN, persp>(); }            \
    void DISP_##family##WhiteOdd(void) { Member<TRANS_WHITE, ROWS_ODD, persp>(); }              \
    void DISP_##family##WhiteAll(void) { Member<TRANS_WHITE, ROWS_ALL, persp>(); }              \
    void DISP_##family##MaskEven(void) { Member<TRANS_MASK, ROWS_EVEN, persp>(); }              \
    void DISP_##family##MaskOdd(void) { Member<TRANS_MASK, ROWS_ODD, persp>(); }                \
    void DISP_##family##MaskAll(void) { Member<TRANS_MASK, ROWS_ALL, persp>(); }

RAST_MEMBERS(Affine, false)
RAST_MEMBERS(Persp, true)

#define RAST_FILL(table, family, rows)             \
    table[TRANS_CUT] = DISP_##family##Cut##rows;       \
    table[TRANS_DITHER] = DISP_##family##Dither##rows; \
    table[TRANS_FADE] = DISP_##family##Fade##rows;     \
    table[TRANS_WHITE] = DISP_##family##White##rows;   \
    table[TRANS_MASK] = DISP_##family##Mask##rows;

void RAST_FillTables(void) {
    RAST_FILL(AffineEvenTable, Affine, Even)
    RAST_FILL(AffineOddTable, Affine, Odd)
    RAST_FILL(AffineAllTable, Affine, All)
    RAST_FILL(PerspEvenTable, Persp, Even)
    RAST_FILL(PerspOddTable, Persp, Odd)
    RAST_FILL(PerspAllTable, Persp, All)
}
