// Global state of sound and movie, with its initial values.
#include "sound/snd_globals.h"

void SND_ResetGlobals(void) {}
