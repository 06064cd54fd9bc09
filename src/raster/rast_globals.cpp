// Global state of the transformed-layer rasteriser, with its initial values.
#include "raster/rast_globals.h"

void RAST_ResetGlobals(void) {}
