#include "shell/sys_main.h"

int WinMain(void*, void*, const char*, int) { return 0; }
