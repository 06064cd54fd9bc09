// Global state of sound and movie, with its initial values.
#include "sound/snd_globals.h"

#include <cstdlib>

// Expands the header's variable lists into definitions here and, in SND_ResetGlobals, into a reset
// to the same initial values, so one list serves both. SndRequestKinds pairs the request flag of
// each kind with its latched flag as member pointers. Its rows must stay in the order of
// SndRequestKind, because that enum sizes the table and numbers its rows.
SND_GLOBALS_CHANNELS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SND_GLOBALS_DEVICE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SND_GLOBALS_DUCKING(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SND_GLOBALS_MOVIE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SND_GLOBALS_MIXER(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

const SndRequestKindRec SndRequestKinds[SND_REQ_KIND_COUNT] = {
    {&SndChannel::PlayLoopRequest, &SndChannel::PlayLoopLatched},
    {&SndChannel::PlayLoopWaitRequest, &SndChannel::PlayLoopWaitLatched},
    {&SndChannel::PlayOnceRequest, &SndChannel::PlayOnceLatched},
    {&SndChannel::PlayOnceWaitRequest, &SndChannel::PlayOnceWaitLatched},
    {&SndChannel::StopRequest, &SndChannel::StopLatched},
    {&SndChannel::FadeInLoopRequest, &SndChannel::FadeInLoopLatched},
    {&SndChannel::FadeInLoopWaitRequest, &SndChannel::FadeInLoopWaitLatched},
    {&SndChannel::FadeInOnceRequest, &SndChannel::FadeInOnceLatched},
    {&SndChannel::FadeInOnceWaitRequest, &SndChannel::FadeInOnceWaitLatched},
    {&SndChannel::FadeOutRequest, &SndChannel::FadeOutLatched},
};

void SND_ResetGlobals(void) {
    // Must come before the resets, which overwrite the Format pointers and would leak the blocks.
    // A null Format is harmless to free.
    for (SndChannel& c : SndChannels) free(c.Format);
    SND_GLOBALS_CHANNELS(TALVEK_RESET_G, TALVEK_RESET_A)
    SND_GLOBALS_DEVICE(TALVEK_RESET_G, TALVEK_RESET_A)
    SND_GLOBALS_DUCKING(TALVEK_RESET_G, TALVEK_RESET_A)
    SND_GLOBALS_MOVIE(TALVEK_RESET_G, TALVEK_RESET_A)
    SND_GLOBALS_MIXER(TALVEK_RESET_G, TALVEK_RESET_A)
}
