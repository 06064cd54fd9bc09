// Scenario files in the two script contexts: loading, the opcode table, the
// fetch and the broken-file stop.
//
// Context 0 runs the scenario, context 1 the system scene; every routine
// here that takes a context works on that context's globals (the second
// copies end in 2nd).  A context's program counter, fetches and operand reads
// stay inside bytes 2 to ScriptLength of its own file; anything else is a
// broken file (SUB_ScriptFatal), so bytes left in the buffer by an earlier,
// longer file are never run.
#pragma once

#include "shared/types.h"

// Loads SEEN<SceneNumber>.TXT from TxtFolder into the scenario context and
// the scene's read marks.  Returns 0 when the file could not be read and the
// user asked to read it again; 1 when it was loaded or the quit was
// requested.  Callers loop until it returns nonzero, then set ScriptPc.
u32 SUB_LoadScr(void);
// The same for SceneNumber2nd into the system-scene context (no read marks).
u32 SUB_LoadScr2nd(void);
// The context's loader (SUB_LoadScr or SUB_LoadScr2nd), run until it
// returns nonzero.  Returns 1 when the file was loaded, 0 when the user
// chose to quit instead.
u32 SUB_LoadScene(u32 context);

// Fills OpcodeTable: every entry CMD_NOP, then each opcode that has a handler.
void SUB_FillOpcodeTable(void);
// The default handler: reads nothing and toggles ScriptYield.
void CMD_NOP(void);
// The way of the default handler and of the commands that invert
// ScriptYield (sound, armed motion and transition, loading-only and others):
// 1 - ScriptYield.
void SUB_ToggleYield(void);

// What SUB_FetchOpcode returns after it has stopped the machine.
#define SUB_FETCH_FAILED 0x10000u
// Reads the big-endian opcode at the context's program counter and moves
// the counter past it.  A fetch outside bytes 2 to ScriptLength (or after
// the machine has stopped) runs the broken-file stop and gives
// SUB_FETCH_FAILED; the caller then runs no handler.
u32 SUB_FetchOpcode(u32 context);
// One command of the context the way the frame loop runs it: PrevOpcode =
// CurOpcode, fetch, CurOpcode, ScriptContext = context, the handler.
// Returns 1 when a handler ran.
u32 SUB_StepContext(u32 context);

// The broken-file stop: shows "ERROR : SUB_LoadScr : <file>が壊れています｡"
// (SUB_LoadScr2nd for the system-scene context) with the game title as
// caption, requests the forced quit and posts WM_CLOSE.  Only the first
// call shows anything; ScriptFault stays set and nothing runs after it.
void SUB_ScriptFatal(u32 context);

// 1 when offset t is a place the context's program counter may be set to
// (2 to the length of its file).
u32 SUB_ValidTarget(u32 context, u32 t);

// Frees both file buffers, the save snapshot and the condition buffers
// (shutdown, tests).
void SUB_FreeScriptMemory(void);
