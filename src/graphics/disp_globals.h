// Global state of layer graphics: declared here, defined once in
// disp_globals.cpp with its initial values (see shared/globals.h).
// DISP_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "shared/globals.h"

// Choices and the backlog.
#define DISP_GLOBALS_PAGES(G, A) \
    G(u32, ChoiceActive, 0)      \
    G(u32, ChoiceSeChannel, 8)   \
    G(u32, BacklogActive, 0)     \
    G(u32, WaitIconFrame, 15)

DISP_GLOBALS_PAGES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void DISP_ResetGlobals(void);
