// Global state of the transformed-layer rasteriser: declared here, defined once in rast_globals.cpp
// with its initial values.  RAST_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

// Sine and cosine of every angle 0.00 to 360.00 degrees in hundredths,
// times 65536 and rounded: 16.16 fixed point.  Constant data, filled once by
// RAST_FillTrigTables at start-up; the reset leaves them alone.
#define TRIG_TABLE_SIZE 36001
extern i32 SinTable[TRIG_TABLE_SIZE];
extern i32 CosTable[TRIG_TABLE_SIZE];
void RAST_FillTrigTables(void);

void RAST_ResetGlobals(void);
