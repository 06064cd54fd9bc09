// The particle sprite drawers: the sprites of one group into the back
// buffer, one drawer per transition style.  A drawer shows the group coming
// in (its level rising) or, with Disappear, going away, follows the quake of
// the group's layer, and ends the group's transition at the last level.
//
// Each particle's sprite is clipped once to the screen (column 0 and the
// bottom row never take particles) and to the quake of the layer, so the
// rows are drawn by the blitters' row kernels with no test per pixel.
#include <algorithm>
#include <cstring>

#include "graphics/disp.h"
#include "shell/sys_globals.h"

// A mask of zeros for a mask wipe whose mask has not arrived.
static const u8 NoMask[MASK_WIDTH] = {};

// The screen columns and rows (bottom-up) that particles may take: the
// open ranges 0 < x < 640 and 0 < y < 480, narrowed by each quaking axis
// of the layer to its shifted edge.
struct SnowClip {
    i32 X0, X1, Y0, Y1;  // inclusive bounds
    bool Quake;          // the layer's horizontal or vertical quake runs
};

static SnowClip ClipOf(u16 layer) {
    const LayerStateRec& l = LayerState[layer < LAYER_COUNT ? layer : 0];
    i64 x0 = 1, x1 = 639, y0 = 1, y1 = 479;
    if (l.QuakeActiveX) {
        if (l.QuakeSideX == 0)
            x0 = std::max<i64>(x0, (i64)l.QuakeOffsetX + 1);
        else
            x1 = std::min<i64>(x1, 639 - (i64)l.QuakeOffsetX);
    }
    if (l.QuakeActiveY) {
        if (l.QuakeSideY == 0)
            y0 = std::max<i64>(y0, (i64)l.QuakeOffsetY + 1);
        else
            y1 = std::min<i64>(y1, 479 - (i64)l.QuakeOffsetY);
    }
    // Bounds beyond the screen clip everything all the same.
    auto fit = [](i64 v) { return (i32)std::clamp<i64>(v, -1, 640); };
    return {fit(x0), fit(x1), fit(y0), fit(y1), l.QuakeActiveX || l.QuakeActiveY};
}

// The part of a particle's sprite inside the clip: sprite columns C0..C1-1
// and rows R0..R1-1, and the screen place of sprite pixel (0, 0).
struct SnowSpan {
    i32 C0, C1, R0, R1;
    i32 X, Y;
};

static bool SpanOf(const SnowParticleRec& p, const SnowGroupRec& g, const SnowClip& c, SnowSpan* s) {
    s->X = (i32)p.ScreenX - g.SpriteW;
    s->Y = (i32)p.ScreenY - g.SpriteH;
    s->C0 = c.X0 - s->X > 0 ? c.X0 - s->X : 0;
    s->C1 = c.X1 - s->X + 1 < g.SpriteW ? c.X1 - s->X + 1 : g.SpriteW;
    s->R0 = c.Y0 - s->Y > 0 ? c.Y0 - s->Y : 0;
    s->R1 = c.Y1 - s->Y + 1 < g.SpriteH ? c.Y1 - s->Y + 1 : g.SpriteH;
    return s->C0 < s->C1 && s->R0 < s->R1;
}

static bool Drawn(const SnowParticleRec& p) { return p.Alive && p.Visible; }

static u32* ScreenAt(i32 x, i32 y) { return BackBuffer + (i64)y * 640 + x; }

// Calls row(dst, src, mask row, n) for each clipped row of every drawn
// particle of the group.
template <typename Row>
static void EachRow(const SnowGroupRec& g, const SnowClip& c, Row row) {
    if (!BackBuffer || !g.SpritePixels) return;
    for (u32 i = SnowDrawFirst; i < SnowDrawEnd && i < SNOW_PARTICLE_COUNT; i++) {
        const SnowParticleRec& p = SnowParticle[i];
        SnowSpan s;
        if (!Drawn(p) || !SpanOf(p, g, c, &s)) continue;
        for (i32 r = s.R0; r < s.R1; r++) {
            i32 y = s.Y + r, x = s.X + s.C0;
            const u8* mask = g.MaskPtr ? g.MaskPtr + (i64)y * MASK_WIDTH + x : NoMask;
            row(ScreenAt(x, y), g.SpritePixels + (i64)r * g.SpriteW + s.C0, mask, (u32)(s.C1 - s.C0));
        }
    }
}

static SnowGroupRec& Group(void) { return SnowGroup[CurSnow < SNOW_GROUP_COUNT ? CurSnow : 0]; }

// ---- cut ------------------------------------------------------------------------------------------

void DISP_DrawSnowCut(void) {
    SnowGroupRec& g = Group();
    if (g.Disappear) {
        // A cut away draws nothing and ends at once, also with no particle in view.
        g.Active = g.TransRunning = g.Disappear = 0;
        return;
    }
    SnowClip c = ClipOf(CurLayer);
    if (g.SpriteHasAlpha)
        EachRow(g, c, [](u32* d, const u32* s, const u8*, u32 n) { BlitKernels->Alpha(d, s, n); });
    else
        EachRow(g, c, [](u32* d, const u32* s, const u8*, u32 n) { memcpy(d, s, (size_t)n * 4); });
    g.TransRunning = 0;
    g.Disappear = 0;
}

// ---- dither -------------------------------------------------------------------------------------------

// One sprite row of row phase p: the pixels whose cell (x mod 4, p) is lit,
// copied or drawn by their alpha, inside the screen clip (and, on a quaking
// layer, the quake x limits).
static void SnowDitherRow(u32 phase, bool alpha, bool quake) {
    const SnowGroupRec& g = Group();
    const SnowParticleRec& p = SnowParticle[SnowRowParticle < SNOW_PARTICLE_COUNT ? SnowRowParticle : 0];
    i32 x0 = 1, x1 = 639;
    if (quake) {
        x0 = SnowQuakeXLow > x0 ? SnowQuakeXLow : x0;
        x1 = SnowQuakeXHigh < x1 ? SnowQuakeXHigh : x1;
    }
    i32 sx = (i32)p.ScreenX - g.SpriteW;
    i32 c0 = x0 - sx > 0 ? x0 - sx : 0;
    i32 c1 = x1 - sx + 1 < g.SpriteW ? x1 - sx + 1 : g.SpriteW;
    if (c0 >= c1) return;
    i32 y = SnowRowScreen - g.SpriteH;
    i32 x = sx + c0;
    u32 pattern = DISP_DitherPattern(DitherMask, phase, x);
    u32* dst = ScreenAt(x, y);
    const u32* src = g.SpritePixels + (i64)SnowRowSprite * g.SpriteW + c0;
    if (alpha)
        BlitKernels->DitherAlpha(dst, src, (u32)(c1 - c0), pattern);
    else
        BlitKernels->Dither(dst, src, (u32)(c1 - c0), pattern);
}

void DISP_DitherRowSnow0(void) { SnowDitherRow(0, false, false); }
void DISP_DitherRowSnow1(void) { SnowDitherRow(1, false, false); }
void DISP_DitherRowSnow2(void) { SnowDitherRow(2, false, false); }
void DISP_DitherRowSnow3(void) { SnowDitherRow(3, false, false); }
void DISP_DitherRowSnowA0(void) { SnowDitherRow(0, true, false); }
void DISP_DitherRowSnowA1(void) { SnowDitherRow(1, true, false); }
void DISP_DitherRowSnowA2(void) { SnowDitherRow(2, true, false); }
void DISP_DitherRowSnowA3(void) { SnowDitherRow(3, true, false); }
void DISP_DitherRowSnowQuake0(void) { SnowDitherRow(0, false, true); }
void DISP_DitherRowSnowQuake1(void) { SnowDitherRow(1, false, true); }
void DISP_DitherRowSnowQuake2(void) { SnowDitherRow(2, false, true); }
void DISP_DitherRowSnowQuake3(void) { SnowDitherRow(3, false, true); }
void DISP_DitherRowSnowQuakeA0(void) { SnowDitherRow(0, true, true); }
void DISP_DitherRowSnowQuakeA1(void) { SnowDitherRow(1, true, true); }
void DISP_DitherRowSnowQuakeA2(void) { SnowDitherRow(2, true, true); }
void DISP_DitherRowSnowQuakeA3(void) { SnowDitherRow(3, true, true); }

void DISP_DrawSnowDither(void) {
    SnowGroupRec& g = Group();
    u32 k = TransStep < 15 ? TransStep : 15;
    DitherMask = DISP_DitherLevelCells(k, g.Disappear);
    SnowClip c = ClipOf(CurLayer);
    SnowQuakeXLow = c.X0;
    SnowQuakeXHigh = c.X1;
    const DISP_Routine* rows = c.Quake ? (g.SpriteHasAlpha ? SnowDitherQuakeAlphaTable : SnowDitherQuakeTable)
                                       : (g.SpriteHasAlpha ? SnowDitherAlphaTable : SnowDitherTable);
    if (BackBuffer && g.SpritePixels) {
        for (u32 i = SnowDrawFirst; i < SnowDrawEnd && i < SNOW_PARTICLE_COUNT; i++) {
            const SnowParticleRec& p = SnowParticle[i];
            SnowSpan s;
            if (!Drawn(p) || !SpanOf(p, g, c, &s)) continue;
            SnowRowParticle = i;
            for (i32 r = s.R0; r < s.R1; r++) {
                i32 y = s.Y + r;
                u32 phase = (u32)y & 3;
                SnowRowScreen = y + g.SpriteH;
                SnowRowSprite = r;
                // A row with no lit cell is skipped whole (entry 0).
                DISP_Routine row = rows[DISP_DitherPattern(DitherMask, phase, 0) ? 1 + phase : 0];
                if (row) row();
            }
        }
    }
    if (k < 15) return;
    g.TransType = TRANS_CUT;
    g.TransRunning = 0;
    if (g.Disappear) g.Active = g.Disappear = 0;
}

// ---- fade and white ---------------------------------------------------------------------------------

void DISP_DrawSnowFade(void) {
    SnowGroupRec& g = Group();
    u32 level = TransStep < 255 ? TransStep : 255;
    u32 weight = level;
    if (g.Disappear) {
        TransStepInv = (i32)(255 - level);
        weight = (u32)TransStepInv;
    }
    SnowClip c = ClipOf(CurLayer);
    if (g.SpriteHasAlpha)
        EachRow(g, c, [weight](u32* d, const u32* s, const u8*, u32 n) { BlitKernels->FadeAlpha(d, s, n, weight); });
    else
        EachRow(g, c, [weight](u32* d, const u32* s, const u8*, u32 n) { BlitKernels->Blend(d, s, n, weight); });
    if (level < 255) return;
    g.TransType = TRANS_CUT;
    g.TransRunning = 0;
    if (g.Disappear) g.Active = 0;
}

void DISP_DrawSnowWhite(void) {
    SnowGroupRec& g = Group();
    u32 level = TransStep < 255 ? TransStep : 255;
    TransStepInv = (i32)(255 - level);
    // Coming in, the sprites rise out of white; going away they turn white.
    u32 raise = g.Disappear ? level : (u32)TransStepInv;
    SnowClip c = ClipOf(CurLayer);
    if (g.SpriteHasAlpha)
        EachRow(g, c, [raise](u32* d, const u32* s, const u8*, u32 n) { BlitKernels->WhiteAlpha(d, s, n, raise); });
    else
        EachRow(g, c, [raise](u32* d, const u32* s, const u8*, u32 n) { BlitKernels->White(d, s, n, raise); });
    if (level < 255) return;
    g.TransType = TRANS_CUT;
    g.TransRunning = 0;
    if (g.Disappear) g.Active = 0;
}

// ---- mask wipe -------------------------------------------------------------------------------------------

void DISP_DrawSnowMask(void) {
    SnowGroupRec& g = Group();
    MaskWipeStep w;
    w.Step = TransStep;
    w.Soft = g.TransSoft;
    w.Weight = g.TransSoft ? 256 / g.TransSoft : 256;
    const MaskWipeStep* pw = &w;
    SnowClip c = ClipOf(CurLayer);
    if (g.Disappear)
        EachRow(g, c, [pw, &g](u32* d, const u32* s, const u8* m, u32 n) {
            (g.SpriteHasAlpha ? BlitKernels->MaskOutAlpha : BlitKernels->MaskOut)(d, s, m, n, pw);
        });
    else
        EachRow(g, c, [pw, &g](u32* d, const u32* s, const u8* m, u32 n) {
            (g.SpriteHasAlpha ? BlitKernels->MaskInAlpha : BlitKernels->MaskIn)(d, s, m, n, pw);
        });
    if (TransStep <= g.TransRange) return;
    g.MaskInUse = 0;
    g.TransType = TRANS_CUT;
    g.TransRunning = 0;
    if (g.Disappear) g.Disappear = g.Active = 0;
}

// ---- the tables ---------------------------------------------------------------------------------------------

void DISP_FillSnowTables(void) {
    const DISP_Routine draw[TRANS_TYPE_COUNT] = {DISP_DrawSnowCut, DISP_DrawSnowDither, DISP_DrawSnowFade,
                                                 DISP_DrawSnowWhite, DISP_DrawSnowMask};
    const DISP_Routine plain[SNOW_DRAW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowSnow0, DISP_DitherRowSnow1,
                                                      DISP_DitherRowSnow2, DISP_DitherRowSnow3};
    const DISP_Routine alpha[SNOW_DRAW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowSnowA0, DISP_DitherRowSnowA1,
                                                      DISP_DitherRowSnowA2, DISP_DitherRowSnowA3};
    const DISP_Routine quake[SNOW_DRAW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowSnowQuake0,
                                                      DISP_DitherRowSnowQuake1, DISP_DitherRowSnowQuake2,
                                                      DISP_DitherRowSnowQuake3};
    const DISP_Routine quakeAlpha[SNOW_DRAW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowSnowQuakeA0,
                                                           DISP_DitherRowSnowQuakeA1, DISP_DitherRowSnowQuakeA2,
                                                           DISP_DitherRowSnowQuakeA3};
    memcpy(SnowDrawTable, draw, sizeof draw);
    memcpy(SnowDitherTable, plain, sizeof plain);
    memcpy(SnowDitherAlphaTable, alpha, sizeof alpha);
    memcpy(SnowDitherQuakeTable, quake, sizeof quake);
    memcpy(SnowDitherQuakeAlphaTable, quakeAlpha, sizeof quakeAlpha);
}
