// Global state of the runtime shell, with its initial values.
#include "shell/sys_globals.h"

#include "platform/os_misc.h"

SYS_GLOBALS_TITLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_FOLDERS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_CONFIG(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_STARTUP(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_QUIT(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_OPTION(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_WINDOW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_INPUT(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_LATCH(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_BOXES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SYS_GLOBALS_FRAME(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

OS_CRITICAL_SECTION GameLock = {};
OS_CRITICAL_SECTION CursorLock = {};

// What a start-up left that the list cannot reset by value: its game
// thread (stopped before the blocks it draws into go), its single-instance
// name (a held one would stop the next start-up) and its work blocks.
static void ReleaseStartUp(void) {
    if (GameThreadHandle) {
        GameThreadStop = 1;
        OS_CloseThread(GameThreadHandle);
    }
    OS_CloseMutex(SingleInstanceMutex);
    for (void* block : {(void*)BackBufferInfo, (void*)GlyphBitmapInfo, (void*)LayerCache, (void*)NameCoverage,
                        (void*)TextCoverage, (void*)WaitIconSave, (void*)WrittenMap, (void*)RowFullFlags})
        OS_VirtualFree(block);
}

void SYS_ResetGlobals(void) {
    SYS_GLOBALS_TITLES(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_FOLDERS(TALVEK_RESET_G, TALVEK_RESET_A)
    OS_VirtualFree(FileBuffer);  // the shared file buffer is the one block the list owns
    SYS_GLOBALS_CONFIG(TALVEK_RESET_G, TALVEK_RESET_A)
    ReleaseStartUp();
    SYS_GLOBALS_STARTUP(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_QUIT(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_OPTION(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_WINDOW(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_INPUT(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_LATCH(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_BOXES(TALVEK_RESET_G, TALVEK_RESET_A)
    SYS_GLOBALS_FRAME(TALVEK_RESET_G, TALVEK_RESET_A)
}
