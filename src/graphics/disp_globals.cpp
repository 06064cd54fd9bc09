// Global state of layer graphics, with its initial values.
#include "graphics/disp_globals.h"

void DISP_ResetGlobals(void) {}
