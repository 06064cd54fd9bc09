// Global state of the runtime shell, with its initial values.
#include "shell/sys_globals.h"

SYS_GLOBALS_TITLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void SYS_ResetGlobals(void) {
    SYS_GLOBALS_TITLES(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_FOLDERS(TALVEK_RESET_G, TALVEK_RESET_A)
}
