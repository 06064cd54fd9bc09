// Big-endian numbers of the save files.
#pragma once

#include "shared/types.h"

// Stores and loads numbers one byte at a time, most significant first, whatever the host's byte
// order.
inline void SUB_PutBE16(u8* p, u32 v) {
    p[0] = (u8)(v >> 8);
    p[1] = (u8)v;
}
inline void SUB_PutBE32(u8* p, u32 v) {
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}
inline u16 SUB_GetBE16(const u8* p) { return (u16)(p[0] << 8 | p[1]); }
// Widened before shifting: as an int, a first byte of 0x80 or more would reach the sign bit.
inline u32 SUB_GetBE32(const u8* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }
