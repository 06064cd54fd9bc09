// Entry point of talvek35: the game folder named on the command line is the
// program folder.
#include <cstdio>

#include "platform/os_file.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_main.h"
#include "shell/sys_config.h"
#include "shell/sys_main.h"

int main(int argc, char** argv) {
    if (!SDLP_Init("talvek35")) return 1;
    if (!OS_SetProgramFolder(argc > 1 ? argv[1] : nullptr, "TALVEK35.EXE")) {
        // A folder whose path the game cannot name: the player started from
        // the desktop sees the configuration failure box, a terminal why.
        fprintf(stderr, "talvek35: the game folder %s cannot be used (its path must be CP932 text)\n",
                argc > 1 ? argv[1] : "(the current folder)");
        SYS_ShowConfigError();
        SDLP_Quit();
        return 1;
    }
    int rc = WinMain(nullptr, nullptr, "", SW_SHOWNORMAL);
    SDLP_Quit();
    return rc;
}
