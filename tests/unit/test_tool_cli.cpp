// talvek-tool as a user meets it: every failure is one line naming the file
// and the system's reason, with exit code 1; every kind and command answers
// --help and a wrong call with its usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "config_fixture.h"
#include "png_fixture.h"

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

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

const std::string DemoJson = std::string(TALVEK_SOURCE_DIR) + "/demo/talvek35_dat.json";

// A plain WAVE file: 16-bit mono PCM at 22050 Hz, four samples.
std::vector<u8> PlainWave() {
    auto le = [](std::vector<u8>* v, u32 x, int n) {
        for (int i = 0; i < n; i++) v->push_back((u8)(x >> (8 * i)));
    };
    std::vector<u8> w = Bytes("RIFF");
    le(&w, 36 + 8, 4);
    for (char c : std::string("WAVEfmt ")) w.push_back((u8)c);
    le(&w, 16, 4);
    le(&w, 1, 2);
    le(&w, 1, 2);
    le(&w, 22050, 4);
    le(&w, 44100, 4);
    le(&w, 2, 2);
    le(&w, 16, 2);
    for (char c : std::string("data")) w.push_back((u8)c);
    le(&w, 8, 4);
    for (int i = 0; i < 8; i++) w.push_back((u8)(i * 17));
    return w;
}

// A package description with the given members after the required ones.
std::string PackageJson(const std::string& more) {
    return "{\"title\": \"t\", \"company\": \"c\", \"product\": \"p\", \"installed_text\": \"i\", "
           "\"not_installed_text\": \"n\"" +
           more + "}";
}

TEST(ToolCli, AFolderOrAMissingFileIsOneLineWithTheReason) {
    ScratchDir dir;
    const std::string folder = dir / "folder", missing = dir / "missing";
    mkdir(folder.c_str(), 0755);
    const char* commands[] = {"dat dump", "sav dump", "seen dis", "ani info", "pkg list", "dat build", "seen asm",
                              "pkg build"};
    for (const char* command : commands) {
        for (const auto& [path, reason] : {std::pair{folder, "Is a directory"}, {missing, "No such file or directory"}}) {
            std::string args = std::string(command) + " '" + path + "'";
            if (strstr(command, "build") || strstr(command, "asm")) args += " '" + (dir / "out") + "'";
            SCOPED_TRACE(args);
            std::string out, err;
            EXPECT_EQ(Tool(args, &out, &err, dir), 1);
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
    // A package is read at offsets: a device is no package file.
    EXPECT_EQ(Tool("pkg list /dev/null", &out, &err, dir), 1);
    EXPECT_EQ(err, "talvek-tool: /dev/null: not a regular file\n");
    // A description that is no JSON: where the parser stopped, in the same form.
    WriteBytes(dir / "bad.json", {'{', '\n', '"', 'a', '"', ' ', '1', '}'});
    for (const char* kind : {"dat", "pkg"}) {
        std::string args = std::string(kind) + " build '" + (dir / "bad.json") + "' '" + (dir / "out") + "'";
        EXPECT_EQ(Tool(args, &out, &err, dir), 1);
        EXPECT_EQ(err.find("talvek-tool: " + (dir / "bad.json") + ": parse error at line 2, column 5"), 0u) << err;
        EXPECT_EQ(Lines(err), 1u) << err;
    }
}

// Every command that writes a file says in one line that it cannot, with the
// system's reason, and leaves nothing behind.
TEST(ToolCli, AnOutputThatCannotBeWrittenIsOneLine) {
    ScratchDir dir;
    Png small{2, 2, {0xFF102030u, 0x80405060u, 0x00000000u, 0xFFFFFFFFu}};
    SavePng(dir / "in.png", small);
    SavePng(dir / "grey.png", Png{640, 480, std::vector<u32>(640 * 480, 0x7F)}, true);
    WriteBytes(dir / "in.wav", PlainWave());
    WriteBytes(dir / "in.txt", Bytes("END\n"));
    mkdir((dir / "files").c_str(), 0755);
    WriteBytes(dir / "files/a.txt", Bytes("a"));
    WriteBytes(dir / "desc.json", Bytes(PackageJson(", \"files\": \"files\"")));
    std::string out, err;
    ASSERT_EQ(Tool("bpx encode '" + (dir / "in.png") + "' '" + (dir / "in.bpx") + "' --mode 1", &out, &err, dir), 0)
        << err;
    const std::string bad = dir / "missing/OUT";
    const std::string commands[] = {
        "bpx encode '" + (dir / "in.png") + "' '" + bad + "' --mode 3",
        "msk encode '" + (dir / "grey.png") + "' '" + bad + "' --mode 5",
        "bpx decode '" + (dir / "in.bpx") + "' '" + bad + "'",
        "wav scramble --kind qsn '" + (dir / "in.wav") + "' '" + bad + "'",
        "wav unscramble --kind koe '" + (dir / "in.wav") + "' '" + bad + "'",
        "dat build '" + DemoJson + "' '" + bad + "'",
        "pkg build '" + (dir / "desc.json") + "' '" + bad + "'",
        "ani build '" + bad + "' '" + (dir / "in.png") + "'",
        "seen asm '" + (dir / "in.txt") + "' '" + bad + "'",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Tool(command, &out, &err, dir), 1);
        EXPECT_EQ(err, "talvek-tool: " + bad + ": No such file or directory\n");
    }
}

// A misspelt member would build a file without the value it was meant to
// set ("save_break": true, a package whose saves are not protected): every
// member no field reads is refused by its name, and nothing is written.
TEST(ToolCli, UnknownMembersOfADescriptionAreRefusedByName) {
    ScratchDir dir;
    using J = nlohmann::ordered_json;
    const J demo = J::parse(ReadBytes(DemoJson));
    struct Case {
        const char* kind;
        std::string json;
        const char* named;  // as the message names the member
    };
    auto dat = [&](void (*change)(J&)) {
        J d = demo;
        change(d);
        return d.dump();
    };
    const Case cases[] = {
        {"pkg", PackageJson(", \"save_break\": true"), "\"save_break\""},
        {"pkg", PackageJson(", \"Files\": \"files\""), "\"Files\""},
        {"dat", dat([](J& d) { d["hasVoise"] = 1; }), "hasVoise: unknown member"},
        {"dat", dat([](J& d) { d["uiGeometry"]["nameTxt"] = J::array({1, 2}); }), "uiGeometry.nameTxt: unknown"},
        {"dat", dat([](J& d) { d["uiGeometry"]["choiceBarSrc"]["textRow"] = 3; }), "choiceBarSrc.textRow: unknown"},
        {"dat", dat([](J& d) { d["transitions"][7]["softness"] = 9; }), "transitions[7].softness: unknown"},
        {"dat", dat([](J& d) { d["snow"][2]["layers"] = J::array({1, 2, 3}); }), "snow[2].layers: unknown"},
        {"dat", dat([](J& d) { d["gameTitle"] = J{{"hex", "41"}, {"text", "A"}}; }), "gameTitle.text: unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 120));
        WriteBytes(dir / "d.json", Bytes(c.json));
        unlink((dir / "out").c_str());
        std::string out, err;
        EXPECT_EQ(Tool(std::string(c.kind) + " build '" + (dir / "d.json") + "' '" + (dir / "out") + "'", &out, &err,
                       dir),
                  1);
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
        EXPECT_EQ(err.find("talvek-tool: " + (dir / "d.json") + ": "), 0u) << err;
        EXPECT_FALSE(Exists(dir / "out"));
    }
}

// A PNG's header says its size: a picture larger than the command takes is
// refused from it, in one line, before anything is decoded (a 30000 x 30000
// picture of a few bytes would otherwise take gigabytes).
TEST(ToolCli, APictureTooLargeIsRefusedFromItsHeader) {
    ScratchDir dir;
    auto be32 = [](std::vector<u8>* v, u32 x) {
        for (int s = 24; s >= 0; s -= 8) v->push_back((u8)(x >> s));
    };
    auto chunk = [&](std::vector<u8>* png, const char* type, const std::vector<u8>& data) {
        std::vector<u8> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        u32 crc = 0xFFFFFFFFu;
        for (u8 b : body) {
            crc ^= b;
            for (int k = 0; k < 8; k++) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        be32(png, (u32)data.size());
        png->insert(png->end(), body.begin(), body.end());
        be32(png, ~crc);
    };
    std::vector<u8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 30000 x 30000, 8-bit RGBA; the rows' data (one stored block of 64 zero
    // bytes) end long before the picture does.
    chunk(&png, "IHDR", {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0});
    std::vector<u8> rows = {0x78, 0x01, 0x01, 64, 0, 0xFF - 64, 0xFF};
    rows.resize(rows.size() + 64, 0);
    be32(&rows, 64u << 16 | 1u);  // adler32 of 64 zero bytes
    chunk(&png, "IDAT", rows);
    chunk(&png, "IEND", {});
    WriteBytes(dir / "big.png", png);
    WriteBytes(dir / "desc.json", Bytes(PackageJson(", \"picture\": \"big.png\"")));
    const std::string big = dir / "big.png", o = dir / "out";
    const std::string commands[] = {
        "bpx encode '" + big + "' '" + o + "' --mode 1",
        "msk encode '" + big + "' '" + o + "' --mode 4",
        "ani build '" + o + "' '" + big + "'",
        "pkg build '" + (dir / "desc.json") + "' '" + o + "'",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        std::string out, err;
        EXPECT_EQ(Tool(command, &out, &err, dir), 1);
        EXPECT_EQ(err.find("talvek-tool: " + big + ": 30000 x 30000 pixels is "), 0u) << err;
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_FALSE(Exists(o));
    }
}

// A decoded picture is written like every other output: through a
// temporary file of its own, never through a file that waits beside it.
TEST(ToolCli, ADecodedPictureNeverWritesThroughAFileBesideIt) {
    ScratchDir dir;
    SavePng(dir / "in.png", Png{2, 1, {0xFF112233u, 0xFF445566u}});
    std::string out, err;
    ASSERT_EQ(Tool("bpx encode '" + (dir / "in.png") + "' '" + (dir / "in.bpx") + "' --mode 0", &out, &err, dir), 0)
        << err;
    WriteBytes(dir / "victim", Bytes("keep"));
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "out.png.tmp").c_str()), 0);
    ASSERT_EQ(Tool("bpx decode '" + (dir / "in.bpx") + "' '" + (dir / "out.png") + "'", &out, &err, dir), 0) << err;
    EXPECT_EQ(ReadBytes(dir / "victim"), Bytes("keep"));
    Png back = LoadPng(dir / "out.png");
    EXPECT_EQ(back.px, (std::vector<u32>{0xFF112233u, 0xFF445566u}));
}

TEST(ToolCli, EveryKindAndCommandAnswersHelpAndAWrongCall) {
    ScratchDir dir;
    struct Case {
        const char* args;
        int code;
        const char* shown;  // a usage line that must be shown
        bool onStdout;
    };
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
        {"pkg build --help", 0, "\"saves_break\": false", true},  // the description's members
        {"pkg --help", 0, "\"not_installed_text\"", true},
        {"bpx encode --help", 0, "part (PNG pixels from the top left)", true},  // a line that goes on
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
        EXPECT_EQ(shown.find("cannot read"), std::string::npos) << shown;
    }
    // A command's help shows that command only.
    std::string out, err;
    Tool("dat dump --help", &out, &err, dir);
    EXPECT_EQ(out.find("dat build"), std::string::npos) << out;
    EXPECT_EQ(Lines(out), 2u) << out;
}

}  // namespace
