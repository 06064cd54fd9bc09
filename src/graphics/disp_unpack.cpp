// Image and mask files: the header, the checks that keep a decode inside the
// file and its destination, and the unpacker in its eight modes.
#include <cstring>

#include "graphics/disp.h"

const char* DISP_BpxProblemText(u32 problem) {
    switch (problem) {
        case BPX_OK: return "no problem";
        case BPX_SHORT_HEADER: return "the file is shorter than its 16-byte header";
        case BPX_UNKNOWN_MODE: return "the mode is not one of 0 to 7";
        case BPX_MASK_BODY: return "a mask (mode 4 or 5) is not a picture";
        case BPX_PART_OUTSIDE: return "the stored part does not lie inside the canvas";
        case BPX_TOO_LARGE: return "the picture is larger than the system decodes";
        case BPX_SHORT_DATA: return "the packed data end before the picture is complete";
        case BPX_UNREADABLE: return "the file cannot be opened or read";
        case BPX_NO_MEMORY: return "there is no memory for the picture";
    }
    return "unknown problem";
}

static u16 BE16(const u8* p) { return (u16)(p[0] << 8 | p[1]); }

u32 DISP_ReadBpxHeader(const u8* file, u32 size, BpxHeader* h) {
    if (size < BPX_HEADER_SIZE) return 0;
    h->Mode = file[3];
    h->Width = BE16(file + 4);
    h->Height = BE16(file + 6);
    h->SubX = BE16(file + 8);
    h->SubY = BE16(file + 10);
    h->SubW = BE16(file + 12);
    h->SubH = BE16(file + 14);
    return 1;
}

u32 DISP_CheckPicture(const u8* file, u32 size, BpxPicture* pic) {
    BpxHeader& h = pic->Header;
    if (!DISP_ReadBpxHeader(file, size, &h)) return BPX_SHORT_HEADER;
    if (h.Mode > 7) return BPX_UNKNOWN_MODE;
    if (h.Mode == 4 || h.Mode == 5) return BPX_MASK_BODY;
    pic->HasAlpha = (h.Mode == 0 || h.Mode == 2) ? 0 : 1;
    pic->WholeCanvas = (pic->HasAlpha == 0 || h.Mode >= 6) ? 1 : 0;
    u64 canvas = (u64)h.Width * h.Height;
    u64 n = (u64)h.SubW * h.SubH;
    u64 pixels = pic->WholeCanvas ? canvas : n;
    if (h.Mode <= 3 && ((u32)h.SubX + h.SubW > h.Width || (u32)h.SubY + h.SubH > h.Height)) return BPX_PART_OUTSIDE;
    if (pixels > BPX_PIXEL_LIMIT || n > BPX_PIXEL_LIMIT) return BPX_TOO_LARGE;
    pic->Count = (u32)n;
    pic->PixelCount = (u32)pixels;
    u64 data = size - BPX_HEADER_SIZE;
    if ((h.Mode == 0 && data < 3 * n) || (h.Mode == 1 && data < 4 * n)) return BPX_SHORT_DATA;
    return BPX_OK;
}

u32 DISP_DecodePicture(UnpackParams* p, const u8* file, u32 size, const BpxPicture* pic, u8* dst) {
    const BpxHeader& h = pic->Header;
    p->Mode = h.Mode;
    p->Src = file + BPX_HEADER_SIZE;
    p->SrcBytes = size - BPX_HEADER_SIZE;
    p->Dst = dst;
    p->DstBytes = pic->PixelCount * 4;
    if (pic->WholeCanvas) {
        p->Pitch = h.Width * 4;
        p->XOffset = h.SubX * 4;
        p->Row = h.SubY;
        p->PartWidth = h.SubW;
    }
    u32 n = pic->Count;
    return DISP_UnpackWith(p, n, n * 4, pic->PixelCount * 4) ? BPX_OK : BPX_SHORT_DATA;
}

u32 DISP_CheckMask(const u8* file, u32 size) {
    BpxHeader h;
    if (!DISP_ReadBpxHeader(file, size, &h)) return BPX_SHORT_HEADER;
    if (h.Mode == 4 && size - BPX_HEADER_SIZE < MASK_BYTES) return BPX_SHORT_DATA;
    return BPX_OK;
}

u32 DISP_DecodeMask(UnpackParams* p, const u8* file, u32 size, u8* mask) {
    p->Mode = file[3];
    p->Src = file + BPX_HEADER_SIZE;
    p->SrcBytes = size - BPX_HEADER_SIZE;
    p->Dst = mask;
    p->DstBytes = MASK_BYTES;
    return DISP_UnpackWith(p, 0, 0, 0) ? BPX_OK : BPX_SHORT_DATA;
}

// ---- the unpacker ---------------------------------------------------------------------------

namespace {

// Where the values of one plane go: Step bytes apart, and after RowLen
// values on to the next row, RowSkip bytes further.
struct PlaneOut {
    u8* D;
    u32 Step;
    u32 RowLen;
    u32 Left;  // values left in the current row
    size_t RowSkip;
};

inline void Put(PlaneOut& o, u8 v) {
    *o.D = v;
    o.D += o.Step;
    if (--o.Left == 0) {
        o.D += o.RowSkip;
        o.Left = o.RowLen;
    }
}

// Copies n plane bytes as they stand.  Returns 1 when the data held them.
u32 CopyPlane(const u8** src, const u8* end, PlaneOut o, u32 n) {
    u32 avail = (u32)(end - *src);
    u32 m = n < avail ? n : avail;
    const u8* s = *src;
    for (u32 i = 0; i < m; i++) Put(o, s[i]);
    *src = s + m;
    return m == n;
}

// Decodes escape codes until n values are written: a byte other than e is
// one value; e, count, value is count values.  A run is cut at the plane's
// end; decoding stops at the end of the data.  Returns 1 when complete.
u32 DecodePlane(const u8** src, const u8* end, u8 e, PlaneOut o, u32 n) {
    const u8* s = *src;
    u32 done = 0;
    while (done < n) {
        if (s >= end) break;
        u8 b = *s++;
        if (b != e) {
            Put(o, b);
            done++;
            continue;
        }
        if (end - s < 2) {
            s = end;
            break;
        }
        u32 c = s[0];
        u8 v = s[1];
        s += 2;
        if (c > n - done) c = n - done;
        done += c;
        if (o.Step == 1 && o.Left > c) {
            memset(o.D, v, c);
            o.D += c;
            o.Left -= c;
        } else {
            while (c--) Put(o, v);
        }
    }
    *src = s;
    return done == n;
}

// Output of plane c placed into the canvas (modes 0 and 2); false when the
// destination cannot hold the stored part.
bool PlacedOut(const UnpackParams* p, u32 count, u32 c, PlaneOut* o) {
    if (count == 0) {
        *o = PlaneOut{p->Dst, 4, 1, 1, 0};
        return true;
    }
    if (p->PartWidth <= 0 || p->Row < 0 || p->XOffset < 0 || p->Pitch < 0 ||
        (i64)p->XOffset + (i64)p->PartWidth * 4 > p->Pitch)
        return false;
    u64 rows = ((u64)count + (u64)p->PartWidth - 1) / (u64)p->PartWidth;
    u64 last = ((u64)p->Row + rows - 1) * (u64)p->Pitch + (u64)p->XOffset + (u64)p->PartWidth * 4;
    if (last > p->DstBytes) return false;
    u8* start = p->Dst + (size_t)p->Row * (size_t)p->Pitch + (size_t)p->XOffset + c;
    *o = PlaneOut{start, 4, (u32)p->PartWidth, (u32)p->PartWidth, (size_t)p->Pitch - (size_t)p->PartWidth * 4};
    return true;
}

// Output of contiguous values step bytes apart, starting at byte c.
PlaneOut RunOut(const UnpackParams* p, u32 c, u32 step, u32 count) {
    u32 len = count ? count : 1;
    return PlaneOut{p->Dst + c, step, len, len, 0};
}

}  // namespace

u32 DISP_UnpackWith(UnpackParams* p, u32 count, u32 rawBytes, u32 fillBytes) {
    const u8* s = p->Src;
    const u8* end = s + p->SrcBytes;
    u32 ok = 1;
    PlaneOut o;
    switch (p->Mode) {
        case 0:
        case 2: {
            if (!PlacedOut(p, count, 0, &o)) {
                ok = 0;
                break;
            }
            u8 e = 0;
            if (p->Mode == 2) {
                if (s >= end) {
                    ok = count == 0;
                    break;
                }
                e = *s++;
            }
            for (u32 c = 0; c < 3 && ok; c++) {
                PlacedOut(p, count, c, &o);
                ok = p->Mode == 0 ? CopyPlane(&s, end, o, count) : DecodePlane(&s, end, e, o, count);
            }
            break;
        }
        case 1:
            if (rawBytes > p->DstBytes) {
                ok = 0;
            } else {
                u32 m = rawBytes < p->SrcBytes ? rawBytes : p->SrcBytes;
                if (m) memcpy(p->Dst, s, m);
                ok = m == rawBytes;
            }
            break;
        case 3: {
            if ((u64)count * 4 > p->DstBytes) {
                ok = 0;
                break;
            }
            if (s >= end) {
                ok = count == 0;
                break;
            }
            u8 e = *s++;
            for (u32 c = 0; c < 4 && ok; c++) ok = DecodePlane(&s, end, e, RunOut(p, c, 4, count), count);
            break;
        }
        case 4:
            if (p->DstBytes < MASK_BYTES) {
                ok = 0;
            } else {
                u32 m = p->SrcBytes < MASK_BYTES ? p->SrcBytes : MASK_BYTES;
                if (m) memcpy(p->Dst, s, m);
                ok = m == MASK_BYTES;
            }
            break;
        case 5:
            if (p->DstBytes < MASK_BYTES || s >= end) {
                ok = 0;
                break;
            }
            {
                u8 e = *s++;
                ok = DecodePlane(&s, end, e, RunOut(p, 0, 1, MASK_BYTES), MASK_BYTES);
            }
            break;
        case 6:
        case 7:
            if (fillBytes > p->DstBytes) {
                ok = 0;
            } else if (fillBytes) {
                memset(p->Dst, 0, fillBytes);
            }
            break;
        default:
            break;
    }
    p->Busy = 0;
    return ok;
}

u32 DISP_Unpack(u32 count, u32 rawBytes, u32 fillBytes) {
    return DISP_UnpackWith(&UnpackGameParams, count, rawBytes, fillBytes);
}
u32 DISP_UnpackLoad(u32 count, u32 rawBytes, u32 fillBytes) {
    return DISP_UnpackWith(&UnpackLoadParams, count, rawBytes, fillBytes);
}
u32 DISP_Unpack2nd(u32 count, u32 rawBytes, u32 fillBytes) {
    return DISP_UnpackWith(&Unpack2ndParams, count, rawBytes, fillBytes);
}
u32 DISP_UnpackSnow(u32 count, u32 rawBytes, u32 fillBytes) {
    return DISP_UnpackWith(&UnpackSnowParams, count, rawBytes, fillBytes);
}
