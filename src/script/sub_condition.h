// Condition expressions of CMD_IF.
//
// An expression is a run of 5-byte tokens {u8 kind, BE32 value} followed by
// one end byte 0xFF.  It is one operand: a variable, a constant or a
// parenthesised group; inside a group, operands alternate with operators and
// are combined strictly from left to right.
#pragma once

#include "shared/types.h"

#define COND_OPEN 1
#define COND_CLOSE 2
#define COND_VAR 16    // value = variable number
#define COND_CONST 17  // value = signed 32-bit number
#define COND_EQ 32
#define COND_LE 33
#define COND_GE 34
#define COND_LT 35
#define COND_GT 36
#define COND_OR 37
#define COND_AND 38
#define COND_NE 39
#define COND_ADD 48
#define COND_SUB 49
#define COND_MUL 50
#define COND_DIV 51
#define COND_MOD 52
#define COND_END 0xFF
#define COND_TOKEN_SIZE 5

// 1 when kind is one of the operator tokens.
u32 SUB_ConditionIsOperator(u8 kind);
// 1 when the len bytes at e form a well-made expression: 5k + 1 bytes ending
// in 0xFF, known token kinds, one operand (a bare variable or constant, or
// one group with balanced parentheses), each group operand (operator
// operand)*.  Nothing is read outside e[0..len-1].
u32 SUB_CheckCondition(const u8* e, u32 len);
// Evaluates a checked expression in place, reducing the innermost group
// step by step as the scripts expect (temp: a work area of len bytes).
// Variables are read from IntVars; x / 0 and x % 0 give x.
i32 SUB_EvalCondition(u8* e, u8* temp);
// r = x op y for one operator token.
i32 SUB_ConditionApply(u8 op, i32 x, i32 y);
