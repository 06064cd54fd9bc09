// talvek-tool: makes and reads the game's files, one subcommand per kind.
#include <cstdio>
#include <cstring>

#include "tools/tool.h"

extern const char TOOL_PkgUsage[];
int TOOL_PkgRun(int argc, char** argv);
int TOOL_RunSeen(int argc, char** argv);
extern const char TOOL_DatUsage[];
int TOOL_DatRun(int argc, char** argv);
extern const char TOOL_SavUsage[];
int TOOL_SavRun(int argc, char** argv);
int TOOL_Ani(int argc, char** argv);
extern const char TOOL_AniUsage[];
extern const char TOOL_BpxUsage[];
int TOOL_BpxRun(int argc, char** argv);
extern const char TOOL_MskUsage[];
int TOOL_MskRun(int argc, char** argv);
extern const char TOOL_WavUsage[];
int TOOL_WavRun(int argc, char** argv);

static const TOOL_Kind Kinds[] = {
    {"pkg", TOOL_PkgUsage, TOOL_PkgRun},
    {"dat", TOOL_DatUsage, TOOL_DatRun},
    {"sav", TOOL_SavUsage, TOOL_SavRun},
    {"seen", "  seen asm IN.txt OUT.TXT   assemble a scenario source into a scenario file\n"
             "  seen dis IN.TXT           print a scenario file as source\n",
     TOOL_RunSeen},
    {"ani", TOOL_AniUsage, TOOL_Ani},
    {"bpx", TOOL_BpxUsage, TOOL_BpxRun},
    {"msk", TOOL_MskUsage, TOOL_MskRun},
    {"wav", TOOL_WavUsage, TOOL_WavRun},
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
