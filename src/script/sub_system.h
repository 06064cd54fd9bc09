// Commands that reach outside the script: data sets, install and disc
// queries, the menu lock and the end of a script.  Each reads its operands
// with the readers of the context that runs it and writes that context's T.
#pragma once

#include "shared/types.h"

// b n: T = 1 when the dword "Install GAME<n>" (n 1 to 4) of the game's
// registry key is not 0, else 0.  A missing key ends the program with the
// install message.
void CMD_CHECKGAME(void);
// b id: T = 0 when CdPath's "TALVEK35.ENV" cannot be read (or holds fewer
// than 4 bytes), 1 when its byte 3 (the scenario) or byte 0 (the system
// scene) is id, else 2.
void CMD_CHECKDISC(void);
// b n: switches the whole program to data set n (the sibling folder
// GameSetFolder + n): its configuration, install paths, names and
// persistent variables, sheet, font and cursor; the settings in memory
// stay.  Nothing when n is the set in use.  A set that does not load ends
// the program.
void CMD_DATASET(void);
// MenuLock = 1 (the Save and Load items may be enabled) or 0 (they stay
// greyed), and the items follow at once.
void CMD_MENUENABLE(void);
void CMD_MENUDISABLE(void);
// Opcodes 0x05 and 0xFFFF.  In the scenario context the program ends
// without the quit question (the settings are written by the shutdown); in
// the system-scene context the save or load screen ends, and after a load
// the overlay fades into the loaded game.
void CMD_END(void);
