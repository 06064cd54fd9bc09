// Test doubles for routines the script machine calls whose own work lands
// elsewhere (the shell's quit request and main window, the system save
// file's writers and read marks).  They record what the machine asked for.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "shared/types.h"

struct TD_Record {
    int QuitRequests = 0;
    // Persistent variables as written through: number -> value.
    std::map<u32, i32> Persistent;
    // Every write-through call: {context, destination variable}.
    std::vector<std::pair<u32, u32>> WriteCalls;
    int AreaWrites = 0;
    // The scene of every read-marks load.
    std::vector<u16> MarkLoads;
};
extern TD_Record TD;
void TD_Reset(void);
