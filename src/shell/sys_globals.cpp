// Global state of the runtime shell, with its initial values.
#include "shell/sys_globals.h"

#include "platform/os_misc.h"

SYS_GLOBALS_TITLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_CONFIG(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void SYS_ResetGlobals(void) {
    SYS_GLOBALS_TITLES(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_FOLDERS(TALVEK_RESET_G, TALVEK_RESET_A)
    OS_VirtualFree(FileBuffer);  // the shared file buffer is the one block the list owns
    SYS_GLOBALS_CONFIG(TALVEK_RESET_G, TALVEK_RESET_A)
}
