// Wrapping 32-bit arithmetic of the rasteriser: sums, differences and
// products wrap in two's complement as the 32-bit machine arithmetic does,
// and a division is done in 64 bits and wrapped back to 32, so that no pose
// however large overflows into undefined behaviour or traps.
#pragma once

#include "shared/types.h"

inline i32 RW_Add(i32 a, i32 b) { return (i32)((u32)a + (u32)b); }
inline i32 RW_Sub(i32 a, i32 b) { return (i32)((u32)a - (u32)b); }
inline i32 RW_Mul(i32 a, i32 b) { return (i32)((u32)a * (u32)b); }
inline i32 RW_Shl16(i32 a) { return (i32)((u32)a << 16); }
// b must not be 0.  The one quotient that does not fit 32 bits (the
// smallest value divided by -1) wraps as the 64-bit division would.
inline i32 RW_Div(i32 a, i32 b) { return b == -1 ? (i32)(0u - (u32)a) : a / b; }
