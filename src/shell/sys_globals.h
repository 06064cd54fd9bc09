// Global state of the runtime shell: declared here, defined once in sys_globals.cpp
// with its initial values.  SYS_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

void SYS_ResetGlobals(void);
