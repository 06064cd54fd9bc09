// Condition expressions: the check and the evaluation.
#include "script/sub_condition.h"

#include <cstring>

#include "script/sub_globals.h"

u32 SUB_ConditionIsOperator(u8 kind) { return (kind >= COND_EQ && kind <= COND_NE) || (kind >= COND_ADD && kind <= COND_MOD); }

u32 SUB_CheckCondition(const u8* e, u32 len) {
    if (len < COND_TOKEN_SIZE + 1 || (len - 1) % COND_TOKEN_SIZE != 0 || e[len - 1] != COND_END) return 0;
    u32 count = (len - 1) / COND_TOKEN_SIZE;
    // The whole expression is one operand; each group holds operands
    // separated by operators.
    u32 depth = 0;
    int wantOperand = 1;
    for (u32 k = 0; k < count; k++) {
        u8 kind = e[k * COND_TOKEN_SIZE];
        if (depth == 0 && !wantOperand) return 0;  // something after the operand
        if (wantOperand) {
            if (kind == COND_OPEN) {
                depth++;
            } else if (kind == COND_VAR || kind == COND_CONST) {
                wantOperand = 0;
            } else {
                return 0;
            }
        } else if (SUB_ConditionIsOperator(kind)) {
            wantOperand = 1;
        } else if (kind == COND_CLOSE) {
            depth--;
        } else {
            return 0;
        }
    }
    return depth == 0 && !wantOperand;
}

static u32 Be32(const u8* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

static void SetConst(u8* t, i32 v) {
    u32 u = (u32)v;
    t[0] = COND_CONST;
    t[1] = (u8)(u >> 24);
    t[2] = (u8)(u >> 16);
    t[3] = (u8)(u >> 8);
    t[4] = (u8)u;
}

// The value a variable or constant token stands for.
static i32 TokenValue(const u8* t) {
    u32 v = Be32(t + 1);
    return t[0] == COND_VAR ? SUB_VarValue(v) : (i32)v;
}

i32 SUB_ConditionApply(u8 op, i32 x, i32 y) {
    switch (op) {
        case COND_EQ: return x == y;
        case COND_LE: return x <= y;
        case COND_GE: return x >= y;
        case COND_LT: return x < y;
        case COND_GT: return x > y;
        case COND_OR: return x != 0 || y != 0;
        case COND_AND: return x != 0 && y != 0;
        case COND_NE: return x != y;
        case COND_ADD: return (i32)((u32)x + (u32)y);
        case COND_SUB: return (i32)((u32)x - (u32)y);
        case COND_MUL: return (i32)((u32)x * (u32)y);
        case COND_DIV:
            if (y == 0) return x;
            if (y == -1) return (i32)(0u - (u32)x);
            return x / y;
        case COND_MOD:
            if (y == 0) return x;
            if (y == -1) return 0;
            return x % y;
    }
    return x;
}

// Removes the two tokens at token index k: the rest moves up by 10 bytes
// (through the second work buffer).
static void RemoveTwo(u8* e, u8* temp, u32 k) {
    u32 from = (k + 2) * COND_TOKEN_SIZE;
    u32 rest = 0;
    while (e[from + rest] != COND_END) rest += COND_TOKEN_SIZE;
    rest += 1;  // the end byte
    memcpy(temp, e + from, rest);
    memcpy(e + k * COND_TOKEN_SIZE, temp, rest);
}

i32 SUB_EvalCondition(u8* e, u8* temp) {
    while (e[COND_TOKEN_SIZE] != COND_END) {
        // The innermost group: the last opening token before the first closing one.
        u32 close = 0;
        while (e[close * COND_TOKEN_SIZE] != COND_CLOSE) close++;
        u32 open = close - 1;
        while (e[open * COND_TOKEN_SIZE] != COND_OPEN) open--;
        u8* first = e + (open + 1) * COND_TOKEN_SIZE;
        if (close - open == 2) {
            // ( x ) becomes x.
            SetConst(e + open * COND_TOKEN_SIZE, TokenValue(first));
            RemoveTwo(e, temp, open + 1);
        } else {
            // ( x op y ... becomes ( r ...
            i32 r = SUB_ConditionApply(first[COND_TOKEN_SIZE], TokenValue(first), TokenValue(first + 2 * COND_TOKEN_SIZE));
            SetConst(first, r);
            RemoveTwo(e, temp, open + 2);
        }
    }
    return TokenValue(e);
}
