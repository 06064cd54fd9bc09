// talvek-tool seen: scenario files "SEEN%04d.TXT" from and to the scenario
// language (docs/scenario-language.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/seen.h"
#include "tools/tool.h"

// Turns scenario text into a binary file (asm) or prints a binary file as text on stdout (dis),
// returning 0 when done, 1 on a failed read, assembly or write, and 2 for a wrong call.
int TOOL_RunSeen(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "asm")) {
        std::vector<u8> src, out;
        if (!TOOL_ReadFile(argv[2], &src)) return 1;
        std::string error;
        // Assembly finishes before argv[3] is opened, so a source error leaves an existing output
        // file untouched.
        if (!SEEN_Assemble(std::string(src.begin(), src.end()), argv[2], &out, &error))
            return TOOL_Fail("%s", error.c_str());  // "IN.txt:LINE: what"
        if (!TOOL_WriteFile(argv[3], out)) return 1;
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "dis")) {
        std::vector<u8> file;
        if (!TOOL_ReadFile(argv[2], &file)) return 1;
        std::string text = SEEN_Disassemble(file);
        fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    return 2;
}
