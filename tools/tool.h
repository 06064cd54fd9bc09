// talvek-tool: one subcommand per kind of game file.  Each kind lives in its
// own tool_<kind>.cpp and is listed in the table of talvek_tool.cpp.
#pragma once

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "shared/types.h"

// A subcommand: argv[0] is the kind's name, argv[1] its command.
// Returns the process exit code: 0 success, 1 failure (after one line on
// standard error saying what failed), 2 a wrong call.  The program itself
// answers "KIND --help", "KIND COMMAND --help" and a wrong call (2) with the
// kind's usage lines, so a kind returns 2 without printing anything.
typedef int (*TOOL_Run)(int argc, char** argv);

struct TOOL_Kind {
    const char* name;
    const char* usage;  // one line per command, "  KIND COMMAND ARGS   what it does"
                        // (longer lines go on in lines indented further)
    TOOL_Run run;
    const char* helpCommand;  // a command with more help, or null
    const char* help;         // that help, shown after its usage line
};

// Helpers shared by the kinds.  Each file helper that fails has already
// printed "talvek-tool: PATH: REASON" (the system's reason, as "No such file
// or directory" or "Is a directory"); the caller then just returns 1.
bool TOOL_ReadFile(const std::string& path, std::vector<u8>* out);
// Written beside the target and renamed over it.
bool TOOL_WriteFile(const std::string& path, const std::vector<u8>& data);
// The largest PNG a command takes.
struct TOOL_PngLimit {
    u32 maxWidth, maxHeight;
    u64 maxPixels;
};
// PNG to top-down 0xAARRGGBB pixels.  A picture above the limit is refused
// from its header, before anything is decoded.
bool TOOL_ReadPng(const std::string& path, const TOOL_PngLimit& limit, int* width, int* height,
                  std::vector<u32>* pixels);
// The file can be opened for reading (and is not a folder).
bool TOOL_CanRead(const std::string& path);
// Opens a regular file for reading (a file that can be measured and read at
// any offset); -1 after the message.
int TOOL_OpenRegular(const std::string& path);
// Prints "talvek-tool: <message>" to stderr and returns 1.
int TOOL_Fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints "talvek-tool: PATH: REASON" and returns 1.
int TOOL_FailFile(const std::string& path, const char* reason);

// Parses a description file's text as a JSON object (nlohmann's types); a
// text that is none is refused in one line with the parser's reason
// ("parse error at line 3, column 5: ...").
template <class Json>
bool TOOL_ParseJsonObject(const std::string& path, const std::vector<u8>& text, Json* out) {
    try {
        *out = Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        const char* why = strstr(e.what(), "] ");  // after the library's "[json.exception...] "
        TOOL_FailFile(path, why ? why + 2 : e.what());
        return false;
    }
    if (out->is_object()) return true;
    TOOL_FailFile(path, "not a JSON object");
    return false;
}
// The first member of a JSON object whose name is not in the null-ended
// list, or null.  Descriptions refuse such members, so that a misspelt
// name is never silently left out.
template <class Json>
const std::string* TOOL_UnknownKey(const Json& object, const char* const* known) {
    if (!object.is_object()) return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const char* const* k = known;
        while (*k && it.key() != *k) k++;
        if (!*k) return &it.key();
    }
    return nullptr;
}
