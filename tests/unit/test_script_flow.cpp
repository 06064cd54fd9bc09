// Control flow: conditions, jumps, calls, scene calls and the stops on
// broken files.
#include <climits>
#include <string>

#include "script/sub_flow.h"
#include "script_fixture.h"

namespace {

using Tokens = std::vector<std::pair<u8, i32>>;

// The tests share one convention. Context 0 is the scenario and context 1 the system scene, whose
// position, stack fields and scene number carry the suffix 2nd. Scripts leave their trace in
// variables from 20000 up, so a variable that is still 0 shows that its command never ran.
class Flow : public ScriptTest {};

struct CondCase {
    const char* what;
    // Stored without the end byte. Evaluation has no operator precedence: with the variables
    // below, a + b * c is taken as (1 + 2) * 3 = 9, and only an inner group makes it 1 + (2 * 3) =
    // 7.
    Tokens tokens;
    // True when the command after the condition runs next, false when the script goes to the
    // condition's jump target. Any nonzero result continues, not just 1.
    bool continues;
};

// Variables: 1 = 5, 2 = 1, 3 = 2, 4 = 3, 6 = 0.
const CondCase Conds[] = {
    {"( v == 0 ) with v = 5 jumps", {TOpen(), TVar(1), TOp(COND_EQ), TConst(0), TClose()}, false},
    {"( v == 5 ) continues", {TOpen(), TVar(1), TOp(COND_EQ), TConst(5), TClose()}, true},
    {"a result of 2 continues", {TOpen(), TVar(3), TClose()}, true},
    {"a result of 0 jumps", {TOpen(), TVar(6), TClose()}, false},
    {"left to right: ( a + b * c == 9 )",
     {TOpen(), TVar(2), TOp(COND_ADD), TVar(3), TOp(COND_MUL), TVar(4), TOp(COND_EQ), TConst(9), TClose()},
     true},
    {"nesting: ( a + ( b * c ) == 7 )",
     {TOpen(), TVar(2), TOp(COND_ADD), TOpen(), TVar(3), TOp(COND_MUL), TVar(4), TClose(), TOp(COND_EQ), TConst(7),
      TClose()},
     true},
    {"deep nesting", {TOpen(), TOpen(), TOpen(), TVar(1), TClose(), TClose(), TClose()}, true},
    {"division truncates", {TOpen(), TConst(7), TOp(COND_DIV), TConst(-2), TOp(COND_EQ), TConst(-3), TClose()}, true},
    {"remainder sign", {TOpen(), TConst(-7), TOp(COND_MOD), TConst(3), TOp(COND_EQ), TConst(-1), TClose()}, true},
    {"x / 0 is x", {TOpen(), TConst(5), TOp(COND_DIV), TConst(0), TOp(COND_EQ), TConst(5), TClose()}, true},
    {"x % 0 is x", {TOpen(), TConst(5), TOp(COND_MOD), TConst(0), TOp(COND_EQ), TConst(5), TClose()}, true},
    {"INT_MIN / -1", {TOpen(), TConst(INT_MIN), TOp(COND_DIV), TConst(-1), TOp(COND_EQ), TConst(INT_MIN), TClose()},
     true},
    {"addition wraps", {TOpen(), TConst(INT_MAX), TOp(COND_ADD), TConst(1), TOp(COND_LT), TConst(0), TClose()}, true},
    {"subtraction", {TOpen(), TConst(3), TOp(COND_SUB), TConst(5), TOp(COND_EQ), TConst(-2), TClose()}, true},
    {"signed less", {TOpen(), TConst(-1), TOp(COND_LT), TConst(0), TClose()}, true},
    {"signed greater", {TOpen(), TConst(-1), TOp(COND_GT), TConst(0), TClose()}, false},
    {"less is strict", {TOpen(), TConst(2), TOp(COND_LT), TConst(2), TClose()}, false},
    {"greater is strict", {TOpen(), TConst(2), TOp(COND_GT), TConst(2), TClose()}, false},
    {"less or equal", {TOpen(), TConst(2), TOp(COND_LE), TConst(2), TClose()}, true},
    {"greater or equal", {TOpen(), TConst(3), TOp(COND_GE), TConst(4), TClose()}, false},
    {"not equal", {TOpen(), TConst(3), TOp(COND_NE), TConst(4), TClose()}, true},
    {"or", {TOpen(), TConst(0), TOp(COND_OR), TConst(7), TClose()}, true},
    {"and of 0", {TOpen(), TConst(0), TOp(COND_AND), TConst(1), TClose()}, false},
    {"and gives 1, not the operand",
     {TOpen(), TConst(3), TOp(COND_AND), TConst(4), TOp(COND_EQ), TConst(1), TClose()},
     true},
    {"a number past the variables reads 0", {TOpen(), TVar(40000), TOp(COND_EQ), TConst(0), TClose()}, true},
    {"a bare constant 7 continues", {TConst(7)}, true},
    {"a bare constant 0 jumps", {TConst(0)}, false},
    {"a bare variable", {TVar(3)}, true},
};

// Runs each row in both contexts, as scene 4 of the scenario and as scene 8 of the system scene,
// to show that they evaluate conditions alike.
TEST_F(Flow, ConditionTable) {
    for (u32 c = 0; c < 2; c++) {
        for (const CondCase& t : Conds) {
            SCOPED_TRACE(std::string(t.what) + (c ? " (system scene)" : ""));
            // Clears what the previous row stored in 20000 and sets the variables back to the
            // values the table assumes.
            memset(IntVars, 0, sizeof IntVars);
            IntVars[1] = 5;
            IntVars[2] = 1;
            IntVars[3] = 2;
            IntVars[4] = 3;
            Code code;
            // The two outcomes store 1 and 2, never 0, so a script that reaches neither store
            // fails whichever result the row expects.
            code.cond(t.tokens, "false").setvar(20000).movi(1).jump("end");
            code.label("false").setvar(20000).movi(2).label("end");
            WriteScene(c ? 8 : 4, code);
            Load(c, c ? 8 : 4);
            // Preset to 1 so that the 0 expected after the step shows the flag was cleared, not
            // merely left as it was.
            ScriptYield = 1;
            Step(c);
            EXPECT_EQ(ScriptYield, 0u);
            Run(c);
            // This loop has no Restart between rows, so a fault ends the whole table here instead
            // of spoiling the rows that follow.
            ASSERT_EQ(ScriptFault, 0u);
            EXPECT_EQ(IntVars[20000], t.continues ? 1 : 2);
        }
    }
}

struct BadCond {
    const char* what;
    std::vector<u8> tokens;  // the token bytes as stored
    // Usually 0. With -1 a 16-byte condition claims 15 bytes, which is not of the form 5k+1. With
    // 40 it claims 56, which is of that form (k = 11), so the case rests on the end of the file
    // and not on the form of the length.
    int lengthDelta;         // added to the stored length field
};

// Encodes each token as a kind byte and a 32-bit value, high byte first: the value 258 becomes 00
// 00 01 02. The cast to unsigned keeps the shifts well defined for negative constants, so -2
// becomes FF FF FF FE.
std::vector<u8> Bytes(const Tokens& t, bool end = true) {
    std::vector<u8> out;
    for (auto& k : t) {
        out.push_back(k.first);
        for (int s = 24; s >= 0; s -= 8) out.push_back((u8)((u32)k.second >> s));
    }
    // With this byte k tokens take 5k+1 bytes, so three tokens give 16.
    if (end) out.push_back(COND_END);
    return out;
}

TEST_F(Flow, MalformedConditionsStop) {
    const BadCond cases[] = {
        {"length not 5k+1", Bytes({TOpen(), TVar(1), TClose()}), -1},
        {"no end byte", Bytes({TOpen(), TVar(1), TClose(), TClose()}, false), 0},
        {"unknown token kind", Bytes({TOpen(), {3, 0}, TClose()}), 0},
        {"unclosed group", Bytes({TOpen(), TOpen(), TVar(1), TClose()}), 0},
        {"closed twice", Bytes({TOpen(), TVar(1), TClose(), TClose()}), 0},
        {"two operators", Bytes({TOpen(), TVar(1), TOp(COND_ADD), TOp(COND_ADD), TConst(1), TClose()}), 0},
        {"two operands", Bytes({TOpen(), TVar(1), TConst(1), TClose()}), 0},
        {"operator at the end", Bytes({TOpen(), TVar(1), TOp(COND_EQ), TClose()}), 0},
        {"empty group", Bytes({TOpen(), TClose(), TConst(0)}), 0},
        {"a second group after the first", Bytes({TOpen(), TVar(1), TClose(), TOpen(), TVar(1), TClose()}), 0},
        {"three bare operands", Bytes({TVar(1), TVar(1), TVar(1)}), 0},
        {"an operation outside a group", Bytes({TConst(1), TOp(COND_ADD), TConst(1)}), 0},
        {"a bare operand before a group", Bytes({TConst(1), TOpen(), TVar(1), TClose()}), 0},
        {"nothing but the end byte", Bytes({}), 0},
        {"too short", Bytes({TOpen(), TClose()}), 0},
        {"tokens run past the file", Bytes({TOpen(), TVar(1), TClose()}), 40},
    };
    for (const BadCond& t : cases) {
        SCOPED_TRACE(t.what);
        // The previous case left the script stopped, and a stopped script fetches nothing more.
        Restart();
        Code code;
        // Written out by hand, not with cond(), so that the stored length can differ from the real
        // one and the tokens can be malformed. The target is valid, which leaves the tokens or
        // their length as the only reason to stop.
        code.op(0x40).r16((u16)(t.tokens.size() + t.lengthDelta)).to("next").raw(t.tokens);
        // The target is also the next command, so continuing and jumping both lead to this store.
        // A 0 in 20000 therefore rules out both outcomes.
        code.label("next").setvar(20000).movi(1);
        WriteScene(4, code);
        Load(0, 4);
        Run(0);
        ExpectStopped(0);
        EXPECT_EQ(IntVars[20000], 0) << "a command after the broken condition ran";
    }
}

TEST_F(Flow, ConditionTargetOutsideTheFileStops) {
    Code code;
    // The condition is true, so the target would not be used, yet it must still be checked. The
    // length 16 covers three tokens and the end byte, but not the target field.
    code.op(0x40).r16(16).r32(5000).raw(Bytes({TOpen(), TConst(1), TClose()}));
    code.setvar(20000).movi(1);
    WriteScene(4, code);
    Load(0, 4);
    Run(0);
    ExpectStopped(0);
    EXPECT_EQ(IntVars[20000], 0);
}

// 129 calls deep, then returns: the first 128 come back, the oldest return
// point is gone and the last return finds the stack empty.
TEST_F(Flow, CallsDropTheOldestReturnPoint) {
    // Marks the system scene's half of every entry. The scenario's pushes, pops and the dropping
    // of its oldest entry must leave these values where they are.
    for (int k = 0; k < SCRIPT_STACK_DEPTH; k++) ScriptCallStack[k].RetPc2nd = 1000 + k;
    Code code;
    code.setvar(20000).movi(0).call("rec");
    code.setvar(20002).movi(1);  // the oldest return point: never reached
    code.jump("end");
    code.label("rec").setvar(20000).addi(1);
    // Counter values 1 to 128 call again and 129 unwinds. With the first call that makes 129
    // pushes, one more than the stack holds.
    code.cond({TOpen(), TVar(20000), TOp(COND_LT), TConst(129), TClose()}, "unwind");
    code.call("rec");
    // Reached once by the jump and 128 times by a return to the point after the inner call, hence
    // 129 in 20001. The last of these returns finds no entry and stops the script.
    code.label("unwind").setvar(20001).addi(1).ret();
    code.label("end");
    WriteScene(4, code);
    Load(0, 4);
    Run(0);
    EXPECT_EQ(IntVars[20000], 129);
    EXPECT_EQ(IntVars[20001], 129) << "every return up to the empty stack ran its counter";
    EXPECT_EQ(IntVars[20002], 0);
    ExpectStopped(0);
    for (int k = 0; k < SCRIPT_STACK_DEPTH; k++) ASSERT_EQ(ScriptCallStack[k].RetPc2nd, (u32)(1000 + k));
}

TEST_F(Flow, CallAndReturnInTheSystemScene) {
    Code code;
    code.call("sub").setvar(20000).addi(10).jump("end");
    code.label("sub").setvar(20000).addi(1).ret();
    code.label("end");
    // A value in the scenario's field of the same entry, which the system scene's call must not
    // overwrite.
    ScriptCallStack[0].RetPc = 77;
    WriteScene(9, code);
    Load(1, 9);
    Run(1);
    ASSERT_EQ(ScriptFault, 0u);
    // 1 from the subroutine, then 10 from the command after the call.
    EXPECT_EQ(IntVars[20000], 11);
    EXPECT_EQ(ScriptCallStack[0].RetPc, 77u);
    EXPECT_EQ(ScriptCallStack[0].RetPc2nd, 0u);
}

// Code starts at offset 2, after a two-byte header, so a jump to 1 is as invalid as one past the
// end. Operands and opcodes must also lie wholly inside the file.
TEST_F(Flow, JumpsAndRunsOutsideTheFileStop) {
    struct {
        const char* what;
        u32 context;
        Code code;
    } cases[] = {
        {"jump past the end", 0, Code().op(0x30).r32(100)},
        {"jump into the header", 1, Code().op(0x30).r32(1)},
        {"call past the end", 0, Code().op(0x31).r32(0x10000000)},
        {"return from an empty stack", 0, Code().ret()},
        {"return from an empty stack", 1, Code().ret()},
        {"running past the end", 0, Code().setvar(20000).op(0x14)},
        {"a lone byte at the end", 1, Code().setvar(20000).r8(0)},
        {"scene return with nothing pushed", 0, Code().op(0x34)},
    };
    for (auto& t : cases) {
        SCOPED_TRACE(t.what);
        Restart();
        WriteScene(4, t.code);
        Load(t.context, 4);
        // Some cases run a valid command before the bad one, so it steps until the fault. The
        // limit keeps a missed stop from looping forever.
        for (int k = 0; k < 10 && !ScriptFault; k++) Step(t.context);
        ExpectStopped(t.context);
        // Nothing runs after the stop, and no second message comes.
        EXPECT_EQ(SUB_FetchOpcode(t.context), SUB_FETCH_FAILED);
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    }
}

// A jump to the very end is allowed; the fetch there is the stop.
TEST_F(Flow, JumpToTheEndStopsAtTheFetch) {
    Code code;
    code.jump("end").label("end");
    WriteScene(4, code);
    Load(0, 4);
    // Single steps, because Run comes back from the end of the code without a fault, as the other
    // tests rely on.
    Step(0);
    EXPECT_EQ(ScriptFault, 0u);
    EXPECT_EQ(ScriptPc, ScriptLength);
    Step(0);
    ExpectStopped(0);
}

// Bytes an earlier, longer file left in the buffer are never run.
TEST_F(Flow, StaleBytesOfALongerFileNeverRun) {
    Code big;
    big.op(0x35).imm16(11);  // scene jump to the short file
    for (int k = 0; k < 20; k++) big.setvar(20000).movi(77);
    WriteScene(10, big);
    // The short file ends in the middle of where the big one had commands.
    WriteScene(11, Code().setvar(20001).movi(5).op(0x10));
    Load(0, 10);
    // If the buffer moved, the old commands would not lie behind the short file and the test would
    // prove nothing, so the address is compared after the run.
    u8* block = ScriptBase;
    Run(0, 100);
    EXPECT_EQ(ScriptBase, block) << "the smaller file reuses the buffer";
    EXPECT_EQ(IntVars[20001], 5);
    EXPECT_EQ(IntVars[20000], 0);
    ExpectStopped(0);
    EXPECT_NE(std::string(ScriptPath).find("SEEN0011.TXT"), std::string::npos);
}

// Scene calls in both contexts: each pushes and pops only its own fields.
TEST_F(Flow, SceneCallAndReturnInBothContexts) {
    // Scenario: scene 1 calls scene 2, which calls scene 3.
    Code s1, s2, s3;
    // Each stretch of the three scripts adds its own power of ten, so 10 + 1 + 1000 + 100 = 1111
    // shows that each ran exactly once.
    s1.op(0x33).imm16(2).setvar(20000).addi(100);
    s2.setvar(20000).addi(10).op(0x33).var(50).setvar(20000).addi(1000).op(0x34);
    s3.setvar(20000).addi(1).op(0x34);
    IntVars[50] = 3;  // the scene number from a variable
    // System scene: scene 21 calls scene 22.
    Code s21, s22;
    s21.setvar(20010).movi(1).op(0x33).imm16(22).setvar(20010).addi(5);
    s22.setvar(20010).addi(2).op(0x34);
    WriteScene(1, s1);
    WriteScene(2, s2);
    WriteScene(3, s3);
    WriteScene(21, s21);
    WriteScene(22, s22);
    Load(0, 1);
    Load(1, 21);
    // Interleave the two contexts the way the frame loop does; the read
    // marks always follow the scenario's scene.
    for (int k = 0; k < 200 && !ScriptFault; k++) {
        // A context that has reached its end is not stepped again, since a fetch there would be a
        // fault.
        if (ScriptPc != ScriptLength) Step(0);
        if (ScriptPc2nd != ScriptLength2nd) Step(1);
        ASSERT_EQ(ReadFlags[0], MarkByte(SceneNumber));
        // Both contexts must be back in their calling scenes as well as at the end of the code.
        if (ScriptPc == ScriptLength && ScriptPc2nd == ScriptLength2nd && SceneNumber == 1 && SceneNumber2nd == 21) break;
    }
    ASSERT_EQ(ScriptFault, 0u);
    EXPECT_EQ(IntVars[20000], 1111);
    EXPECT_EQ(IntVars[20010], 8);
    EXPECT_EQ(SceneNumber, 1);
    EXPECT_EQ(SceneNumber2nd, 21);
    EXPECT_EQ(SysScriptLoaded, 1u);
    for (auto& e : SceneStack) ASSERT_TRUE(e.Pc == 0 && e.Pc2nd == 0);
}

TEST_F(Flow, SceneCallLeavesTheOtherContextsStack) {
    for (int k = 0; k < SCRIPT_STACK_DEPTH; k++) {
        SceneStack[k].Scene2nd = (u16)(500 + k);
        SceneStack[k].Pc2nd = 9000 + k;
    }
    WriteScene(1, Code().op(0x33).imm16(2));
    WriteScene(2, Code().op(0x34));
    Load(0, 1);
    Step(0);
    EXPECT_EQ(SceneNumber, 2);
    EXPECT_EQ(SceneStack[0].Scene, 1);
    // Two header bytes, two opcode bytes and three operand bytes come before it.
    EXPECT_EQ(SceneStack[0].Pc, 7u);  // just after the operand
    Step(0);
    EXPECT_EQ(SceneNumber, 1);
    EXPECT_EQ(ScriptPc, 7u);
    for (int k = 0; k < SCRIPT_STACK_DEPTH; k++) {
        ASSERT_EQ(SceneStack[k].Scene2nd, 500 + k);
        ASSERT_EQ(SceneStack[k].Pc2nd, (u32)(9000 + k));
    }
}

TEST_F(Flow, SceneJumpToItselfReloadsAndStartsAt2) {
    Code code;
    code.setvar(20000).addi(1);
    // The first two passes reload the scene and the third leaves, so 20000 ends at 3. The variable
    // has to survive the reload for the loop to end.
    code.cond({TOpen(), TVar(20000), TOp(COND_LT), TConst(3), TClose()}, "end");
    code.op(0x35).imm16(6).label("end");
    WriteScene(6, code);
    Load(0, 6);
    ReadFlags[0] = 0xEE;  // the marks come from the file again, not from memory
    Run(0);
    ASSERT_EQ(ScriptFault, 0u);
    EXPECT_EQ(IntVars[20000], 3);
    EXPECT_EQ(ReadFlags[0], MarkByte(6));
    // A scene jump pushes no return point, unlike a scene call.
    for (auto& e : SceneStack) ASSERT_EQ(e.Pc, 0u);
}

// A scene return to an offset beyond the end of the scene it returns to.
TEST_F(Flow, SceneReturnPastTheEndStops) {
    WriteScene(2, Code().op(0x34));
    WriteScene(3, Code().setvar(1));
    // Pushes the return point directly, because no scene call could record offset 400 in so short
    // a scene.
    SUB_ScenePush(0, 3, 400);
    Load(0, 2);
    Step(0);
    ExpectStopped(0);
    // The path already names scene 3: its file is loaded first, and the offset is judged against
    // that file's length.
    EXPECT_NE(std::string(ScriptPath).find("SEEN0003.TXT"), std::string::npos);
}

TEST_F(Flow, SceneChangeResetsTrackedPointer) {
    MouseTrack.On = 1;
    // These fields hold variable numbers, not coordinates. The scene change resets the variables
    // they name, to -1 for the position and 0 for the buttons.
    MouseTrack.X = 10100;
    MouseTrack.Y = 10101;
    MouseTrack.Buttons = 10102;
    MouseTrack2nd.X = 10103;  // tracking is off in the system scene
    // The 7 differs from both reset values, so a variable that was skipped is told apart from one
    // that was reset.
    IntVars[10100] = IntVars[10101] = IntVars[10102] = IntVars[10103] = 7;
    WriteScene(1, Code().op(0x35).imm16(2));
    WriteScene(2, Code());
    WriteScene(21, Code().op(0x35).imm16(2));
    Load(0, 1);
    Load(1, 21);
    Step(0);
    Step(1);
    EXPECT_EQ(IntVars[10100], -1);
    EXPECT_EQ(IntVars[10101], -1);
    EXPECT_EQ(IntVars[10102], 0);
    EXPECT_EQ(IntVars[10103], 7);
    EXPECT_TRUE(WrittenVars().empty()) << "the reset is not written through";
}

}  // namespace
