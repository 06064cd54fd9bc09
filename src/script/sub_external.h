// Routines of the system save file that the script machine calls, declared
// here until that work lands with its own header.  Only declarations:
// nothing here is defined by the script machine.
#pragma once

#include "shared/types.h"

// Write-through of the persistent bank: IntVars[T] of the context's
// destination variable, when T is from 10000 to 19999.
void SUB_SaveGlobalVar(void);
void SUB_SaveGlobalVar2nd(void);
// The persistent variables as the file stores them (big-endian), and the
// write of that whole area to the system save file.
extern u8 GlobalVarImage[40000];
void SUB_SaveGlobalArea(void);
// The read marks of scene SceneNumber into ReadFlags (zeros when the system
// save file cannot give them).
void SUB_LoadReadFlags(void);
