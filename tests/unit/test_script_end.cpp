// The end of a scenario: opcodes 0x05 and 0xFFFF end the program without the
// quit question.
#include "script_fixture.h"

namespace {

class End : public ScriptTest {};

TEST_F(End, BothOpcodesEndTheProgramWithoutAsking) {
    for (u16 opcode : {0x0005, 0xFFFF}) {
        SCOPED_TRACE(opcode);
        Restart();
        Code code;
        code.setvar(20000).movi(5).op(opcode).label("after").setvar(20000).movi(6);
        WriteScene(3, code);
        Load(0, 3);
        ScriptYield = 0;
        Run(0);
        EXPECT_EQ(ScriptFault, 0u);
        EXPECT_EQ(IntVars[20000], 5) << "a command after the end ran";
        EXPECT_EQ(ScriptPc, code.at("after"));
        EXPECT_EQ(ScriptYield, 1u);
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0);
        EXPECT_TRUE(HL_TakeMessageBoxes().empty()) << "no broken-file message";
        OS_MSG m;
        ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
        EXPECT_EQ(m.message, WM_CLOSE);
    }
}

// The compiler ends every file with 0x05 0xFFFF: the first ends the program,
// and nothing runs on past the file.
TEST_F(End, AFileThatEndsAsCompiledIsNotBroken) {
    WriteScene(4, Code().setvar(20000).movi(1).op(0x0005).op(0xFFFF));
    Load(0, 4);
    for (int k = 0; k < 10 && Quitting == 0; k++) Step(0);
    EXPECT_EQ(ScriptFault, 0u);
    EXPECT_EQ(Quitting, 1u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
}

}  // namespace
