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
// the transition type) per family and row parity, filled at start-up by
// RAST_FillTables.  An empty entry draws nothing.
#define RAST_TABLE_SIZE 5
typedef void (*RAST_Routine)(void);
#define RAST_GLOBALS_TABLES(G, A)                 \
    A(RAST_Routine, AffineAllTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, AffineEvenTable, RAST_TABLE_SIZE) \
    A(RAST_Routine, AffineOddTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, PerspAllTable, RAST_TABLE_SIZE)   \
    A(RAST_Routine, PerspEvenTable, RAST_TABLE_SIZE)  \
    A(RAST_Routine, PerspOddTable, RAST_TABLE_SIZE)

// The quad being drawn: corner 0 and 1 on its first texel row, 2 and 3 on
// its last; 0 and 3 on its left edge, 1 and 2 on its right.  QuadNoDepth is
// set by DISP_QuadTile when a corner of the tile has no projection (its
// depth is 0, or does not fit 32 bits): the tile is then not drawn.
//
// The span tables hold, per memory row, the leftmost and rightmost x that an
// edge of the quad reached and the texel there; the span stepper is the row
// being drawn, in 16.16 fixed point.  SpanDirty* bound, per row parity, the
// rows whose entries may differ from the reset values (the edges wrote
// them since that parity was last reset): a reset rewrites only those.
#define SPAN_ROWS 480
#define RAST_GLOBALS_QUAD(G, A)         \
    A(i32, QuadModelX, 4)               \
    A(i32, QuadModelY, 4)               \
    A(i32, QuadU, 4)                    \
    A(i32, QuadV, 4)                    \
    A(i32, QuadScreenX, 4)              \
    A(i32, QuadScreenY, 4)              \
    G(u32, QuadNoDepth, 0)              \
    A(i32, SpanMinX, SPAN_ROWS)         \
    A(i32, SpanMinU, SPAN_ROWS)         \
    A(i32, SpanMinV, SPAN_ROWS)         \
    A(i32, SpanMaxX, SPAN_ROWS)         \
    A(i32, SpanMaxU, SPAN_ROWS)         \
    A(i32, SpanMaxV, SPAN_ROWS)         \
    G(i32, SpanX0, 0)                   \
    G(i32, SpanX1, 0)                   \
    G(i32, SpanU, 0)                    \
    G(i32, SpanV, 0)                    \
    G(i32, SpanDU, 0)                   \
    G(i32, SpanDV, 0)                   \
    G(i32, SpanDirtyLoEven, 0)          \
    G(i32, SpanDirtyHiEven, SPAN_ROWS - 1) \
    G(i32, SpanDirtyLoOdd, 0)           \
    G(i32, SpanDirtyHiOdd, SPAN_ROWS - 1)

RAST_GLOBALS_TABLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
RAST_GLOBALS_QUAD(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void RAST_ResetGlobals(void);
