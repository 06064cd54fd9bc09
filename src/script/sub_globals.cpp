// Global state of the scenario script machine, with its initial values.
#include "script/sub_globals.h"

SUB_GLOBALS_VARIABLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_SETTINGS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void SUB_ResetGlobals(void) {
    SUB_GLOBALS_VARIABLES(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_SETTINGS(TALVEK_RESET_G, TALVEK_RESET_A)
}
