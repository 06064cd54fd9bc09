// Transformed layers in arbitrary poses, sizes, clips, row modes and
// transition states through the layer draw dispatcher and the rasterisers:
// nothing is read or written outside the picture, the screen, the mask and
// the maps (each has its exact size), nothing changes outside the clip
// window, and the span form draws exactly what the pixel-by-pixel form
// draws.
#include <cstddef>
#include <cstdint>

#include "../raster_cases.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DISP_ResetGlobals();
    RAST_ResetGlobals();
    DISP_FillTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RasterCase c = RC_Read(data, size);
    RasterOutcome span = RC_Draw(c, DISP_BestKernelSet());
    RasterOutcome pixels = RC_Draw(c, &DISP_ScalarKernels);
    if (!span.OutsideUntouched || !(span == pixels)) __builtin_trap();
    return 0;
}
