// Start-up and shutdown of the program.
#pragma once

#include "shared/types.h"

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// The installed DirectX version: 0, 0x100, 0x200, 0x300, 0x500, 0x600,
// 0x601, 0x700, 0x800 or 0x801.
u32 SYS_GetDXVersion(void);
