// The picture and mask checks and the unpacker on arbitrary bytes: as a
// file (header and body), and as an unpacker parameter set followed by its
// packed data.  Nothing is read past the bytes given or written past the
// destination (the buffers have their exact sizes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/disp.h"

namespace {

// Pictures larger than this are checked but not decoded (the time limit).
const u32 kDecodeLimit = 1u << 20;

u32 Get32(const uint8_t* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

void AsFile(const uint8_t* data, size_t size) {
    std::vector<u8> file(data, data + size);
    BpxPicture pic;
    if (DISP_CheckPicture(file.data(), (u32)file.size(), &pic) == BPX_OK) {
        // What the check promises the loaders: the opaque modes place their
        // part inside the canvas; the others are placed and clipped later,
        // or by the unpacker's own bounds.
        const BpxHeader& h = pic.Header;
        bool placed = h.Mode == 0 || h.Mode == 2;
        bool inside = !placed || ((u32)h.SubX + h.SubW <= h.Width && (u32)h.SubY + h.SubH <= h.Height);
        if (pic.PixelCount > BPX_PIXEL_LIMIT || !inside || h.Mode == 4 || h.Mode == 5) __builtin_trap();
        if ((u64)pic.PixelCount * 4 <= kDecodeLimit) {
            std::vector<u8> dst((size_t)pic.PixelCount * 4);
            UnpackGameParams.Busy = 1;
            DISP_DecodePicture(&UnpackGameParams, file.data(), (u32)file.size(), &pic, dst.data());
            if (UnpackGameParams.Busy) __builtin_trap();
        }
    }
    // Masks of the other modes leave the mask alone.
    if (size > 3 && (data[3] == 4 || data[3] == 5) && DISP_CheckMask(file.data(), (u32)file.size()) == BPX_OK) {
        static std::vector<u8> mask(MASK_BYTES);
        DISP_DecodeMask(&UnpackLoadParams, file.data(), (u32)file.size(), mask.data());
    }
}

// 28 bytes of parameters: mode, row, pitch, x offset, part width (16 bits
// each after the mode), count, raw and fill bytes, destination size.
void AsParameters(const uint8_t* data, size_t size) {
    if (size < 28) return;
    UnpackParams p = {};
    p.Mode = data[0] & 7;
    p.Row = (i16)(data[1] << 8 | data[2]);
    p.Pitch = (i16)(data[3] << 8 | data[4]);
    p.XOffset = (i16)(data[5] << 8 | data[6]);
    p.PartWidth = (i16)(data[7] << 8 | data[8]);
    u32 count = Get32(data + 9) % (1u << 18);
    u32 raw = Get32(data + 13) % (1u << 20);
    u32 fill = Get32(data + 17) % (1u << 20);
    u32 dstBytes = Get32(data + 21) % (1u << 20);
    std::vector<u8> src(data + 28, data + size);
    std::vector<u8> dst(dstBytes);
    p.Src = src.data();
    p.SrcBytes = (u32)src.size();
    p.Dst = dst.data();
    p.DstBytes = dstBytes;
    DISP_UnpackWith(&p, count, raw, fill);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    AsFile(data, size);
    AsParameters(data, size);
    return 0;
}
