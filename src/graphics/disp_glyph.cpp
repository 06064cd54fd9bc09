// The glyph rasteriser: one Shift-JIS character drawn with the message font
// (twice the text size) into the 1-bit glyph bitmap, read back with
// GetDIBits and reduced 2 by 2 into counts of 0 to 4; and the redraws that
// turn the glyph lists of the live page and name into coverage maps.
#include <cstring>

#include "graphics/disp_message.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "shell/sys_globals.h"

namespace {

// Pair[b]: the four 2-pixel pairs of a bitmap byte counted, one count per
// byte lane, leftmost pair in the lowest lane.
struct PairTable {
    u32 v[256];
    constexpr PairTable() : v() {
        for (u32 b = 0; b < 256; b++) {
            u32 packed = 0;
            for (u32 k = 0; k < 4; k++) {
                u32 two = (b >> (6 - 2 * k)) & 3;
                packed |= ((two & 1) + (two >> 1)) << (8 * k);
            }
            v[b] = packed;
        }
    }
};
constexpr PairTable Pair;

// A coverage byte from a count: 64 * count - (count != 0).
constexpr u8 CoverageByte[5] = {0, 63, 127, 191, 255};

// Draws GlyphChar (bytes long) and reduces its rows into GlyphCoverage,
// width columns of FontSize rows, rows bottom-up.
void Rasterise(i32 bytes, u32 width) {
    u32 f = FontSize;
    memset(GlyphCoverage, 0, sizeof GlyphCoverage);
    if (f == 0 || f > GLYPH_SIZE_MAX || !GlyphDC || !GlyphBitmapInfo) return;
    OS_TextOutA(GlyphDC, 0, 0, (const char*)GlyphChar, bytes);
    // The glyph bitmap is 2F pixels square, its rows padded to 4 bytes.
    u32 rows = 2 * f, stride = (2 * f + 31) / 32 * 4;
    u8* bits = GlyphBitmapInfo + GLYPH_BITS_OFFSET;
    if ((u32)OS_GetDIBits(GlyphDC, GlyphBitmap, 0, rows, bits, (OS_BITMAPINFOHEADER*)GlyphBitmapInfo,
                          DIB_RGB_COLORS) < rows)
        return;
    DISP_GlyphCounts(bits, stride, width);
}

// Copies the last glyph (width columns) into a coverage map at byte column
// x of the block that starts at map: F rows of rowBytes bytes.  Columns
// beyond the row are dropped.
void PutGlyph(u8* map, u32 rowBytes, u32 x, u32 width) {
    if (!map || x >= rowBytes) return;
    u32 n = width < rowBytes - x ? width : rowBytes - x;
    for (u32 r = 0; r < FontSize; r++) {
        const u8* from = GlyphCoverage + (size_t)r * width;
        u8* to = map + (size_t)r * rowBytes + x;
        for (u32 c = 0; c < n; c++) to[c] = CoverageByte[from[c]];
    }
}

}  // namespace

void DISP_GlyphCounts(const u8* bits, u32 stride, u32 width) {
    u32 f = FontSize, bytesUsed = (width + 3) / 4;
    if (f > GLYPH_SIZE_MAX || width > GLYPH_SIZE_MAX || bytesUsed > stride) return;
    for (u32 r = 0; r < f; r++) {
        const u8* s0 = bits + (size_t)(2 * r) * stride;
        const u8* s1 = s0 + stride;
        u8* out = GlyphCoverage + (size_t)r * width;
        for (u32 j = 0; j < bytesUsed; j++) {
            u32 counts = Pair.v[s0[j]] + Pair.v[s1[j]];
            for (u32 k = 0; k < 4 && 4 * j + k < width; k++) out[4 * j + k] = (u8)(counts >> (8 * k));
        }
    }
}

void DISP_MakeGlyphBitmap(void) {
    u32 size = MessageFontHeight, stride = (size + 31) / 32 * 4;
    OS_BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = (i32)size;
    h.biHeight = (i32)size;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biSizeImage = stride * size;
    GlyphBitmap = OS_CreateDIBitmap(GlyphDC, &h);
    GlyphBitmapInfo = (u8*)OS_VirtualAlloc(GLYPH_BITS_OFFSET + h.biSizeImage);
    if (!GlyphBitmapInfo) return;
    memcpy(GlyphBitmapInfo, &h, sizeof h);
    OS_GetDIBits(GlyphDC, GlyphBitmap, 0, 40, nullptr, (OS_BITMAPINFOHEADER*)GlyphBitmapInfo, DIB_RGB_COLORS);
}

void DISP_SelectGlyphDevice(void) {
    OS_SelectObject(GlyphDC, GlyphBitmap);
    OS_SelectObject(GlyphDC, MessageFont);
    OS_SetBkColor(GlyphDC, 0);
    OS_SetTextColor(GlyphDC, 0xFFFFFF);
}

void SUB_GlyphDouble(void) { Rasterise(2, FontSize); }
void SUB_GlyphSingle(void) { Rasterise(1, HalfCellWidth); }

void DISP_TextRedrawGrid(void) {
    DISP_SelectGlyphDevice();
    if (TextCellsDrawn == 0) {
        if (TextCoverage) memset(TextCoverage, 0, TextCoverageBytes);
        TextCellsShown = 0;
    }
    const u32 lineCells = MsgLineCells, lines = MsgLinesPerPage, f = FontSize, h = HalfCellWidth;
    const u32 rowBytes = TextCoverageRowBytes, blockBytes = f * rowBytes;
    while (TextStart + TextCellsDrawn < TextEnd && TextStart + TextCellsDrawn < TEXT_GLYPH_COUNT && lineCells) {
        const GlyphRec& g = TextGlyphs[TextStart + TextCellsDrawn];
        u32 line = TextCellsDrawn / lineCells, column = TextCellsDrawn % lineCells;
        // Block L - 1 - line holds text line `line`.
        u8* block = TextCoverage && line < lines && (u64)(lines - line) * blockBytes <= TextCoverageBytes
                        ? TextCoverage + (size_t)(lines - 1 - line) * blockBytes
                        : nullptr;
        switch (g.Kind) {
            case GLYPH_DOUBLE:
                GlyphChar[0] = g.Byte1;
                GlyphChar[1] = g.Byte2;
                SUB_GlyphDouble();
                PutGlyph(block, rowBytes, column * h, f);
                TextCellsDrawn += 2;
                break;
            case GLYPH_SINGLE:
                GlyphChar[0] = g.Byte1;
                GlyphChar[1] = 0;
                SUB_GlyphSingle();
                PutGlyph(block, rowBytes, column * h, h);
                TextCellsDrawn += 1;
                break;
            case GLYPH_BLANK_FULL:
                TextCellsDrawn += 2;
                break;
            default:
                TextCellsDrawn += 1;
                break;
        }
    }
}

void DISP_TextRedrawLine(void) {
    DISP_SelectGlyphDevice();
    const u32 f = FontSize, h = HalfCellWidth, rowBytes = 20 * f;
    u8* map = NameCoverage && (u64)f * rowBytes <= NameCoverageBytes ? NameCoverage : nullptr;
    for (u32 i = NameStart, k = 0; i < NameEnd && i < NAME_GLYPH_COUNT;) {
        const GlyphRec& g = NameGlyphs[i];
        u32 step = 1;
        if (g.Kind == GLYPH_DOUBLE) {
            GlyphChar[0] = g.Byte1;
            GlyphChar[1] = g.Byte2;
            SUB_GlyphDouble();
            PutGlyph(map, rowBytes, k * h, f);
            step = 2;
        } else if (g.Kind == GLYPH_SINGLE) {
            GlyphChar[0] = g.Byte1;
            GlyphChar[1] = 0;
            SUB_GlyphSingle();
            PutGlyph(map, rowBytes, k * h, h);
        } else if (g.Kind == GLYPH_BLANK_FULL) {
            step = 2;
        }
        i += step;
        k += step;
    }
}
