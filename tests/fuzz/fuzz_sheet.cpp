// The user-interface sheet on arbitrary bytes: the first 204 bytes are the
// geometry the configuration would give (the 100 values, the font size, the
// left-end flag and the wait icon's row, all unchecked), the rest is the
// sheet file.  No piece is read outside the decoded picture, and a sheet
// that is refused leaves the pieces as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/disp.h"
#include "shell/sys_globals.h"

namespace {

// Sheets of more pixels than this are not decoded (the time limit).
const u64 kPixelLimit = 1u << 20;

const UiPiece* const Pieces[] = {&NamePlateLeft, &NamePlateMid,  &NamePlateExtra, &NamePlateRight,
                                 &MsgFrame,      &MsgButtonA,    &MsgButtonAHot,  &MsgButtonB,
                                 &MsgButtonBHot, &WaitIconStrip, &ChoiceLeft,     &ChoiceMid,
                                 &ChoiceRight,   &ChoiceHiLeft,  &ChoiceHiMid,    &ChoiceHiRight};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t head = sizeof(UiGeometryRec) + 4;
    if (size < head + BPX_HEADER_SIZE) return 0;
    const uint8_t* file = data + head;
    u64 canvas = (u64)(file[4] << 8 | file[5]) * (file[6] << 8 | file[7]);
    u64 part = (u64)(file[12] << 8 | file[13]) * (file[14] << 8 | file[15]);
    if (canvas > kPixelLimit || part > kPixelLimit) return 0;
    memcpy(&UiGeometry, data, sizeof(UiGeometryRec));
    FontSize = data[200];
    NamePlateLeftUsed = data[201] & 1;
    WaitIconSheetRow = (u16)(data[202] << 8 | data[203]);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<u8> sheet(file, data + size);
    UiPiece before[16];
    for (u32 k = 0; k < 16; k++) before[k] = *Pieces[k];
    if (DISP_CutSheet(sheet.data(), (u32)sheet.size())) {
        // Every piece that was cut has its own buffer of its size.
        for (const UiPiece* p : Pieces)
            if ((p->Size == 0) != (p->Buffer == nullptr) || p->Draw != p->Buffer) __builtin_trap();
    } else {
        for (u32 k = 0; k < 16; k++)
            if (memcmp(&before[k], Pieces[k], sizeof(UiPiece))) __builtin_trap();
    }
    if (ImageSlot[0].Present) __builtin_trap();
    return 0;
}
