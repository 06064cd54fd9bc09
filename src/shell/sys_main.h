// Start-up and shutdown of the program.
#pragma once

#include "shared/types.h"

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
