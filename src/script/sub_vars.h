// Variable and string commands.  Each reads its operands in the context that
// runs it and works on that context's destination variable T (chosen by
// CMD_SETVAR) or destination string S (chosen by CMD_SETSTR).  Integer
// arithmetic wraps; a division or remainder by 0 leaves T as it is.  The
// assignment and arithmetic commands write a persistent T (10000 to 19999)
// through to the system save file.
#pragma once

#include "shared/types.h"

// Stores a result of another command into T of the running context (dropped
// when T is not a variable); not written through to the system save file.
void SUB_StoreT(i32 value);

void CMD_CLEARVARS(void);   // IntVars 0-29999 = 0, persistent area rewritten
void CMD_CLEARVARS0(void);  // IntVars 0-9999 = 0
void CMD_CLEARVARS1(void);  // IntVars 10000-19999 = 0, persistent area rewritten
void CMD_CLEARVARS2(void);  // IntVars 20000-29999 = 0
void CMD_SETVAR(void);      // R16 v: T = v
void CMD_MOVV(void);        // R16 v: T = IntVars[v]
void CMD_MOVI(void);        // R32 k: T = k
void CMD_ADDV(void);
void CMD_ADDI(void);
void CMD_SUBV(void);
void CMD_SUBI(void);
void CMD_MULV(void);
void CMD_MULI(void);
void CMD_DIVV(void);
void CMD_DIVI(void);
void CMD_MODV(void);
void CMD_MODI(void);
void CMD_ORV(void);
void CMD_ORI(void);
void CMD_ANDV(void);
void CMD_ANDI(void);
void CMD_XORV(void);
void CMD_XORI(void);
void CMD_RANDOM(void);      // w n: T = 1 to n, seeded from the clock
void CMD_SETSTR(void);      // R16 s: S = s
void CMD_STRCPYV(void);     // R16 s: S's text = string s
void CMD_STRSET(void);      // s text: S's text = text
void CMD_STRLEN(void);      // w s: T = length of string s
void CMD_STRCHAR(void);     // w s, i pos: S's text = byte pos of string s
void CMD_STRCMPV(void);     // w a, w b: T = 0 when equal, else 1
void CMD_STRCMP(void);      // w a, s text: T = 0 when equal, else 1
