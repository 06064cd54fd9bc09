// Operand readers of both script contexts.
#include "script/sub_operand.h"

#include <cstring>

#include "script/sub_globals.h"
#include "script/sub_script.h"

// n bytes at the context's program counter, or null after stopping the
// machine when they are not inside the file.  Moves the counter past them.
static const u8* Take(u32 context, u32 n) {
    u32* pc = context ? &ScriptPc2nd : &ScriptPc;
    u32 length = context ? ScriptLength2nd : ScriptLength;
    // The sum is made in 64 bits so that a large counter cannot wrap and pass the test. Reading
    // may end exactly at the file's end: with length 12 and counter 10, n = 2 passes and n = 3
    // fails, leaving the counter where it was.
    if (ScriptFault || *pc < 2 || (u64)*pc + n > length) {
        SUB_ScriptFatal(context);
        return nullptr;
    }
    const u8* p = (context ? ScriptBase2nd : ScriptBase) + *pc;
    *pc += n;
    return p;
}

// Builds the value from the high byte down, so the bytes 0x01 0x2C give 300. A failed read also
// gives 0, so only ScriptFault tells the two apart.
static u32 Raw(u32 context, u32 n) {
    const u8* p = Take(context, n);
    if (!p) return 0;
    u32 v = 0;
    for (u32 k = 0; k < n; k++) v = v << 8 | p[k];
    return v;
}

// A tagged operand: the immediate of width bytes (sign-free), or the
// variable's value; *fromVar tells which.
static u32 Tagged(u32 context, u32 width, int* fromVar) {
    *fromVar = 0;
    const u8* t = Take(context, 1);
    if (!t) return 0;
    if (*t == 0) return Raw(context, width);
    *fromVar = 1;
    u32 v = Raw(context, 2);
    // Raw gives 0 on failure too, so without this test a failed read would return the value of
    // variable 0.
    return ScriptFault ? 0 : (u32)SUB_VarValue(v);
}

static u8 ArgByte(u32 c) {
    int var;
    return (u8)Tagged(c, 1, &var);
}

static u8 ArgIndex(u32 c) {
    int var;
    u32 v = Tagged(c, 1, &var);
    // Only a variable is lowered by one; an immediate is already the index. A variable holding 1
    // gives 0, and one holding 0 wraps to 255.
    return var ? (u8)(v - 1) : (u8)v;
}

static u16 ArgWord(u32 c) {
    int var;
    return (u16)Tagged(c, 2, &var);
}

static i32 ArgLong(u32 c) {
    int var;
    return (i32)Tagged(c, 4, &var);
}

static i32 ArgScaled(u32 c) {
    int var;
    u32 v = Tagged(c, 4, &var);
    // A variable holding 3 becomes 300, while an immediate is already in hundredths. The unsigned
    // product wraps on large values, where a signed one would be undefined.
    return var ? (i32)(v * 100u) : (i32)v;
}

static void ArgString(u32 c) {
    u32* pc = c ? &ScriptPc2nd : &ScriptPc;
    u32 length = c ? ScriptLength2nd : ScriptLength;
    const u8* base = c ? ScriptBase2nd : ScriptBase;
    ArgStringBuffer[0] = 0;
    // The counter must be below length before the search, or length - *pc would wrap to a huge
    // size.
    if (ScriptFault || *pc < 2 || *pc >= length) {
        SUB_ScriptFatal(c);
        return;
    }
    const u8* p = base + *pc;
    const u8* z = (const u8*)memchr(p, 0, length - *pc);
    if (!z) {
        SUB_ScriptFatal(c);
        return;
    }
    u32 n = (u32)(z - p);
    // One byte is kept back for the terminator. Only the copy is shortened; the counter moves by
    // the full n + 1.
    u32 keep = n < ARG_STRING_SIZE - 1 ? n : ARG_STRING_SIZE - 1;
    memcpy(ArgStringBuffer, p, keep);
    ArgStringBuffer[keep] = 0;
    *pc += n + 1;
}

u8 SUB_ArgByte(void) { return ArgByte(0); }
u8 SUB_ArgIndex(void) { return ArgIndex(0); }
u16 SUB_ArgWord(void) { return ArgWord(0); }
i32 SUB_ArgLong(void) { return ArgLong(0); }
i32 SUB_ArgScaled(void) { return ArgScaled(0); }
void SUB_ArgString(void) { ArgString(0); }
u8 SUB_ArgRaw8(void) { return (u8)Raw(0, 1); }
u16 SUB_ArgRaw16(void) { return (u16)Raw(0, 2); }
u32 SUB_ArgRaw32(void) { return Raw(0, 4); }

u8 SUB_ArgByte2nd(void) { return ArgByte(1); }
u8 SUB_ArgIndex2nd(void) { return ArgIndex(1); }
u16 SUB_ArgWord2nd(void) { return ArgWord(1); }
i32 SUB_ArgLong2nd(void) { return ArgLong(1); }
i32 SUB_ArgScaled2nd(void) { return ArgScaled(1); }
void SUB_ArgString2nd(void) { ArgString(1); }
u8 SUB_ArgRaw8_2nd(void) { return (u8)Raw(1, 1); }
u16 SUB_ArgRaw16_2nd(void) { return (u16)Raw(1, 2); }
u32 SUB_ArgRaw32_2nd(void) { return Raw(1, 4); }

// Reduces ScriptContext to 0 or 1, looked up anew at each read.
static u32 Ctx(void) { return ScriptContext ? 1 : 0; }
u8 SUB_CtxArgByte(void) { return ArgByte(Ctx()); }
u8 SUB_CtxArgIndex(void) { return ArgIndex(Ctx()); }
u16 SUB_CtxArgWord(void) { return ArgWord(Ctx()); }
i32 SUB_CtxArgLong(void) { return ArgLong(Ctx()); }
i32 SUB_CtxArgScaled(void) { return ArgScaled(Ctx()); }
void SUB_CtxArgString(void) { ArgString(Ctx()); }
u8 SUB_CtxArgRaw8(void) { return (u8)Raw(Ctx(), 1); }
u16 SUB_CtxArgRaw16(void) { return (u16)Raw(Ctx(), 2); }
u32 SUB_CtxArgRaw32(void) { return Raw(Ctx(), 4); }
