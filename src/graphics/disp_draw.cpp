// The layer draw dispatcher: how one image slot of a layer is drawn.  It
// adds the sway to the pose, chooses between the plain blitters and the
// rasterisers of transformed layers, sets the clip window and the placement
// that the chosen routine reads, and puts the pose back.
//
// All clipping of the plain path is done here, once per slot: the part of
// the picture that lands inside the clip window, the screen and (for a mask
// wipe) the mask is worked out in 64 bits, whatever the layer's view, clip,
// quake and picture say, so that no blitter reads or writes outside the
// slot's pixels, the mask or the back buffer.
#include <cstdint>
#include <cstring>

#include "graphics/disp.h"
#include "raster/rast_globals.h"
#include "shell/sys_globals.h"

#define SCREEN_W 640
#define SCREEN_H 480

static i64 Max64(i64 a, i64 b) { return a > b ? a : b; }
static i64 Min64(i64 a, i64 b) { return a < b ? a : b; }

// A pointer to pixel `at` of a block, kept as a plain address: the
// placement pointers may lie outside the block when nothing is drawn.
template <typename T>
static T* At(T* base, i64 at) {
    return (T*)((uintptr_t)base + (uintptr_t)(at * (i64)sizeof(T)));
}

// A mask of zeros for a mask wipe whose mask is missing.
static u8 NoMask[MASK_BYTES];

const u32* DISP_SlotPixels(const LayerStateRec& l, const ImageSlotRec& s) {
    if (!s.Pixels || s.SubW <= 0 || s.SubH <= 0) return nullptr;
    u64 bytes = (u64)s.SubW * (u64)s.SubH * 4;
    uintptr_t p = (uintptr_t)s.Pixels;
    auto inside = [&](const u8* base, u64 size) {
        uintptr_t b = (uintptr_t)base;
        return base && p >= b && p - b <= size && bytes <= size - (p - b);
    };
    if (s.Allocated && inside(s.Buffer, s.BufferSize)) return s.Pixels;
    if (l.SerialAllocated && inside(l.SerialBuffer, l.SerialSize)) return s.Pixels;
    return nullptr;
}

// ---- the transformed path ---------------------------------------------------------------------

// The rasteriser of the layer's family and row parity for its transition,
// with ClipTop moved onto a row of that parity.
static RAST_Routine TransformedRoutine(const LayerStateRec& l, bool perspective) {
    u32 type = l.TransType < RAST_TABLE_SIZE ? l.TransType : (u32)TRANS_CUT;
    if (l.RowMode == 0) return (perspective ? PerspAllTable : AffineAllTable)[type];
    if (l.RowMode == 1) {
        if (ClipTop != 0 && (ClipTop & 1)) ClipTop++;
        return (perspective ? PerspEvenTable : AffineEvenTable)[type];
    }
    if (ClipTop == 0)
        ClipTop = 1;
    else if ((ClipTop & 1) == 0)
        ClipTop++;
    return (perspective ? PerspOddTable : AffineOddTable)[type];
}

static void DrawTransformed(const LayerStateRec& l) {
    // 1. The clip window in screen coordinates, kept on the screen.
    i64 left = 0, top = 0, right = SCREEN_W, end = SCREEN_H;
    if (l.ClipOn) {
        end = l.ClipTop;
        left = l.ClipX;
        top = (i64)l.ClipTop - l.ClipH;
        right = (i64)l.ClipX + l.ClipW;
    }
    left = Min64(Max64(left, 0), SCREEN_W);
    right = Min64(Max64(right, left), SCREEN_W);
    top = Min64(Max64(top, 0), SCREEN_H);
    end = Min64(Max64(end, top), SCREEN_H);
    ClipLeft = (i32)left;
    ClipTop = (i32)top;
    ClipRightEx = (i32)right;
    RowEnd = (i32)end;
    ClipRight = ClipRightEx - 1;
    ClipBottom = RowEnd;
    ClipBottomIn = RowEnd - 1;
    SpanClipLeft = ClipLeft;
    SpanClipRight = ClipRight;
    // 2. At depth 0 the layer is not drawn.
    if (l.PosZ == 0) return;
    // 3, 4. Affine without a turn about x or y, else perspective.
    bool perspective = l.RotX != 0 || l.RotY != 0;
    RAST_Routine draw = TransformedRoutine(l, perspective);
    if (perspective) {
        if (WrittenMap) memset(WrittenMap, 0, SCREEN_W * SCREEN_H);
        if (RowFullFlags) memset(RowFullFlags, 0, SCREEN_H);
    }
    bool odd = l.RowMode != 0 && l.RowMode != 1;
    ClipRowOffset = (odd ? ClipTop - 1 : ClipTop) * SCREEN_W;
    if (draw) draw();
}

// ---- the plain path ---------------------------------------------------------------------------

static void DrawPlain(const LayerStateRec& l, const ImageSlotRec& s) {
    BlitRectRec& b = BlitRect;
    b = BlitRectRec{};
    const u32* pixels = DISP_SlotPixels(l, s);
    i64 w = s.SubW, h = s.SubH;
    bool maskWipe = l.TransType == TRANS_MASK;

    // 1. Horizontal placement: d is the window column of the picture's
    // first column.
    i64 left, rightEx, x0, d;
    if (!l.QuakeActiveX) {
        left = l.ViewX0;
        rightEx = l.ViewX1;
        if (l.ClipOn) {
            left = (i64)l.ViewX0 + l.ClipX;
            rightEx = (i64)l.ViewX0 + l.ClipX + l.ClipW;
        }
        x0 = s.DrawX;
        d = x0 - left;
    } else {
        left = l.QuakeViewX0;
        rightEx = l.QuakeViewX1;
        if (l.ClipOn) {
            left = (i64)l.QuakeViewX0 + l.ClipX;
            rightEx = (i64)l.QuakeViewX0 + l.ClipX + l.ClipW;
        }
        // The picture moves right by the offset on side 0, left on side 1.
        i64 q = l.QuakeSideX == 0 ? left - l.QuakeOffsetX : left + l.QuakeOffsetX;
        x0 = s.QuakeDrawX;
        d = x0 - q;
    }
    i64 skip = d < 0 ? -d : 0;
    i64 width = x0 + w < rightEx ? w - skip : rightEx - x0 - skip;
    if (l.QuakeActiveX && l.QuakeSideX == 0 && !(x0 + w < rightEx)) width -= l.QuakeOffsetX;
    ClipLeft = DISP_Wrap(left);
    ClipRightEx = DISP_Wrap(rightEx);
    // No pixel at or right of the window's right edge (the quake's offset
    // included), none off the screen, none outside the mask.
    i64 screenX = l.ClipOn ? l.ClipX : 0;
    i64 colFirst = d + skip, colEnd = Min64(colFirst + width, rightEx - left);
    colEnd = Min64(colEnd, SCREEN_W - screenX);
    colFirst = Max64(colFirst, -screenX);
    if (maskWipe) colEnd = Min64(colEnd, MASK_WIDTH);
    skip += colFirst - (d + skip);
    width = colEnd - colFirst;

    // 2. Vertical placement: k = y - top is the window row of layer row y,
    // drawn for k in [kLow, kHigh).
    i64 top, bottom, y0, rowTop, kLow = 0, kHigh;
    if (!l.QuakeActiveY) {
        top = l.ViewY0;
        bottom = l.ViewY1;
        if (l.ClipOn) {
            top = (i64)l.ClipTop - l.ClipH + l.ViewY0;
            bottom = (i64)l.ClipTop + l.ViewY0;
        }
        y0 = s.DrawY;
        rowTop = top;
        kHigh = bottom - top;
    } else {
        top = l.QuakeViewY0;
        bottom = l.QuakeViewY1;
        if (l.ClipOn) {
            top = (i64)l.ClipTop - l.ClipH + l.QuakeViewY0;
            bottom = (i64)l.ClipTop + l.QuakeViewY0;
        }
        i64 off = l.QuakeOffsetY;
        rowTop = l.QuakeSideY == 0 ? top - off : top + off;
        y0 = s.QuakeDrawY;
        QuakeRowTop = DISP_Wrap(rowTop);
        // The band that the shaken picture uncovers keeps what lies below:
        // at the bottom of the window on side 0, at the top on side 1.
        if (l.QuakeSideY == 0) {
            kHigh = bottom - off - rowTop;
            kLow = off;
        } else {
            kHigh = Min64(bottom + off - rowTop, l.QuakeRowY);
        }
    }
    ClipTop = DISP_Wrap(top);
    ClipBottom = DISP_Wrap(bottom);
    i64 screenRow = l.ClipOn ? (i64)l.ClipTop - l.ClipH : 0;
    i64 shift = y0 - rowTop;  // window row of image row 0
    kLow = Max64(Max64(kLow, shift), Max64(0, -screenRow));
    kHigh = Min64(Min64(kHigh, shift + h), SCREEN_H - screenRow);
    if (maskWipe) kHigh = Min64(kHigh, MASK_HEIGHT);

    // The placement values, and the rectangle the blitters walk.
    BlitWidth = width > 0 ? DISP_Wrap(width) : 0;
    BlitSrc = pixels ? At(pixels, skip) : nullptr;
    BlitDst = At(BackBuffer, screenRow * SCREEN_W + screenX + colFirst);
    MaskRow = l.MaskPtr ? At((const u8*)l.MaskPtr, colFirst) : nullptr;
    if (pixels && BackBuffer && width > 0 && kHigh > kLow) {
        b.Rows = (i32)(kHigh - kLow);
        b.Width = (i32)width;
        b.SrcRow = (i32)(kLow - shift);
        b.SrcCol = (i32)skip;
        b.WinRow = (i32)kLow;
        b.WinCol = (i32)colFirst;
        b.ScreenRow = (i32)(screenRow + kLow);
        b.ScreenCol = (i32)(screenX + colFirst);
        b.Pitch = s.SubW;
        b.Pixels = pixels;
        b.Mask = l.MaskPtr ? l.MaskPtr : NoMask;
    }
    // The blitter runs even when nothing lands on the screen: it also ends
    // the page change.
    u32 type = l.TransType < TRANS_TYPE_COUNT ? l.TransType : (u32)TRANS_CUT;
    DISP_Routine blit = (l.QuakeActiveY ? QuakeBlitTable : PlainBlitTable)[type];
    if (blit) blit();
}

void DISP_DrawLayer(void) {
    if (CurLayer >= LAYER_COUNT || CurSlot >= SLOT_COUNT) return;
    LayerStateRec& l = LayerState[CurLayer];
    const ImageSlotRec& s = ImageSlot[CurSlot];
    // 1. The sway moves the pose while the layer is drawn.
    SavedPosX = l.PosX;
    SavedPosY = l.PosY;
    SavedPosZ = l.PosZ;
    if (l.SwayActiveX) l.PosX = DISP_Wrap(l.SwaySignX == 1 ? (i64)l.PosX + l.SwayOffsetX : (i64)l.PosX - l.SwayOffsetX);
    if (l.SwayActiveY) l.PosY = DISP_Wrap(l.SwaySignY == 1 ? (i64)l.PosY + l.SwayOffsetY : (i64)l.PosY - l.SwayOffsetY);
    if (l.SwayActiveZ) l.PosZ = DISP_Wrap(l.SwaySignZ == 1 ? (i64)l.PosZ + l.SwayOffsetZ : (i64)l.PosZ - l.SwayOffsetZ);
    // 2 to 4. A moved, turned, zoomed or row-interleaved layer goes to the
    // rasterisers.
    bool transformed = l.PosX != 0 || l.PosY != 0 || l.PosZ != l.Focal || l.RotX != 0 || l.RotY != 0 ||
                       l.RotZ != 0 || l.RowMode != 0;
    if (transformed)
        DrawTransformed(l);
    else
        DrawPlain(l, s);
    // 5.
    l.PosX = SavedPosX;
    l.PosY = SavedPosY;
    l.PosZ = SavedPosZ;
}
