// Device contexts, DIB sections, presentation into window images, fonts and
// clip regions.
#include "platform/os_gdi.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/common/os_internal.h"

// Keeps GDI objects and device contexts in two handle tables and carries out drawing calls on
// plain memory. A DC stands either for a window, whose picture lives in the window model, or for a
// bitmap held in the object table. A program usually creates a bitmap, selects it into a memory
// DC, fills it, and blits it to a window DC; that copies the pixels into the window's image,
// widens its dirty rectangle and wakes the backend. Text goes the other way round: it is drawn
// into 1-bit bitmaps through memory DCs and refused on window DCs.
std::map<OS_HGDIOBJ, OSI_GdiObject> OSI_GdiObjects;
std::map<OS_HDC, OSI_Dc> OSI_Dcs;
std::atomic<u32> OSI_PresentCount{0};

namespace {
// Not recursive, so the helpers below expect it to be held already, and a function that holds it
// must not call a public one that takes it. Where several locks are needed, OSI_ModelLock or the
// glyph lock is taken first and this one last; the reverse order could deadlock.
std::mutex GdiLock;  // guards the two tables above and the bitmaps' bits
OS_HGDIOBJ NextObject = 0x100;
OS_HDC NextDc = 0x100;
// Stands for the bitmap a new memory DC starts with. It has no entry in the object table, so
// Object() finds nothing for it and blits or text on such a DC return 0 until a real bitmap is
// selected.
const OS_HBITMAP StockBitmap = 0xFFFF0001u;

// Stores a copy under a fresh handle. Call with GdiLock held. The counter only moves forward, so a
// deleted object's handle is not handed out again straight away.
OS_HGDIOBJ NewObject(const OSI_GdiObject& o) {
    OS_HGDIOBJ h = NextObject++;
    OSI_GdiObjects[h] = o;
    return h;
}

// The pointer leads into the table: it holds until the object is erased, so don't keep it after
// GdiLock is released.
OSI_GdiObject* Object(OS_HGDIOBJ h) {
    auto it = OSI_GdiObjects.find(h);
    return it == OSI_GdiObjects.end() ? nullptr : &it->second;
}

OSI_Dc* Dc(OS_HDC h) {
    auto it = OSI_Dcs.find(h);
    return it == OSI_Dcs.end() ? nullptr : &it->second;
}

// The window's image, sized to its client area.  Call with OSI_ModelLock held.
OSI_Image* WindowImage(OS_HWND wnd) {
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return nullptr;
    OS_RECT rc = OSI_ClientRectScreen(*w);
    i32 cw = std::max(0, rc.right - rc.left), ch = std::max(0, rc.bottom - rc.top);
    OSI_Image& img = w->image;
    // Resizing happens lazily, when the picture is next asked for. The top left part common to
    // both sizes is kept: going from 100x80 to 120x60 keeps 100x60 pixels and leaves the 20 new
    // columns blank. The whole image then counts as dirty.
    if (img.width != cw || img.height != ch) {
        // The main window starts black; a dialog's picture starts clear, so
        // that its face shows where its WM_PAINT draws nothing.
        u32 blank = w->kind == OSI_WK_DIALOG ? 0u : 0xFF000000u;
        std::vector<u32> fresh((size_t)cw * (size_t)ch, blank);
        for (i32 y = 0; y < std::min(ch, img.height); y++)
            for (i32 x = 0; x < std::min(cw, img.width); x++)
                fresh[(size_t)y * cw + x] = img.pixels[(size_t)y * img.width + x];
        img.pixels.swap(fresh);
        img.width = cw;
        img.height = ch;
        img.dirtyTop = img.dirtyLeft = 0;
        img.dirtyBottom = ch;
        img.dirtyRight = cw;
        OSI_ModelGeneration++;  // a window that has (or resized) its picture looks different
    }
    return &img;
}

// Grows the dirty rectangle to the box around the old and new areas; rows 10 to 20 followed by 50
// to 60 give 10 to 60. A top at or below the bottom means nothing is dirty, and then the old edges
// must not be merged in. Right and bottom are exclusive.
void MarkDirty(OSI_Image* img, i32 left, i32 top, i32 right, i32 bottom) {
    if (img->dirtyTop >= img->dirtyBottom) {
        img->dirtyTop = top;
        img->dirtyBottom = bottom;
        img->dirtyLeft = left;
        img->dirtyRight = right;
    } else {
        img->dirtyTop = std::min(img->dirtyTop, top);
        img->dirtyBottom = std::max(img->dirtyBottom, bottom);
        img->dirtyLeft = std::min(img->dirtyLeft, left);
        img->dirtyRight = std::max(img->dirtyRight, right);
    }
    img->generation++;
}

// A row into a window's picture, which is opaque: four pixels at a time.
void CopyOpaque(u32* to, const u32* from, i32 n) {
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    i32 i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128((__m128i*)(to + i), _mm_or_si128(_mm_loadu_si128((const __m128i*)(from + i)), alpha));
    for (; i < n; i++) to[i] = from[i] | 0xFF000000u;
}

// Pixel of a 32-bit bitmap in top-down coordinates.
inline u32* BitmapPixel(OSI_GdiObject* b, i32 x, i32 y) {
    i32 h = b->height < 0 ? -b->height : b->height;
    i32 row = b->height < 0 ? y : h - 1 - y;
    return (u32*)(b->bits + (size_t)row * b->stride) + x;
}
}  // namespace

OSI_Image* OSI_WindowImage(OS_HWND wnd) { return WindowImage(wnd); }

void OSI_ResetGdi(void);

// The bitmaps' bits go with the tables at the end of the process.
static struct GdiAtExit {
    ~GdiAtExit() { OSI_ResetGdi(); }
} FreeBitsAtExit;

// Frees every bitmap's memory, which also ends the pointers OS_CreateDIBSection gave out. The
// handle counters are left alone, so handles from before a reset don't name new objects.
void OSI_ResetGdi(void) {
    std::lock_guard<std::mutex> g(GdiLock);
    for (auto& [h, o] : OSI_GdiObjects) free(o.bits);
    OSI_GdiObjects.clear();
    OSI_Dcs.clear();
    OSI_PresentCount = 0;
}

OS_HDC OS_GetDC(OS_HWND wnd) {
    if (!OS_IsWindow(wnd)) return 0;
    std::lock_guard<std::mutex> g(GdiLock);
    OS_HDC h = NextDc++;
    OSI_Dc d;
    d.wnd = wnd;
    OSI_Dcs[h] = d;
    return h;
}

int OS_ReleaseDC(OS_HWND, OS_HDC dc) {
    std::lock_guard<std::mutex> g(GdiLock);
    return OSI_Dcs.erase(dc) ? 1 : 0;
}

// No window is set, and that is how the drawing functions tell a memory DC from a window DC. The
// DC passed in is ignored.
OS_HDC OS_CreateCompatibleDC(OS_HDC) {
    std::lock_guard<std::mutex> g(GdiLock);
    OS_HDC h = NextDc++;
    OSI_Dc d;
    d.bitmap = StockBitmap;
    OSI_Dcs[h] = d;
    return h;
}

int OS_DeleteDC(OS_HDC dc) {
    std::lock_guard<std::mutex> g(GdiLock);
    return OSI_Dcs.erase(dc) ? 1 : 0;
}

// The kind of the object decides which slot of the DC is replaced, and the former handle is
// returned so that the caller can put it back. The stock bitmap is handled first because it is not
// in the table. An unknown handle or a region changes nothing and gives 0.
OS_HGDIOBJ OS_SelectObject(OS_HDC dc, OS_HGDIOBJ obj) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dc);
    if (!d) return 0;
    if (obj == StockBitmap) {
        OS_HGDIOBJ old = d->bitmap;
        d->bitmap = StockBitmap;
        return old;
    }
    OSI_GdiObject* o = Object(obj);
    if (!o) return 0;
    OS_HGDIOBJ old = 0;
    switch (o->kind) {
        case OSI_GDI_BITMAP:
            old = d->bitmap;
            d->bitmap = obj;
            break;
        case OSI_GDI_FONT:
            old = d->font;
            d->font = obj;
            break;
        case OSI_GDI_REGION: return 0;
    }
    return old;
}

// DCs that still have the object selected are not updated; they keep a handle that Object() no
// longer finds, so later drawing through it fails or, for a font, falls back to the default one.
int OS_DeleteObject(OS_HGDIOBJ obj) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_GdiObject* o = Object(obj);
    if (!o) return 0;
    free(o->bits);
    OSI_GdiObjects.erase(obj);
    return 1;
}

i32 OS_GetDeviceCaps(OS_HDC, int index) { return index == BITSPIXEL ? (i32)OSB_DesktopBitsPerPixel() : 0; }

static OS_HBITMAP MakeBitmap(const OS_BITMAPINFOHEADER* header, void** bits) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return 0;
    if (header->biBitCount != 1 && header->biBitCount != 8 && header->biBitCount != 24 && header->biBitCount != 32)
        return 0;
    i32 h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The limit keeps the sizes below in range: 16384 x 16384 at 32 bits is 1 GiB, which still
    // fits the u32 that OS_GetDIBits reports as biSizeImage.
    if (header->biWidth > 16384 || h > 16384) return 0;
    OSI_GdiObject o;
    o.kind = OSI_GDI_BITMAP;
    o.width = header->biWidth;
    o.height = header->biHeight;
    o.bitCount = header->biBitCount;
    // Rows are padded to whole 32-bit words, as DIBs require. A 1-bit row 10 pixels wide takes (10
    // + 31) / 32 = 1 word, 4 bytes; a 24-bit row of 5 pixels takes (120 + 31) / 32 = 4 words, 16
    // bytes.
    o.stride = (u32)((((u64)header->biWidth * header->biBitCount + 31) / 32) * 4);
    o.bits = (u8*)calloc((size_t)o.stride * (size_t)h, 1);
    if (!o.bits) return 0;
    // The caller draws straight into this memory without taking GdiLock. The object owns it, and
    // it lasts until OS_DeleteObject or OSI_ResetGdi frees it.
    if (bits) *bits = o.bits;
    std::lock_guard<std::mutex> g(GdiLock);
    return NewObject(o);
}

OS_HBITMAP OS_CreateDIBSection(OS_HDC, const OS_BITMAPINFOHEADER* header, u32, void** bits) {
    return MakeBitmap(header, bits);
}

OS_HBITMAP OS_CreateDIBitmap(OS_HDC, const OS_BITMAPINFOHEADER* header) { return MakeBitmap(header, nullptr); }

// Works in two ways: without bits it fills in the header and returns the height, with bits it
// copies rows and returns how many. Rows come out in the bitmap's own depth and stride, so the
// buffer needs rows times that stride.
int OS_GetDIBits(OS_HDC, OS_HBITMAP bmp, u32 startRow, u32 rows, void* bits, OS_BITMAPINFOHEADER* info, u32) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_GdiObject* o = Object(bmp);
    if (!o || o->kind != OSI_GDI_BITMAP || !info) return 0;
    i32 h = o->height < 0 ? -o->height : o->height;
    if (!bits) {
        info->biWidth = o->width;
        info->biHeight = h;
        info->biPlanes = 1;
        info->biBitCount = o->bitCount;
        info->biCompression = BI_RGB;
        info->biSizeImage = o->stride * (u32)h;
        if (o->bitCount == 1) {
            // The two palette entries follow the 40-byte header, so for a 1-bit bitmap the caller
            // must provide at least 48 bytes.
            OS_RGBQUAD* pal = (OS_RGBQUAD*)((u8*)info + 40);
            pal[0] = OS_RGBQUAD{0, 0, 0, 0};
            pal[1] = OS_RGBQUAD{255, 255, 255, 0};
        }
        return h;
    }
    if (startRow >= (u32)h) return 0;
    // Subtracting from the height, rather than adding startRow to rows, can't overflow when a
    // caller passes a huge row count.
    u32 n = std::min(rows, (u32)h - startRow);
    // Rows out in bottom-up order, as the DIB form has them.
    for (u32 r = 0; r < n; r++) {
        u32 bottomUp = startRow + r;
        // In a top-down bitmap of height 10, bottom-up row 0 is memory row 9.
        u32 memRow = o->height < 0 ? (u32)h - 1 - bottomUp : bottomUp;
        memcpy((u8*)bits + (size_t)r * o->stride, o->bits + (size_t)memRow * o->stride, o->stride);
    }
    return (int)n;
}

OS_HBITMAP OS_LoadBitmap(const char* name) {
    const OS_BinaryResource* r = OSI_FindBinary(name);
    if (!r) return 0;
    i32 w, h;
    std::vector<u32> px;
    if (!OSI_DecodeImage(r->data, r->size, &w, &h, &px)) return 0;
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    // Negative for top-down, the order of the decoded pixels. A 32-bit row has no padding, so one
    // memcpy can fill the whole bitmap.
    hd.biHeight = -h;
    hd.biPlanes = 1;
    hd.biBitCount = 32;
    void* bits = nullptr;
    OS_HBITMAP b = MakeBitmap(&hd, &bits);
    if (b) memcpy(bits, px.data(), px.size() * 4);
    return b;
}

int OS_GetBitmapSize(OS_HBITMAP bmp, i32* width, i32* height) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_GdiObject* o = Object(bmp);
    if (!o || o->kind != OSI_GDI_BITMAP) return 0;
    if (width) *width = o->width;
    if (height) *height = o->height < 0 ? -o->height : o->height;
    return 1;
}

// The raster operation is ignored; this is a plain copy. The source must be a 32-bit bitmap, so a
// window DC can't be read from. The model lock is needed because the target may be a window's
// image.
int OS_BitBlt(OS_HDC dst, i32 x, i32 y, i32 w, i32 h, OS_HDC src, i32 sx, i32 sy, u32) {
    std::lock_guard<std::recursive_mutex> mg(OSI_ModelLock);
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* s = Dc(src);
    OSI_Dc* d = Dc(dst);
    if (!s || !d) return 0;
    OSI_GdiObject* sb = Object(s->bitmap);
    if (!sb || sb->kind != OSI_GDI_BITMAP || sb->bitCount != 32) return 0;
    i32 sw = sb->width, sh = sb->height < 0 ? -sb->height : sb->height;
    if (d->wnd) {
        OSI_Image* img = WindowImage(d->wnd);
        if (!img) return 0;
        // Clip to the source bitmap and the window image.
        i32 x0 = std::max({x, 0, x - sx}), y0 = std::max({y, 0, y - sy});
        // x - sx is where source column 0 lands and x + (sw - sx) where its right edge does. With
        // x = -5, sx = 0, w = 20 and a source 12 wide, x0 is 0 and x1 is 7: source columns 5 to 11
        // are copied.
        i32 x1 = std::min({x + w, img->width, x + (sw - sx)}), y1 = std::min({y + h, img->height, y + (sh - sy)});
        // A blit clipped away entirely succeeds, but doesn't count as a presentation or wake the
        // backend.
        if (x1 <= x0 || y1 <= y0) return 1;
        for (i32 ry = y0; ry < y1; ry++) {
            const u32* from = BitmapPixel(sb, sx + (x0 - x), sy + (ry - y));
            u32* to = &img->pixels[(size_t)ry * img->width + x0];
            CopyOpaque(to, from, x1 - x0);
        }
        MarkDirty(img, x0, y0, x1, y1);
        OSI_PresentCount++;
        OSB_Wake();
        return 1;
    }
    OSI_GdiObject* db = Object(d->bitmap);
    if (!db || db->kind != OSI_GDI_BITMAP || db->bitCount != 32) return 0;
    i32 dw = db->width, dh = db->height < 0 ? -db->height : db->height;
    // Between bitmaps each pixel is clipped by itself and copied with its top byte unchanged,
    // unlike the window path, which forces it to opaque. BitmapPixel evens out differing row
    // orders.
    for (i32 ry = 0; ry < h; ry++) {
        i32 ty = y + ry, fy = sy + ry;
        if (ty < 0 || ty >= dh || fy < 0 || fy >= sh) continue;
        for (i32 rx = 0; rx < w; rx++) {
            i32 tx = x + rx, fx = sx + rx;
            if (tx < 0 || tx >= dw || fx < 0 || fx >= sw) continue;
            *BitmapPixel(db, tx, ty) = *BitmapPixel(sb, fx, fy);
        }
    }
    return 1;
}

int OS_StretchDIBits(OS_HDC dst, i32 x, i32 y, i32 w, i32 h, i32 sx, i32 sy, i32 sw, i32 sh, const void* bits,
                     const OS_BITMAPINFOHEADER* info, u32, u32) {
    if (!bits || !info || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
    OSI_DibFormat format;
    // A nonzero result means the header can't be used. This is settled before any lock is taken.
    if (OSI_DibFormatOf(info, &format)) return 0;
    i32 bw = format.width, bh = format.height;
    std::lock_guard<std::recursive_mutex> mg(OSI_ModelLock);
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dst);
    if (!d || !d->wnd) return 0;
    OSI_Image* img = WindowImage(d->wnd);
    if (!img) return 0;
    i32 y0 = std::max(y, 0), y1 = std::min(y + h, img->height);
    i32 x0 = std::max(x, 0), x1 = std::min(x + w, img->width);
    for (i32 dy = y0; dy < y1; dy++) {
        // Row counted from the bottom of the picture, as the DIB has it.
        i64 fromBottom = (i64)sy + sh - 1 - ((i64)(dy - y) * sh / h);
        if (fromBottom < 0 || fromBottom >= bh) continue;
        i64 memRow = format.topDown ? bh - 1 - fromBottom : fromBottom;
        const u8* row = (const u8*)bits + (u64)memRow * format.stride;
        for (i32 dx = x0; dx < x1; dx++) {
            // Columns scale the same way from the left: sw = 2 and w = 4 give 0, 0, 1, 1. Target
            // pixels whose source lies outside the DIB keep what they had.
            i64 fx = (i64)sx + (i64)(dx - x) * sw / w;
            if (fx < 0 || fx >= bw) continue;
            img->pixels[(size_t)dy * img->width + dx] = OSI_DibPixel(&format, row, fx) | 0xFF000000u;
        }
    }
    if (y1 > y0 && x1 > x0) MarkDirty(img, x0, y0, x1, y1);
    OSB_Wake();
    // The count is of target rows inside the window, which can be fewer than h.
    return y1 > y0 ? y1 - y0 : 0;
}

OS_HDC OS_BeginPaint(OS_HWND wnd, OS_PAINTSTRUCT* ps) {
    OS_HDC dc = OS_GetDC(wnd);
    if (!dc) return 0;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        // Cleared before the program paints, so an OS_InvalidateRect made while painting sets it
        // again and isn't lost.
        if (OSI_Window* w = OSI_GetWindow(wnd)) w->needsPaint = false;
    }
    if (ps) {
        ps->hdc = dc;
        OS_GetClientRect(wnd, &ps->rcPaint);
    }
    return dc;
}

int OS_EndPaint(OS_HWND wnd, const OS_PAINTSTRUCT* ps) { return ps ? OS_ReleaseDC(wnd, ps->hdc) : 0; }

// The rectangle is ignored and the whole window is marked, which is why OS_BeginPaint reports the
// full client area as rcPaint.
int OS_InvalidateRect(OS_HWND wnd, const OS_RECT*, int) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    w->needsPaint = true;
    OSB_Wake();
    return 1;
}

// Only records the request; OS_TextOutA has the face opened when text is drawn. A null face
// becomes an empty name, which leads to the default Japanese face.
OS_HFONT OS_CreateFont(i32 height, i32, i32, i32, i32 weight, u32, u32, u32, u32, u32, u32, u32, u32,
                       const char* face) {
    OSI_GdiObject o;
    o.kind = OSI_GDI_FONT;
    o.face = face ? face : "";
    o.fontHeight = height;
    o.fontWeight = weight;
    std::lock_guard<std::mutex> g(GdiLock);
    return NewObject(o);
}

// ---- text into 1-bit bitmaps ----------------------------------------------------------------

static u32 SetDcColor(OS_HDC dc, u32 OSI_Dc::*which, u32 color) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dc);
    if (!d) return CLR_INVALID;
    u32 old = d->*which;
    d->*which = color & 0xFFFFFF;
    return old;
}

u32 OS_SetBkColor(OS_HDC dc, u32 color) { return SetDcColor(dc, &OSI_Dc::bkColor, color); }
u32 OS_SetTextColor(OS_HDC dc, u32 color) { return SetDcColor(dc, &OSI_Dc::textColor, color); }

namespace {
// A colour on a black and white bitmap: the nearer of the two.
u8 MonoIndex(u32 c) {
    u32 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // The weights add up to 100, so the threshold is 128 on a 0 to 255 scale: grey 128 gives 12800
    // and becomes white, grey 127 gives 12700 and becomes black.
    return r * 30 + g * 59 + b * 11 >= 12800 ? 1 : 0;
}

// Bits [x0, x1) of a 1-bit row set to v.
void FillBits(u8* row, i32 x0, i32 x1, u8 v) {
    for (i32 x = x0; x < x1;) {
        u8 mask;
        i32 n;
        // Whole bytes are set at once, the ragged ends bit by bit. For [6, 17) that is bits 6 and
        // 7, then the byte holding 8 to 15, then bit 16. The leftmost pixel is the highest bit.
        if ((x & 7) == 0 && x + 8 <= x1) {
            mask = 0xFF;
            n = 8;
        } else {
            mask = (u8)(0x80 >> (x & 7));
            n = 1;
        }
        if (v) row[x >> 3] |= mask;
        else row[x >> 3] &= (u8)~mask;
        x += n;
    }
}
}  // namespace

int OS_TextOutA(OS_HDC dc, i32 x, i32 y, const char* text, i32 count) {
    if (!text || count <= 0) return 0;
    // The glyph lock first, then the GDI tables: rasterising runs outside
    // the GDI lock, so presentations never wait for FreeType.
    std::lock_guard<std::mutex> fl(OSI_GlyphLock());
    std::string face;
    i32 height = 0, weight = FW_NORMAL;
    OS_HBITMAP bmp;
    u8 bk, ink;
    {
        std::lock_guard<std::mutex> g(GdiLock);
        OSI_Dc* d = Dc(dc);
        if (!d || d->wnd) return 0;
        bmp = d->bitmap;
        bk = MonoIndex(d->bkColor);
        ink = MonoIndex(d->textColor);
        // The stock font of a DC: the Japanese face at the system's size.
        if (OSI_GdiObject* f = Object(d->font); f && f->kind == OSI_GDI_FONT) {
            face = f->face;
            height = f->fontHeight;
            weight = f->fontWeight;
        } else {
            height = 16;
        }
    }
    OSI_RealFont* font = OSI_RealiseFont(face, height, weight);
    i32 ascent = 0, descent = 0;
    OSI_FontCell(font, &ascent, &descent);
    u32 codes[256];
    // A double-byte character becomes one code. At most 256 characters are drawn; the rest of a
    // longer text is dropped.
    u32 n = OSI_GlyphCodes(text, count, codes, 256);
    OSI_GlyphImage glyphs[256];
    // The images point into the font's glyph cache, so the glyph lock has to stay held until the
    // last one is drawn.
    for (u32 i = 0; i < n; i++)
        if (!OSI_Glyph(font, codes[i], &glyphs[i])) glyphs[i] = OSI_GlyphImage();

    std::lock_guard<std::mutex> g(GdiLock);
    // Looked up anew because GdiLock was released during rasterising, and the bitmap may have been
    // deleted meanwhile.
    OSI_GdiObject* b = Object(bmp);
    if (!b || b->kind != OSI_GDI_BITMAP || b->bitCount != 1) return 0;
    i32 w = b->width, h = b->height < 0 ? -b->height : b->height;
    auto row = [&](i32 top) { return b->bits + (size_t)(b->height < 0 ? top : h - 1 - top) * b->stride; };
    i32 pen = x;
    for (u32 i = 0; i < n; i++) {
        const OSI_GlyphImage& gl = glyphs[i];
        // The cell in the background colour (the opaque mode of a new DC).
        i32 x0 = std::max(pen, 0), x1 = std::min(pen + gl.advance, w);
        for (i32 r = std::max(y, 0); r < std::min(y + ascent + descent, h) && x0 < x1; r++) FillBits(row(r), x0, x1, bk);
        for (i32 r = 0; r < gl.rows; r++) {
            // The glyph's top is measured upwards from the baseline: with y = 0, ascent 14 and top
            // 12, its first row lands on bitmap row 2.
            i32 ty = y + ascent - gl.top + r;
            if (ty < 0 || ty >= h) continue;
            u8* to = row(ty);
            const u8* from = gl.bits + (size_t)r * gl.pitch;
            for (i32 c = 0; c < gl.width; c++) {
                if (!(from[c >> 3] & (0x80 >> (c & 7)))) continue;
                i32 tx = pen + gl.left + c;
                if (tx < 0 || tx >= w) continue;
                if (ink) to[tx >> 3] |= (u8)(0x80 >> (tx & 7));
                else to[tx >> 3] &= (u8)~(0x80 >> (tx & 7));
            }
        }
        pen += gl.advance;
    }
    return 1;
}

// Each output pointer may be null. On failure none is written.
int OSI_FontInfo(OS_HFONT font, std::string* face, i32* height, i32* weight) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_GdiObject* o = Object(font);
    if (!o || o->kind != OSI_GDI_FONT) return 0;
    if (face) *face = o->face;
    if (height) *height = o->fontHeight;
    if (weight) *weight = o->fontWeight;
    return 1;
}

// Copies the pixels out under the lock as tightly packed top-down rows, whichever way the bitmap
// stores them. Unlike in OS_GetBitmapSize, the output pointers must not be null.
int OSI_BitmapPixels(OS_HBITMAP bmp, i32* width, i32* height, std::vector<u32>* pixels) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_GdiObject* o = Object(bmp);
    if (!o || o->kind != OSI_GDI_BITMAP || o->bitCount != 32 || !o->bits) return 0;
    i32 h = o->height < 0 ? -o->height : o->height;
    pixels->resize((size_t)o->width * (size_t)h);
    for (i32 y = 0; y < h; y++) memcpy(&(*pixels)[(size_t)y * o->width], BitmapPixel(o, 0, y), (size_t)o->width * 4);
    *width = o->width;
    *height = h;
    return 1;
}

OS_HRGN OS_CreateRectRgn(i32 left, i32 top, i32 right, i32 bottom) {
    OSI_GdiObject o;
    o.kind = OSI_GDI_REGION;
    o.rgn = OS_RECT{left, top, right, bottom};
    std::lock_guard<std::mutex> g(GdiLock);
    return NewObject(o);
}

// Rectangles are only added to the DC's list, without merging; the drawing functions here don't
// consult it, and OSI_ExcludedRects hands it out.
int OS_ExcludeClipRect(OS_HDC dc, i32 left, i32 top, i32 right, i32 bottom) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dc);
    if (!d) return 0;
    d->excluded.push_back(OS_RECT{left, top, right, bottom});
    return 1;
}

int OS_ExtSelectClipRgn(OS_HDC dc, OS_HRGN rgn, int mode) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dc);
    if (!d) return 0;
    // Drops every exclusion without looking at the region, so a null region will do. Any other
    // mode takes the path below.
    if (mode == RGN_COPY) {
        d->excluded.clear();
        return 1;
    }
    OSI_GdiObject* o = Object(rgn);
    if (!o || o->kind != OSI_GDI_REGION) return 0;
    // Giving a rectangle back (RGN_OR) removes the exclusion it matches.
    for (auto it = d->excluded.begin(); it != d->excluded.end(); ++it)
        if (it->left == o->rgn.left && it->top == o->rgn.top && it->right == o->rgn.right &&
            it->bottom == o->rgn.bottom) {
            // Only the first exact match goes, so a rectangle excluded twice must be given back
            // twice. The loop has to stop here because erasing invalidates the iterator.
            d->excluded.erase(it);
            break;
        }
    return 1;
}

// Returns a copy, so the caller can walk it without the lock. An unknown DC gives an empty list.
std::vector<OS_RECT> OSI_ExcludedRects(OS_HDC dc) {
    std::lock_guard<std::mutex> g(GdiLock);
    OSI_Dc* d = Dc(dc);
    return d ? d->excluded : std::vector<OS_RECT>();
}
