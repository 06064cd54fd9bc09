// talvek-tool as a user meets it: every failure is one line naming the file
// and the system's reason, with exit code 1; every kind and command answers
// --help and a wrong call with its usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "config_fixture.h"

namespace {

// Runs the tool; returns its exit code, stdout and stderr in *out and *err.
int Tool(const std::string& args, std::string* out, std::string* err, const ScratchDir& dir) {
    // The arguments reach the shell as they are, so callers put paths in quotes themselves. The
    // pipe carries stdout alone, which is why stderr goes to a file.
    std::string cmd = "'" + std::string(TALVEK_TOOL) + "' " + args + " 2>'" + (dir / "stderr") + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    // This waits for the tool to end, so the stderr file is complete when it is read below.
    int status = pclose(p);
    std::vector<u8> e = ReadBytes(dir / "stderr");
    err->assign(e.begin(), e.end());
    // A tool killed by a signal gives -1, which matches none of the exit codes expected here, so a
    // crash cannot pass for a reported failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This counts newlines, so a last line without one would not be counted.
size_t Lines(const std::string& s) { return (size_t)std::count(s.begin(), s.end(), '\n'); }

TEST(ToolCli, AFolderOrAMissingFileIsOneLineWithTheReason) {
    ScratchDir dir;
    const std::string folder = dir / "folder", missing = dir / "missing";
    mkdir(folder.c_str(), 0755);
    const char* commands[] = {"dat dump", "sav dump", "seen dis", "ani info", "pkg list", "dat build", "seen asm",
                              "pkg build"};
    for (const char* command : commands) {
        for (const auto& [path, reason] : {std::pair{folder, "Is a directory"}, {missing, "No such file or directory"}}) {
            std::string args = std::string(command) + " '" + path + "'";
            // These commands need an output path as well; without it they would answer with their
            // usage and exit code 2 before the input mattered.
            if (strstr(command, "build") || strstr(command, "asm")) args += " '" + (dir / "out") + "'";
            SCOPED_TRACE(args);
            std::string out, err;
            EXPECT_EQ(Tool(args, &out, &err, dir), 1);
            // Comparing the whole of stderr also proves that nothing else was printed, before or
            // after the line.
            EXPECT_EQ(err, "talvek-tool: " + path + ": " + reason + "\n");
            EXPECT_TRUE(out.empty()) << out;
        }
    }
    // An output file that cannot be written.
    std::vector<u8> scene = {'E', 'N', 'D', '\n'};
    WriteBytes(dir / "in.txt", scene);
    std::string out, err;
    EXPECT_EQ(Tool("seen asm '" + (dir / "in.txt") + "' '" + (dir / "missing/OUT.TXT") + "'", &out, &err, dir), 1);
    EXPECT_EQ(err, "talvek-tool: " + (dir / "missing/OUT.TXT") + ": No such file or directory\n");
}

TEST(ToolCli, EveryKindAndCommandAnswersHelpAndAWrongCall) {
    ScratchDir dir;
    struct Case {
        const char* args;
        int code;
        const char* shown;  // a usage line that must be shown
        bool onStdout;
    };
    // A wrong call exits with 2 and prints its usage on stderr; a request for help exits with 0
    // and prints it on stdout. With an unknown command such as "dat frob" the usage covers the
    // whole kind, with an unknown kind it covers the other kinds too.
    const Case cases[] = {
        {"", 2, "  dat dump IN.DAT", false},
        {"help", 0, "  seen asm IN.txt OUT.TXT", true},
        {"--help", 0, "  pkg list IN", true},
        {"dat", 2, "  dat build IN.json OUT.DAT", false},
        {"sav", 2, "  sav dump TALVEK35.SAV", false},
        {"sav dump", 2, "  sav dump TALVEK35.SAV", false},
        {"dat dump a b", 2, "  dat dump IN.DAT", false},
        {"dat frob", 2, "  dat build IN.json OUT.DAT", false},
        {"dat --help", 0, "  dat build IN.json OUT.DAT", true},
        {"dat dump --help", 0, "  dat dump IN.DAT", true},
        {"seen asm --help", 0, "  seen asm IN.txt OUT.TXT", true},
        {"ani build", 2, "  ani build OUT.ANI", false},
        {"ani help", 0, "  ani info IN.ANI", true},
        {"pkg build --help", 0, "  pkg build DESC OUT", true},
        {"help dat", 0, "  dat dump IN.DAT", true},
        {"frob", 2, "  ani info IN.ANI", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("talvek-tool ") + c.args);
        std::string out, err;
        EXPECT_EQ(Tool(c.args, &out, &err, dir), c.code);
        const std::string& shown = c.onStdout ? out : err;
        EXPECT_NE(shown.find("usage:"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        // A call with missing or extra arguments must be turned down as such and not reported as a
        // file that failed to open.
        EXPECT_EQ(shown.find("cannot read"), std::string::npos) << shown;
    }
    // A command's help shows that command only.
    std::string out, err;
    Tool("dat dump --help", &out, &err, dir);
    EXPECT_EQ(out.find("dat build"), std::string::npos) << out;
    // One line for "usage:" and one for the command itself.
    EXPECT_EQ(Lines(out), 2u) << out;
}

}  // namespace
