// Loading scenario files, the retry question, the opcode table and dispatch.
#include <string>

#include "script/sub_flow.h"
#include "script/sub_opcodes.h"
#include "script_fixture.h"

namespace {

class Loading : public ScriptTest {
   protected:
    // Builds the expected question for a scene number of one digit, since the three zeros before
    // it are fixed. The loader's name in the text is the same for both contexts.
    std::string RetryText(u16 scene) {
        return "ERROR : SUB_LoadScr2nd : " + std::string(TxtFolder) + "SEEN000" + std::to_string(scene) +
               ".TXTを読み込めません｡\n\n読み直しますか？([いいえ]を押すと終了します)";
    }
};

TEST_F(Loading, RetryAnsweredYesThenNo) {
    for (u32 c = 0; c < 2; c++) {
        SCOPED_TRACE(c);
        Restart();
        // A marker that loading the read marks would overwrite; it must still be there after both
        // failed loads.
        ReadFlags[0] = 0xEE;
        // The answers are used up in order: Yes by the first load, No by the second. Scene 5 is
        // never written, so each load has to ask.
        HL_PushMessageBoxAnswer(IDYES);
        HL_PushMessageBoxAnswer(IDNO);
        if (c) {
            SceneNumber2nd = 5;
        } else {
            SceneNumber = 5;
        }
        EXPECT_EQ(c ? SUB_LoadScr2nd() : SUB_LoadScr(), 0u) << "Yes asks the caller to read again";
        EXPECT_EQ(Quitting, 0u);
        // After No the loader also returns 1, which ends the caller's loop although nothing was
        // loaded; the quit flags tell this apart from success.
        EXPECT_EQ(c ? SUB_LoadScr2nd() : SUB_LoadScr(), 1u);
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0);
        auto boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        for (auto& b : boxes) {
            EXPECT_EQ(b.text, RetryText(5)) << "both loaders ask with the same text";
            EXPECT_EQ(b.caption, "Title");
            EXPECT_EQ(b.type, (u32)MB_YESNO);
        }
        OS_MSG m;
        // Asserted, because without a message m would be read uninitialised on the next line.
        ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
        EXPECT_EQ(m.message, WM_CLOSE);
        EXPECT_EQ(Length(c), 0u) << "no file is left to run";
        EXPECT_EQ(ReadFlags[0], 0xEE) << "read marks were loaded for a file that was not";
        EXPECT_EQ(SysScriptLoaded, 0u);
    }
}

// Yes reads the file again at once.
TEST_F(Loading, RetryFindsTheFileOnTheSecondRead) {
    HL_PushMessageBoxAnswer(IDYES);
    HL_PushMessageBoxAnswer(IDYES);
    // The file is missing at first; it appears while the second question
    // is open, as when the user puts the disc back.
    int asked = 0;
    SceneNumber = 4;
    // The loop a caller runs: 0 means call again. Two reads fail, the file is written after the
    // second Yes, and the third read succeeds with no further question.
    while (!SUB_LoadScr()) {
        if (++asked == 2) WriteScene(4, Code().setvar(20000).movi(3));
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 2u);
    EXPECT_EQ(Quitting, 0u);
    // Two bytes stand ahead of the first command, then come the 4 and 6 bytes of the two commands,
    // 12 in all.
    EXPECT_EQ(ScriptLength, 2u + 4u + 6u);
    EXPECT_EQ(ReadFlags[0], MarkByte(4));
    // The test calls the loader directly and places the program counter itself; the first command
    // starts at byte 2.
    ScriptPc = 2;
    Run(0);
    EXPECT_EQ(IntVars[20000], 3);
}

TEST_F(Loading, BufferOnlyGrows) {
    std::vector<u8> big(5000, 0), small(40, 0), bigger(9000, 0);
    // A running pattern, so that bytes loaded at the wrong offset would not compare equal.
    for (size_t k = 0; k < big.size(); k++) big[k] = (u8)(k * 7);
    WriteScene(1, big);
    WriteScene(2, small);
    WriteScene(3, bigger);
    Load(0, 1);
    // Kept to show that the smaller file reuses the same memory. The pointer is not compared after
    // the third load, since growing the buffer may move it.
    u8* first = ScriptBase;
    EXPECT_EQ(ScriptFileBuffer.Capacity, 5000u);
    EXPECT_EQ(ScriptLength, 5000u);
    EXPECT_EQ(memcmp(ScriptBase, big.data(), big.size()), 0);
    Load(0, 2);
    EXPECT_EQ(ScriptBase, first);
    EXPECT_EQ(ScriptFileBuffer.Capacity, 5000u);
    EXPECT_EQ(ScriptLength, 40u) << "the length of the file, not of the buffer";
    Load(0, 3);
    EXPECT_EQ(ReadFlags[0], MarkByte(3));
    EXPECT_EQ(ScriptFileBuffer.Capacity, 9000u);
    EXPECT_EQ(ScriptLength, 9000u);
    EXPECT_EQ(ScriptFileBuffer.Allocated, 1u);
    // The system-scene context has its own buffer and length.
    Load(1, 2);
    EXPECT_NE(ScriptBase2nd, ScriptBase);
    EXPECT_EQ(ScriptLength2nd, 40u);
    EXPECT_EQ(ScriptLength, 9000u);
    EXPECT_EQ(SysScriptLoaded, 1u);
    EXPECT_EQ(ReadFlags[0], MarkByte(3)) << "the system scene's load changed the read marks";
}

// The first opcode occupies bytes 2 and 3, so a file needs at least 4 bytes to hold one; 3 is the
// largest size that must still stop.
TEST_F(Loading, EmptyAndTinyFilesStopAtTheFirstFetch) {
    for (u32 size : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(size);
        Restart();
        WriteScene(1, std::vector<u8>(size, 0));
        Load(0, 1);
        EXPECT_EQ(ScriptLength, size);
        Step(0);
        ExpectStopped(0);
    }
}

// ---- the opcode table and dispatch -------------------------------------------------------

TEST_F(Loading, OpcodesWithoutACommandAreSkippedAsTwoBytes) {
    WriteScene(1, Code().op(0x0002).op(0x1234).op(0xFFFE).setvar(20000).movi(6));
    Load(0, 1);
    // The default command flips ScriptYield: 1 becomes 0 at the first step and 1 again at the
    // second.
    ScriptYield = 1;
    Step(0);
    EXPECT_EQ(ScriptPc, 4u);
    EXPECT_EQ(ScriptYield, 0u);
    EXPECT_EQ(CurOpcode, 0x0002);
    Step(0);
    EXPECT_EQ(ScriptYield, 1u);
    EXPECT_EQ(PrevOpcode, 0x0002);
    EXPECT_EQ(CurOpcode, 0x1234);
    Run(0);
    EXPECT_EQ(IntVars[20000], 6);
}

TEST_F(Loading, TableHoldsTheDefaultExceptForCommands) {
    u32 handled = 0;
    // A 32-bit counter, as a u16 would wrap to 0 after 65535 and the loop would not end.
    for (u32 op = 0; op < 65536; op++) {
        ASSERT_NE(OpcodeTable[op], nullptr);
        // The check runs one way: a handler must be listed in the set, but a listed opcode may
        // still have the default handler.
        if (OpcodeTable[op] == CMD_NOP) continue;
        handled++;
        ASSERT_NE(SUB_FindOpcode((u16)op), nullptr) << std::hex << op << " has a handler but no entry in the set";
    }
    EXPECT_GT(handled, 30u);
    EXPECT_EQ(SUB_OpcodeCount, 186u);
}

// Builds one command of an opcode with every operand as a small immediate.
void Operands(Code* code, const char* layout) {
    // Each layout letter adds one operand: the r calls write bare values, the imm calls an encoded
    // immediate. The caller must define the label "next" after the operands, so that a jump lands
    // just past the command.
    for (const char* p = layout; *p; p++) {
        switch (*p) {
            case '1': code->r8(0); break;
            case '2': code->r16(20000); break;
            case '4': code->r32(1); break;
            case 'j': code->to("next"); break;
            case 'b': case 'i': code->imm8(1); break;
            case 'w': code->imm16(1); break;
            case 'l': case 'h': code->imm32(1); break;
            case 's': code->str("x"); break;
            // A list of one item, whose layout follows in brackets.
            case '#': code->r8(1); break;
            case '%': code->r16(1); break;
            case '[': case ']': break;
            // Masked text "x"; a name is followed by its message.
            case 'm': code->r8('x' ^ MessageTextMask).r8(0x00 ^ MessageTextMask); break;
            case 'n':
                // Text is XORed with the mask, terminators included, so that they decode to 0x01
                // after the name and 0x00 after the message.
                code->r8('x' ^ MessageTextMask).r8(0x01 ^ MessageTextMask).op(0x0000);
                code->r8('x' ^ MessageTextMask).r8(0x00 ^ MessageTextMask);
                break;
            case 'c':
                // The leading 16 equals the bytes from COND_OPEN to COND_END: 1 + 4 + 1 + 4 + 1 +
                // 4 + 1.
                code->r16(16).to("next").r8(COND_OPEN).r32(0).r8(COND_CONST).r32(1).r8(COND_CLOSE).r32(0).r8(COND_END);
                break;
            default: FAIL() << "layout " << layout;
        }
    }
}

// Every command installed so far leaves ScriptYield the way the opcode set
// says, from both starting values and in both contexts.
TEST_F(Loading, CommandsLeaveScriptYieldAsListed) {
    WriteScene(1, Code().op(0x34));  // where the scene commands go (and come back)
    for (u32 k = 0; k < SUB_OpcodeCount; k++) {
        const SUB_OpcodeInfo& info = SUB_Opcodes[k];
        if (OpcodeTable[info.Opcode] == CMD_NOP) continue;
        for (u32 c = 0; c < 2; c++) {
            for (u32 before = 0; before < 2; before++) {
                SCOPED_TRACE(std::string(info.Name) + " ctx " + std::to_string(c) + " yield " + std::to_string(before));
                Code code;
                code.op(info.Opcode);
                Operands(&code, info.Layout);
                code.label("next");
                WriteScene(2, code);
                Load(c, 2);
                // Fills the scene stack and the call stack, so that a command which pops either
                // one finds a valid place to continue.
                SUB_ScenePush(c, 1, 2);
                SUB_CallPush(c, code.at("next"));
                ScriptYield = before;
                // The data-set switch to the set in use leaves the folders alone.
                GameNumber = 1;
                // The window commands yield when they change the scenario's window.
                bool changes = c == 0 && (info.Opcode == 0x116 ? MsgScriptShown == 1 : MsgScriptShown == 0);
                ASSERT_EQ(Step(c), 1u);
                ASSERT_EQ(ScriptFault, 0u);
                // A toggle turns 0 into 1 and 1 into 0; a window command that changes nothing
                // keeps the old value. The variable changes is worked out before the step, because
                // the command may alter MsgScriptShown.
                u32 want = info.Yield == YIELD_ZERO     ? 0
                           : info.Yield == YIELD_ONE    ? 1
                           : info.Yield == YIELD_TOGGLE ? 1 - before
                           : info.Yield == YIELD_WINDOW && changes ? 1
                                                                   : before;
                EXPECT_EQ(ScriptYield, want);
                // Drops what the command left behind, so that the next combination starts fresh.
                Restart();
            }
        }
    }
}

}  // namespace
