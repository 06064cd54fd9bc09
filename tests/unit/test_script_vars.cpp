// Variable and string commands.
#include <climits>
#include <string>

#include "script_fixture.h"

namespace {

class Vars : public ScriptTest {
   protected:
    // Runs a file in a context from offset 2 to its end.
    void RunCode(u32 c, const Code& code) {
        WriteScene(c ? 7 : 3, code);
        Load(c, c ? 7 : 3);
        Run(c);
        ASSERT_EQ(ScriptFault, 0u);
    }
};

struct ArithCase {
    const char* what;
    u16 opI;  // the immediate form; opI - 1 is the variable form
    i32 initial, k, expected;
};

const ArithCase Arith[] = {
    {"move", 0x12, 5, -9, -9},
    {"add", 0x14, 4, 3, 7},
    {"add wraps", 0x14, INT_MAX, 1, INT_MIN},
    {"subtract wraps", 0x16, INT_MIN, 1, INT_MAX},
    {"multiply", 0x18, -3, 7, -21},
    {"multiply wraps", 0x18, 0x10000, 0x10000, 0},
    {"divide truncates", 0x1a, -7, 2, -3},
    {"divide by a negative", 0x1a, 7, -7, -1},
    {"divide by 0 keeps", 0x1a, 42, 0, 42},
    {"INT_MIN / -1", 0x1a, INT_MIN, -1, INT_MIN},
    {"remainder takes the dividend's sign", 0x1c, -7, 3, -1},
    {"remainder of a negative divisor", 0x1c, 7, -3, 1},
    {"remainder by 0 keeps", 0x1c, 42, 0, 42},
    {"INT_MIN % -1", 0x1c, INT_MIN, -1, 0},
    {"or", 0x1e, 0xF0, 0x0F, 0xFF},
    {"and", 0x20, 0xF0, 0x3C, 0x30},
    {"xor", 0x22, 0xFF, 0x0F, 0xF0},
};

// Both forms of every operation, in both contexts, on a persistent, a
// scratch and a saved-with-the-game destination.
TEST_F(Vars, ArithmeticAndWriteThrough) {
    const u16 dests[] = {10005, 20000, 9999};
    for (u32 c = 0; c < 2; c++) {
        for (const ArithCase& t : Arith) {
            for (u16 dest : dests) {
                for (int varForm = 0; varForm < 2; varForm++) {
                    SCOPED_TRACE(std::string(t.what) + " into " + std::to_string(dest) + (varForm ? " (V)" : " (I)") +
                                 (c ? " system scene" : " scenario"));
                    MakeSystemSave();
                    memset(IntVars, 0, sizeof IntVars);
                    // The other context's destination is persistent: its
                    // writer would store it.
                    (c ? DestVarIndex : DestVarIndex2nd) = 10009;
                    IntVars[10009] = 1234;
                    Code code;
                    if (varForm) {
                        code.setvar(20001).movi(t.k).setvar(dest).movi(t.initial).op(t.opI - 1).r16(20001);
                    } else {
                        code.setvar(dest).movi(t.initial).op(t.opI).r32((u32)t.k);
                    }
                    RunCode(c, code);
                    EXPECT_EQ(IntVars[dest], t.expected);
                    EXPECT_EQ(ScriptYield, 0u);
                    auto written = WrittenVars();
                    if (dest == 10005) {
                        EXPECT_EQ(written, (std::map<u32, i32>{{10005, t.expected}}));
                    } else {
                        EXPECT_TRUE(written.empty()) << "written: " << written.begin()->first;
                    }
                }
            }
        }
    }
}

TEST_F(Vars, DestinationsOfTheContextsAreIndependent) {
    WriteScene(3, Code().setvar(10).movi(1));
    WriteScene(7, Code().setvar(20).movi(2));
    Load(0, 3);
    Load(1, 7);
    Step(0);     // scenario T = 10
    Step(1);     // system scene T = 20
    Step(0);     // scenario MOVI
    Step(1);
    EXPECT_EQ(IntVars[10], 1);
    EXPECT_EQ(IntVars[20], 2);
    EXPECT_EQ(DestVarIndex, 10);
    EXPECT_EQ(DestVarIndex2nd, 20);
}

// A destination past the variables changes nothing and writes nothing, and
// the commands after it still run in step.
TEST_F(Vars, DestinationOutOfRangeIsDropped) {
    RunCode(0, Code().setvar(30000).movi(5).addi(2).op(0x2c).imm16(6).setvar(10003).movi(9));
    EXPECT_EQ(WrittenVars(), (std::map<u32, i32>{{10003, 9}}));
    EXPECT_EQ(IntVars[10003], 9);
}

TEST_F(Vars, ClearCommandsClearTheirBanks) {
    struct {
        u16 op;
        bool low, mid, high, area;
    } cases[] = {
        {0x0c, true, true, true, true},
        {0x0d, true, false, false, false},
        {0x0e, false, true, false, true},
        {0x0f, false, false, true, false},
    };
    for (auto& t : cases) {
        SCOPED_TRACE(t.op);
        MakeSystemSave();
        for (u32 k = 0; k < INTVAR_COUNT; k++) IntVars[k] = (i32)k + 1;
        memset(GlobalVarImage, 0x5A, sizeof GlobalVarImage);
        RunCode(0, Code().op(t.op));
        EXPECT_EQ(IntVars[0] == 0 && IntVars[9999] == 0, t.low);
        EXPECT_EQ(IntVars[10000] == 0 && IntVars[19999] == 0, t.mid);
        EXPECT_EQ(IntVars[20000] == 0 && IntVars[29999] == 0, t.high);
        EXPECT_EQ(IntVars[0] != 0 && IntVars[9999] != 0, !t.low);
        EXPECT_EQ(IntVars[10000] != 0 && IntVars[19999] != 0, !t.mid);
        EXPECT_EQ(IntVars[20000] != 0 && IntVars[29999] != 0, !t.high);
        std::vector<u8> file = SaveFile();
        std::vector<u8> zeros(40000, 0);
        if (t.area) {
            EXPECT_TRUE(memcmp(&file[SYSSAVE_VARS_OFFSET], zeros.data(), 40000) == 0) << "the file's area is not zero";
        } else {
            EXPECT_TRUE(WrittenVars().empty());
        }
        EXPECT_EQ(ScriptYield, 0u);
    }
}

// The generator of the C runtime, seeded with the clock on every call.
i32 Expected(u32 seed, u32 n) {
    u32 x = seed * 214013u + 2531011u;
    return (i32)(((x >> 16) & 0x7FFF) % n + 1);
}

TEST_F(Vars, RandomIsSeededFromTheClock) {
    Code code;
    code.setvar(20000).op(0x2c).imm16(6);   // at 1000 ms
    code.setvar(20001).op(0x2c).imm16(6);   // still 1000 ms: the same number
    code.setvar(20002).op(0x2c).imm16(100); // at 1001 ms
    code.setvar(20003).op(0x2c).imm16(0);   // n = 0 acts as 1
    code.setvar(20004).op(0x2c).var(5);     // n from variable 5
    WriteScene(3, code);
    Load(0, 3);
    IntVars[5] = 0x10007;  // the word form takes the low 16 bits: 7
    HL_SetTime(1000);
    for (int k = 0; k < 4; k++) Step(0);
    HL_SetTime(1001);
    for (int k = 0; k < 6; k++) Step(0);
    ASSERT_EQ(ScriptPc, ScriptLength);
    EXPECT_EQ(IntVars[20000], Expected(1000, 6));
    EXPECT_EQ(IntVars[20001], IntVars[20000]);
    EXPECT_EQ(IntVars[20002], Expected(1001, 100));
    EXPECT_EQ(IntVars[20003], 1);
    EXPECT_EQ(IntVars[20004], Expected(1001, 7));
    EXPECT_EQ(ScriptYield, 0u);
    EXPECT_TRUE(WrittenVars().empty());
}

TEST_F(Vars, RandomIntoPersistentIsNotWrittenThrough) {
    RunCode(0, Code().setvar(10001).op(0x2c).imm16(3));
    EXPECT_GE(IntVars[10001], 1);
    EXPECT_TRUE(WrittenVars().empty()) << "random results are not written through";
}

// ---- strings ----------------------------------------------------------------------------

TEST_F(Vars, StringCopyLengthAndCompare) {
    Code code;
    code.op(0xb0).r16(1).op(0xb2).str("hello");       // S = 1, "hello"
    code.op(0xb0).r16(2).op(0xb1).r16(1);              // string 2 = string 1
    code.setvar(20000).op(0xb3).imm16(2);              // length of string 2
    code.setvar(20001).op(0xb3).imm16(3);              // length of the empty string 3
    code.setvar(20002).op(0xb5).imm16(1).imm16(2);     // equal
    code.setvar(20003).op(0xb5).imm16(1).imm16(3);     // differ
    code.setvar(20004).op(0xb6).imm16(1).str("hello"); // equal to the text
    code.setvar(20005).op(0xb6).imm16(1).str("hell");  // differs
    code.setvar(20006).op(0xb5).var(9).imm16(3);       // string number from variable 9 (999: empty)
    IntVars[9] = 999;
    RunCode(0, code);
    EXPECT_STREQ(SUB_String(1), "hello");
    EXPECT_STREQ(SUB_String(2), "hello");
    EXPECT_EQ(IntVars[20000], 5);
    EXPECT_EQ(IntVars[20001], 0);
    EXPECT_EQ(IntVars[20002], 0);
    EXPECT_EQ(IntVars[20003], 1);
    EXPECT_EQ(IntVars[20004], 0);
    EXPECT_EQ(IntVars[20005], 1);
    EXPECT_EQ(IntVars[20006], 0);
}

TEST_F(Vars, StringCharacterCommand) {
    // String 4 holds a double-byte character between two single bytes.
    strcpy(SUB_String(4), "a\x82\xa0z");
    Code code;
    code.op(0xb0).r16(5).op(0xb4).imm16(4).imm8(1);   // the lead byte alone
    code.op(0xb0).r16(6).op(0xb4).imm16(4).var(8);    // position from variable 8 holding 4: byte 3
    code.op(0xb0).r16(7).op(0xb4).imm16(4).imm8(128); // past the string variable: empty
    code.op(0xb0).r16(4).op(0xb4).imm16(4).imm8(0);   // into itself
    IntVars[8] = 4;
    strcpy(SUB_String(7), "old");
    RunCode(0, code);
    EXPECT_STREQ(SUB_String(5), "\x82");
    EXPECT_STREQ(SUB_String(6), "z");
    EXPECT_STREQ(SUB_String(7), "");
    EXPECT_STREQ(SUB_String(4), "a");
}

TEST_F(Vars, StringBoundsAndYield) {
    std::string longText(140, 'q');
    Code code;
    code.op(0xb0).r16(0).op(0xb2).str(longText.c_str()); // cut to 127
    code.op(0xb0).r16(1000).op(0xb2).str("lost");          // not a string variable: dropped
    code.op(0xb0).r16(1).op(0xb1).r16(5000);               // copy from a missing one: empty
    strcpy(SUB_String(1), "before");
    WriteScene(3, code);
    Load(0, 3);
    ScriptYield = 1;
    Step(0);
    EXPECT_EQ(ScriptYield, 0u);
    Step(0);
    EXPECT_EQ(ScriptYield, 1u) << "string commands toggle";
    Run(0);
    ASSERT_EQ(ScriptFault, 0u);
    EXPECT_EQ(std::string(SUB_String(0)), longText.substr(0, 127));
    EXPECT_STREQ(SUB_String(1), "");
    EXPECT_STREQ(SUB_String(999), "");
}

}  // namespace
