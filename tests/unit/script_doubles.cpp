// Test doubles of routines the script machine calls (see script_doubles.h).
#include "script_doubles.h"

#include "script/sub_external.h"
#include "script/sub_globals.h"

TD_Record TD;

void TD_Reset(void) { TD = TD_Record{}; }

static void WriteThrough(u32 context, u32 t) {
    TD.WriteCalls[context]++;
    TD.LastWriteDest = t;
    if (t >= 10000 && t <= 19999) TD.Persistent[t] = IntVars[t];
}

void SUB_SaveGlobalVar(void) { WriteThrough(0, DestVarIndex); }
void SUB_SaveGlobalVar2nd(void) { WriteThrough(1, DestVarIndex2nd); }

u8 GlobalVarImage[40000];

// The whole area as it stands in the image.
void SUB_SaveGlobalArea(void) {
    TD.AreaWrites++;
    TD.AreaWasZero = true;
    for (u8 b : GlobalVarImage)
        if (b) TD.AreaWasZero = false;
    TD.Persistent.clear();
}

void SUB_LoadReadFlags(void) { TD.MarkLoads.push_back(SceneNumber); }
