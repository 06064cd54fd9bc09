// Global state of sound and movie: declared here, defined once in snd_globals.cpp
// with its initial values.  SND_ResetGlobals puts every value back to its
// initial one (tests use it between cases).
#pragma once

#include "shared/globals.h"

// The system mixer's master (speakers) and WAVE output volumes.
#define MIXER_MAX_CHANNELS 16
struct MixerVolumeControl {
    u32 ControlId;
    u32 Channels;  // at most 16
    u32 Minimum, Maximum;
    u32 BalanceRef[MIXER_MAX_CHANNELS];  // the last channel values whose largest was not 0
    u32 BalanceMax;                      // the largest of BalanceRef
};
// Channel values of one reading and their largest value.
struct MixerReading {
    u32 Values[MIXER_MAX_CHANNELS];
    u32 Largest;
};
#define SND_GLOBALS_MIXER(G, A)                    \
    G(MixerVolumeControl, MasterMixerControl, {})  \
    G(MixerVolumeControl, WaveMixerControl, {})    \
    G(u32, MasterVolumeAvailable, 0)               \
    G(u32, WaveVolumeAvailable, 0)                 \
    G(MixerReading, MasterVolumeAtStart, {})       \
    G(MixerReading, WaveVolumeAtStart, {})         \
    G(MixerReading, MasterVolumeCurrent, {})       \
    G(MixerReading, WaveVolumeCurrent, {})         \
    G(u32, MasterVolumeLevel, 0)                   \
    G(u32, WaveVolumeLevel, 0)                     \
    G(u32, MixerHandle, 0)

SND_GLOBALS_MIXER(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void SND_ResetGlobals(void);
