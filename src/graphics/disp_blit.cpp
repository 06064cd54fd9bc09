// The plain layer blitters: one routine per transition style, and a twin of
// each for a layer whose vertical quake runs.  Each walks the rows that the
// dispatcher placed and clipped (BlitRect), draws them with the style's
// rule through the row kernels of the processor, and then ends the layer's
// page change when the level is the last.
//
// The quake twins differ from the plain routines only in their row walk,
// which the dispatcher has already turned into the rows to draw (the band
// that the shaken picture uncovers left out), so both share the code.
#include <cstring>

#include "graphics/disp.h"
#include "shell/sys_globals.h"

const u8 DISP_DitherCells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};

u16 DISP_DitherLevelCells(u32 level, u32 outgoing) {
    return (u16)(outgoing ? 0xFFFFu << (level + 1) : (2u << level) - 1);
}

u32 DISP_DitherPattern(u32 cells, u32 phase, i32 x) {
    u32 pattern = 0;
    for (u32 j = 0; j < 4; j++)
        if (cells >> DISP_DitherCells[phase & 3][(u32)(x + (i32)j) & 3] & 1) pattern |= 1u << j;
    return pattern;
}

static u32* DstRow(i32 i) {
    const BlitRectRec& b = BlitRect;
    return BackBuffer + (i64)(b.ScreenRow + i) * 640 + b.ScreenCol;
}

static const u32* SrcRow(i32 imageRow) {
    const BlitRectRec& b = BlitRect;
    return b.Pixels + (i64)imageRow * b.Pitch + b.SrcCol;
}

// ---- the end of the page change ------------------------------------------------------------

// The incoming page has arrived: the old page is emptied and becomes the
// other page.  A slot that is itself the current page (a transition
// committed without a new picture) keeps its picture.
void DISP_EndIncoming(u32 how) {
    LayerStateRec& l = LayerState[CurLayer];
    u16 old = (u16)(2 * CurLayer + (l.Page & 1));
    if (old != CurSlot) {
        if ((how & PAGE_END_SERIAL) && l.AnimRunning && l.SerialSlot == old) DISP_ReleaseSerial(CurLayer);
        ImageSlotRec& o = ImageSlot[old];
        o.Present = o.Outgoing = o.FlipAtEnd = o.TransProgress = o.Shown = 0;
    }
    ImageSlot[CurSlot].TransProgress = 0;
    if (old != CurSlot) l.Page = 1 - l.Page;
    if (how & PAGE_END_TYPE) l.TransType = TRANS_CUT;
    if (how & PAGE_END_MASK_FREE) l.MaskInUse = 0;
    if (how & PAGE_END_MASK_KEPT) l.MaskInUse = 1;
}

// The outgoing page has gone: hidden, or, with its FlipAtEnd, left present
// while the other page becomes the shown one.
void DISP_EndOutgoing(u32 how) {
    LayerStateRec& l = LayerState[CurLayer];
    ImageSlotRec& s = ImageSlot[CurSlot];
    if ((how & PAGE_END_SERIAL) && l.AnimRunning && l.SerialSlot == CurSlot) DISP_ReleaseSerial(CurLayer);
    if (s.FlipAtEnd) {
        s.FlipAtEnd = 0;
        l.Page = 1 - l.Page;
    } else {
        s.Present = 0;
    }
    s.Outgoing = s.TransProgress = s.Shown = 0;
    if (how & PAGE_END_TYPE) l.TransType = TRANS_CUT;
}

void DISP_EndOfChange(u32 style, u32 outHow, u32 inHow) {
    ImageSlotRec& s = ImageSlot[CurSlot];
    bool last = false;
    switch (style) {
        case TRANS_CUT: last = s.TransProgress != 0; break;
        case TRANS_DITHER: last = TransStep >= 15; break;
        case TRANS_FADE:
        case TRANS_WHITE: last = TransStep >= 255; break;
        case TRANS_MASK: last = TransStep > LayerState[CurLayer].TransRange; break;
    }
    if (!last) {
        if (style == TRANS_DITHER || style == TRANS_MASK) s.TransProgress = TransStep > 1 ? TransStep : 1;
        return;
    }
    if (s.Outgoing)
        DISP_EndOutgoing(outHow);
    else
        DISP_EndIncoming(inHow);
}

static void EndOfChange(u32 style) {
    const u32 how = PAGE_END_TYPE | PAGE_END_SERIAL;
    DISP_EndOfChange(style, how, how | (style == TRANS_MASK ? PAGE_END_MASK_FREE : 0));
}

// ---- the five styles ---------------------------------------------------------------------------

static void BlitCut(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot];
    const BlitRectRec& b = BlitRect;
    if (!s.Outgoing) {
        for (i32 i = 0; i < b.Rows; i++) {
            if (s.HasAlpha)
                BlitKernels->Alpha(DstRow(i), SrcRow(b.SrcRow + i), (u32)b.Width);
            else
                memcpy(DstRow(i), SrcRow(b.SrcRow + i), (size_t)b.Width * 4);
        }
    }
    EndOfChange(TRANS_CUT);
}

// A dither row: pixel x is drawn when the cell of its window column is
// among the cells of DitherMask.
static void DitherRow(u32 phase, bool alpha) {
    const BlitRectRec& b = BlitRect;
    u32 pattern = DISP_DitherPattern(DitherMask, phase, b.WinCol);
    u32* dst = DstRow(DitherScreenRow - b.WinRow);
    const u32* src = SrcRow(DitherSrcRow);
    if (alpha)
        BlitKernels->DitherAlpha(dst, src, (u32)b.Width, pattern);
    else
        BlitKernels->Dither(dst, src, (u32)b.Width, pattern);
}

void DISP_DitherRowLayer0(void) { DitherRow(0, false); }
void DISP_DitherRowLayer1(void) { DitherRow(1, false); }
void DISP_DitherRowLayer2(void) { DitherRow(2, false); }
void DISP_DitherRowLayer3(void) { DitherRow(3, false); }
void DISP_DitherRowLayerA0(void) { DitherRow(0, true); }
void DISP_DitherRowLayerA1(void) { DitherRow(1, true); }
void DISP_DitherRowLayerA2(void) { DitherRow(2, true); }
void DISP_DitherRowLayerA3(void) { DitherRow(3, true); }

static void BlitDither(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot];
    const BlitRectRec& b = BlitRect;
    u32 level = TransStep < 15 ? TransStep : 15;
    DitherMask = DISP_DitherLevelCells(level, s.Outgoing);
    const DISP_Routine* rows = s.HasAlpha ? DitherRowLayerAlphaTable : DitherRowLayerTable;
    for (i32 i = 0; i < b.Rows; i++) {
        i32 k = b.WinRow + i;
        u32 phase = (u32)k & 3;
        DitherScreenRow = k;
        DitherSrcRow = b.SrcRow + i;
        // A row none of whose cells is drawn is skipped whole (entry 0).
        DISP_Routine row = rows[DISP_DitherPattern(DitherMask, phase, 0) ? 1 + phase : 0];
        if (row) row();
    }
    EndOfChange(TRANS_DITHER);
}

static void BlitFade(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot];
    const BlitRectRec& b = BlitRect;
    u32 step = TransStep < 255 ? TransStep : 255;
    u32 level = step;
    if (s.Outgoing) {
        TransStepInv = (i32)(255 - step);
        level = (u32)TransStepInv;
    }
    for (i32 i = 0; i < b.Rows; i++) {
        if (s.HasAlpha)
            BlitKernels->FadeAlpha(DstRow(i), SrcRow(b.SrcRow + i), (u32)b.Width, level);
        else
            BlitKernels->Blend(DstRow(i), SrcRow(b.SrcRow + i), (u32)b.Width, level);
    }
    EndOfChange(TRANS_FADE);
}

static void BlitWhite(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot];
    const BlitRectRec& b = BlitRect;
    u32 step = TransStep < 255 ? TransStep : 255;
    TransStepInv = (i32)(255 - step);
    // The incoming page rises out of white, the outgoing one turns white.
    u32 raise = s.Outgoing ? step : (u32)TransStepInv;
    for (i32 i = 0; i < b.Rows; i++) {
        if (s.HasAlpha)
            BlitKernels->WhiteAlpha(DstRow(i), SrcRow(b.SrcRow + i), (u32)b.Width, raise);
        else
            BlitKernels->White(DstRow(i), SrcRow(b.SrcRow + i), (u32)b.Width, raise);
    }
    EndOfChange(TRANS_WHITE);
}

static void BlitMask(void) {
    const ImageSlotRec& s = ImageSlot[CurSlot];
    const LayerStateRec& l = LayerState[CurLayer];
    const BlitRectRec& b = BlitRect;
    MaskWipeStep w;
    w.Step = TransStep;
    w.Soft = l.TransSoft;
    w.Weight = l.TransSoft ? 256 / l.TransSoft : 256;
    for (i32 i = 0; i < b.Rows; i++) {
        const u8* m = b.Mask + (i64)(b.WinRow + i) * MASK_WIDTH + b.WinCol;
        u32* dst = DstRow(i);
        const u32* src = SrcRow(b.SrcRow + i);
        if (s.Outgoing)
            (s.HasAlpha ? BlitKernels->MaskOutAlpha : BlitKernels->MaskOut)(dst, src, m, (u32)b.Width, &w);
        else
            (s.HasAlpha ? BlitKernels->MaskInAlpha : BlitKernels->MaskIn)(dst, src, m, (u32)b.Width, &w);
    }
    EndOfChange(TRANS_MASK);
}

void DISP_BlitCut(void) { BlitCut(); }
void DISP_BlitDither(void) { BlitDither(); }
void DISP_BlitFade(void) { BlitFade(); }
void DISP_BlitWhite(void) { BlitWhite(); }
void DISP_BlitMask(void) { BlitMask(); }
void DISP_BlitQuakeCut(void) { BlitCut(); }
void DISP_BlitQuakeDither(void) { BlitDither(); }
void DISP_BlitQuakeFade(void) { BlitFade(); }
void DISP_BlitQuakeWhite(void) { BlitWhite(); }
void DISP_BlitQuakeMask(void) { BlitMask(); }

void DISP_FillBlitTables(void) {
    PlainBlitTable[TRANS_CUT] = DISP_BlitCut;
    PlainBlitTable[TRANS_DITHER] = DISP_BlitDither;
    PlainBlitTable[TRANS_FADE] = DISP_BlitFade;
    PlainBlitTable[TRANS_WHITE] = DISP_BlitWhite;
    PlainBlitTable[TRANS_MASK] = DISP_BlitMask;
    QuakeBlitTable[TRANS_CUT] = DISP_BlitQuakeCut;
    QuakeBlitTable[TRANS_DITHER] = DISP_BlitQuakeDither;
    QuakeBlitTable[TRANS_FADE] = DISP_BlitQuakeFade;
    QuakeBlitTable[TRANS_WHITE] = DISP_BlitQuakeWhite;
    QuakeBlitTable[TRANS_MASK] = DISP_BlitQuakeMask;
    const DISP_Routine opaque[DITHER_ROW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowLayer0, DISP_DitherRowLayer1,
                                                        DISP_DitherRowLayer2, DISP_DitherRowLayer3};
    const DISP_Routine alpha[DITHER_ROW_TABLE_SIZE] = {DISP_NoTransition, DISP_DitherRowLayerA0, DISP_DitherRowLayerA1,
                                                       DISP_DitherRowLayerA2, DISP_DitherRowLayerA3};
    memcpy(DitherRowLayerTable, opaque, sizeof opaque);
    memcpy(DitherRowLayerAlphaTable, alpha, sizeof alpha);
    BlitKernels = DISP_BestKernelSet();
}
