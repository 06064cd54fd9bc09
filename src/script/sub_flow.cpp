// Control-flow commands: jumps, calls, scene calls and conditions.
#include "script/sub_flow.h"

#include <cstring>

#include "platform/os_misc.h"
#include "script/sub_condition.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"

// Moves the program counter of the running script context through jumps, calls, scene changes and
// conditions. A command first picks its context, 0 or 1, then reads its operands, which leaves the
// counter just past them, so that is the offset a call saves. Commands with operands act only
// while ScriptFault is clear. Both contexts share the two stack arrays but shift only their own
// fields, so a push in one leaves the other's return offsets alone.
static u32 Ctx(void) { return ScriptContext ? 1 : 0; }
static u32* Pc(u32 c) { return c ? &ScriptPc2nd : &ScriptPc; }

// ---- the stacks ----------------------------------------------------------------------

void SUB_CallPush(u32 c, u32 pc) {
    // Runs from the deep end so that each entry is copied before it is overwritten. With a depth
    // of 128, entry 126 lands on 127 and the old 127 is lost.
    for (u32 k = SCRIPT_STACK_DEPTH - 1; k > 0; k--) {
        if (c) {
            ScriptCallStack[k].RetPc2nd = ScriptCallStack[k - 1].RetPc2nd;
        } else {
            ScriptCallStack[k].RetPc = ScriptCallStack[k - 1].RetPc;
        }
    }
    if (c) {
        ScriptCallStack[0].RetPc2nd = pc;
    } else {
        ScriptCallStack[0].RetPc = pc;
    }
}

u32 SUB_CallPop(u32 c) {
    u32 pc = c ? ScriptCallStack[0].RetPc2nd : ScriptCallStack[0].RetPc;
    for (u32 k = 0; k + 1 < SCRIPT_STACK_DEPTH; k++) {
        if (c) {
            ScriptCallStack[k].RetPc2nd = ScriptCallStack[k + 1].RetPc2nd;
        } else {
            ScriptCallStack[k].RetPc = ScriptCallStack[k + 1].RetPc;
        }
    }
    // The freed last entry reads as empty.
    if (c) {
        ScriptCallStack[SCRIPT_STACK_DEPTH - 1].RetPc2nd = 0;
    } else {
        ScriptCallStack[SCRIPT_STACK_DEPTH - 1].RetPc = 0;
    }
    return pc;
}

// Scene and offset shift as a pair, because an offset means something only within its own scene's
// file.
void SUB_ScenePush(u32 c, u16 scene, u32 pc) {
    for (u32 k = SCRIPT_STACK_DEPTH - 1; k > 0; k--) {
        SceneStackEntry& d = SceneStack[k];
        const SceneStackEntry& s = SceneStack[k - 1];
        if (c) {
            d.Scene2nd = s.Scene2nd;
            d.Pc2nd = s.Pc2nd;
        } else {
            d.Scene = s.Scene;
            d.Pc = s.Pc;
        }
    }
    if (c) {
        SceneStack[0].Scene2nd = scene;
        SceneStack[0].Pc2nd = pc;
    } else {
        SceneStack[0].Scene = scene;
        SceneStack[0].Pc = pc;
    }
}

void SUB_ScenePop(u32 c, u16* scene, u32* pc) {
    *scene = c ? SceneStack[0].Scene2nd : SceneStack[0].Scene;
    *pc = c ? SceneStack[0].Pc2nd : SceneStack[0].Pc;
    for (u32 k = 0; k + 1 < SCRIPT_STACK_DEPTH; k++) {
        SceneStackEntry& d = SceneStack[k];
        const SceneStackEntry& s = SceneStack[k + 1];
        if (c) {
            d.Scene2nd = s.Scene2nd;
            d.Pc2nd = s.Pc2nd;
        } else {
            d.Scene = s.Scene;
            d.Pc = s.Pc;
        }
    }
    SceneStackEntry& last = SceneStack[SCRIPT_STACK_DEPTH - 1];
    if (c) {
        last.Scene2nd = 0;
        last.Pc2nd = 0;
    } else {
        last.Scene = 0;
        last.Pc = 0;
    }
}

// Sets the program counter to t, or stops the machine when t is not inside
// the file.
static void GoTo(u32 c, u32 t) {
    // On a bad target the counter keeps its old value.
    if (!SUB_ValidTarget(c, t)) {
        SUB_ScriptFatal(c);
        return;
    }
    *Pc(c) = t;
}

// ---- jumps and calls -------------------------------------------------------------------

void CMD_JUMP(void) {
    u32 c = Ctx();
    u32 t = SUB_CtxArgRaw32();
    if (!ScriptFault) GoTo(c, t);
    SUB_ToggleYield();
}

void CMD_CALL(void) {
    u32 c = Ctx();
    u32 t = SUB_CtxArgRaw32();
    // The target is tested before the push, so a call that is about to stop the machine leaves the
    // stack unchanged; GoTo then raises the stop.
    if (!ScriptFault && SUB_ValidTarget(c, t)) SUB_CallPush(c, *Pc(c));
    if (!ScriptFault) GoTo(c, t);
    SUB_ToggleYield();
}

void CMD_RETURN(void) {
    u32 c = Ctx();
    // An empty stack pops 0, which GoTo refuses like any offset outside the file.
    GoTo(c, SUB_CallPop(c));
    SUB_ToggleYield();
}

// ---- scenes ------------------------------------------------------------------------------

// After a scene change the pointer variables of mouse tracking are reset.
static void ResetTracking(u32 c) {
    const MouseTrackRec& m = c ? MouseTrack2nd : MouseTrack;
    if (!m.On) return;
    // The tracking record holds 16-bit variable numbers, which can exceed the array: 40000 is
    // skipped, 29999 is the last one written.
    if (m.X < INTVAR_COUNT) IntVars[m.X] = -1;
    if (m.Y < INTVAR_COUNT) IntVars[m.Y] = -1;
    if (m.Buttons < INTVAR_COUNT) IntVars[m.Buttons] = 0;
}

static void SetScene(u32 c, u16 scene) {
    if (c) {
        SceneNumber2nd = scene;
    } else {
        SceneNumber = scene;
    }
}

void CMD_SCENECALL(void) {
    u32 c = Ctx();
    u16 scene = SUB_CtxArgWord();
    SUB_ToggleYield();
    if (ScriptFault) return;
    // Number and offset are saved before the next lines overwrite them.
    SUB_ScenePush(c, c ? SceneNumber2nd : SceneNumber, *Pc(c));
    SetScene(c, scene);
    *Pc(c) = 2;
    SUB_LoadScene(c);
    ResetTracking(c);
}

void CMD_SCENERETURN(void) {
    u32 c = Ctx();
    SUB_ToggleYield();
    u16 scene;
    u32 pc;
    SUB_ScenePop(c, &scene, &pc);
    if (pc < 2) {  // nothing to return to
        SUB_ScriptFatal(c);
        return;
    }
    SetScene(c, scene);
    *Pc(c) = pc;
    // The saved offset can be checked only now, against the length of the file just loaded, and
    // only when that load succeeded.
    if (SUB_LoadScene(c) && !SUB_ValidTarget(c, pc)) SUB_ScriptFatal(c);
    ResetTracking(c);
}

void CMD_SCENEJUMP(void) {
    u32 c = Ctx();
    u16 scene = SUB_CtxArgWord();
    SUB_ToggleYield();
    if (ScriptFault) return;
    SetScene(c, scene);
    SUB_LoadScene(c);
    *Pc(c) = 2;
    ResetTracking(c);
}

// ---- conditions --------------------------------------------------------------------------

// Both work buffers hold at least n bytes afterwards; 0 when out of memory.
static u32 GrowExprBuffers(u32 n) {
    // One capacity covers both buffers. Growing discards their old contents, so the caller fills
    // them afterwards.
    if (IfExprBuffer.Capacity >= n) return 1;
    OS_VirtualFree(IfExprBuffer.Work);
    OS_VirtualFree(IfExprBuffer.Temp);
    IfExprBuffer.Work = (u8*)OS_VirtualAlloc(n);
    IfExprBuffer.Temp = (u8*)OS_VirtualAlloc(n);
    if (!IfExprBuffer.Work || !IfExprBuffer.Temp) {
        OS_VirtualFree(IfExprBuffer.Work);
        OS_VirtualFree(IfExprBuffer.Temp);
        // Clears the freed pointers and the capacity, so a later call allocates afresh instead of
        // reusing them.
        IfExprBuffer = IfExprBufferRec{};
        return 0;
    }
    IfExprBuffer.Capacity = n;
    return 1;
}

void CMD_IF(void) {
    u32 c = Ctx();
    ScriptYield = 0;
    u32 len = SUB_CtxArgRaw16();
    u32 target = SUB_CtxArgRaw32();
    if (ScriptFault) return;
    u32* pc = Pc(c);
    u32 length = c ? ScriptLength2nd : ScriptLength;
    const u8* e = (c ? ScriptBase2nd : ScriptBase) + *pc;
    // The tests run in this order: the expression must lie inside the file before its bytes are
    // examined, and buffers grow only for an accepted command. The 64-bit sum keeps a large offset
    // plus len from wrapping below length.
    if ((u64)*pc + len > length || !SUB_CheckCondition(e, len) || !SUB_ValidTarget(c, target) ||
        !GrowExprBuffers(len + 5)) {
        SUB_ScriptFatal(c);
        return;
    }
    // The evaluator works on a copy, so the loaded script bytes stay intact for the next pass
    // through this command.
    memcpy(IfExprBuffer.Work, e, len);
    *pc += len;
    // The counter already stands past the expression, so a nonzero result simply falls through.
    // With the expression at 100 and len 12, execution goes on at 112, or at target when the
    // result is 0.
    if (SUB_EvalCondition(IfExprBuffer.Work, IfExprBuffer.Temp) == 0) *pc = target;
}
