// Test doubles for routines the script machine calls whose own work lands
// elsewhere (the system save file's writers and read marks).  They record
// what the machine asked for.
#pragma once

#include <map>
#include <vector>

#include "shared/types.h"

struct TD_Record {
    // Persistent variables written through one by one since the last write
    // of the whole (zeroed) area: number -> value.
    std::map<u32, i32> Persistent;
    // Write-through calls per context, and the destination of the last one.
    u32 WriteCalls[2] = {0, 0};
    u32 LastWriteDest = 0;
    int AreaWrites = 0;
    bool AreaWasZero = false;  // the image held only zeros at the last area write
    // The scene of every read-marks load.
    std::vector<u16> MarkLoads;
};
extern TD_Record TD;
void TD_Reset(void);
