// The layer's software mixer and its back ends.  Only files under
// src/platform/ include this.
//
// Locking: OSI_SoundLock guards the device and every buffer.  Each OS_DS*
// call holds it briefly (never while the back end opens or closes the
// device); the real back end's audio callback holds it while it mixes one
// device buffer.
#pragma once

#include <mutex>
#include <vector>

#include "platform/os_sound.h"

extern std::mutex OSI_SoundLock;

// Mixes every playing buffer into frames of 16-bit stereo at the device rate
// and moves their cursors (OSI_SoundLock held).
void OSI_SoundMixLocked(i16* out, u32 frames);
// 1 when a buffer plays (OSI_SoundLock held).
int OSI_SoundAnyPlaying(void);
// The device rate the mixer works at.
u32 OSI_SoundDeviceRate(void);
// Releases every buffer and forgets the device (headless reset).
void OSI_SoundReset(void);
// A buffer's bytes, volume and state, for tests.
int OSI_SoundBufferState(OS_HDSBUFFER b, std::vector<u8>* bytes, i32* volume, int* playing);
// Secondary buffers that exist.
u32 OSI_SoundBufferCount(void);

// ---- the back end ------------------------------------------------------------------------
// Opens the audio device at the rate (16-bit stereo); 1 on success.  Called
// without OSI_SoundLock.  *latencyFrames: frames of one device buffer.
int OSB_SoundOpen(u32 rate, u32* latencyFrames);
// Closes it (without OSI_SoundLock: the callback may be waiting for it).
void OSB_SoundClose(void);
// Brings the mixer up to the device's time (OSI_SoundLock held): the
// headless device mixes what its clock says has been played; the real one
// does nothing (its callback keeps up).
void OSB_SoundSync(void);
