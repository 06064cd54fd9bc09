// The message window: its colour and layout, the name plate, the panels and
// frame with the typewriter text and the two backlog buttons, the click-wait
// icon, the restores of their rectangles from the layer cache, and the
// moving of the whole group by dragging.
#include <cstring>
#include <initializer_list>

#include "graphics/disp_message.h"
#include "graphics/disp_screen.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_menu.h"

namespace {

// The pieces with their configured sizes.
PieceView RectPiece(const UiPiece& p, UiPieceIndex k) { return DISP_Piece(p, UiPieceSize[k].Width, UiPieceSize[k].Height); }
PieceView PlateLeft(void) {
    return NamePlateLeftUsed ? RectPiece(NamePlateLeft, UIPIECE_NAMEPLATE_LEFT) : PieceView{nullptr, 0, 0};
}
PieceView PlateMid(void) { return RectPiece(NamePlateMid, UIPIECE_NAMEPLATE_MID); }
PieceView PlateExtra(void) { return RectPiece(NamePlateExtra, UIPIECE_NAMEPLATE_EXTRA); }
PieceView PlateRight(void) { return RectPiece(NamePlateRight, UIPIECE_NAMEPLATE_RIGHT); }
PieceView Frame(void) { return RectPiece(MsgFrame, UIPIECE_MSGFRAME); }
PieceView ButtonA(void) { return RectPiece(MsgButtonA, UIPIECE_BUTTON_A); }
PieceView ButtonAHot(void) { return RectPiece(MsgButtonAHot, UIPIECE_BUTTON_A_HOT); }
PieceView ButtonB(void) { return RectPiece(MsgButtonB, UIPIECE_BUTTON_B); }
PieceView ButtonBHot(void) { return RectPiece(MsgButtonBHot, UIPIECE_BUTTON_B_HOT); }
PieceView IconStrip(void) { return DISP_Piece(WaitIconStrip, 8u * FontSize, FontSize); }

// The text of the backlog is dimmed: names to 191/256, text to 204/256.
u32 CellColor(u32 color, u32 dim) { return BacklogActive ? DISP_ScaleColor(color, dim) : color; }

// The shadow or the colour pass over the cells of the live name and page.
void DrawNameCells(bool shadow) {
    const u32 f = FontSize, h = HalfCellWidth, stride = 20 * f;
    const u8* map = NameCoverage && (u64)f * stride <= NameCoverageBytes ? NameCoverage : nullptr;
    for (u32 i = NameStart, k = 0; i < NameEnd && i < NAME_GLYPH_COUNT;) {
        const GlyphRec& g = NameGlyphs[i];
        u32 step = g.Kind == GLYPH_DOUBLE || g.Kind == GLYPH_BLANK_FULL ? 2 : 1;
        i32 w = g.Kind == GLYPH_DOUBLE ? (i32)f : g.Kind == GLYPH_SINGLE ? (i32)h : 0;
        u32 col = k * h;
        if (w && map && col < stride) {
            if ((u32)w > stride - col) w = (i32)(stride - col);
            i64 x = (i64)MsgLayout.NameX + col, y = MsgLayout.NameY;
            if (shadow)
                DISP_DrawCoverage(map + col, stride, w, (i32)f, x + 1, y + 1, 0, true);
            else
                DISP_DrawCoverage(map + col, stride, w, (i32)f, x, y, CellColor(g.Color, 0xBF), false);
        }
        i += step;
        k += step;
    }
}

void DrawTextCells(u32 shown, bool shadow) {
    const u32 f = FontSize, h = HalfCellWidth, lineCells = MsgLineCells, lines = MsgLinesPerPage;
    const u32 stride = TextCoverageRowBytes, blockBytes = f * stride;
    if (!TextCoverage || !lineCells) return;
    for (u32 i = 0; i < shown && TextStart + i < TEXT_GLYPH_COUNT;) {
        const GlyphRec& g = TextGlyphs[TextStart + i];
        u32 step = g.Kind == GLYPH_DOUBLE || g.Kind == GLYPH_BLANK_FULL ? 2 : 1;
        i32 w = g.Kind == GLYPH_DOUBLE ? (i32)f : g.Kind == GLYPH_SINGLE ? (i32)h : 0;
        u32 line = i / lineCells, col = (i % lineCells) * h;
        if (w && line < lines && col < stride && (u64)(lines - line) * blockBytes <= TextCoverageBytes) {
            if ((u32)w > stride - col) w = (i32)(stride - col);
            const u8* cov = TextCoverage + (size_t)(lines - 1 - line) * blockBytes + col;
            i64 x = (i64)MsgLayout.TextX + col, y = (i64)MsgLayout.TextY + (i64)line * (f + 1);
            if (shadow)
                DISP_DrawCoverage(cov, stride, w, (i32)f, x + 1, y + 1, 0, true);
            else
                DISP_DrawCoverage(cov, stride, w, (i32)f, x, y, CellColor(g.Color, 0xCC), false);
        }
        i += step;
    }
}

// Half cells the typewriter passes over from cell i of the page.
u32 RevealStep(u32 i) {
    if (TextStart + i >= TEXT_GLYPH_COUNT) return 1;
    u8 kind = TextGlyphs[TextStart + i].Kind;
    if (kind == GLYPH_BLANK_FULL || kind == GLYPH_DOUBLE) return 2;
    if (kind != GLYPH_FILLER) return 1;
    u32 n = 0;
    while (TextStart + i + n < TEXT_GLYPH_COUNT && i + n < TextCellsDrawn &&
           TextGlyphs[TextStart + i + n].Kind == GLYPH_FILLER)
        n++;
    return n ? n : 1;
}

// The top-left of the square of the wait icon.
void IconPlace(i64* x, i64* y) {
    const u32 lineCells = MsgLineCells;
    u32 line = lineCells ? TextCellsDrawn / lineCells : 0, col = lineCells ? TextCellsDrawn % lineCells : 0;
    if (lineCells && col == lineCells - 1) {
        col = 0;
        line++;
    }
    *x = (i64)MsgLayout.TextX + (i64)col * HalfCellWidth;
    *y = (i64)MsgLayout.TextY + (i64)line * (FontSize + 1);
}

// Copies the icon's square (its part on the screen) between the back buffer
// and the save-under.
void IconSquare(i64 x, i64 y, bool save) {
    ScreenRect r;
    u32 f = FontSize;
    if (!WaitIconSave || !BackBuffer || (u64)f * f * 4 > WaitIconSaveBytes || !DISP_ClipRect(x, y, f, f, &r)) return;
    for (i32 sy = r.Y0; sy < r.Y1; sy++) {
        u32* screen = DISP_ScreenPixel(BackBuffer, r.X0, sy);
        u32* kept = WaitIconSave + (size_t)(sy - y) * f + (r.X0 - x);
        size_t n = (size_t)(r.X1 - r.X0) * 4;
        if (save)
            memcpy(kept, screen, n);
        else
            memcpy(screen, kept, n);
    }
}

// Each button's normal and hot pieces share the bottom-left corner of the
// normal piece placed at the configured position.
void PlaceButton(const UiPos& pos, const PieceView& normal, const PieceView& hot, i32* x, i32* y, i32* hx,
                 i32* hy) {
    *x = *hx = pos.X;
    *y = pos.Y;
    *hy = pos.Y + normal.H - hot.H;
}

// Moves the group's positions on one axis by up to n pixels toward 0 (dir
// 0) or toward the limit, never past either; the first position is the
// group's reference, which the limit is for.
void MoveGroup(i32 n, u32 dir, i32 limit, std::initializer_list<u16*> group) {
    i32 at = **group.begin(), d;
    if (n <= 0) return;
    if (dir == 0) {
        d = -(n < at ? n : at);
    } else {
        i32 room = limit - at;
        d = room <= 0 ? 0 : n < room ? n : room;
    }
    for (u16* v : group) *v = (u16)(*v + d);
}

}  // namespace

void SUB_WindowColor(void) {
    u32 a = (u32)WindowOpacity * 255 / 100;
    if (a > 255) a = 255;
    WindowAlpha = (u16)a;
    WindowTint = (((u32)WindowColor[0] * a >> 8) << 16) | (((u32)WindowColor[1] * a >> 8) << 8) |
                 ((u32)WindowColor[2] * a >> 8);
}

void SUB_WindowLayout(void) {
    const UiGeometryRec& g = UiGeometry;
    MsgLayoutRec& m = MsgLayout;
    m.NameX = g.NameTextX;
    m.NameY = g.NameTextY;
    m.BandX = g.NameBoxX;
    m.BandY = g.NameBoxY;
    m.BandH = g.NameBoxHeight;
    m.PlateLeftX = g.NamePlateLeftPos.X;
    m.PlateLeftY = g.NamePlateLeftPos.Y;
    m.PlateMidX = g.NamePlateMidPos.X;
    m.PlateMidY = g.NamePlateMidPos.Y;
    m.TextX = g.MsgTextPos.X;
    m.TextY = g.MsgTextPos.Y;
    m.PanelAX = g.MsgPanelA.X;
    m.PanelAY = g.MsgPanelA.Y;
    m.PanelAW = g.MsgPanelA.W;
    m.PanelAH = g.MsgPanelA.H;
    m.PanelBX = g.MsgPanelB.X;
    m.PanelBY = g.MsgPanelB.Y;
    m.PanelBW = g.MsgPanelB.W;
    m.PanelBH = g.MsgPanelB.H;
    m.FrameX = g.MsgFramePos.X;
    m.FrameY = g.MsgFramePos.Y;
    PlaceButton(g.MsgButtonAPos, ButtonA(), ButtonAHot(), &m.ButtonAX, &m.ButtonAY, &m.ButtonAHotX, &m.ButtonAHotY);
    PlaceButton(g.MsgButtonBPos, ButtonB(), ButtonBHot(), &m.ButtonBX, &m.ButtonBY, &m.ButtonBHotX, &m.ButtonBHotY);
    // The cells the middle piece covers (13 pixels a cell, whatever the
    // font); none when the name starts beyond the piece.
    i32 base = (PlateMid().W - (m.NameX - m.PlateMidX)) / 13;
    NameBaseCells = base > 0 ? (u32)base : 0;
    m.NameRestoreW = (32 - (i32)NameBaseCells) * 13 + PlateMid().W + PlateRight().W;
}

void SUB_WindowMoveX(i32 n) {
    UiGeometryRec& g = UiGeometry;
    MoveGroup(n, MsgWindowDirX, MsgWindowMaxX,
              {&MsgWindowX, &g.NameTextX, &g.NameBoxX, &g.NamePlateLeftPos.X, &g.NamePlateMidPos.X, &g.MsgTextPos.X,
               &g.MsgPanelA.X, &g.MsgFramePos.X, &g.MsgPanelB.X, &g.MsgButtonAPos.X, &g.MsgButtonBPos.X,
               &g.MsgDragArea.Left, &g.MsgDragArea.Right, &g.MsgButtonAArea.Left, &g.MsgButtonAArea.Right,
               &g.MsgButtonBArea.Left, &g.MsgButtonBArea.Right});
}

void SUB_WindowMoveY(i32 n) {
    UiGeometryRec& g = UiGeometry;
    MoveGroup(n, MsgWindowDirY, MsgWindowMaxY,
              {&MsgWindowY, &g.NameTextY, &g.NameBoxY, &g.NamePlateLeftPos.Y, &g.NamePlateMidPos.Y, &g.MsgTextPos.Y,
               &g.MsgPanelA.Y, &g.MsgFramePos.Y, &g.MsgPanelB.Y, &g.MsgButtonAPos.Y, &g.MsgButtonBPos.Y,
               &g.MsgDragArea.Top, &g.MsgDragArea.Bottom, &g.MsgButtonAArea.Top, &g.MsgButtonAArea.Bottom,
               &g.MsgButtonBArea.Top, &g.MsgButtonBArea.Bottom});
}

void DISP_DrawNamePlate(void) {
    const MsgLayoutRec& m = MsgLayout;
    const i64 nx = m.NameX, width = NameWidth, h = HalfCellWidth;
    const bool short_ = NameCells < NameBaseCells;
    // 1. The band behind the name.
    DISP_TintArea(m.BandX, m.BandY, width + 2 * (nx - m.BandX), m.BandH);
    // 2, 3. The left and middle pieces, cut to a short name.
    PieceView left = PlateLeft(), mid = PlateMid();
    DISP_BlendPiece(left, m.PlateLeftX, m.PlateLeftY, short_ ? width + 2 * (nx - m.PlateLeftX) : left.W);
    DISP_BlendPiece(mid, m.PlateMidX, m.PlateMidY, short_ ? width + (nx - m.PlateMidX) : mid.W);
    // 4. One extra piece for each cell beyond the middle piece.
    PieceView extra = PlateExtra();
    for (u32 k = NameBaseCells; k < NameCells && k < NAME_PAGE_CELLS; k++)
        DISP_BlendPiece(extra, nx + (i64)k * h, m.PlateMidY, extra.W);
    // 5.
    PieceView right = PlateRight();
    DISP_BlendPiece(right, nx + width, m.PlateMidY, right.W);
    // 6. The name, without shadows while skipping.
    if (!HoldSkip && !SkipMode) DrawNameCells(true);
    DrawNameCells(false);
}

u32 DISP_DrawMessageText(void) {
    // 1. The whole page at once, or 2. one typewriter step.
    u32 skipAllowed = SkipUnreadAllowed || MsgAlreadyRead;
    u32 result = 0;
    bool whole = TextSpeed == 0 || (skipAllowed && (SkipMode || HoldSkip)) || TextCellsShown == TextCellsDrawn ||
                 TextShowAll || BacklogActive;
    if (whole) {
        TextShowAll = 0;
    } else {
        result = 1;
        if (NowMs - TextRevealTime > TextSpeed) {
            TextRevealTime = NowMs;
            u32 shown = TextCellsShown + RevealStep(TextCellsShown);
            TextCellsShown = (u16)(shown < TextCellsDrawn ? shown : TextCellsDrawn);
            whole = TextCellsShown == TextCellsDrawn;
        }
    }
    // 3.
    if (whole) {
        MsgTextWait = 0;
        TextCellsShown = (u16)TextCellsDrawn;
    }
    const MsgLayoutRec& m = MsgLayout;
    // 4, 5.
    DISP_TintArea(m.PanelAX, m.PanelAY, m.PanelAW, m.PanelAH);
    DISP_TintArea(m.PanelBX, m.PanelBY, m.PanelBW, m.PanelBH);
    PieceView frame = Frame();
    DISP_BlendPiece(frame, m.FrameX, m.FrameY, frame.W);
    // 6. The revealed cells, without shadows while skipping.
    if (!HoldSkip && !SkipMode) DrawTextCells(TextCellsShown, true);
    DrawTextCells(TextCellsShown, false);
    // 7. The buttons, pressed while held down with the pointer on them.
    bool hotA = BacklogBackArmed && BacklogBackHover, hotB = BacklogFwdArmed && BacklogFwdHover;
    PieceView a = hotA ? ButtonAHot() : ButtonA(), b = hotB ? ButtonBHot() : ButtonB();
    DISP_BlendPiece(a, hotA ? m.ButtonAHotX : m.ButtonAX, hotA ? m.ButtonAHotY : m.ButtonAY, a.W);
    DISP_BlendPiece(b, hotB ? m.ButtonBHotX : m.ButtonBX, hotB ? m.ButtonBHotY : m.ButtonBY, b.W);
    return result;
}

void DISP_DrawWaitIcon(void) {
    // 1. The frames run 7, 6, ..., 0 and wrap.
    static const u32 FrameTime[8] = {1000, 100, 100, 700, 200, 600, 100, 100};
    if (NowMs - WaitIconLastTime > FrameTime[WaitIconFrame & 7]) {
        WaitIconFrame = (u8)((WaitIconFrame - 1) & 7);
        WaitIconLastTime = NowMs;
    } else if (!FullRedraw && !MsgDragActive && !PresentFull) {
        WaitIconChanged = 0;
        return;
    }
    // 2. The cell after the last one rasterised.
    WaitIconChanged = 1;
    i64 x, y;
    IconPlace(&x, &y);
    // A save-under of another cell is not this cell's background.
    if ((u16)x != WaitIconPosX || (u16)y != WaitIconPosY) WaitIconSaved = 0;
    WaitIconPosX = (u16)x;
    WaitIconPosY = (u16)y;
    // 3. The background under the icon is kept once and put back after.
    if (!WaitIconSaved) {
        IconSquare(x, y, true);
        WaitIconSaved = 1;
    } else {
        IconSquare(x, y, false);
    }
    // 4. Frame WaitIconFrame of the strip of eight.
    PieceView strip = IconStrip();
    if (!strip.Px) return;
    i32 f = FontSize, frame = WaitIconFrame & 7;
    ScreenRect r;
    if (!BackBuffer || !DISP_ClipRect(x, y, f, f, &r)) return;
    for (i32 sy = r.Y0; sy < r.Y1; sy++) {
        const u32* src = strip.Px + (size_t)(y + f - 1 - sy) * strip.W + frame * f + (r.X0 - x);
        u32* dst = DISP_ScreenPixel(BackBuffer, r.X0, sy);
        BlitKernels->Alpha(dst, src, (u32)(r.X1 - r.X0));
    }
}

void DISP_RestoreWindowBack(void) {
    const MsgLayoutRec& m = MsgLayout;
    PieceView left = PlateLeft(), mid = PlateMid(), extra = PlateExtra(), right = PlateRight();
    const i64 f = FontSize, h = HalfCellWidth, longest = NAME_PAGE_CELLS * h;
    DISP_RestoreArea(m.PlateMidX, m.PlateMidY, m.NameRestoreW, mid.H);
    // Everything else the plate draws, for the longest name: the row of
    // extra pieces and the right piece, the band, the left piece and the
    // name's cells with their shadow.
    DISP_RestoreArea(m.PlateMidX, m.PlateMidY, m.NameX + longest + right.W - m.PlateMidX,
                     extra.H > right.H ? extra.H : right.H);
    DISP_RestoreArea(m.BandX, m.BandY, longest + 2 * ((i64)m.NameX - m.BandX), m.BandH);
    DISP_RestoreArea(m.PlateLeftX, m.PlateLeftY, left.W, left.H);
    DISP_RestoreArea(m.NameX, m.NameY, longest + f, f + 1);
    NameClosePending = 0;
}

void DISP_RestoreTextBack(void) {
    const MsgLayoutRec& m = MsgLayout;
    PieceView frame = Frame(), a = ButtonA(), ah = ButtonAHot(), b = ButtonB(), bh = ButtonBHot();
    DISP_RestoreArea(m.FrameX, m.FrameY, frame.W, frame.H);
    DISP_RestoreArea(m.ButtonAHotX, m.ButtonAHotY, ah.W, ah.H);
    DISP_RestoreArea(m.ButtonBHotX, m.ButtonBHotY, bh.W, bh.H);
    // Everything else the text routine draws: the normal buttons, the two
    // panels and the cells of a full page with their shadow.
    DISP_RestoreArea(m.ButtonAX, m.ButtonAY, a.W, a.H);
    DISP_RestoreArea(m.ButtonBX, m.ButtonBY, b.W, b.H);
    DISP_RestoreArea(m.PanelAX, m.PanelAY, m.PanelAW, m.PanelAH);
    DISP_RestoreArea(m.PanelBX, m.PanelBY, m.PanelBW, m.PanelBH);
    const i64 f = FontSize;
    DISP_RestoreArea(m.TextX, m.TextY, (i64)MsgLineCells * HalfCellWidth + f + 1, (i64)MsgLinesPerPage * (f + 1) + 1);
}

void SUB_MsgWindowShow(void) {
    MessageWindowShown = 1;
    TextRedraw = 1;
    if (PageHasName) WindowRedraw = 1;
    SYS_UpdateSaveLoadMenu();
}
