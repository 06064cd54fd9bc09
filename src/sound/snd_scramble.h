// The data scramble tables of the three sound classes.
#pragma once

#include "shared/types.h"

enum SndScrambleClass { SND_SCRAMBLE_EFFECTS, SND_SCRAMBLE_VOICES, SND_SCRAMBLE_MUSIC, SND_SCRAMBLE_CLASSES };

extern const u8 SndScrambleTable[SND_SCRAMBLE_CLASSES][256];

// XORs bytes taken from offset `start` of a data chunk with the class's table
// (scrambling and descrambling are the same operation).
inline void SND_Scramble(u32 cls, u32 start, u8* bytes, u32 n) {
    const u8* t = SndScrambleTable[cls];
    for (u32 i = 0; i < n; i++) bytes[i] ^= t[(start + i) & 0xFF];
}
