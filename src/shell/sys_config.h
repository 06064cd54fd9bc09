// The engine configuration file "TALVEK35.DAT": one game's titles, registry
// product key, setting defaults, message geometry, user-interface geometry,
// name tables and presets.  Its values live in the globals of
// SYS_GLOBALS_CONFIG (shell/sys_globals.h), in GameTitle, ShortTitle and
// RegistryKey, and in the NameTable of the script machine.
#pragma once

#include "shared/types.h"

// Reads the file named in PathBuffer and parses it.  Returns 1 when it was
// read whole and every value was taken, 0 after the failure message (and then
// every value is as it was before the call).
int SYS_LoadConfig(void);

// The failure message of an unreadable configuration file.
void SYS_ShowConfigError(void);

// Parses a configuration image into the globals: everything is parsed into a
// staging copy first and taken over only when the whole file was valid.
// Returns 0 (and changes nothing but ConfigBase, ConfigPc and ConfigSize)
// when the bytes end too early, a string does not fit its destination, or
// SYS_ConfigRefusal refuses the message geometry; SYS_ConfigProblem then
// says which.  No message box.  Every other derived value is truncated to
// its width, and the routines that use it clip.
int SYS_ParseConfig(const u8* data, u32 size);
// Why the last SYS_ParseConfig failed (a short English text).
const char* SYS_ConfigProblem(void);

// The one rule on values of the file that no clip could make safe, shared by
// the loader and the tool that builds configuration files: every value
// derived from MsgLinesPerPage, MsgCharsPerLine and FontSize must hold its
// exact value in its width, and a page holds at most SYS_MAX_CELLS_PER_PAGE
// cells (2 x lines x characters).  Returns null when the values are
// accepted, else the reason.
#define SYS_MAX_CELLS_PER_PAGE 186u
const char* SYS_ConfigRefusal(u32 lines, u32 chars, u32 font);

// The copy rules of the file's strings.  Text: a Shift-JIS pair is copied as
// it is, "\S" or "\s" outside a pair becomes a space.  Key: as Text, and "\\"
// becomes one backslash.  Both write the terminator and return the length;
// dst must hold strlen(src) + 1 bytes (the result is never longer).
u32 SYS_CopyText(char* dst, const char* src);
u32 SYS_CopyKey(char* dst, const char* src);

// The shared whole-file buffer: grown to at least size bytes (never shrunk).
// Returns 0 when the memory cannot be had (the buffer is then gone).
int SYS_GrowFileBuffer(u32 size);
// Frees the shared file buffer (shutdown).
void SYS_FreeConfigBuffers(void);

// The stored size of a file of the exact layout has no fixed value (strings
// vary); a file larger than this is read only up to it, which covers every
// value the layout can hold.
#define CONFIG_READ_LIMIT (1u << 20)
