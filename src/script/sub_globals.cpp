// Global state of the scenario script machine, with its initial values.
#include "script/sub_globals.h"

void SUB_ResetGlobals(void) {}
