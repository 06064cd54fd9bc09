// Device contexts, bitmaps, presentation, fonts and clip regions.
//
// The back buffer is a bottom-up 640x480 32-bit DIB section.  OS_BitBlt from
// a memory DC that holds it into a window's DC copies the rectangle into the
// window's front image under a small lock and wakes the UI thread, which
// draws it under the overlays (menus, dialogs, boxes, movie); presentation
// never paints over an open box and never waits for the UI thread.
#pragma once

#include "platform/os_types.h"

struct OS_BITMAPINFOHEADER {
    u32 biSize;  // 40
    i32 biWidth;
    i32 biHeight;  // positive: bottom-up rows
    u16 biPlanes;
    u16 biBitCount;
    u32 biCompression;
    u32 biSizeImage;
    i32 biXPelsPerMeter;
    i32 biYPelsPerMeter;
    u32 biClrUsed;
    u32 biClrImportant;
};
static_assert(sizeof(OS_BITMAPINFOHEADER) == 40, "the header is stored in files");

struct OS_RGBQUAD {
    u8 rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

#define BI_RGB 0u
#define BI_BITFIELDS 3u  // 16 and 32 bits: red, green and blue masks after a 40-byte header, or in a larger one
#define DIB_RGB_COLORS 0u
#define SRCCOPY 0x00CC0020u

// ---- device contexts ---------------------------------------------------------------
OS_HDC OS_GetDC(OS_HWND wnd);  // the window's client area
int OS_ReleaseDC(OS_HWND wnd, OS_HDC dc);
OS_HDC OS_CreateCompatibleDC(OS_HDC dc);
int OS_DeleteDC(OS_HDC dc);
// Selects a bitmap, font or region; returns the previous object of that kind.
OS_HGDIOBJ OS_SelectObject(OS_HDC dc, OS_HGDIOBJ obj);
int OS_DeleteObject(OS_HGDIOBJ obj);

#define BITSPIXEL 12
i32 OS_GetDeviceCaps(OS_HDC dc, int index);

// ---- bitmaps ----------------------------------------------------------------------------
// A DIB section with the header's size and depth (32 or 1 bits); *bits gets
// its zeroed pixel memory, rows padded to 4 bytes, in the header's row order.
OS_HBITMAP OS_CreateDIBSection(OS_HDC dc, const OS_BITMAPINFOHEADER* header, u32 usage, void** bits);
// A device bitmap from a header, without initial bits.
OS_HBITMAP OS_CreateDIBitmap(OS_HDC dc, const OS_BITMAPINFOHEADER* header);
// Copies rows of a bitmap out in DIB form.  With bits null, fills the header
// and colour table that follow `info` (2 entries for a 1-bit bitmap: black,
// white) and returns the row count.
int OS_GetDIBits(OS_HDC dc, OS_HBITMAP bmp, u32 startRow, u32 rows, void* bits, OS_BITMAPINFOHEADER* info,
                 u32 usage);
// A bitmap from the program's resources ("BMP_BUNNER").
OS_HBITMAP OS_LoadBitmap(const char* name);
// Size of a bitmap.
int OS_GetBitmapSize(OS_HBITMAP bmp, i32* width, i32* height);

// Copies w x h pixels from the bitmap selected into src at (sx, sy) to dst at
// (x, y); coordinates are top-down.  Into a window DC this presents.
int OS_BitBlt(OS_HDC dst, i32 x, i32 y, i32 w, i32 h, OS_HDC src, i32 sx, i32 sy, u32 rop);
// Scales DIB rows into the DC; source y counts from the bottom row as in the
// DIB.  1, 4 and 8 bits take the colour table after the header, 16 and 32
// bits their bit fields (5-5-5 and 8-8-8 when uncompressed), 24 bits are
// blue, green, red.  info is followed by its masks and colour table.
int OS_StretchDIBits(OS_HDC dst, i32 x, i32 y, i32 w, i32 h, i32 sx, i32 sy, i32 sw, i32 sh, const void* bits,
                     const OS_BITMAPINFOHEADER* info, u32 usage, u32 rop);
// Checks a packed DIB of `size` bytes (header, bit-field masks, colour table,
// then the pixel rows) in one of the forms OS_StretchDIBits draws, at most
// 4096 pixels each way.  Returns null and sets *bitsOffset to where its rows
// start, or says (in English) what is wrong.
const char* OS_CheckPackedDib(const void* dib, u32 size, u32* bitsOffset);

// ---- painting ------------------------------------------------------------------------------
struct OS_PAINTSTRUCT {
    OS_HDC hdc;
    OS_RECT rcPaint;
};
OS_HDC OS_BeginPaint(OS_HWND wnd, OS_PAINTSTRUCT* ps);
int OS_EndPaint(OS_HWND wnd, const OS_PAINTSTRUCT* ps);
int OS_InvalidateRect(OS_HWND wnd, const OS_RECT* rect, int erase);

// ---- fonts --------------------------------------------------------------------------------
#define FW_NORMAL 400
#define FW_BOLD 700
#define SHIFTJIS_CHARSET 128
#define DEFAULT_CHARSET 1
// An unknown face falls back to a Japanese font; "ＭＳ ゴシック",
// "ＭＳ Ｐゴシック" and "ＭＳ 明朝" map to the IPA faces.
OS_HFONT OS_CreateFont(i32 height, i32 width, i32 escapement, i32 orientation, i32 weight, u32 italic,
                       u32 underline, u32 strikeOut, u32 charSet, u32 outPrecision, u32 clipPrecision,
                       u32 quality, u32 pitchAndFamily, const char* face);

// ---- text ----------------------------------------------------------------------------------
// Colours are 0x00BBGGRR.  A new DC draws black text on white.
#define CLR_INVALID 0xFFFFFFFFu
u32 OS_SetBkColor(OS_HDC dc, u32 color);    // returns the previous colour, CLR_INVALID on failure
u32 OS_SetTextColor(OS_HDC dc, u32 color);  // the same
// Draws count bytes of CP932 text (one or two bytes a character) with the
// DC's font into the 1-bit bitmap selected in the memory DC, as GDI leaves
// it: the top-left of the first cell at (x, y), top-down; each character's
// cell (its advance by ascent plus descent) filled with the background
// colour, then its ink in the text colour (a colour nearer white is bit 1).
int OS_TextOutA(OS_HDC dc, i32 x, i32 y, const char* text, i32 count);

// The font list: one call per scalable face that holds Japanese, names in
// CP932 (none starting with '@'), the pitch in the low two bits of
// lfPitchAndFamily.  With a face name in `font`, only that face.  Stops when
// the callback returns 0; returns the callback's last result (1 when none ran).
#define LF_FACESIZE 32
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define TRUETYPE_FONTTYPE 0x004u
struct OS_LOGFONT {
    i32 lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    u8 lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
typedef int (*OS_FONTENUMPROC)(const OS_LOGFONT* font, u32 fontType, OS_LPARAM param);
int OS_EnumFontFamiliesEx(OS_HDC dc, const OS_LOGFONT* font, OS_FONTENUMPROC proc, OS_LPARAM param, u32 flags);

// ---- clip regions of a window DC -----------------------------------------------------------
#define RGN_OR 2
#define RGN_COPY 5
OS_HRGN OS_CreateRectRgn(i32 left, i32 top, i32 right, i32 bottom);
int OS_ExcludeClipRect(OS_HDC dc, i32 left, i32 top, i32 right, i32 bottom);
int OS_ExtSelectClipRgn(OS_HDC dc, OS_HRGN rgn, int mode);
