// Global state of sound and movie, with its initial values.
#include "sound/snd_globals.h"

SND_GLOBALS_MIXER(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void SND_ResetGlobals(void) { SND_GLOBALS_MIXER(TALVEK_RESET_G, TALVEK_RESET_A) }
