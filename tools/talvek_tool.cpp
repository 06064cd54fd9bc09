// talvek-tool: makes and reads the game's files, one subcommand per kind.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/tool.h"

// Looks up the first argument in one table of kinds and hands the rest of the command line to that
// kind's function. Run answers help requests before any kind is called, and prints usage after a
// kind reports a wrong call with 2. main turns exceptions and failed writes to standard output
// into exit code 1, and otherwise passes Run's code on.
extern const char TOOL_PkgUsage[];
extern const char TOOL_PkgBuildHelp[];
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

// The row with a null name ends the table: Usage and FindKind both stop there, so new kinds go
// above it. Row order is also the order of the general usage text.
static const TOOL_Kind Kinds[] = {
    {"pkg", TOOL_PkgUsage, TOOL_PkgRun, "build", TOOL_PkgBuildHelp},
    {"dat", TOOL_DatUsage, TOOL_DatRun, nullptr, nullptr},
    {"sav", TOOL_SavUsage, TOOL_SavRun, nullptr, nullptr},
    {"seen", "  seen asm IN.txt OUT.TXT   assemble a scenario source into a scenario file\n"
             "  seen dis IN.TXT           print a scenario file as source\n",
     TOOL_RunSeen, nullptr, nullptr},
    {"ani", TOOL_AniUsage, TOOL_Ani, nullptr, nullptr},
    {"bpx", TOOL_BpxUsage, TOOL_BpxRun, nullptr, nullptr},
    {"msk", TOOL_MskUsage, TOOL_MskRun, nullptr, nullptr},
    {"wav", TOOL_WavUsage, TOOL_WavRun, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

static void Usage(FILE* to) {
    fprintf(to, "usage: talvek-tool KIND COMMAND ...\n");
    for (const TOOL_Kind* k = Kinds; k->name; k++) fprintf(to, "%s", k->usage);
    fprintf(to, "'talvek-tool KIND --help' or 'talvek-tool KIND COMMAND --help' shows one kind or command.\n");
}

static bool IsHelp(const char* a) { return !strcmp(a, "--help") || !strcmp(a, "-h") || !strcmp(a, "help"); }

// The usage lines of a kind; with a command, only that command's lines
// (with the lines that go on from them) when the kind has it.  A command's
// own help follows when the kind or that command is asked about.
static void KindUsage(const TOOL_Kind* k, const char* command, FILE* to) {
    // The trailing space makes the command match as a whole word: "  seen as " does not match the
    // line "  seen asm IN.txt".
    std::string lines = k->usage, prefix = std::string("  ") + k->name + " " + (command ? command : "") + " ";
    std::string picked;
    bool picking = false;
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        end = end == std::string::npos ? lines.size() : end + 1;
        std::string line = lines.substr(at, end - at);
        // A line starting with three spaces continues the one before, so it keeps that line's
        // picking state.
        if (line.compare(0, 3, "   ") != 0) picking = command && line.compare(0, prefix.size(), prefix) == 0;
        if (picking) picked += line;
        at = end;
    }
    // Without a command, or with one that matches no line, nothing was picked and the whole kind
    // is shown, including its extra help.
    fprintf(to, "usage:\n%s", picked.empty() ? lines.c_str() : picked.c_str());
    bool forCommand = command && k->helpCommand && !strcmp(command, k->helpCommand);
    if (k->help && (forCommand || picked.empty())) fprintf(to, "\n%s", k->help);
}

static const TOOL_Kind* FindKind(const char* name) {
    for (const TOOL_Kind* k = Kinds; k->name; k++)
        if (!strcmp(name, k->name)) return k;
    return nullptr;
}

static int Run(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    if (IsHelp(argv[1])) {
        const TOOL_Kind* k = argc > 2 ? FindKind(argv[2]) : nullptr;
        if (k)
            KindUsage(k, argc > 3 ? argv[3] : nullptr, stdout);
        else
            Usage(stdout);
        return 0;
    }
    const TOOL_Kind* k = FindKind(argv[1]);
    if (!k) {
        fprintf(stderr, "talvek-tool: unknown kind '%s'\n", argv[1]);
        Usage(stderr);
        return 2;
    }
    // A bare "help" counts only right after the kind, so a later argument, such as a file name,
    // may be "help".
    for (int i = 2; i < argc; i++)
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h") || (i == 2 && !strcmp(argv[i], "help"))) {
            KindUsage(k, i > 2 ? argv[2] : nullptr, stdout);
            return 0;
        }
    // Shifted by one so that argv[0] is the kind: "talvek-tool seen dis X" arrives as argc 3 with
    // "dis" in argv[1].
    int rc = k->run(argc - 1, argv + 1);
    if (rc == 2) KindUsage(k, argc > 2 ? argv[2] : nullptr, stderr);
    return rc;
}

int main(int argc, char** argv) {
    int rc;
    try {
        rc = Run(argc, argv);
    } catch (const std::exception& e) {
        // Nothing a kind does should throw; if it does, one line and a failure.
        fprintf(stderr, "talvek-tool: %s\n", e.what());
        return 1;
    }
    // Output is buffered, so a full disk may show only at this flush; ferror also catches a write
    // that failed earlier.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "talvek-tool: standard output: %s\n", strerror(errno));
        return 1;
    }
    return rc;
}
