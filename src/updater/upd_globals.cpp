// Global state of the update installer, with its initial values.
#include "updater/upd_globals.h"

#include "updater/upd_main.h"

UPD_GLOBALS_SHELL(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
UPD_GLOBALS_PACKAGE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

void UPD_ResetGlobals(void) {
    // What the globals hold open goes first.
    if (UpdPackageFile) OS_CloseFile(UpdPackageFile);
    UPD_PictureFree(&UpdPicture);
    if (UpdInstanceMutex) OS_CloseMutex(UpdInstanceMutex);
    OS_ClearLinkFreeFolders();
    UPD_GLOBALS_SHELL(TALVEK_RESET_G, TALVEK_RESET_A)
    UPD_GLOBALS_PACKAGE(TALVEK_RESET_G, TALVEK_RESET_A)
}
