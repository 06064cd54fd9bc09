// Global state of the scenario script machine: declared here, defined once in sub_globals.cpp
// with its initial values.  SUB_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

void SUB_ResetGlobals(void);
