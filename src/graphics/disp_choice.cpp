// The choice plates: every choice as a bar centred on the screen, composed
// once in a normal and a highlighted form with its text rendered in, drawn
// over a tinted inner area, and the press and release that choose one.
#include <cstdio>
#include <cstring>

#include "graphics/disp_message.h"
#include "graphics/disp_screen.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "script/sub_syssave.h"
#include "shared/cp932.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"

// Bars wider or taller than this are not composed (a configuration that
// gives them is drawn without bars; the choices still work).
#define CHOICE_BAR_MAX_W 2048
#define CHOICE_BAR_MAX_H SCREEN_H

namespace {

// One form of the bars: its pieces, sizes and geometry.
struct BarForm {
    PieceView Left, Mid, Right;
    i32 W, H;            // the bar
    i32 InnerDX, InnerDY;  // the inner area from the bar's top-left
    i32 InnerW, InnerH;
    i32 TextTop;         // rows from the bar's top to the text
};

BarForm Form(u32 hi) {
    const UiChoiceBar& b = hi ? UiGeometry.ChoiceHiBarSrc : UiGeometry.ChoiceBarSrc;
    const ChoiceBarSizeRec& s = ChoiceBarSize[hi];
    BarForm f;
    f.Left = DISP_Piece(hi ? ChoiceHiLeft : ChoiceLeft, s.LeftWidth, s.Height);
    f.Mid = DISP_Piece(hi ? ChoiceHiMid : ChoiceMid, s.MidWidth, s.Height);
    f.Right = DISP_Piece(hi ? ChoiceHiRight : ChoiceRight, s.RightWidth, s.Height);
    i32 pieces = ChoiceBarPieces;
    f.W = f.Left.W + pieces * f.Mid.W + f.Right.W;
    f.H = s.Height;
    f.InnerDX = (i32)b.InnerLeft - b.LeftEndLeft;
    f.InnerDY = (i32)b.InnerTop - b.Top;
    f.InnerW = ((i32)b.LeftEndRight - b.InnerLeft) + pieces * ((i32)b.MidRight - b.MidLeft) +
               ((i32)b.InnerRight - b.RightEndLeft);
    f.InnerH = (i32)b.InnerBottom - b.InnerTop;
    f.TextTop = (i32)b.TextTop - b.Top;
    return f;
}

bool Composable(const BarForm& f) { return f.W > 0 && f.H > 0 && f.W <= CHOICE_BAR_MAX_W && f.H <= CHOICE_BAR_MAX_H; }

// Grows one image buffer to hold bytes (never shrinks it).
u32* Grow(u32** image, u32* size, u64 bytes) {
    if (*image && *size >= bytes) return *image;
    OS_VirtualFree(*image);
    *image = (u32*)OS_VirtualAlloc((u32)bytes);
    *size = *image ? (u32)bytes : 0;
    return *image;
}

// Copies a piece's rows into the bar image at column x.
void PutPiece(u32* bar, const BarForm& f, const PieceView& p, i32 x) {
    if (!p.Px) return;
    for (i32 r = 0; r < f.H && r < p.H; r++)
        for (i32 c = 0; c < p.W && x + c < f.W; c++) bar[(size_t)r * f.W + x + c] = p.Px[(size_t)r * p.W + c];
}

// Replaces the box of the last glyph (w columns) in the bar at x, top-down
// row y with pixels of colour and alpha = the coverage byte.
void StampGlyph(u32* bar, const BarForm& f, i32 x, i32 y, i32 w, u32 color) {
    static const u32 Alpha[5] = {0, 63, 127, 191, 255};
    i32 size = FontSize;
    for (i32 r = 0; r < size; r++) {
        i32 row = f.H - 1 - (y + size - 1 - r);  // coverage rows are bottom-up, like the bar's
        if (row < 0 || row >= f.H) continue;
        for (i32 c = 0; c < w; c++) {
            i32 col = x + c;
            if (col < 0 || col >= f.W) continue;
            bar[(size_t)row * f.W + col] = Alpha[GlyphCoverage[(size_t)r * w + c]] << 24 | color;
        }
    }
}

// Lays one choice's text over its bar: the shadow pass, then the colour
// pass with the escapes (TextColor carries on from choice to choice).
void PutText(u32* bar, const BarForm& f, const u8* text, bool dim) {
    const i32 h = HalfCellWidth, size = FontSize;
    // Cells: escapes take none, a Shift-JIS pair two, any other byte one.
    i32 cells = 0;
    for (u32 i = 0; i < CHOICE_TEXT_SIZE && text[i];) {
        if (text[i] == 0xFF) {
            i += i + 1 < CHOICE_TEXT_SIZE && text[i + 1] == 2 ? 5 : 2;
        } else {
            u32 w = CP932_CharBytes(text, i, CHOICE_TEXT_SIZE);
            i += w;
            cells += (i32)w;
        }
    }
    const i32 x0 = f.Left.W + (((i32)ChoiceBarPieces - cells) * h >> 1), y = f.TextTop;
    for (int pass = 0; pass < 2; pass++) {
        bool shadow = pass == 0;
        i32 x = x0;
        for (u32 i = 0; i < CHOICE_TEXT_SIZE && text[i];) {
            u8 c = text[i];
            if (c == 0xFF) {
                u8 n = i + 1 < CHOICE_TEXT_SIZE ? text[i + 1] : 0;
                if (n == 2 && i + 4 < CHOICE_TEXT_SIZE) {
                    if (!shadow) TextColor = (u32)text[i + 2] << 16 | (u32)text[i + 3] << 8 | text[i + 4];
                } else if (n == 3 && !shadow) {
                    TextColor = DefaultTextColor;
                }
                i += n == 2 ? 5 : 2;
                continue;
            }
            bool pair = CP932_CharBytes(text, i, CHOICE_TEXT_SIZE) == 2;
            i32 w = pair ? size : h;
            bool space = pair ? (c == 0x81 && text[i + 1] == 0x40) : c == 0x20;
            if (!space) {
                GlyphChar[0] = c;
                GlyphChar[1] = pair ? text[i + 1] : 0;
                if (pair)
                    SUB_GlyphDouble();
                else
                    SUB_GlyphSingle();
                if (shadow)
                    StampGlyph(bar, f, x + 1, y + 1, w, 0);
                else
                    StampGlyph(bar, f, x, y, w, dim ? DISP_ScaleColor(TextColor, 0xCC) : TextColor);
            }
            x += w;
            i += pair ? 2 : 1;
        }
    }
}

// Composes the bars of one form into its image; null when the form cannot
// be composed.
u32* MakeBars(const BarForm& f, u32** image, u32* size, bool dim) {
    u32 n = ChoiceCount;
    if (!Composable(f) || n == 0) return nullptr;
    u64 barPixels = (u64)f.W * f.H;
    u32* img = Grow(image, size, barPixels * n * 4);
    if (!img) return nullptr;
    // The first bar from its pieces, then copies of it.
    memset(img, 0, (size_t)barPixels * 4);
    PutPiece(img, f, f.Left, 0);
    for (i32 k = 0; k < ChoiceBarPieces; k++) PutPiece(img, f, f.Mid, f.Left.W + k * f.Mid.W);
    PutPiece(img, f, f.Right, f.Left.W + ChoiceBarPieces * f.Mid.W);
    for (u32 c = 1; c < n; c++) memcpy(img + c * barPixels, img, (size_t)barPixels * 4);
    TextColor = DefaultTextColor;
    for (u32 c = 0; c < n; c++) PutText(img + c * barPixels, f, (const u8*)ChoiceText[c], dim);
    return img;
}

// Draws one bar: its inner area tinted, then the bar by the alpha rule.
void DrawBar(const ChoiceRowRec& row, const BarForm& f) {
    i32 top = SCREEN_H - row.Row - f.H;
    DISP_TintArea((i64)row.X + f.InnerDX, (i64)top + f.InnerDY, f.InnerW, f.InnerH);
    if (row.Image) DISP_BlendPiece(PieceView{row.Image, f.W, f.H}, row.X, top, f.W);
}

void DrawChoice(u8 c, bool hi) {
    if (c >= ChoiceCount || c >= CHOICE_MAX) return;
    DrawBar(hi ? ChoiceHiRow[c] : ChoiceRow[c], Form(hi));
}

// The highlighted bar's rectangle, which covers the normal bar.
void RestoreChoice(u8 c) {
    if (c >= ChoiceCount || c >= CHOICE_MAX) return;
    const ChoiceRowRec& r = ChoiceHiRow[c];
    i32 hh = ChoiceSaveRows;
    DISP_RestoreArea(r.X, SCREEN_H - r.Row - hh, ChoiceBarWidth, hh);
}

}  // namespace

void DISP_SelectMake(void) {
    DISP_SelectGlyphDevice();
    u32 n = ChoiceCount < CHOICE_MAX ? ChoiceCount : CHOICE_MAX;
    ChoiceCount = (u8)n;
    BarForm nf = Form(0), hf = Form(1);
    i32 hb = nf.H, hh = hf.H;
    // Bars centred on the screen, 4 pixels apart.
    i32 x = (SCREEN_W - nf.W) >> 1;
    i32 y0 = ((121 - (i32)n) * 4 - (i32)n * hb) >> 1;
    ChoiceHoverLeftX = x;
    ChoiceHoverRightX = x + nf.W;
    i32 hiX = x - ((hf.W - nf.W) >> 1), hiShift = (hh - hb) >> 1;
    u32* img = MakeBars(nf, &ChoiceImage, &ChoiceImageBytes, true);
    u32* hiImg = MakeBars(hf, &ChoiceHiImage, &ChoiceHiImageBytes, false);
    for (u32 c = 0; c < n; c++) {
        ChoiceRowRec& r = ChoiceRow[c];
        r.TopY = y0 + (i32)c * (hb + 4);
        r.BottomY = r.TopY + hb;
        // Drawn from the bottom of the screen: the bar's bottom memory row.
        r.Row = y0 + (i32)(n - 1 - c) * (hb + 4);
        r.X = x;
        r.Image = img ? img + (size_t)c * nf.W * nf.H : nullptr;
        ChoiceRowRec& h = ChoiceHiRow[c];
        h.TopY = r.TopY - hiShift;
        h.BottomY = h.TopY + hh;
        h.Row = r.Row - hiShift;
        h.X = hiX;
        h.Image = hiImg ? hiImg + (size_t)c * hf.W * hf.H : nullptr;
    }
    ChoiceLeftX = (SCREEN_W - hf.W) >> 1;
    ChoiceRightX = ChoiceLeftX + hf.W;
    ChoiceBarWidth = hf.W;
    ChoiceSaveBytes = (u32)hf.W * 4;
    ChoiceImagesInUse = 1;
    ChoiceRedraw = 1;
}

void DISP_DrawChoices(void) {
    for (u32 c = 0; c < ChoiceCount && c < CHOICE_MAX; c++) DrawChoice((u8)c, c == ChoiceHover);
}

void DISP_DrawChoiceHover(void) {
    DrawChoice(ChoiceHoverPrev, false);
    DrawChoice(ChoiceHover, true);
}

void DISP_RestoreChoices(void) {
    for (u32 c = 0; c < ChoiceCount && c < CHOICE_MAX; c++) RestoreChoice((u8)c);
}

void DISP_RestoreChoiceHover(void) {
    RestoreChoice(ChoiceHoverPrev);
    RestoreChoice(ChoiceHover);
}

void DISP_FreeChoiceImages(void) {
    OS_VirtualFree(ChoiceImage);
    OS_VirtualFree(ChoiceHiImage);
    ChoiceImage = ChoiceHiImage = nullptr;
    ChoiceImageBytes = ChoiceHiImageBytes = 0;
}

void SUB_ChoicePress(i32 x, i32 y) {
    u8 c = ChoiceHover;
    bool on = c < ChoiceCount && c < CHOICE_MAX && ChoiceHiRow[c].TopY < y && y < ChoiceHiRow[c].BottomY &&
              ChoiceLeftX < x && x < ChoiceRightX;
    ChoicePressIndex = on ? c : CHOICE_NONE;
    ChoicePressPending = 1;
}

void SUB_ChoiceRelease(void) {
    u8 c = ChoicePressIndex;
    if (c < ChoiceCount && c < CHOICE_MAX && c == ChoiceUnderCursor) {
        SUB_ChoiceSound(ChoiceClickSe, "QSN");
        if (DestVarIndex < INTVAR_COUNT) IntVars[DestVarIndex] = c;
        SUB_SaveGlobalAt(DestVarIndex, c);
        ChoiceActive = 0;
        if (LayerCacheValid) DISP_RestoreChoices();
        ChoiceImagesInUse = 0;
    } else {
        ChoiceHover = ChoiceUnderCursor;
    }
    ChoicePressPending = 0;
}

void SUB_ChoiceSound(const char* name, const char* ext) {
    u32 k = ChoiceSeChannel < SND_EFFECT_COUNT ? ChoiceSeChannel : 8;
    SndChannel& ch = SndChannels[k];
    int len = snprintf(ch.FilePath, sizeof ch.FilePath, "%s%s.%s", QsnFolder, name, ext);
    if (len < 0 || (size_t)len >= sizeof ch.FilePath) ch.FilePath[0] = 0;
    ch.PlayOnceRequest = 1;
    ChoiceSeChannel = 17 - k;
}
