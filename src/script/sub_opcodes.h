// The opcode set of scenario files: every command's opcode, its handler's
// name (without CMD_), the layout of its operands and how it leaves
// ScriptYield.  The assembler, the disassembler and the tests read this
// table; SUB_FillOpcodeTable installs the handlers themselves.
//
// Operand layout, one character per field, in file order:
//   1 2 4   raw big-endian fields of 1, 2 and 4 bytes
//   j       raw 4-byte jump target (an offset in the file)
//   b i w   tagged byte, index (a variable gives its value minus 1), word
//   l h     tagged long, scaled long (immediates in hundredths)
//   s       zero-terminated string
//   m n     masked message text (ends at plain 0x00), masked name text
//           (ends at plain 0x01); see SUB_MaskedTextLength
//   c       condition: raw 2-byte length, raw 4-byte target, the tokens
//   # %     the item count (1 byte, or 2 bytes big-endian) of the list that
//           follows, written as [item layout]
#pragma once

#include "shared/types.h"

// How a command leaves ScriptYield.
enum SUB_YieldWay {
    YIELD_ONE,     // 1
    YIELD_ZERO,    // 0: the next command runs in the same frame
    YIELD_TOGGLE,  // 1 - ScriptYield
    YIELD_KEEP,    // unchanged
    YIELD_WINDOW,  // 1 when the message window changes state, else unchanged
};

struct SUB_OpcodeInfo {
    u16 Opcode;
    const char* Name;
    const char* Layout;
    u8 Yield;  // SUB_YieldWay
};

// All opcodes with a command, in opcode order.  Two handlers serve two
// opcodes each (END: 0x0005 and 0xFFFF; MOVIEWAIT: 0x0131 and 0x0133); the
// first of the two is the name's usual opcode.
extern const SUB_OpcodeInfo SUB_Opcodes[];
extern const u32 SUB_OpcodeCount;

// The entry of an opcode, or null when the opcode has no command.
const SUB_OpcodeInfo* SUB_FindOpcode(u16 opcode);
// The first entry of a name (case-insensitive), or null.
const SUB_OpcodeInfo* SUB_FindOpcodeName(const char* name);

// Bytes that a masked text takes at p, its end byte included: the text ends
// at the byte whose plain value (raw ^ MessageTextMask) is endByte; a plain
// 0xFF takes the byte after it as its pair (never an end), and the pair
// 0xFF 0x02 is followed by three colour components stored unmasked (a tag
// byte, then 1 value byte when the tag is 0, else a 2-byte variable
// number).  0 when the text does not end within avail bytes.
u32 SUB_MaskedTextLength(const u8* p, u32 avail, u8 endByte);
