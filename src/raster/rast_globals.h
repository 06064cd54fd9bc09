// Global state of the transformed-layer rasteriser: declared here, defined once in rast_globals.cpp
// with its initial values.  RAST_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

void RAST_ResetGlobals(void);
