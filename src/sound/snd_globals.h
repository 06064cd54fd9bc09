// Global state of sound and movie: declared here, defined once in snd_globals.cpp
// with its initial values.  SND_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/types.h"

void SND_ResetGlobals(void);
