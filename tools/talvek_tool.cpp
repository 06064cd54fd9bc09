// talvek-tool: makes and reads the game's files, one subcommand per kind.
#include <cstdio>
#include <cstring>

#include "tools/tool.h"

int TOOL_Ani(int argc, char** argv);
extern const char TOOL_AniUsage[];

static const TOOL_Kind Kinds[] = {
    {"ani", TOOL_AniUsage, TOOL_Ani},
    {nullptr, nullptr, nullptr},
};

static void Usage(FILE* to) {
    fprintf(to, "usage: talvek-tool KIND COMMAND ...\n");
    for (const TOOL_Kind* k = Kinds; k->name; k++) fprintf(to, "%s", k->usage);
}

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const TOOL_Kind* k = Kinds; k->name; k++)
        if (!strcmp(argv[1], k->name)) return k->run(argc - 1, argv + 1);
    fprintf(stderr, "talvek-tool: unknown kind '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
