// Global state of sound and movie, with its initial values.
#include "sound/snd_globals.h"

SND_GLOBALS_CHANNELS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SND_GLOBALS_MOVIE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void SND_ResetGlobals(void) {
    SND_GLOBALS_CHANNELS(TALVEK_RESET_G, TALVEK_RESET_A)
    SND_GLOBALS_MOVIE(TALVEK_RESET_G, TALVEK_RESET_A)
}
