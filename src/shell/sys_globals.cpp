// Global state of the runtime shell, with its initial values.
#include "shell/sys_globals.h"

void SYS_ResetGlobals(void) {}
