// The pseudo-random generator of the original C runtime: a 15-bit linear
// congruential sequence that scripts and stored games rely on.
#pragma once

#include "shared/types.h"

#define CRT_RAND_MAX 0x7FFF

void CRT_Srand(u32 seed);
int CRT_Rand(void);
