// The system audio mixer: the master (speakers) and the WAVE output volume.
//
// Modelled on the mixer calls the system once made: open mixer device 0, find
// a line by its component type, find that line's volume control, read and
// write its per-channel unsigned values, close.  Every call returns
// MMSYSERR_NOERROR (0) or an error code; a missing device, line or control
// fails, and the callers then leave that volume alone.
//
// The real back end uses ALSA's simple controls "Master" (the speakers) and
// "PCM" (the WAVE output) of the default card, each channel shown as 0 to
// 65535; without the card or the control the open or the line fails.  The
// headless back end can be given lines (HL_SetMixerLine) for tests.
#pragma once

#include "platform/os_types.h"

typedef u32 OS_HMIXER;

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_INVALPARAM 11u
#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u

// Component types of the two lines the system uses.
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 1u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 2u
// The one control type the system asks for.
#define MIXERCONTROL_CONTROLTYPE_VOLUME 1u

#define OS_MIXER_MAX_CHANNELS 16

struct OS_MIXERLINE {
    u32 componentType;
    u32 lineId;
    u32 channels;  // channel count of the line (may exceed 16)
    u32 controls;  // number of controls of the line
};

struct OS_MIXERCONTROL {
    u32 controlId;
    u32 controlType;
    u32 minimum, maximum;
};

u32 OS_MixerOpen(OS_HMIXER* mixer, u32 deviceId);
u32 OS_MixerClose(OS_HMIXER mixer);
// The line of the given component type.
u32 OS_MixerGetLineInfo(OS_HMIXER mixer, u32 componentType, OS_MIXERLINE* line);
// The line's one control of the given type.
u32 OS_MixerGetLineControl(OS_HMIXER mixer, u32 lineId, u32 controlType, OS_MIXERCONTROL* control);
// Unsigned values of the first `channels` channels (1 to 16) of a control.
u32 OS_MixerGetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, u32* values);
u32 OS_MixerSetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, const u32* values);
