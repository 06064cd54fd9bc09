// talvek-tool: one subcommand per kind of game file.  Each kind lives in its
// own tool_<kind>.cpp and is listed in the table of talvek_tool.cpp.
#pragma once

#include <string>
#include <vector>

#include "shared/types.h"

// A subcommand: argv[0] is the kind's name, argv[1] its command.
// Returns the process exit code (0 success, 1 failure, 2 usage).
typedef int (*TOOL_Run)(int argc, char** argv);

struct TOOL_Kind {
    const char* name;
    const char* usage;  // one line per command, without the program name
    TOOL_Run run;
};

// Helpers shared by the kinds.
bool TOOL_ReadFile(const std::string& path, std::vector<u8>* out);
bool TOOL_WriteFile(const std::string& path, const std::vector<u8>& data);
// PNG to top-down 0xAARRGGBB pixels.
bool TOOL_ReadPng(const std::string& path, int* width, int* height, std::vector<u32>* pixels);
// Prints "talvek-tool: <message>" to stderr and returns 1.
int TOOL_Fail(const char* fmt, ...);
