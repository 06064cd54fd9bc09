// Global state of layer graphics, with its initial values.
#include "graphics/disp_globals.h"

DISP_GLOBALS_PAGES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void DISP_ResetGlobals(void) { DISP_GLOBALS_PAGES(TALVEK_RESET_G, TALVEK_RESET_A) }
