// Variable and string commands.
#include "script/sub_vars.h"

#include <climits>
#include <cstring>

#include "graphics/disp_globals.h"
#include "platform/os_thread.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shared/crt_rand.h"

static u16* DestVar(void) { return ScriptContext ? &DestVarIndex2nd : &DestVarIndex; }
static u16* DestStr(void) { return ScriptContext ? &DestStrIndex2nd : &DestStrIndex; }

// Stores a result into T (dropped when T is not a variable).
static void StoreT(i32 value) {
    u32 t = *DestVar();
    if (t < INTVAR_COUNT) IntVars[t] = value;
}

void SUB_StoreT(i32 value) { StoreT(value); }

// ---- clearing -------------------------------------------------------------------

static void ClearRange(u32 first, u32 count) { memset(&IntVars[first], 0, count * sizeof(IntVars[0])); }

// The persistent bank is cleared in memory, in its image and in the file.
static void ClearPersistent(void) {
    ClearRange(10000, 10000);
    memset(GlobalVarImage, 0, sizeof GlobalVarImage);
    SUB_SaveGlobalArea();
}

void CMD_CLEARVARS(void) {
    ClearRange(0, 10000);
    ClearRange(20000, 10000);
    ClearPersistent();
    ScriptYield = 0;
}

void CMD_CLEARVARS0(void) {
    ClearRange(0, 10000);
    ScriptYield = 0;
}

void CMD_CLEARVARS1(void) {
    ClearPersistent();
    ScriptYield = 0;
}

void CMD_CLEARVARS2(void) {
    ClearRange(20000, 10000);
    ScriptYield = 0;
}

// ---- assignment and arithmetic ---------------------------------------------------

enum ArithOp { OP_MOV, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_OR, OP_AND, OP_XOR };

static i32 Apply(ArithOp op, i32 x, i32 k) {
    switch (op) {
        case OP_MOV: return k;
        case OP_ADD: return (i32)((u32)x + (u32)k);
        case OP_SUB: return (i32)((u32)x - (u32)k);
        case OP_MUL: return (i32)((u32)x * (u32)k);
        case OP_DIV:
            if (k == 0) return x;
            if (k == -1) return (i32)(0u - (u32)x);
            return x / k;
        case OP_MOD:
            if (k == 0) return x;
            if (k == -1) return 0;
            return x % k;
        case OP_OR: return x | k;
        case OP_AND: return x & k;
        case OP_XOR: return x ^ k;
    }
    return x;
}

// T = T op k, then the write-through of the context.
static void Arith(ArithOp op, i32 k) {
    ScriptYield = 0;
    u32 t = *DestVar();
    if (t >= INTVAR_COUNT) return;
    IntVars[t] = Apply(op, IntVars[t], k);
    if (ScriptContext) {
        SUB_SaveGlobalVar2nd();
    } else {
        SUB_SaveGlobalVar();
    }
}

static i32 VarOperand(void) { return SUB_VarValue(SUB_CtxArgRaw16()); }
static i32 ConstOperand(void) { return (i32)SUB_CtxArgRaw32(); }

void CMD_SETVAR(void) {
    *DestVar() = SUB_CtxArgRaw16();
    ScriptYield = 0;
}

void CMD_MOVV(void) { Arith(OP_MOV, VarOperand()); }
void CMD_MOVI(void) { Arith(OP_MOV, ConstOperand()); }
void CMD_ADDV(void) { Arith(OP_ADD, VarOperand()); }
void CMD_ADDI(void) { Arith(OP_ADD, ConstOperand()); }
void CMD_SUBV(void) { Arith(OP_SUB, VarOperand()); }
void CMD_SUBI(void) { Arith(OP_SUB, ConstOperand()); }
void CMD_MULV(void) { Arith(OP_MUL, VarOperand()); }
void CMD_MULI(void) { Arith(OP_MUL, ConstOperand()); }
void CMD_DIVV(void) { Arith(OP_DIV, VarOperand()); }
void CMD_DIVI(void) { Arith(OP_DIV, ConstOperand()); }
void CMD_MODV(void) { Arith(OP_MOD, VarOperand()); }
void CMD_MODI(void) { Arith(OP_MOD, ConstOperand()); }
void CMD_ORV(void) { Arith(OP_OR, VarOperand()); }
void CMD_ORI(void) { Arith(OP_OR, ConstOperand()); }
void CMD_ANDV(void) { Arith(OP_AND, VarOperand()); }
void CMD_ANDI(void) { Arith(OP_AND, ConstOperand()); }
void CMD_XORV(void) { Arith(OP_XOR, VarOperand()); }
// A pending choice press is dropped (the script takes over the choice).
void CMD_XORI(void) {
    Arith(OP_XOR, ConstOperand());
    ChoicePressPending = 0;
}

// Seeded on every call, as the scripts expect: two calls in the same
// millisecond give the same number.
void CMD_RANDOM(void) {
    u32 n = SUB_CtxArgWord();
    if (n == 0) n = 1;
    CRT_Srand(OS_timeGetTime());
    StoreT((i32)((u32)CRT_Rand() % n + 1));
    ScriptYield = 0;
}

// ---- strings ---------------------------------------------------------------------

// String variable k, or null when k is not one.
static char* StrVar(u32 k) { return k < STRVAR_COUNT ? SUB_String(k) : nullptr; }

// Copies a text into S (dropped when S is not a string variable), cut to
// the 127 bytes a string variable holds.
static void StoreS(const char* text) {
    char* d = StrVar(*DestStr());
    if (!d) return;
    size_t n = strnlen(text, STRVAR_SIZE - 1);
    memmove(d, text, n);
    d[n] = 0;
}

static const char* StrText(u32 k) {
    const char* s = StrVar(k);
    return s ? s : "";
}

static i32 StrDiffer(const char* a, const char* b) { return strncmp(a, b, STRVAR_SIZE) != 0 ? 1 : 0; }


void CMD_SETSTR(void) {
    *DestStr() = SUB_CtxArgRaw16();
    SUB_ToggleYield();
}

void CMD_STRCPYV(void) {
    StoreS(StrText(SUB_CtxArgRaw16()));
    SUB_ToggleYield();
}

void CMD_STRSET(void) {
    SUB_CtxArgString();
    StoreS(ArgStringBuffer);
    SUB_ToggleYield();
}

void CMD_STRLEN(void) {
    StoreT((i32)strnlen(StrText(SUB_CtxArgWord()), STRVAR_SIZE));
    SUB_ToggleYield();
}

void CMD_STRCHAR(void) {
    u16 s = SUB_CtxArgWord();
    u8 pos = SUB_CtxArgIndex();
    char one[2] = {0, 0};
    if (pos < STRVAR_SIZE && StrVar(s)) one[0] = StrVar(s)[pos];
    StoreS(one);
    SUB_ToggleYield();
}

void CMD_STRCMPV(void) {
    u16 a = SUB_CtxArgWord();
    u16 b = SUB_CtxArgWord();
    StoreT(StrDiffer(StrText(a), StrText(b)));
    SUB_ToggleYield();
}

void CMD_STRCMP(void) {
    u16 a = SUB_CtxArgWord();
    SUB_CtxArgString();
    StoreT(StrDiffer(StrText(a), ArgStringBuffer));
    SUB_ToggleYield();
}
