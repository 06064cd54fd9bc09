// Entry point of talvek35: the game folder named on the command line is the
// program folder.
#include "platform/os_file.h"
#include "platform/os_window.h"
#include "shell/sys_main.h"

int main(int argc, char** argv) {
    if (!OS_SetProgramFolder(argc > 1 ? argv[1] : nullptr, "TALVEK35.EXE")) return 1;
    return WinMain(nullptr, nullptr, "", SW_SHOWNORMAL);
}
