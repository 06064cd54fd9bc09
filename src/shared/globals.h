// How every subsystem keeps its global state.
//
// A subsystem lists its globals once, in X-macro lists in its <prefix>_globals.h:
//
//     #define SYS_GLOBALS_STARTUP(G, A)  (each line but the last ends in '\')
//         G(u32, GameThreadStop, 1)
//         A(u8, RowFullFlagsTable, 480)
//
//     SYS_GLOBALS_STARTUP(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
//
// G(type, name, initial) is one variable; A(type, name, count) is an array
// (or an array of plain records) that starts zeroed.  The subsystem's
// <prefix>_globals.cpp expands the same lists with TALVEK_DEFINE_G/A to define
// them and with TALVEK_RESET_G/A inside its <PREFIX>_ResetGlobals routine, so
// the initial values are written in one place only.  Records with other
// initial values, or members that are not plain data, are set up by hand in
// the reset routine.
#pragma once

#include <cstring>

#include "shared/types.h"

#define TALVEK_DECLARE_G(type, name, init) extern type name;
#define TALVEK_DECLARE_A(type, name, count) extern type name[count];
#define TALVEK_DEFINE_G(type, name, init) type name = init;
#define TALVEK_DEFINE_A(type, name, count) type name[count] = {};
#define TALVEK_RESET_G(type, name, init) name = init;
#define TALVEK_RESET_A(type, name, count) memset((void*)name, 0, sizeof(name));
