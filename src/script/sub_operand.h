// Operand readers.  Each reads at its context's program counter and moves
// the counter past exactly what it read; the 2nd forms read the system-scene
// context's stream.
//
// Tagged operands: a tag byte; tag 0 is followed by a big-endian immediate
// (1 byte for byte and index, 2 for word, 4 for long and scaled), any other
// tag by a big-endian u16 variable number whose IntVars value is taken
// (a number of 30000 or more reads 0).  Strings end at their zero byte; a
// longer text than ArgStringBuffer holds is cut to 127 bytes there, but the
// counter still moves past its real end.  Raw fields are big-endian with no
// tag.  A read that would go past the end of the loaded file stops the
// machine (SUB_ScriptFatal) and gives 0 (or an empty string).
#pragma once

#include "shared/types.h"

u8 SUB_ArgByte(void);     // the immediate, or the variable's low 8 bits
u8 SUB_ArgIndex(void);    // the immediate, or the variable's low 8 bits minus 1
u16 SUB_ArgWord(void);    // the immediate, or the variable's low 16 bits
i32 SUB_ArgLong(void);    // the immediate, or the variable
i32 SUB_ArgScaled(void);  // the immediate (hundredths), or the variable times 100
void SUB_ArgString(void); // into ArgStringBuffer
u8 SUB_ArgRaw8(void);
u16 SUB_ArgRaw16(void);
u32 SUB_ArgRaw32(void);

u8 SUB_ArgByte2nd(void);
u8 SUB_ArgIndex2nd(void);
u16 SUB_ArgWord2nd(void);
i32 SUB_ArgLong2nd(void);
i32 SUB_ArgScaled2nd(void);
void SUB_ArgString2nd(void);
u8 SUB_ArgRaw8_2nd(void);
u16 SUB_ArgRaw16_2nd(void);
u32 SUB_ArgRaw32_2nd(void);

// The reader of the context that runs (ScriptContext), for handlers that
// serve both contexts.
u8 SUB_CtxArgByte(void);
u8 SUB_CtxArgIndex(void);
u16 SUB_CtxArgWord(void);
i32 SUB_CtxArgLong(void);
i32 SUB_CtxArgScaled(void);
void SUB_CtxArgString(void);
u8 SUB_CtxArgRaw8(void);
u16 SUB_CtxArgRaw16(void);
u32 SUB_CtxArgRaw32(void);
