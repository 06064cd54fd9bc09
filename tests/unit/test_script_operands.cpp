// Operand readers: value and bytes consumed for every form in both contexts.
#include <string>

#include "script/sub_operand.h"
#include "script_fixture.h"

namespace {

// Each value picks a pair of readers in Read, a plain one and its 2nd twin, so one table row can
// drive both contexts.
enum Form { B, I, W, L, H, S, R8, R16, R32 };

// Context c is 0 for the plain readers and 1 for the 2nd ones. Widening to i64 lets signed and
// unsigned results share one expected column: -2 stays -2, while 0xDEADBEEF stays positive.
i64 Read(Form f, u32 c) {
    switch (f) {
        case B: return c ? SUB_ArgByte2nd() : SUB_ArgByte();
        case I: return c ? SUB_ArgIndex2nd() : SUB_ArgIndex();
        case W: return c ? SUB_ArgWord2nd() : SUB_ArgWord();
        case L: return c ? SUB_ArgLong2nd() : SUB_ArgLong();
        case H: return c ? SUB_ArgScaled2nd() : SUB_ArgScaled();
        case S:
            if (c) {
                SUB_ArgString2nd();
            } else {
                SUB_ArgString();
            }
            // The string readers leave their result in ArgStringBuffer, so the length stands in
            // for a value here; the contents are compared in the later string tests.
            return (i64)strlen(ArgStringBuffer);
        case R8: return c ? SUB_ArgRaw8_2nd() : SUB_ArgRaw8();
        case R16: return c ? SUB_ArgRaw16_2nd() : SUB_ArgRaw16();
        case R32: return c ? SUB_ArgRaw32_2nd() : SUB_ArgRaw32();
    }
    return 0;
}

struct OperandCase {
    const char* what;
    Form form;
    std::vector<u8> bytes;  // after the two header bytes
    u32 var;                // a variable to set first (30000: none)
    i32 varValue;
    i64 value;              // for strings: the length in ArgStringBuffer
    // Counts the tag byte of a tagged form and the terminating zero of a string.
    u32 consumed;
};

// Builds a tagged operand with its value high byte first: Long(0, 150) gives 00 00 00 00 96, five
// bytes.
std::vector<u8> Long(u8 tag, u32 v) { return {tag, (u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v}; }

// In the tagged forms, a first byte of 0 means an immediate; 1, 5 and 9 all mean a two-byte
// variable number. An index from a variable is lowered by 1 and cut to a byte: 0 gives 255, 0x101
// gives 0. Scaling multiplies only variables, modulo 2^32, so 0x7FFFFFFF gives -100.
const OperandCase Cases[] = {
    {"byte immediate", B, {0x00, 0x0A}, 30000, 0, 10, 2},
    {"byte from variable 10", B, {0x05, 0x00, 0x0A}, 10, 0x1234, 0x34, 3},
    {"byte from a number past the variables", B, {0x01, 0x75, 0x30}, 30000, 0, 0, 3},
    {"index immediate stays", I, {0x00, 0x01}, 30000, 0, 1, 2},
    {"index from variable holding 1", I, {0x01, 0x00, 0x07}, 7, 1, 0, 3},
    {"index from variable holding 0", I, {0x01, 0x00, 0x07}, 7, 0, 255, 3},
    {"index from variable holding 0x101", I, {0x09, 0x00, 0x07}, 7, 0x101, 0, 3},
    {"word immediate", W, {0x00, 0x12, 0x34}, 30000, 0, 0x1234, 3},
    {"word from variable keeps the low half", W, {0x01, 0x27, 0x10}, 10000, 0x12345678, 0x5678, 3},
    {"long immediate", L, Long(0, 0xFFFFFFFE), 30000, 0, -2, 5},
    {"long from variable", L, {0x01, 0x4E, 0x20}, 20000, -7, -7, 3},
    {"scaled immediate unchanged", H, Long(0, 150), 30000, 0, 150, 5},
    {"scaled from variable times 100", H, {0x01, 0x00, 0x03}, 3, 150, 15000, 3},
    {"scaled from variable wraps", H, {0x01, 0x00, 0x03}, 3, 0x7FFFFFFF, (i32)(0x7FFFFFFFu * 100u), 3},
    {"empty string", S, {0x00}, 30000, 0, 0, 1},
    {"string", S, {'a', 'b', 'c', 0x00}, 30000, 0, 3, 4},
    {"raw byte", R8, {0xFE}, 30000, 0, 0xFE, 1},
    {"raw word", R16, {0xAB, 0xCD}, 30000, 0, 0xABCD, 2},
    {"raw long", R32, {0xDE, 0xAD, 0xBE, 0xEF}, 30000, 0, 0xDEADBEEF, 4},
};

class Operands : public ScriptTest {
   protected:
    // Puts bytes into a context as its loaded file, counter at 2.
    void Give(u32 c, std::vector<u8>* file) {
        if (c) {
            // The context borrows the vector's storage, so the vector must outlive the reads and
            // must not grow after this call.
            ScriptBase2nd = file->data();
            ScriptLength2nd = (u32)file->size();
            ScriptPc2nd = 2;
        } else {
            ScriptBase = file->data();
            ScriptLength = (u32)file->size();
            ScriptPc = 2;
        }
    }
    void TearDown() override {
        // The vectors lived in the test body and are gone by now; the pointers are cleared before
        // the base class tears down.
        ScriptBase = ScriptBase2nd = nullptr;
        ScriptTest::TearDown();
    }
};

TEST_F(Operands, EveryFormInBothContexts) {
    for (u32 c = 0; c < 2; c++) {
        for (const OperandCase& t : Cases) {
            SCOPED_TRACE(std::string(t.what) + (c ? " (system scene)" : " (scenario)"));
            // Clears what the previous row or context stored, so a row depends on its own variable
            // alone.
            memset(IntVars, 0, sizeof IntVars);
            if (t.var < INTVAR_COUNT) IntVars[t.var] = t.varValue;
            std::vector<u8> file = {0, 0};
            file.insert(file.end(), t.bytes.begin(), t.bytes.end());
            file.push_back(0x99);  // something after the operand
            Give(c, &file);
            // Gives the idle context a known counter, so the check after the read can detect a
            // reader that advances the wrong one.
            Pc(1 - c) = 2;
            EXPECT_EQ(Read(t.form, c), t.value);
            EXPECT_EQ(Pc(c), 2 + t.consumed);
            EXPECT_EQ(Pc(1 - c), 2u) << "the other context's counter moved";
            EXPECT_EQ(ScriptFault, 0u);
        }
    }
}

TEST_F(Operands, LongStringIsCutButReadToItsEnd) {
    std::vector<u8> file = {0, 0};
    for (int k = 0; k < 200; k++) file.push_back((u8)('A' + k % 26));
    file.push_back(0);
    file.push_back(0x99);
    Give(0, &file);
    SUB_ArgString();
    // Only 127 characters are kept, yet the counter passes all 200 letters and the zero, 201
    // bytes.
    EXPECT_EQ(strlen(ArgStringBuffer), 127u);
    EXPECT_EQ(memcmp(ArgStringBuffer, &file[2], 127), 0);
    EXPECT_EQ(ScriptPc, 2u + 201u);
}

// A string must be used before either context reads another: here "x" is lost to "yz".
TEST_F(Operands, StringsOfBothContextsShareOneBuffer) {
    std::vector<u8> a = {0, 0, 'x', 0}, b = {0, 0, 'y', 'z', 0};
    Give(0, &a);
    Give(1, &b);
    SUB_ArgString();
    SUB_ArgString2nd();
    EXPECT_STREQ(ArgStringBuffer, "yz");
}

// An operand that does not end inside the file stops the machine and reads 0.
TEST_F(Operands, ReadPastTheEndStops) {
    // The cuts fall after half a word, inside a variable number, before the tag, before a string's
    // zero and one byte short of a raw long.
    struct Cut {
        Form form;
        std::vector<u8> bytes;
    } cuts[] = {
        {W, {0x00, 0x12}}, {L, {0x01, 0x00}}, {B, {}}, {S, {'a', 'b'}}, {R32, {1, 2, 3}},
    };
    for (u32 c = 0; c < 2; c++) {
        for (auto& t : cuts) {
            SCOPED_TRACE((int)t.form);
            // The previous cut left the machine stopped, and a stopped machine reads 0 whatever
            // the bytes are.
            Restart();
            std::vector<u8> file = {0, 0};
            file.insert(file.end(), t.bytes.begin(), t.bytes.end());
            Give(c, &file);
            // No part of a cut operand comes through: the word is 0 rather than 0x1200, and the
            // string's length is 0 rather than 2.
            EXPECT_EQ(Read(t.form, c), 0);
            ExpectStopped(c);
            // Later reads give 0 without another message.
            EXPECT_EQ(Read(R8, c), 0);
            EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        }
    }
}

}  // namespace
