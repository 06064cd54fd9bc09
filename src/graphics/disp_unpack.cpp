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
    if (h.Mode == 4 || h.Mode == 5) return BPX_MASK_BODY;
    // Modes 1 and 3 keep the stored part alone, which the drawers place and
    // clip; every other mode (a mode above 7 is a cleared one) fills the
    // whole canvas.
    pic->HasAlpha = (h.Mode == 0 || h.Mode == 2) ? 0 : 1;
    pic->WholeCanvas = (h.Mode == 1 || h.Mode == 3) ? 0 : 1;
    u64 canvas = (u64)h.Width * h.Height;
    u64 n = (u64)h.SubW * h.SubH;
    u64 pixels = pic->WholeCanvas ? canvas : n;
    if ((h.Mode == 0 || h.Mode == 2) && ((u32)h.SubX + h.SubW > h.Width || (u32)h.SubY + h.SubH > h.Height))
        return BPX_PART_OUTSIDE;
    if (pixels > BPX_PIXEL_LIMIT || n > BPX_PIXEL_LIMIT) return BPX_TOO_LARGE;
    pic->Count = (u32)n;
    pic->PixelCount = (u32)pixels;
    return BPX_OK;
}

u32 DISP_DecodePicture(UnpackParams* p, const u8* file, u32 size, const BpxPicture* pic, u8* dst) {
    const BpxHeader& h = pic->Header;
    p->Mode = h.Mode;
    p->Src = file + BPX_HEADER_SIZE;
    p->SrcBytes = size - BPX_HEADER_SIZE;
    p->Dst = dst;
    p->DstBytes = pic->PixelCount * 4;
    if (h.Mode > 7) {
        // Never what the buffer held before.
        if (p->DstBytes) memset(dst, 0, p->DstBytes);
        p->Busy = 0;
        return BPX_OK;
    }
    if (pic->WholeCanvas) {
        p->Pitch = h.Width * 4;
        p->XOffset = h.SubX * 4;
        p->Row = h.SubY;
        p->PartWidth = h.SubW;
    }
    // Data that end early decode what is there.
    u32 n = pic->Count;
    DISP_UnpackWith(p, n, n * 4, pic->PixelCount * 4);
    return BPX_OK;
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

// The escape codes of one file: a byte other than E is one value; E,
// count, value is count values.  A run may go on into the next row of its
// plane; what is left of it when the plane is complete is dropped.
struct Codes {
    const u8* S;
    const u8* End;
    u8 E;
    u32 RunLeft;
    u8 RunValue;
};

// Fills k values v at d, Step bytes apart; room values may be written.
template <u32 Step>
inline void Fill(u8* d, u8 v, u32 k, u32 room) {
    if (Step == 1 && room >= 16 && k <= 16) {
        // A short run as one 16-byte store: the bytes past it lie in the
        // plane and are written again by the values that follow.
        u8 pattern[16];
        memset(pattern, v, sizeof pattern);
        memcpy(d, pattern, sizeof pattern);
    } else if (Step == 1) {
        memset(d, v, k);
    } else {
        for (u32 i = 0; i < k; i++) d[(size_t)i * Step] = v;
    }
}

// Writes n values at d, Step bytes apart, from the codes.  Returns the
// values written: fewer than n when the data ended.
template <u32 Step>
u32 Decode(Codes& c, u8* d, u32 n) {
    // Locals: stores through d may alias the record, so it is read once.
    const u8* s = c.S;
    const u8* const end = c.End;
    const u8 e = c.E;
    u32 done = 0;
    if (c.RunLeft) {
        done = c.RunLeft < n ? c.RunLeft : n;
        Fill<Step>(d, c.RunValue, done, n);
        c.RunLeft -= done;
    }
    while (done < n && s != end) {
        u8 b = *s++;
        if (b != e) {
            d[(size_t)done * Step] = b;
            done++;
            continue;
        }
        // An escape: its count and value, unless the data end first.
        if (end - s < 2) {
            s = end;
            break;
        }
        u32 k = s[0];
        u8 v = s[1];
        s += 2;
        u32 room = n - done;
        if (k > room) {
            // The rest goes on in the next row (or is dropped at the plane's end).
            c.RunLeft = k - room;
            c.RunValue = v;
            k = room;
        }
        Fill<Step>(d + (size_t)done * Step, v, k, room);
        done += k;
    }
    c.S = s;
    return done;
}

// Copies n plane bytes as they stand, Step bytes apart.
template <u32 Step>
u32 Copy(Codes& c, u8* d, u32 n) {
    size_t avail = (size_t)(c.End - c.S);
    u32 m = n < avail ? n : (u32)avail;
    for (u32 i = 0; i < m; i++) d[(size_t)i * Step] = c.S[i];
    c.S += m;
    return m;
}

// The placement of modes 0 and 2 fits the destination.
bool PlacementFits(const UnpackParams* p, u32 count) {
    if (count == 0) return true;
    if (p->PartWidth <= 0 || p->Row < 0 || p->XOffset < 0 || p->Pitch < 0 ||
        (i64)p->XOffset + (i64)p->PartWidth * 4 > p->Pitch)
        return false;
    u64 rows = ((u64)count + (u64)p->PartWidth - 1) / (u64)p->PartWidth;
    u64 last = ((u64)p->Row + rows - 1) * (u64)p->Pitch + (u64)p->XOffset + (u64)p->PartWidth * 4;
    return last <= p->DstBytes;
}

// One plane of modes 0 and 2 into byte c of the placed pixels, row by row.
// Returns 1 when all count values came.
u32 PlacedPlane(const UnpackParams* p, Codes& codes, bool coded, u32 count, u32 c) {
    if (count == 0) return 1;
    u8* row = p->Dst + (size_t)p->Row * (size_t)p->Pitch + (size_t)p->XOffset + c;
    u32 width = (u32)p->PartWidth;
    for (u32 left = count; left;) {
        u32 n = left < width ? left : width;
        if ((coded ? Decode<4>(codes, row, n) : Copy<4>(codes, row, n)) != n) return 0;
        left -= n;
        row += p->Pitch;
    }
    codes.RunLeft = 0;
    return 1;
}

// One plane of contiguous values from byte c of the destination.
template <u32 Step>
u32 RunPlane(const UnpackParams* p, Codes& codes, u32 count, u32 c) {
    if (count == 0) return 1;
    u32 done = Decode<Step>(codes, p->Dst + c, count);
    codes.RunLeft = 0;
    return done == count;
}

}  // namespace

u32 DISP_UnpackWith(UnpackParams* p, u32 count, u32 rawBytes, u32 fillBytes) {
    Codes codes = {p->Src, p->Src + p->SrcBytes, 0, 0, 0};
    u32 ok = 1;
    switch (p->Mode) {
        case 0:
        case 2:
            if (!PlacementFits(p, count)) {
                ok = 0;
                break;
            }
            if (p->Mode == 2) {
                if (codes.S == codes.End) {
                    ok = count == 0;
                    break;
                }
                codes.E = *codes.S++;
            }
            for (u32 c = 0; c < 3 && ok; c++) ok = PlacedPlane(p, codes, p->Mode == 2, count, c);
            break;
        case 1:
            if (rawBytes > p->DstBytes) {
                ok = 0;
            } else {
                u32 m = rawBytes < p->SrcBytes ? rawBytes : p->SrcBytes;
                if (m) memcpy(p->Dst, p->Src, m);
                ok = m == rawBytes;
            }
            break;
        case 3:
            if ((u64)count * 4 > p->DstBytes) {
                ok = 0;
                break;
            }
            if (codes.S == codes.End) {
                ok = count == 0;
                break;
            }
            codes.E = *codes.S++;
            for (u32 c = 0; c < 4 && ok; c++) ok = RunPlane<4>(p, codes, count, c);
            break;
        case 4:
            if (p->DstBytes < MASK_BYTES) {
                ok = 0;
            } else {
                u32 m = p->SrcBytes < MASK_BYTES ? p->SrcBytes : MASK_BYTES;
                if (m) memcpy(p->Dst, p->Src, m);
                ok = m == MASK_BYTES;
            }
            break;
        case 5:
            if (p->DstBytes < MASK_BYTES || codes.S == codes.End) {
                ok = 0;
                break;
            }
            codes.E = *codes.S++;
            ok = RunPlane<1>(p, codes, MASK_BYTES, 0);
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
