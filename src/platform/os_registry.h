// The registry: one per-user text file in the format of a registry export.
//
// $XDG_CONFIG_HOME/talvek/registry.reg (default ~/.config/talvek/registry.reg),
// UTF-8, sections "[HKEY_CURRENT_USER\Software\...]", values
// "Name"="string" and "Name"=dword:0000000a.  Key and value names compare
// without regard to case.  Writes replace the file atomically
// (written whole, synced, renamed over it).
#pragma once

#include "platform/os_types.h"

typedef u32 OS_HKEY;
#define HKEY_CURRENT_USER ((OS_HKEY)0x80000001u)
#define HKEY_LOCAL_MACHINE ((OS_HKEY)0x80000002u)

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// All return ERROR_SUCCESS (0) or an error code.  Names are CP932.
u32 OS_RegOpenKeyEx(OS_HKEY parent, const char* subkey, u32 access, OS_HKEY* result);
u32 OS_RegCreateKeyEx(OS_HKEY parent, const char* subkey, u32 access, OS_HKEY* result, u32* disposition);
// data may be null to ask for the size.  For REG_SZ the size counts the
// terminator; a buffer that is too small gives ERROR_MORE_DATA and nothing.
u32 OS_RegQueryValueEx(OS_HKEY key, const char* name, u32* type, void* data, u32* size);
u32 OS_RegSetValueEx(OS_HKEY key, const char* name, u32 type, const void* data, u32 size);
u32 OS_RegCloseKey(OS_HKEY key);

// The file the registry lives in (native path), for messages and tests.
const char* OS_RegistryFilePath(void);
