// The program folder and its subfolders, the install paths from the registry
// and the start-up loads that follow them.
#pragma once

#include "shared/types.h"

// Start-up: the folders from the program's own path, then the engine
// configuration, the install paths, the system save file, the
// user-interface sheet and the clearing
// of the non-persistent variables.  Returns 1 when everything loaded, 0 when
// a step failed (that step has shown its own message).
int SYS_InitPaths(void);

// ProgramFolder and GameSetFolder from the program's own path.  Returns 0
// (after the configuration file's failure message) when the path is too
// short or too long to hold the program's name and a folder.
int SYS_FindProgramFolder(void);

// The seven subfolders of ProgramFolder (CUR, TXT, BPX, MSK, QSN, SAV, Mov).
void SYS_BuildFolders(void);

// CdPath, BgmFolder and, when the game has voices, VoiceInstalled and
// VoiceFolder from the registry key RegistryKey.  Returns 1 on success, 0
// after the failure message.
int SYS_ReadInstallPaths(void);
// The message of a missing or broken install key ("このパソコンでは..."),
// with the game title, caption "ERROR - TALVEK35.EXE".
void SYS_ShowInstallError(void);

// ProgramFolder for data set n (the sibling folder GameSetFolder + n), its
// seven subfolders and the configuration path in PathBuffer.
void SYS_DataSetFolders(u8 n);
