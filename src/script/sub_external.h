// Routines of other parts of the program that the script machine calls and
// that are declared elsewhere once their own work lands (the shell's quit
// request and main window, the system save file's writers and read marks).
// Only declarations: nothing here is defined by the script machine.
#pragma once

#include "platform/os_types.h"
#include "shared/types.h"

// The forced quit: PageHasName = PageHasText = 0, Quitting = 1,
// AskBeforeQuit = 0, ForcedQuit = 1.
void SYS_RequestQuit(void);
extern OS_HWND MainWnd;

// Write-through of the persistent bank: IntVars[T] of the context's
// destination variable, when T is from 10000 to 19999.
void SUB_SaveGlobalVar(void);
void SUB_SaveGlobalVar2nd(void);
// The whole persistent area, after IntVars 10000 to 19999 were cleared:
// the persistent image is zeroed and written to the system save file.
void SUB_SaveGlobalArea(void);
// The read marks of scene SceneNumber into ReadFlags (zeros when the system
// save file cannot give them).
void SUB_LoadReadFlags(void);
