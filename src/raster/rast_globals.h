// Global state of the transformed-layer rasteriser: declared here, defined once in rast_globals.cpp
// with its initial values.  RAST_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/globals.h"

// Sine and cosine of every angle 0.00 to 360.00 degrees in hundredths,
// times 65536 and rounded: 16.16 fixed point.  Constant data, filled once by
// RAST_FillTrigTables at start-up; the reset leaves them alone.
#define TRIG_TABLE_SIZE 36001
extern i32 SinTable[TRIG_TABLE_SIZE];
extern i32 CosTable[TRIG_TABLE_SIZE];
void RAST_FillTrigTables(void);

// The rasterisers of transformed layers, one five-entry table (indexed by
// the transition type) per family and row parity.  An empty entry has no
// rasteriser yet: the layer draw dispatcher then draws the layer plain.
#define RAST_TABLE_SIZE 5
typedef void (*RAST_Routine)(void);
#define RAST_GLOBALS_TABLES(G, A)                 \
    A(RAST_Routine, AffineAllTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, AffineEvenTable, RAST_TABLE_SIZE) \
    A(RAST_Routine, AffineOddTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, PerspAllTable, RAST_TABLE_SIZE)   \
    A(RAST_Routine, PerspEvenTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, PerspOddTable, RAST_TABLE_SIZE)

RAST_GLOBALS_TABLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void RAST_ResetGlobals(void);
