// Control-flow commands.  Each works on the context that runs it: its
// program counter, scene number and its own fields of the two return stacks
// (ScriptCallStack, SceneStack).  A push drops the oldest entry when the
// stack is full; a target, a popped return offset or a return from an empty
// stack outside bytes 2 to the file's length stops the machine.
#pragma once

#include "shared/types.h"

void CMD_JUMP(void);         // R32 target
void CMD_CALL(void);         // R32 target; pushes the offset after it
void CMD_RETURN(void);       // back to the popped offset
void CMD_SCENECALL(void);    // w scene; pushes {scene, offset after it}; runs the scene from 2
void CMD_SCENERETURN(void);  // back to the popped scene and offset
void CMD_SCENEJUMP(void);    // w scene; runs it from 2, nothing pushed
void CMD_IF(void);           // R16 len, R32 target, len bytes: on 0 jumps to target

// The stacks of one context (tests and the save state use them).
void SUB_CallPush(u32 context, u32 pc);
u32 SUB_CallPop(u32 context);  // 0 when empty
void SUB_ScenePush(u32 context, u16 scene, u32 pc);
void SUB_ScenePop(u32 context, u16* scene, u32* pc);  // pc 0 when empty
