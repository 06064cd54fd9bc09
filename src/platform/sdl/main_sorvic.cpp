// Entry point of sorvic: `sorvic UPDATE_FILE`.  The installer finds its
// package in the file its command line names between double quotes, so the
// update file's name is handed over that way (as CP932; a name that is not
// CP932, or holds a quote, gives the empty command line, and the installer
// reports that it cannot read its update data).
#include <cstring>
#include <string>

#include "platform/os_file.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_main.h"
#include "updater/upd_main.h"

int main(int argc, char** argv) {
    std::string commandLine;
    if (argc > 1 && !strchr(argv[1], '"')) {
        std::string cp932(strlen(argv[1]) * 2 + 4, '\0');
        if (OS_Utf8ToCp932(argv[1], cp932.data(), (u32)cp932.size()) >= 0)
            commandLine = "\"" + std::string(cp932.c_str()) + "\"";
    }
    if (!SDLP_Init("sorvic")) return 1;
    int rc = UPD_WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL);
    SDLP_Quit();
    return rc;
}
