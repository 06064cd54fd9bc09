// Entry point of sorvic: the update file named on the command line.
#include <string>

#include "platform/os_window.h"
#include "updater/upd_main.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}
