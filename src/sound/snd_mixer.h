// The system mixer's master and WAVE output volumes: found at start-up with
// their start values kept for the shutdown, read for the settings, and set
// from MasterVolumeLevel and WaveVolumeLevel keeping the channels' balance.
// Without an available control every routine does nothing.
#pragma once

#include "sound/snd_globals.h"

// Find the control and keep its values as the start values.
void SND_MixerInitMaster(void);
void SND_MixerInitWave(void);
// Read the current values into MasterVolumeCurrent / WaveVolumeCurrent.
void SND_MixerGetMaster(void);
void SND_MixerGetWave(void);
// Set the control from MasterVolumeLevel / WaveVolumeLevel.
void SND_MixerSetMaster(void);
void SND_MixerSetWave(void);
// Write the start values back (shutdown).
void SND_MixerRestore(void);
