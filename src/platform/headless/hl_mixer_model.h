// The headless model of the system mixer's lines (see hl_mixer_model.cpp).
#pragma once

#include "platform/os_types.h"

// Forgets every line: the mixer is then unavailable.
void OSI_MixerReset(void);
// Adds or replaces the line of a component type with one volume control.
void OSI_MixerSetLine(u32 componentType, u32 channels, u32 minimum, u32 maximum, const u32* values);
// Makes reading the line's control values fail (1) or work again (0).
void OSI_MixerSetReadFails(u32 componentType, int fails);
// The line's channel values; returns the channel count, -1 without the line.
int OSI_MixerGetLine(u32 componentType, u32* values, u32 capacity);
