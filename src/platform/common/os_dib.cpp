// Device-independent bitmaps as StretchDIBits reads them: the header, the
// bit-field masks, the colour table and the pixel rows.
#include <cstring>

#include "platform/common/os_internal.h"

// Turns a bitmap header into a pixel layout, reads single pixels as 0xRRGGBB and checks that a
// picture held in one buffer fits its size. OS_CheckPackedDib tests the header size and the masks
// against the buffer before OSI_DibFormatOf reads them, then tests the offsets that come back.
// OSI_DibFormatOf gets no size, so its caller must know that the header and masks are readable.
// The format's palette points into the caller's picture, which must outlive it. Problems come back
// as text, success as null.
static u32 Le32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// A mask is one run of set bits (or none).
static bool Contiguous(u32 mask) {
    if (!mask) return true;
    // Adding the lowest set bit carries through an unbroken run and clears it: 0x7C00 + 0x0400 =
    // 0x8000 shares no bit with the mask. For 0x5000 the sum is 0x6000, which still shares 0x4000,
    // so the mask has a gap.
    u32 low = mask & (~mask + 1);
    return ((mask + low) & mask) == 0;
}

const char* OSI_DibFormatOf(const OS_BITMAPINFOHEADER* info, OSI_DibFormat* f) {
    memset(f, 0, sizeof *f);
    OS_BITMAPINFOHEADER h;
    memcpy(&h, info, sizeof h);
    if (h.biSize < sizeof h) return "the picture's header size is below 40";
    // The bounds also keep the negation of biHeight and the later size sums from overflowing.
    if (h.biWidth <= 0 || h.biWidth > 4096 || h.biHeight == 0 || h.biHeight > 4096 || h.biHeight < -4096)
        return "the picture's width or height is out of range";
    f->width = h.biWidth;
    f->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f->topDown = h.biHeight < 0;
    f->bits = h.biBitCount;
    if (f->bits != 1 && f->bits != 4 && f->bits != 8 && f->bits != 16 && f->bits != 24 && f->bits != 32)
        return "the picture is not of 1, 4, 8, 16, 24 or 32 bits";
    const u8* base = (const u8*)info;
    u32 after = h.biSize;  // the masks or the colour table follow the header
    if (h.biCompression == BI_BITFIELDS) {
        if (f->bits != 16 && f->bits != 32) return "the picture has bit fields but not 16 or 32 bits";
        // A header of 52 bytes or more holds its masks; the plain one is followed by them.
        if (h.biSize > 40 && h.biSize < 52) return "the picture's header is too small for its bit fields";
        // The masks lie at offset 40 in both layouts; only after a plain header do they push the
        // colour table 12 bytes further.
        const u8* m = base + 40;
        if (h.biSize == 40) after += 12;
        for (int i = 0; i < 3; i++) f->masks[i] = Le32(m + 4 * i);
        for (int i = 0; i < 3; i++)
            if (!Contiguous(f->masks[i])) return "a bit-field mask of the picture is not one run of bits";
        if (f->bits == 16 && ((f->masks[0] | f->masks[1] | f->masks[2]) >> 16))
            return "a bit-field mask of the picture is wider than its pixels";
    } else if (h.biCompression == BI_RGB) {
        if (f->bits == 16) {
            f->masks[0] = 0x7C00;
            f->masks[1] = 0x03E0;
            f->masks[2] = 0x001F;
        } else if (f->bits == 32) {
            f->masks[0] = 0xFF0000;
            f->masks[1] = 0x00FF00;
            f->masks[2] = 0x0000FF;
        }
    } else {
        return "the picture is compressed";
    }
    u32 most = f->bits <= 8 ? 1u << f->bits : 0x10000u;
    if (h.biClrUsed > most) return "the picture's colour table is larger than its pixels can use";
    // A count of zero means a full table up to 8 bits, and no table above that.
    f->colours = h.biClrUsed ? h.biClrUsed : f->bits <= 8 ? most : 0;
    f->palette = base + after;
    f->bitsOffset = (u64)after + 4ull * f->colours;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    f->stride = ((u64)f->width * f->bits + 31) / 32 * 4;
    return nullptr;
}

// One channel of a pixel scaled to 8 bits, the low bits filled by repeating the high ones.
static u32 Channel(u32 px, u32 mask) {
    if (!mask) return 0;
    u32 width = (u32)__builtin_popcount(mask);
    u32 v = (px & mask) >> __builtin_ctz(mask);
    // Wide channels lose their low bits. Narrow ones repeat: five bits 10110 become 1011010110,
    // and dropping the last two gives 10110101, or 181.
    if (width >= 8) return v >> (width - 8);
    u32 out = 0, filled = 0;
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return (out >> (filled - 8)) & 0xFF;
}

u32 OSI_DibPixel(const OSI_DibFormat* f, const u8* row, i64 x) {
    u32 px = 0;
    switch (f->bits) {
        case 1:
        case 4:
        case 8: {
            u32 perByte = 8 / f->bits;
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            u32 shift = 8 - f->bits - (u32)(x % perByte) * f->bits;
            u32 index = (row[x / perByte] >> shift) & ((1u << f->bits) - 1);
            if (index >= f->colours) index = 0;  // as GDI: the first colour
            const u8* c = f->palette + index * 4;
            return ((u32)c[2] << 16) | ((u32)c[1] << 8) | c[0];
        }
        case 24: {
            const u8* p = row + x * 3;
            return ((u32)p[2] << 16) | ((u32)p[1] << 8) | p[0];
        }
        case 16: px = (u32)row[x * 2] | ((u32)row[x * 2 + 1] << 8); break;
        default: px = Le32(row + x * 4); break;
    }
    return (Channel(px, f->masks[0]) << 16) | (Channel(px, f->masks[1]) << 8) | Channel(px, f->masks[2]);
}

const char* OS_CheckPackedDib(const void* dib, u32 size, u32* bitsOffset) {
    if (size < sizeof(OS_BITMAPINFOHEADER)) return "the picture is smaller than a bitmap header";
    const u8* b = (const u8*)dib;
    u32 headerSize = Le32(b);
    if (headerSize < sizeof(OS_BITMAPINFOHEADER)) return "the picture's header size is below 40";
    if (headerSize > size) return "the picture's header is bigger than the picture";
    // The masks after a plain header are read with it.
    if (Le32(b + 16) == BI_BITFIELDS && headerSize == 40 && size < 52)
        return "the picture's bit fields run past its size";
    OSI_DibFormat f;
    if (const char* problem = OSI_DibFormatOf((const OS_BITMAPINFOHEADER*)dib, &f)) return problem;
    if (f.bitsOffset > size) return "the picture's colour table runs past its size";
    // The sum is made in 64 bits, so large values cannot wrap below size.
    if (f.bitsOffset + f.stride * (u64)f.height > size) return "the picture's rows run past its size";
    if (bitsOffset) *bitsOffset = (u32)f.bitsOffset;
    return nullptr;
}
