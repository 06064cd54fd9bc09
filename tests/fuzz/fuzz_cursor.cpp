// Cursor files (.ANI, .CUR, .ICO) from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "platform/headless/os_headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HL_CursorData c;
    if (HL_ParseCursorBytes(data, size, &c)) {
        // A parsed cursor is consistent: every step shows an existing frame
        // and every frame holds its pixels.
        for (u32 f : c.sequence)
            if (f >= c.frames.size()) __builtin_trap();
        for (const HL_CursorImage& im : c.frames)
            if (im.pixels.size() != (size_t)im.width * (size_t)im.height) __builtin_trap();
    }
    return 0;
}
