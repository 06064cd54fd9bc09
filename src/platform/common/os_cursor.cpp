// Cursor files: animated .ANI (RIFF "ACON") and plain .CUR/.ICO.
//
// Every count, size and offset comes from the file and is checked against the
// bytes that are there before anything is read; a file that does not fit its
// own headers is refused as a whole.
#include <cstring>

#include "platform/common/os_internal.h"

namespace {

const i32 MaxSide = 256;               // the largest icon image
const u32 MaxFrames = 1024;            // frames of an animated cursor
const u32 MaxSteps = 4096;             // steps of its sequence
const u64 MaxPixels = 4u * 1024 * 1024;  // all frames together

u16 Le16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
u32 Le32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

bool IsPng(const u8* d, size_t n) {
    static const u8 sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && memcmp(d, sig, 8) == 0;
}

// A BMP-based image of an icon resource: BITMAPINFOHEADER with the height of
// the colour bitmap and the mask together, the palette, the colour rows and
// the 1-bit AND mask, both bottom-up.
bool DecodeDib(const u8* d, size_t n, OSI_CursorFrame* f) {
    if (n < 40) return false;
    u32 hs = Le32(d);
    if (hs < 40 || hs > n) return false;
    i32 w = (i32)Le32(d + 4), h2 = (i32)Le32(d + 8);
    u16 bpp = Le16(d + 14);
    u32 comp = Le32(d + 16), clrUsed = Le32(d + 32);
    if (w <= 0 || w > MaxSide || h2 <= 0 || h2 > 2 * MaxSide || (h2 & 1)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (comp != 0) return false;  // BI_RGB only
    i32 h = h2 / 2;
    u64 colours = 0;
    if (bpp <= 8) {
        colours = clrUsed ? clrUsed : (1u << bpp);
        if (colours > (1u << bpp)) return false;
    } else if (clrUsed > 256) {
        return false;
    }
    u64 palOff = hs;
    u64 xorOff = palOff + colours * 4;
    u64 xorStride = ((u64)w * bpp + 31) / 32 * 4;
    u64 andStride = ((u64)w + 31) / 32 * 4;
    u64 andOff = xorOff + xorStride * (u64)h;
    u64 end = andOff + andStride * (u64)h;
    if (end > n) return false;

    const u8* pal = d + palOff;
    f->width = w;
    f->height = h;
    f->pixels.assign((size_t)w * (size_t)h, 0);
    bool anyAlpha = false;
    for (i32 y = 0; y < h; y++) {
        const u8* row = d + xorOff + xorStride * (u64)(h - 1 - y);
        u32* out = &f->pixels[(size_t)y * (size_t)w];
        for (i32 x = 0; x < w; x++) {
            u32 px;
            if (bpp == 32) {
                px = Le32(row + x * 4);
                if (px >> 24) anyAlpha = true;
            } else if (bpp == 24) {
                const u8* p = row + x * 3;
                px = ((u32)p[2] << 16) | ((u32)p[1] << 8) | p[0];
            } else {
                u32 idx;
                if (bpp == 8)
                    idx = row[x];
                else if (bpp == 4)
                    idx = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
                // An index past the palette shows as its first colour.
                if (idx >= colours) idx = 0;
                const u8* c = pal + idx * 4;
                px = ((u32)c[2] << 16) | ((u32)c[1] << 8) | c[0];
            }
            out[x] = px;
        }
    }
    if (anyAlpha) return true;  // 32-bit with alpha: the mask is not used
    for (i32 y = 0; y < h; y++) {
        const u8* mask = d + andOff + andStride * (u64)(h - 1 - y);
        u32* out = &f->pixels[(size_t)y * (size_t)w];
        for (i32 x = 0; x < w; x++) {
            bool transparent = (mask[x >> 3] >> (7 - (x & 7))) & 1;
            u32 rgb = out[x] & 0x00FFFFFFu;
            // A masked pixel with colour would invert the screen; there is no
            // such pixel in a colour cursor, so it shows as opaque black.
            if (!transparent)
                out[x] = 0xFF000000u | rgb;
            else
                out[x] = rgb ? 0xFF000000u : 0;
        }
    }
    return true;
}

bool DecodeImage(const u8* d, size_t n, OSI_CursorFrame* f) {
    if (IsPng(d, n)) {
        i32 w, h;
        std::vector<u32> px;
        if (n > 0xFFFFFFFFu || !OSI_DecodeImage(d, (u32)n, &w, &h, &px)) return false;
        if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) return false;
        f->width = w;
        f->height = h;
        f->pixels.swap(px);
        return true;
    }
    return DecodeDib(d, n, f);
}

// .CUR (type 2) or .ICO (type 1): a directory of images; the one nearest to
// 32x32 with the most colours is taken.
bool ParseIconFile(const u8* d, size_t n, OSI_CursorFrame* f) {
    if (n < 6 || Le16(d) != 0) return false;
    u16 type = Le16(d + 2), count = Le16(d + 4);
    if ((type != 1 && type != 2) || count == 0) return false;
    u64 dirEnd = 6 + (u64)count * 16;
    if (dirEnd > n) return false;
    int best = -1;
    u64 bestScore = 0;
    for (u16 i = 0; i < count; i++) {
        const u8* e = d + 6 + i * 16;
        u32 size = Le32(e + 8), offset = Le32(e + 12);
        if (size == 0 || offset < dirEnd || (u64)offset + size > n) return false;
        u32 w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        u64 dist = (w > 32 ? w - 32 : 32 - w) + (h > 32 ? h - 32 : 32 - h);
        u32 bits = type == 1 ? Le16(e + 6) : 0;
        u64 score = dist * 1000 + (1000 - (bits > 999 ? 999 : bits));
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const u8* e = d + 6 + best * 16;
    if (!DecodeImage(d + Le32(e + 12), Le32(e + 8), f)) return false;
    if (type == 2) {
        f->hotX = Le16(e + 4);
        f->hotY = Le16(e + 6);
    } else {
        f->hotX = f->width / 2;
        f->hotY = f->height / 2;
    }
    if (f->hotX >= f->width) f->hotX = f->width - 1;
    if (f->hotY >= f->height) f->hotY = f->height - 1;
    return true;
}

struct Chunk {
    const u8* body = nullptr;
    u32 size = 0;
};

bool ParseAni(const u8* d, size_t n, OSI_Cursor* out) {
    u32 riffSize = Le32(d + 4);
    if (riffSize < 4 || (u64)riffSize + 8 > n) return false;
    size_t end = 8 + (size_t)riffSize;
    size_t pos = 12;
    Chunk anih, rate, seq;
    std::vector<Chunk> icons;
    bool haveFrames = false;
    while (pos < end) {
        if (end - pos < 8) return false;
        const u8* id = d + pos;
        u32 size = Le32(d + pos + 4);
        pos += 8;
        if (size > end - pos) return false;
        const u8* body = d + pos;
        if (!memcmp(id, "anih", 4)) {
            if (anih.body) return false;
            anih = Chunk{body, size};
        } else if (!memcmp(id, "rate", 4)) {
            if (rate.body) return false;
            rate = Chunk{body, size};
        } else if (!memcmp(id, "seq ", 4)) {
            if (seq.body) return false;
            seq = Chunk{body, size};
        } else if (!memcmp(id, "LIST", 4)) {
            if (size < 4) return false;
            if (!memcmp(body, "fram", 4)) {
                if (haveFrames) return false;
                haveFrames = true;
                size_t p = 4;
                while (p < size) {
                    if (size - p < 8) return false;
                    u32 s = Le32(body + p + 4);
                    if (s > size - p - 8) return false;
                    if (!memcmp(body + p, "icon", 4)) {
                        if (icons.size() >= MaxFrames) return false;
                        icons.push_back(Chunk{body + p + 8, s});
                    }
                    p += 8 + (size_t)s + (s & 1);
                }
            }
        }
        pos += (size_t)size + (size & 1);
    }
    if (!anih.body || anih.size < 36 || icons.empty()) return false;
    u32 cb = Le32(anih.body);
    if (cb < 36 || cb > anih.size) return false;
    u32 frames = Le32(anih.body + 4), steps = Le32(anih.body + 8);
    u32 defaultRate = Le32(anih.body + 28), flags = Le32(anih.body + 32);
    if (frames == 0 || frames != icons.size()) return false;
    if (steps == 0 || steps > MaxSteps) return false;
    if ((flags & 2) && !seq.body) return false;  // a sequence is announced but missing
    if (!seq.body && steps > frames) return false;
    if (rate.body && rate.size < (u64)steps * 4) return false;
    if (seq.body && seq.size < (u64)steps * 4) return false;

    OSI_Cursor c;
    c.sequence.resize(steps);
    c.rates.resize(steps);
    for (u32 i = 0; i < steps; i++) {
        u32 f = seq.body ? Le32(seq.body + i * 4) : i;
        if (f >= frames) return false;
        c.sequence[i] = f;
        c.rates[i] = rate.body ? Le32(rate.body + i * 4) : defaultRate;
    }
    u64 pixels = 0;
    c.frames.resize(frames);
    for (u32 i = 0; i < frames; i++) {
        const Chunk& ic = icons[i];
        OSI_CursorFrame& f = c.frames[i];
        bool ok;
        if (flags & 1)
            ok = ParseIconFile(ic.body, ic.size, &f);
        else  // raw bitmaps: no directory, hotspot at the top left
            ok = DecodeDib(ic.body, ic.size, &f);
        if (!ok) return false;
        pixels += f.pixels.size();
        if (pixels > MaxPixels) return false;
    }
    *out = std::move(c);
    return true;
}

}  // namespace

int OSI_ParseCursor(const u8* data, size_t size, OSI_Cursor* out) {
    if (!data || !out || size < 6) return 0;
    if (size >= 12 && !memcmp(data, "RIFF", 4)) {
        if (memcmp(data + 8, "ACON", 4)) return 0;
        return ParseAni(data, size, out) ? 1 : 0;
    }
    OSI_Cursor c;
    c.frames.resize(1);
    if (!ParseIconFile(data, size, &c.frames[0])) return 0;
    c.sequence.assign(1, 0);
    c.rates.assign(1, 0);
    *out = std::move(c);
    return 1;
}
