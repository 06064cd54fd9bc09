// The user-interface sheet "TALVEK35.BPX": decoded into image slot 0 and cut
// into the sixteen pieces of the message window, its buttons, the wait icon
// and the choice bars at the rectangles of the configuration's UiGeometry,
// with the extent of the message-window group derived from the same values.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphics/disp.h"
#include "graphics/disp_message.h"
#include "platform/os_dialog.h"
#include "platform/os_misc.h"
#include "shell/sys_globals.h"

namespace {

// One piece to cut: where it goes and its rectangle in the sheet (x from the
// left, Row the memory row of its bottom line counted from the bottom of a
// 640 by 480 sheet).
struct SheetCut {
    UiPiece* Piece;
    i32 X, Row, W, H;
};

SheetCut RectCut(UiPiece* piece, const UiRect& r) {
    return {piece, r.Left, 480 - (i32)r.Bottom, (i32)r.Right - r.Left, (i32)r.Bottom - r.Top};
}

SheetCut BarCut(UiPiece* piece, u16 left, u16 right, const UiChoiceBar& b) {
    return {piece, left, 480 - (i32)b.Bottom, (i32)right - left, (i32)b.Bottom - b.Top};
}

// The pieces in the order they are cut; the left end of the name plate only
// when the configuration uses it.  Returns the number of cuts.
u32 ListCuts(SheetCut* cuts) {
    const UiGeometryRec& g = UiGeometry;
    const UiChoiceBar& n = g.ChoiceBarSrc;
    const UiChoiceBar& h = g.ChoiceHiBarSrc;
    u32 k = 0;
    if (NamePlateLeftUsed) cuts[k++] = RectCut(&NamePlateLeft, g.NamePlateLeftSrc);
    cuts[k++] = RectCut(&NamePlateMid, g.NamePlateMidSrc);
    cuts[k++] = RectCut(&NamePlateExtra, g.NamePlateExtraSrc);
    cuts[k++] = RectCut(&NamePlateRight, g.NamePlateRightSrc);
    cuts[k++] = RectCut(&MsgFrame, g.MsgFrameSrc);
    cuts[k++] = RectCut(&MsgButtonA, g.MsgButtonASrc);
    cuts[k++] = RectCut(&MsgButtonAHot, g.MsgButtonAHotSrc);
    cuts[k++] = RectCut(&MsgButtonB, g.MsgButtonBSrc);
    cuts[k++] = RectCut(&MsgButtonBHot, g.MsgButtonBHotSrc);
    // Eight square frames side by side from x 0.
    cuts[k++] = {&WaitIconStrip, 0, (i32)WaitIconSheetRow, 8 * (i32)FontSize, (i32)FontSize};
    cuts[k++] = BarCut(&ChoiceLeft, n.LeftEndLeft, n.LeftEndRight, n);
    cuts[k++] = BarCut(&ChoiceMid, n.MidLeft, n.MidRight, n);
    cuts[k++] = BarCut(&ChoiceRight, n.RightEndLeft, n.RightEndRight, n);
    cuts[k++] = BarCut(&ChoiceHiLeft, h.LeftEndLeft, h.LeftEndRight, h);
    cuts[k++] = BarCut(&ChoiceHiMid, h.MidLeft, h.MidRight, h);
    cuts[k++] = BarCut(&ChoiceHiRight, h.RightEndLeft, h.RightEndRight, h);
    return k;
}

// What the decoded sheet holds: the whole canvas in modes 0, 2, 6, 7 (zero
// outside the stored part) or, in modes 1 and 3, the stored part alone.
// Base is its first pixel, X and Row its place in the sheet.
struct SheetPixels {
    const u32* Base;
    i64 X, Row, W, H;
    u32 Pitch;
};

// The cut lies inside what was decoded (an empty one reads nothing).
bool CutFits(const SheetCut& c, const SheetPixels& px) {
    if (c.W <= 0 || c.H <= 0) return true;
    i64 x = (i64)c.X - px.X, y = (i64)c.Row - px.Row;
    return x >= 0 && y >= 0 && x + c.W <= px.W && y + c.H <= px.H;
}

// Copies the part of the cut that lies inside what was decoded into the
// piece, whose other pixels stay zero.
void CopyCut(const SheetCut& c, const SheetPixels& px, u32* piece) {
    i64 x0 = c.X > px.X ? c.X : px.X, x1 = (i64)c.X + c.W < px.X + px.W ? (i64)c.X + c.W : px.X + px.W;
    i64 y0 = c.Row > px.Row ? c.Row : px.Row, y1 = (i64)c.Row + c.H < px.Row + px.H ? (i64)c.Row + c.H : px.Row + px.H;
    if (x0 >= x1 || y0 >= y1) return;
    for (i64 y = y0; y < y1; y++)
        memcpy(piece + (size_t)(y - c.Row) * c.W + (x0 - c.X), px.Base + (size_t)(y - px.Row) * px.Pitch + (x0 - px.X),
               (size_t)(x1 - x0) * 4);
}

void FreePiece(UiPiece* p) {
    OS_VirtualFree(p->Buffer);
    *p = UiPiece{};
}

void ShowSheetError(void) {
    OS_MessageBox(0,
                  "ＴＡＬＶＥＫ３４.ＢＰＸの読み込みに失敗しました｡\n\n"
                  "正しくインストールできなかったか､インストール後にファイルが壊れてしまったようです｡\n"
                  "スキャンディスクなどでインストールするドライブをチェックした後､再インストールしてください｡",
                  "ERROR - TALVEK35.BPX", MB_OK);
}

i32 Min(std::initializer_list<i32> v) {
    i32 m = *v.begin();
    for (i32 x : v) m = x < m ? x : m;
    return m;
}
i32 Max(std::initializer_list<i32> v) {
    i32 m = *v.begin();
    for (i32 x : v) m = x > m ? x : m;
    return m;
}

// The limit of the group's corner on one axis: 0 when the group is wider
// than the screen, so that a drag never wraps round.
u16 MoveLimit(i32 corner, i32 far, i32 screen) {
    i32 v = corner - far + screen;
    return (u16)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

void ComputeExtent(void) {
    const UiGeometryRec& g = UiGeometry;
    const UiPieceSizeRec& left = UiPieceSize[UIPIECE_NAMEPLATE_LEFT];
    const UiPieceSizeRec& mid = UiPieceSize[UIPIECE_NAMEPLATE_MID];
    const UiPieceSizeRec& frame = UiPieceSize[UIPIECE_MSGFRAME];
    i32 x = Min({g.NameTextX, g.NameBoxX, g.NamePlateLeftPos.X, g.NamePlateMidPos.X, g.MsgTextPos.X, g.MsgPanelA.X,
                 g.MsgFramePos.X});
    // An unused left end keeps its x in the group but not its y.
    i32 y = Min({g.NameBoxY, g.NameTextY, NamePlateLeftUsed ? (i32)g.NamePlateLeftPos.Y : (i32)g.NameBoxY,
                 g.NamePlateMidPos.Y, g.MsgTextPos.Y, g.MsgPanelA.Y, g.MsgFramePos.Y});
    i32 right = Max({g.NameBoxX, g.NamePlateLeftPos.X + left.Width, g.NamePlateMidPos.X + mid.Width,
                     g.MsgPanelA.X + g.MsgPanelA.W, g.MsgFramePos.X + frame.Width});
    i32 bottom = Max({g.NameBoxY + g.NameBoxHeight, g.NameTextY + FontSize + 1, g.NamePlateLeftPos.Y + left.Height,
                      g.NamePlateMidPos.Y + mid.Height, g.MsgPanelA.Y + g.MsgPanelA.H, g.MsgFramePos.Y + frame.Height});
    MsgWindowX = (u16)x;
    MsgWindowY = (u16)y;
    MsgWindowMaxX = MoveLimit(x, right, 640);
    MsgWindowMaxY = MoveLimit(y, bottom, 480);
}

}  // namespace

void DISP_FreeSheetPieces(void) {
    for (UiPiece* p : {&NamePlateLeft, &NamePlateMid, &NamePlateExtra, &NamePlateRight, &MsgFrame, &MsgButtonA,
                       &MsgButtonAHot, &MsgButtonB, &MsgButtonBHot, &WaitIconStrip, &ChoiceLeft, &ChoiceMid,
                       &ChoiceRight, &ChoiceHiLeft, &ChoiceHiMid, &ChoiceHiRight})
        FreePiece(p);
}

u32 DISP_CutSheet(const u8* file, u32 size) {
    // Decoded into slot 0, whose stored part stays the header's in every
    // mode; the slot's buffer is cleared first, so that a whole canvas is
    // zero outside its stored part whatever the slot showed before.
    BpxHeader h = {};
    BpxPicture pic;
    u32 ok = DISP_CheckPicture(file, size, &pic) == BPX_OK && DISP_GrowSlotBuffer(0, (u64)pic.PixelCount * 4);
    ImageSlotRec& s = ImageSlot[0];
    if (ok) memset(s.Buffer, 0, (size_t)pic.PixelCount * 4);
    ok = ok && DISP_TakePicture(0, &UnpackGameParams, file, size) == BPX_OK && DISP_ReadBpxHeader(file, size, &h);
    UnpackGameParams.Busy = 0;
    SheetCut cuts[16];
    u32 count = 0;
    SheetPixels px = {};
    if (ok) {
        s.SubX = h.SubX;
        s.SubY = h.SubY;
        s.SubW = h.SubW;
        s.SubH = h.SubH;
        // A cut of a whole canvas reads it, zero outside it, anywhere on a
        // sheet of at least the screen's size; a stored part kept alone
        // must hold every piece.  Nothing is cut unless every piece fits.
        SheetPixels area = {};
        if (pic.WholeCanvas) {
            px = {s.Pixels, 0, 0, s.Width, s.Height, (u32)s.Width};
            area = {nullptr, 0, 0, s.Width > 640 ? s.Width : 640, s.Height > 480 ? s.Height : 480, 0};
        } else {
            px = area = {s.Pixels, h.SubX, h.SubY, h.SubW, h.SubH, h.SubW};
        }
        count = ListCuts(cuts);
        for (u32 k = 0; k < count && ok; k++) ok = CutFits(cuts[k], area);
    }
    // New buffers first, so that a failure leaves the pieces as they were.
    UiPiece made[16] = {};
    for (u32 k = 0; k < count && ok; k++) {
        const SheetCut& c = cuts[k];
        if (c.W <= 0 || c.H <= 0) continue;
        made[k].Size = (u32)c.W * (u32)c.H * 4;
        made[k].Buffer = made[k].Draw = (u32*)OS_VirtualAlloc(made[k].Size);
        if (!made[k].Buffer) ok = 0;
    }
    // The slot keeps its buffer for later pictures.
    s.Present = 0;
    if (!ok) {
        for (UiPiece& p : made) FreePiece(&p);
        return 0;
    }
    DISP_FreeSheetPieces();
    for (u32 k = 0; k < count; k++) {
        const SheetCut& c = cuts[k];
        *c.Piece = made[k];
        if (!made[k].Buffer) continue;
        // Row i of the piece is memory row c.Row + i of the sheet.
        CopyCut(c, px, made[k].Buffer);
    }
    ComputeExtent();
    return 1;
}

u32 SYS_LoadSystemSheet(void) {
    // 1. The file, whole, as the game thread's loads read files.
    int n = snprintf(PathBuffer, sizeof PathBuffer, "%sTALVEK35.BPX", BpxFolder);
    i64 size = -1;
    if (n > 0 && (size_t)n < sizeof PathBuffer) size = DISP_ReadFile(PathBuffer, &GameLoadBuffer, &UnpackGameParams);
    UnpackGameParams.Busy = 0;
    // 2 to 5.
    if (size < 0 || !DISP_CutSheet(GameLoadBuffer.Data, (u32)size)) {
        ShowSheetError();
        return 0;
    }
    SUB_WindowColor();
    return 1;
}
