// Global state of the transformed-layer rasteriser, with its initial values.
#include "raster/rast_globals.h"

#include <cmath>

// Gives the rasteriser's tables and quad state their storage by expanding the same macro lists
// that RAST_ResetGlobals expands to restore them.
i32 SinTable[TRIG_TABLE_SIZE];
i32 CosTable[TRIG_TABLE_SIZE];

RAST_GLOBALS_TABLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
RAST_GLOBALS_QUAD(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void RAST_FillTrigTables(void) {
    const double pi = 3.14159265358979323846;
    for (u32 k = 0; k < TRIG_TABLE_SIZE; k++) {
        // k is in hundredths of a degree: k = 9000 gives pi / 2, so SinTable[9000] is 65536.
        double a = (double)k * pi / 18000.0;
        SinTable[k] = (i32)std::lround(65536.0 * std::sin(a));
        CosTable[k] = (i32)std::lround(65536.0 * std::cos(a));
    }
}

void RAST_ResetGlobals(void) {
    RAST_GLOBALS_TABLES(TALVEK_RESET_G, TALVEK_RESET_A)
    RAST_GLOBALS_QUAD(TALVEK_RESET_G, TALVEK_RESET_A)
}
