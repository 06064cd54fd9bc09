// The routines of the transformed-layer rasteriser: the geometry of quads
// and tiles, and the affine and perspective rasterisers of each transition
// style and row parity.  All of them work on CurLayer and CurSlot with the
// clip globals that DISP_DrawLayer sets, take no lock and allocate nothing.
#pragma once

#include "raster/rast_globals.h"

// ---- geometry ----------------------------------------------------------------------------------
// An angle in hundredths of a degree reduced to an index of the tables
// (0 to 35999; negative angles too).
u32 RAST_Angle(i32 angle);
// The whole model rectangle of CurSlot, turned about z and projected
// without perspective.
void DISP_QuadProject(void);
// Model y and texel v of tile row j, and model x and texel u of tile column
// i with the projection of the tile's corners (turns about x, y and z, then
// the perspective divide).
void DISP_QuadStrip(u32 j);
void DISP_QuadTile(u32 i);
// 1 when the projected quad lies wholly outside the clip window on one side
// (or, for a tile, has a corner without a projection): it is not drawn.
u32 RAST_QuadRejected(void);
// Walks one edge into the span tables.
void DISP_QuadEdge(i32 xa, i32 ya, i32 xb, i32 yb, i32 ua, i32 va, i32 ub, i32 vb);
// Reset the span rows of the variant's parity, walk the quad's four edges,
// point BlitDst at memory row ClipTop.
void DISP_QuadSpanEven(void);
void DISP_QuadSpanOdd(void);
void DISP_QuadSpanAll(void);
// The span stepper of memory row r; the 3D form also flags a row whose span
// fills the clip width in RowFullFlags.
void DISP_SetupSpan(i32 row);
void DISP_SetupSpan3D(i32 row);

// ---- the rasterisers ---------------------------------------------------------------------------
void DISP_AffineCutEven(void);
void DISP_AffineCutOdd(void);
void DISP_AffineCutAll(void);
void DISP_AffineDitherEven(void);
void DISP_AffineDitherOdd(void);
void DISP_AffineDitherAll(void);
void DISP_AffineFadeEven(void);
void DISP_AffineFadeOdd(void);
void DISP_AffineFadeAll(void);
void DISP_AffineWhiteEven(void);
void DISP_AffineWhiteOdd(void);
void DISP_AffineWhiteAll(void);
void DISP_AffineMaskEven(void);
void DISP_AffineMaskOdd(void);
void DISP_AffineMaskAll(void);
void DISP_PerspCutEven(void);
void DISP_PerspCutOdd(void);
void DISP_PerspCutAll(void);
void DISP_PerspDitherEven(void);
void DISP_PerspDitherOdd(void);
void DISP_PerspDitherAll(void);
void DISP_PerspFadeEven(void);
void DISP_PerspFadeOdd(void);
void DISP_PerspFadeAll(void);
void DISP_PerspWhiteEven(void);
void DISP_PerspWhiteOdd(void);
void DISP_PerspWhiteAll(void);
void DISP_PerspMaskEven(void);
void DISP_PerspMaskOdd(void);
void DISP_PerspMaskAll(void);

// Fills the six tables of rasterisers.
void RAST_FillTables(void);
