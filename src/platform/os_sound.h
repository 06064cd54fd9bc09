// The audio device and its streaming buffers, as the system once used
// DirectSound: one device object, a primary buffer whose format sets the
// rate the device plays at, and secondary buffers that the program fills
// and that play looping.
//
// Every playing buffer is mixed by one software mixer in the layer
// (resampled to the device rate, gain 10^(attenuation/2000), -10000 is
// silence).  The real back end runs the mixer in the audio device's callback
// with a device buffer of at most 1024 frames; the headless one runs it on
// the test clock and keeps what it mixed (os_headless.h).
//
// Cursors: the write cursor is where the mixer reads next (bytes before it
// have been taken and may be overwritten); the play cursor is the byte being
// heard, a device buffer behind it.  Both advance at the buffer's own byte
// rate while it plays and freeze while it is stopped.
//
// Every call returns DS_OK (0) or an error code.
#pragma once

#include "platform/os_types.h"

#define DS_OK 0u
#define DSERR_GENERIC 0x80004005u
#define DSERR_INVALIDPARAM 0x80070057u
#define DSERR_BADFORMAT 0x88780064u
#define DSERR_NODRIVER 0x88780078u
#define DSERR_OUTOFMEMORY 0x8007000Eu
#define DSERR_INVALIDCALL 0x88780032u

// Format tags.
#define WAVE_FORMAT_PCM 0x0001u
#define WAVE_FORMAT_IEEE_FLOAT 0x0003u
#define WAVE_FORMAT_EXTENSIBLE 0xFFFEu

// The wave format record: 18 bytes, followed by cbSize extra bytes (for
// the extensible format: valid bits, channel mask and the 16-byte
// sub-format GUID, whose first two bytes are the plain format tag).
#pragma pack(push, 2)
struct OS_WAVEFORMATEX {
    u16 wFormatTag;
    u16 nChannels;
    u32 nSamplesPerSec;
    u32 nAvgBytesPerSec;
    u16 nBlockAlign;
    u16 wBitsPerSample;
    u16 cbSize;
};
#pragma pack(pop)
static_assert(sizeof(OS_WAVEFORMATEX) == 18, "the wave format record is 18 bytes");

typedef struct OS_DSoundRec* OS_HDSOUND;
typedef struct OS_DSBufferRec* OS_HDSBUFFER;

// Buffer description flags (the ones the system passes; others are ignored).
#define DSBCAPS_PRIMARYBUFFER 0x00000001u
#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRLFREQUENCY 0x00000020u
#define DSBCAPS_CTRLPAN 0x00000040u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u

struct OS_DSBUFFERDESC {
    u32 dwSize;
    u32 dwFlags;
    u32 dwBufferBytes;
    u32 dwReserved;
    const OS_WAVEFORMATEX* lpwfxFormat;
};

#define DSSCL_NORMAL 1u
#define DSSCL_PRIORITY 2u
#define DSBPLAY_LOOPING 0x00000001u
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0

// The default device.  Fails (DSERR_NODRIVER) when there is no audio device
// or it cannot be opened.
u32 OS_DirectSoundCreate(OS_HDSOUND* device);
u32 OS_DSoundSetCooperativeLevel(OS_HDSOUND device, OS_HWND wnd, u32 level);
// The primary buffer (flags DSBCAPS_PRIMARYBUFFER, no size, no format) or a
// secondary buffer: PCM 8, 16, 24 or 32 bits, or 32-bit float, 1 to 8
// channels (the first two are heard), 100 to 200000 samples per second, the
// block align and byte rate consistent with them, a size that is a multiple
// of the block align and at most 64 MB.  A new buffer is silent (zero bytes)
// and stopped at position 0, volume 0.
u32 OS_DSoundCreateBuffer(OS_HDSOUND device, const OS_DSBUFFERDESC* desc, OS_HDSBUFFER* buffer);
// 1 when a secondary buffer of this format would be made.
int OS_DSoundFormatSupported(const OS_WAVEFORMATEX* format);
// Releases the device; its buffers must have been released.
u32 OS_DSoundRelease(OS_HDSOUND device);

// The primary buffer's format: PCM 16-bit stereo at the rate the device
// is to play (the device is opened again at that rate).
u32 OS_DSBufferSetFormat(OS_HDSBUFFER primary, const OS_WAVEFORMATEX* format);
// Locks bytes..bytes+size (wrapping at the end): the first part and, past
// the end, the second.  What is written there reaches the buffer at Unlock.
u32 OS_DSBufferLock(OS_HDSBUFFER buffer, u32 offset, u32 bytes, void** part1, u32* bytes1, void** part2,
                    u32* bytes2);
u32 OS_DSBufferUnlock(OS_HDSBUFFER buffer, void* part1, u32 bytes1, void* part2, u32 bytes2);
// Plays from the current position, looping at the end (DSBPLAY_LOOPING).
u32 OS_DSBufferPlay(OS_HDSBUFFER buffer, u32 flags);
u32 OS_DSBufferStop(OS_HDSBUFFER buffer);
u32 OS_DSBufferSetCurrentPosition(OS_HDSBUFFER buffer, u32 position);
u32 OS_DSBufferGetCurrentPosition(OS_HDSBUFFER buffer, u32* play, u32* write);
// Hundredths of a decibel, -10000 to 0.
u32 OS_DSBufferSetVolume(OS_HDSBUFFER buffer, i32 volume);
u32 OS_DSBufferGetVolume(OS_HDSBUFFER buffer, i32* volume);
u32 OS_DSBufferRelease(OS_HDSBUFFER buffer);
