// talvek-tool seen: the scenario assembler and disassembler.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/sub_globals.h"
#include "script/sub_opcodes.h"
#include "test_temp.h"

namespace {

// Runs talvek-tool through the shell and checks that its scenario language loses nothing either
// way: source assembled to bytes, and bytes disassembled to source that assembles to them again.
// Each test works in its own temporary directory, to which the file helpers add their names. Asm
// and Dis chain those helpers with Tool; Asm uses the same in.txt and OUT.TXT on each call, so a
// later call replaces the files of an earlier one. Further tests pin exact encodings, error
// messages and the treatment of bytes that do not decode.
class SeenTool : public ::testing::Test {
   protected:
    void SetUp() override {
        dir_ = TEST_MakeTempDir("talvek-seen");
        ASSERT_FALSE(dir_.empty());
    }
    // The negation uses the result of system(); a plain cast to void does not quiet GCC's warning
    // about an ignored return value.
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

    // Runs talvek-tool with the arguments; returns its exit code, output in *out.
    int Tool(const std::string& args, std::string* out = nullptr) {
        // Folding stderr into the pipe puts error messages in *out beside the normal output, where
        // a test can search for them.
        std::string cmd = std::string(TALVEK_TOOL) + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::string text;
        char buf[4096];
        // Reads until fread() returns 0, so output longer than the buffer is collected whole
        // before pclose() closes the pipe.
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        int status = pclose(p);
        if (out) *out = text;
        // A shell ended by a signal gives -1, as a failed popen() does, which matches neither the
        // 0 nor the 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    void WriteBytes(const std::string& name, const std::vector<u8>& b) {
        std::ofstream(Path(name), std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    }
    std::vector<u8> Read(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Assembles source text; the file's bytes.
    std::vector<u8> Asm(const std::string& source) {
        Write("in.txt", source);
        std::string out;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, so it compiles only in
        // a void function.
        EXPECT_EQ(Tool("seen asm " + Path("in.txt") + " " + Path("OUT.TXT"), &out), 0) << out;
        return Read("OUT.TXT");
    }
    std::string Dis(const std::string& name) {
        std::string out;
        EXPECT_EQ(Tool("seen dis " + Path(name), &out), 0);
        return out;
    }

    std::string dir_;
};

// Takes ints because terms such as 'A' ^ m are int, and a braced list of u8 would reject them as
// narrowing.
std::vector<u8> Bytes(std::initializer_list<int> b) {
    std::vector<u8> v;
    for (int x : b) v.push_back((u8)x);
    return v;
}

TEST_F(SeenTool, EveryOpcodeRoundTrips) {
    std::string fixture = std::string(TALVEK_SOURCE_DIR) + "/tests/data/seen_every_opcode.txt";
    ASSERT_EQ(Tool("seen asm " + fixture + " " + Path("A.TXT")), 0);
    std::string text = Dis("A.TXT");
    Write("a.txt", text);
    ASSERT_EQ(Tool("seen asm " + Path("a.txt") + " " + Path("B.TXT")), 0);
    EXPECT_EQ(Read("A.TXT"), Read("B.TXT"));
    EXPECT_EQ(Dis("B.TXT"), text);

    // The disassembly names every opcode of the set.
    std::set<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    // Commands are indented by four spaces and labels are not. In "    JUMP 0x3" the next space is
    // at 8, so 8 - 4 = 4 characters give JUMP; with no operand find() returns npos and substr()
    // takes the rest of the line.
    while (std::getline(lines, line))
        if (line.rfind("    ", 0) == 0) seen.insert(line.substr(4, line.find(' ', 4) - 4));
    for (u32 k = 0; k < SUB_OpcodeCount; k++) {
        const SUB_OpcodeInfo& op = SUB_Opcodes[k];
        char alt[64];
        snprintf(alt, sizeof alt, "%s@0x%04X", op.Name, op.Opcode);
        // Several opcodes may share a name. The one the name lookup finds is written plainly, the
        // others as NAME@0xNNNN, so the expected spelling depends on which entry this is.
        bool usual = SUB_FindOpcodeName(op.Name) == &op;
        EXPECT_TRUE(seen.count(usual ? op.Name : alt)) << (usual ? op.Name : alt) << " is not used";
    }
    EXPECT_FALSE(seen.count(".bytes"));
}

// Any bytes at all come back the same through the language.
TEST_F(SeenTool, RandomFilesRoundTrip) {
    // The fixed seed gives the same files in each run, so the traced n is enough to find a failing
    // one again.
    std::mt19937 rng(12345);
    for (int n = 0; n < 40; n++) {
        SCOPED_TRACE(n);
        std::vector<u8> f;
        // A minimum, not an exact size: an opcode with its operand bytes may run past it. Only n
        // == 0 is sure to give an empty file.
        int len = (int)(rng() % 300);
        if (n == 0) len = 0;
        if (n == 1) len = 1;
        // Later files start with a two-byte header whose bytes are each zero about half the time,
        // so both the default header and others occur.
        if (n > 2) f = {(u8)(rng() % 2 ? 0 : rng()), (u8)(rng() % 2 ? 0 : rng())};
        while ((int)f.size() < len) {
            // Mostly real opcodes with random operand bytes.
            if (rng() % 4) {
                u16 op = SUB_Opcodes[rng() % SUB_OpcodeCount].Opcode;
                f.push_back((u8)(op >> 8));
                f.push_back((u8)op);
                // Small values are favoured so that type bytes, counts and offsets are often
                // plausible and decoding gets further than the opcode.
                int k = (int)(rng() % 12);
                while (k--) f.push_back((u8)(rng() % 3 ? rng() % 4 : rng()));
            } else {
                f.push_back((u8)rng());
            }
        }
        WriteBytes("R.TXT", f);
        Write("r.txt", Dis("R.TXT"));
        std::string out;
        ASSERT_EQ(Tool("seen asm " + Path("r.txt") + " " + Path("R2.TXT"), &out), 0) << out;
        ASSERT_EQ(Read("R2.TXT"), f);
    }
}

TEST_F(SeenTool, EncodesOperandForms) {
    // Message and name text is stored XORed with this mask, terminator included, while the
    // operands inside \c{...} stay unmasked.
    u8 m = MessageTextMask;
    // Numbers are stored high byte first. Decimals become hundredths: 45.5 is 4550, or 0x11C6, and
    // -0.05 is -5. Label targets count from the start of the file with its two header bytes, so in
    // the JUMP case the command fills offsets 2 to 7 and "end" is 8.
    struct {
        const char* source;
        std::vector<u8> bytes;  // after the header
    } cases[] = {
        {"SETVAR 10000", Bytes({0x00, 0x10, 0x27, 0x10})},
        {"MOVI -2", Bytes({0x00, 0x12, 0xFF, 0xFF, 0xFF, 0xFE})},
        {"RANDOM 6", Bytes({0x00, 0x2C, 0x00, 0x00, 0x06})},
        {"RANDOM $25", Bytes({0x00, 0x2C, 0x01, 0x00, 0x19})},
        {"RANDOM $25:7", Bytes({0x00, 0x2C, 0x07, 0x00, 0x19})},
        {".equ N 300\nSCENEJUMP N", Bytes({0x00, 0x35, 0x00, 0x01, 0x2C})},
        {"LAYERPOSE 0 1 2 3 45.5 -0.05 $3",
         Bytes({0x00, 0x58, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0x11, 0xC6, 0, 0xFF, 0xFF, 0xFF,
                0xFB, 1, 0, 3})},
        {"STRSET \"a\\\"\\\\\\x7F\"", Bytes({0x00, 0xB2, 'a', '"', '\\', 0x7F, 0})},
        {"MESSAGE \"A\\n\\c{1,$2,3}\\N{0}\\d\"",
         Bytes({0x00, 0x00, 'A' ^ m, 0xFF ^ m, 0x01 ^ m, 0xFF ^ m, 0x02 ^ m, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x03,
                0xFF ^ m, 100 ^ m, 0xFF ^ m, 0x03 ^ m, 0x00 ^ m})},
        {"NAME \"B\"", Bytes({0x00, 0x01, 'B' ^ m, 0x01 ^ m})},
        {"MESSAGE \"\\xFF\\x00x\"", Bytes({0x00, 0x00, 0xFF ^ m, 0x00 ^ m, 'x' ^ m, 0x00 ^ m})},
        {"x: IF ($5 == 0) x",
         Bytes({0x00, 0x40, 0x00, 0x1A, 0, 0, 0, 2, 1, 0, 0, 0, 0, 16, 0, 0, 0, 5, 32, 0, 0, 0, 0, 17, 0, 0, 0, 0, 2, 0,
                0, 0, 0, 0xFF})},
        {"SELECT 3 [\"a\" \"b\"]", Bytes({0x00, 0x28, 0x02, 0x03, 'a', 0, 'b', 0})},
        {"UPDATE [0 1]", Bytes({0x00, 0x70, 0x02, 0x00, 0x01})},
        {"ANIME 1 [{2 3}]", Bytes({0x00, 0x99, 0, 1, 0x00, 0x01, 0, 0, 2, 0, 0, 0, 0, 3})},
        {"JUMP end\nend:", Bytes({0x00, 0x30, 0, 0, 0, 8})},
        {"END@0xFFFF\nNOP\nNOP@0x0999", Bytes({0xFF, 0xFF, 0x00, 0x02, 0x09, 0x99})},
        {".header 0x1234\n.bytes 0a ff", Bytes({0x0A, 0xFF})},
    };
    for (auto& t : cases) {
        SCOPED_TRACE(t.source);
        // Without a .header line the assembler writes two zero bytes, so only that one case
        // expects something else in front.
        std::vector<u8> want = std::string(t.source).rfind(".header", 0) == 0 ? Bytes({0x12, 0x34}) : Bytes({0, 0});
        want.insert(want.end(), t.bytes.begin(), t.bytes.end());
        EXPECT_EQ(Asm(t.source), want);
    }
}

TEST_F(SeenTool, ReportsErrorsWithTheirLine) {
    struct {
        const char* source;
        const char* words;
    } cases[] = {
        {"FROB 1", "unknown command"},
        {"JUMP nowhere", "unknown label"},
        {"x: x: SETVAR 1", "defined twice"},
        {"SETVAR", "too few"},
        {"SETVAR 1 2", "too many"},
        {"RANDOM 70000", "out of range"},
        {"RANDOM $70000", "bad variable"},
        {"MESSAGE \"a\\xFF\"", "followed by a byte"},
        {"MESSAGE \"a\\x00b\"", "end the text"},
        {"NAME \"a\\x01\"", "end the text"},
        {"MESSAGE \"\\xFF\\x02\"", "colour"},
        {"MESSAGE \"\\N{52}\"", "0 to 51"},
        {"STRSET \"a\\n\"", "unknown escape"},
        {"IF ($1 ==) x\nx:", "malformed condition"},
        {"IF ($1 == 2) (3) x\nx:", "target expected"},
        {"IF $1 x", "condition expected"},
        {"LAYERPOSE 0 0 0 0 1.234 0 0", "two decimals"},
        {"END@0x0006", "is not END"},
        {"NOP@0x0010", "not free"},
        {"UPDATE 1", "list expected"},
        {"MESSAGE \"unterminated", "unterminated"},
    };
    for (auto& t : cases) {
        SCOPED_TRACE(t.source);
        Write("bad.txt", std::string("; first line\n") + t.source + "\n");
        std::string out;
        EXPECT_EQ(Tool("seen asm " + Path("bad.txt") + " " + Path("BAD.TXT"), &out), 1);
        EXPECT_NE(out.find("bad.txt:2:"), std::string::npos) << out;
        EXPECT_NE(out.find(t.words), std::string::npos) << out;
    }
}

// The first JUMP starts at offset 2 and the second at 8. Target 3 lies inside the first and stays
// a number, while target 2 is a command's start and gets the label L0002.
TEST_F(SeenTool, DisassemblesTargetsAndUndecodableBytes) {
    // A jump into the middle of a command keeps its number; a command cut off
    // by the end of the file becomes raw bytes.
    WriteBytes("T.TXT", Bytes({0, 0, 0x00, 0x30, 0, 0, 0, 3, 0x00, 0x30, 0, 0, 0, 2, 0x00, 0x14, 0x00}));
    EXPECT_EQ(Dis("T.TXT"), "L0002:\n    JUMP 0x3\n    JUMP L0002\n    .bytes 00 14 00\n");
    // A condition the machine would refuse.
    WriteBytes("C.TXT", Bytes({0, 0, 0x00, 0x40, 0x00, 0x06, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0xFF, 0x00, 0x38}));
    // The refused command is kept whole, up to its closing FF, and decoding picks up again at the
    // command after it.
    EXPECT_EQ(Dis("C.TXT"), "    .bytes 00 40 00 06 00 00 00 02 01 00 00 00 00 FF\n    TIMERSTART\n");
}

}  // namespace
