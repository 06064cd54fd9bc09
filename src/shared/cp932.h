// CP932 (Shift-JIS) text as the system stores it: a lead byte followed by a
// trail byte is one double-byte character, any other byte one character.
#pragma once

#include "shared/types.h"

inline bool CP932_IsLead(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool CP932_IsTrail(u8 b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The bytes of the character at s[i] in a text of n bytes: 2 for a lead byte
// whose trail byte lies inside the text, 1 otherwise.
inline u32 CP932_CharBytes(const u8* s, u32 i, u32 n) {
    return i + 1 < n && CP932_IsLead(s[i]) && CP932_IsTrail(s[i + 1]) ? 2 : 1;
}
