// Timed waits: the frame loop ends them once their time has passed.
#include "script/sub_wait.h"

#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "shell/sys_globals.h"

static void StartWait(u32 notSkippable) {
    i32 ms = SUB_CtxArgLong();
    TimeWaitRec& w = ScriptContext ? TimeWait2nd : TimeWait;
    w.Length = (u32)ms;
    w.Start = NowMs;
    w.Active = 1;
    w.NotSkippable = notSkippable;
    ScriptYield = 1;
}

void CMD_WAIT(void) { StartWait(1); }
void CMD_WAITSKIP(void) { StartWait(0); }
