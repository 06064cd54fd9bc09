// Commands that reach outside the script: data sets, install and disc
// queries, the menu lock and the end of a script.
#pragma once

#include "shared/types.h"

// Opcodes 0x05 and 0xFFFF.  In the scenario context the program ends
// without the quit question (the settings are written by the shutdown); in
// the system-scene context the save or load screen ends, and after a load
// the overlay fades into the loaded game.
void CMD_END(void);
