// The system save file "TALVEK35.SAV" in the SAV folder: the settings, the
// names the player typed, the persistent variables 10000 to 19999 and the
// read marks of every scene.  Every change of a persistent variable or a read
// mark is written through to the file at once.
#pragma once

#include "shared/types.h"

// File layout (big-endian numbers; N = ReadFlagBytes).
#define SYSSAVE_SETTINGS_OFFSET 3
#define SYSSAVE_SETTINGS_BYTES 162
#define SYSSAVE_NAMES_OFFSET 165
#define SYSSAVE_NAME_COUNT 26
#define SYSSAVE_NAME_BYTES 128
#define SYSSAVE_RESERVED_OFFSET 3493
#define SYSSAVE_VARS_OFFSET 4000
#define SYSSAVE_MARKS_OFFSET 40166
#define SYSSAVE_BLOCK_BYTES 3996  // settings, names and 506 reserved bytes from offset 3
#define SYSSAVE_SCENE_COUNT 10000 // scenes with read marks
// The exact size of a system save file for the current ReadFlagBytes.
u32 SUB_SystemSaveSize(void);

// Reads the file, or creates it with the defaults when it is missing or of
// another size (a file of another size is kept as TALVEK35.SAV.bak; a
// read-only one is left as it is and the defaults live in memory only).
// First removes the temporary files of save files that a stopped run left
// in the save folder.  With withSettings = 1 the settings come from the file
// (or the configuration's defaults); with 0 the settings in memory stay and
// only the names and the persistent variables are taken.
void SUB_LoadSystemSave(u32 withSettings);

// Writes the settings block and the names in place (one positioned write,
// no copy of the file); when the data set in use is not set 0, also the
// settings into set 0's system save file.
void SUB_SaveSettings(void);

// Write-through of one persistent variable: IntVars[T] of the scenario
// context (the system-scene context for the 2nd forms), the given value as
// the new value of T, or variable index with the given value.  Indices
// outside 10000 to 19999 write nothing.
void SUB_SaveGlobalVar(void);
void SUB_SaveGlobalVar2nd(void);
void SUB_SaveGlobalValue(i32 value);
void SUB_SaveGlobalValue2nd(i32 value);
void SUB_SaveGlobalAt(u16 index, i32 value);
// Writes the whole persistent area (GlobalVarImage) to the file.
void SUB_SaveGlobalArea(void);

// Read marks of the scene in the scenario context (SceneNumber): loaded into
// ReadFlags on each scene load (zeros when the file or the bytes are not
// there, and for scenes of 10000 and above).
void SUB_LoadReadFlags(void);
// Writes byte byteIndex of ReadFlags through to the file (nothing for
// scenes of 10000 and above or bytes beyond ReadFlagBytes).
void SUB_SaveReadFlagByte(u32 byteIndex);
// Marks message m of the scene read: returns 1 when it already was (nothing
// is written then), else sets the bit, writes its byte through and returns 0.
// A message beyond the scene's marks counts as unread and writes nothing.
u32 SUB_SetReadMark(u32 m);

// The settings block as stored from offset 3 (162 bytes), from the settings
// in memory.
void SUB_PutSettingsBlock(u8* block);
