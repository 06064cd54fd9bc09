// Global state of the runtime shell: declared here, defined once in
// sys_globals.cpp with its initial values (see shared/globals.h).
// SYS_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "platform/os_gdi.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "shared/globals.h"

// The game's titles and registry key (read from the engine configuration).
#define SYS_GLOBALS_TITLES(G, A) \
    A(char, GameTitle, 128)      \
    A(char, ShortTitle, 128)     \
    A(char, RegistryKey, 128)

// Program folders and install paths; every folder ends in '\'.
#define SYS_GLOBALS_FOLDERS(G, A) \
    A(char, ProgramFolder, 264)   \
    A(char, GameSetFolder, 264)   \
    A(char, CurFolder, 272)       \
    A(char, TxtFolder, 272)       \
    A(char, BpxFolder, 272)       \
    A(char, MskFolder, 272)       \
    A(char, QsnFolder, 272)       \
    A(char, SaveFolder, 272)      \
    A(char, MovFolder, 272)       \
    A(char, CdPath, 264)          \
    A(char, BgmFolder, 272)       \
    A(char, VoiceFolder, 272)     \
    G(u32, VoiceInstalled, 0)     \
    G(u8, GameNumber, 0)

SYS_GLOBALS_TITLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void SYS_ResetGlobals(void);
