// talvek-tool seen: scenario files "SEEN%04d.TXT" from and to the scenario
// language (docs/scenario-language.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/seen.h"
#include "tools/tool.h"

int TOOL_RunSeen(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "asm")) {
        std::vector<u8> src, out;
        if (!TOOL_ReadFile(argv[2], &src)) return TOOL_Fail("cannot read %s", argv[2]);
        std::string error;
        if (!SEEN_Assemble(std::string(src.begin(), src.end()), argv[2], &out, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (!TOOL_WriteFile(argv[3], out)) return TOOL_Fail("cannot write %s", argv[3]);
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "dis")) {
        std::vector<u8> file;
        if (!TOOL_ReadFile(argv[2], &file)) return TOOL_Fail("cannot read %s", argv[2]);
        std::string text = SEEN_Disassemble(file);
        fwrite(text.data(), 1, text.size(), stdout);
        return ferror(stdout) ? 1 : 0;
    }
    fprintf(stderr, "usage: talvek-tool seen asm IN.txt OUT.TXT | seen dis IN.TXT\n");
    return 2;
}
