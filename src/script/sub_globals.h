// Global state of the scenario script machine: declared here, defined once in
// sub_globals.cpp with its initial values (see shared/globals.h).
// SUB_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "shared/globals.h"

#define INTVAR_COUNT 30000
#define STRVAR_COUNT 1000
#define STRVAR_SIZE 128
#define NAME_COUNT 52

// One speaker name: its colour, the name that text inserts and the boxes
// edit, and the configured name that a reset puts back.
struct NameRecord {
    u32 Color;  // 0x00RRGGBB
    char Name[80];
    char DefaultName[80];
};

// Integer and string variables and the name table.
#define SUB_GLOBALS_VARIABLES(G, A)         \
    A(i32, IntVars, INTVAR_COUNT)           \
    A(char, ScriptStrings, STRVAR_COUNT * STRVAR_SIZE) \
    A(NameRecord, NameTable, NAME_COUNT)

// The user's settings, kept in the system save file.
#define SUB_GLOBALS_SETTINGS(G, A) \
    G(u32, FullScreen, 0)          \
    G(i32, WindowX, 0)             \
    G(i32, WindowY, 0)             \
    G(i32, LoadedWindowX, 0)       \
    G(i32, LoadedWindowY, 0)       \
    G(u32, StartupScreenMode, 0)

SUB_GLOBALS_VARIABLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_SETTINGS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// String variable k (0 to 999).
inline char* SUB_String(u32 k) { return &ScriptStrings[k * STRVAR_SIZE]; }

void SUB_ResetGlobals(void);
