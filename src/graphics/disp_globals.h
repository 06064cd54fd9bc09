// Global state of layer graphics: declared here, defined once in disp_globals.cpp
// with its initial values.  DISP_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

void DISP_ResetGlobals(void);
