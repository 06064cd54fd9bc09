// The particle commands: the operands each reads, the way each yields, the
// loads they post (once for both contexts) and the transitions they arm or
// start; out-of-range groups and presets, and a file cut short.
#include "disp_fixture.h"
#include "script_fixture.h"

namespace {

// Runs the particle opcodes 0x79 to 0x7e from small scene files and compares the display globals
// they leave with expected values. SetUp resets those globals, then sets three transition presets
// and a fixed clock. RunIn takes a script from file to finished run in one context; the tests of a
// single yield and of a cut-short file load and run the scene themselves. Groups and load requests
// are globals that outlive a run, so a test that runs several scripts clears what it is about to
// check.
class SnowCommands : public ScriptTest {
   protected:
    void SetUp() override {
        ScriptTest::SetUp();
        SYS_CreateLocks();
        DISP_ResetGlobals();
        DISP_FillTables();
        snprintf(MskFolder, sizeof MskFolder, "%s/MSK/", dir_.c_str());
        SetPreset(3, TRANS_FADE, 700);
        SetPreset(4, TRANS_MASK, 900, "SNOWWIPE", 32);
        SetPreset(5, TRANS_MASK, 800, "OTHER", 16);
        // The start time the at-once transitions must record; the cases below expect 5000 in
        // TransStartTime.
        NowMs = 5000;
    }
    void TearDown() override {
        DISP_ResetGlobals();
        ScriptTest::TearDown();
    }
    // The program counter must end exactly at the scene's length, so a command that reads too few
    // or too many operand bytes fails here even when its effect is right.
    u32 RunIn(u32 context, const Code& code) {
        WriteScene(2, code);
        Load(context, 2);
        u32 n = Run(context);
        EXPECT_EQ(ScriptFault, 0u);
        EXPECT_EQ(Pc(context), Length(context));
        return n;
    }
    static SnowGroupRec& G(u16 g) { return SnowGroup[g]; }
    // A loaded group, as the sprite loader leaves one.
    static void Loaded(u16 g) {
        G(g).Density = 20;
        G(g).SpriteInUse = 1;
        G(g).FieldSize = 1000;
    }
};

TEST_F(SnowCommands, EachYieldsAsItShould) {
    struct Case {
        const char* name;
        Code code;
        u32 after0, after1;  // ScriptYield after the command, from 0 and from 1
    };
    // The at-once forms 0x7c and 0x7e leave 1 from either starting value; the other four toggle,
    // giving 1 from 0 and 0 from 1.
    const Case cases[] = {
        {"load", Code().op(0x79).imm8(1), 1, 0},
        {"stop", Code().op(0x7a), 1, 0},
        {"trans", Code().op(0x7b).imm8(0).imm8(3), 1, 0},
        {"trans at once", Code().op(0x7c).imm8(0).imm8(3), 1, 1},
        {"trans away", Code().op(0x7d).imm8(0).imm8(3), 1, 0},
        {"trans away at once", Code().op(0x7e).imm8(0).imm8(3), 1, 1},
    };
    for (const Case& c : cases)
        for (u32 before : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << c.name << " from " << before);
            ScriptYield = before;
            WriteScene(2, c.code);
            Load(0, 2);
            // Set again after the load, so the step starts from the case's value whatever loading
            // did to it.
            ScriptYield = before;
            ASSERT_TRUE(Step(0));
            EXPECT_EQ(ScriptYield, before ? c.after1 : c.after0);
        }
}

TEST_F(SnowCommands, LoadPostsTheSpriteLoadOnceForBothContexts) {
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        SnowImageLoadRequest = SnowImageLoadBusy = 0;
        IntVars[20000] = 0;
        // The preset is 40 in context 0 and 41 in context 1, so the second pass cannot succeed on
        // the index left by the first.
        RunIn(context, Code().op(0x79).imm8((u8)(40 + context)));
        EXPECT_EQ(SnowPresetIndex, 40 + context);
        // The AND is 1 only if both flags have their low bit set; the OR further down is 0 only if
        // both are 0.
        EXPECT_EQ(SnowImageLoadRequest & SnowImageLoadBusy, 1u);
    }
    // A preset beyond the 100 loads nothing.
    SnowImageLoadRequest = SnowImageLoadBusy = 0;
    RunIn(0, Code().op(0x79).imm8(100).op(0x79).imm8(255));
    EXPECT_EQ(SnowImageLoadRequest | SnowImageLoadBusy, 0u);
    // 41 is left from the context 1 pass above: presets 100 and 255 did not even replace the
    // index.
    EXPECT_EQ(SnowPresetIndex, 41);
}

TEST_F(SnowCommands, StopEndsEveryGroupAndAStartThenShowsNone) {
    for (u16 g = 0; g < 3; g++) {
        Loaded(g);
        G(g).Active = G(g).TransRunning = 1;
    }
    G(1).Disappear = 1;
    // 0x72 runs straight after the stop in the same script, so Active must still be 0 after both
    // commands.
    RunIn(0, Code().op(0x7a).op(0x72));
    for (u16 g = 0; g < 3; g++) {
        EXPECT_EQ(G(g).SpriteInUse | G(g).Density | G(g).Active, 0u) << g;
        EXPECT_EQ(G(g).TransRunning | G(g).Disappear, 0u) << "no effect wait is left waiting";
    }
}

struct TransCase {
    const char* name;
    u16 opcode;
    u8 preset;
    bool loaded;
    // Expected: armed values, running state and times.
    u32 pendingDisappear;
    u8 pendingType;
    u32 pendingDuration;
    u32 active, running, disappear;
    u8 type;
    u32 duration, start, lastUpdate;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const TransCase& c, std::ostream* os) { *os << c.name; }

class SnowTransitions : public SnowCommands, public ::testing::WithParamInterface<TransCase> {};

TEST_P(SnowTransitions, ArmOrStartTheGroupsTransition) {
    const TransCase& c = GetParam();
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        DISP_ResetGlobals();
        SnowGroupRec& g = G(2);
        if (c.loaded) Loaded(2);
        // Marker values: 11, 22 and 33 in a case's last columns mean that the command left the
        // duration, start time or last update alone.
        g.TransDuration = 11;
        g.TransStartTime = 22;
        g.LastUpdate = 33;
        RunIn(context, Code().op(c.opcode).imm8(2).imm8(c.preset));
        EXPECT_EQ(CurSnow, 2);
        EXPECT_EQ(g.PendingDisappear, c.pendingDisappear);
        EXPECT_EQ(g.PendingTransType, c.pendingType);
        EXPECT_EQ(g.PendingTransDuration, c.pendingDuration);
        EXPECT_EQ(g.Active, c.active);
        EXPECT_EQ(g.TransRunning, c.running);
        EXPECT_EQ(g.Disappear, c.disappear);
        EXPECT_EQ(g.TransType, c.type);
        EXPECT_EQ(g.TransDuration, c.duration);
        EXPECT_EQ(g.TransStartTime, c.start);
        EXPECT_EQ(g.LastUpdate, c.lastUpdate);
        // Group 2 is the one addressed; groups 0 and 1 must stay unarmed.
        for (u16 other : {0, 1}) EXPECT_EQ(G(other).PendingTransDuration, 0u) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Snow, SnowTransitions,
    ::testing::Values(
        // Armed for the next start.
        TransCase{"Trans", 0x7b, 3, true, 0, TRANS_FADE, 700, 0, 0, 0, 0, 11, 22, 33},
        TransCase{"Trans2", 0x7d, 3, true, 1, TRANS_FADE, 700, 0, 0, 0, 0, 11, 22, 33},
        // At once; only the disappearing form sets the particle step time.
        TransCase{"TransNow", 0x7c, 3, true, 0, TRANS_FADE, 700, 1, 1, 0, TRANS_FADE, 700, 5000, 33},
        TransCase{"Trans2Now", 0x7e, 3, true, 1, TRANS_FADE, 700, 1, 1, 1, TRANS_FADE, 700, 5000, 5000},
        // A cut runs without a duration or start time.
        TransCase{"Trans2NowCut", 0x7e, 0, true, 1, TRANS_CUT, 0, 1, 1, 1, TRANS_CUT, 11, 22, 5000},
        // A group without sprites keeps the armed values and stays off.
        TransCase{"TransNowWithoutSprites", 0x7c, 3, false, 0, TRANS_FADE, 700, 0, 0, 0, 0, 11, 22, 33},
        // A preset beyond the table is a cut of no time.
        TransCase{"TransNowBeyondThePresets", 0x7c, 200, true, 0, TRANS_CUT, 0, 1, 1, 0, TRANS_CUT, 11, 22, 33}),
    [](const ::testing::TestParamInfo<TransCase>& i) { return std::string(i.param.name); });

TEST_F(SnowCommands, AMaskPresetFetchesTheGroupsMaskOnceUnderItsName) {
    RunIn(1, Code().op(0x7b).imm8(1).imm8(4));
    EXPECT_EQ(SnowMaskLoadRequest & SnowMaskLoadBusy, 1u);
    EXPECT_EQ(SnowMaskGroup, 1);
    EXPECT_STREQ(G(1).MaskName, "SNOWWIPE");
    EXPECT_EQ(std::string(SnowMaskPath), std::string(MskFolder) + "SNOWWIPE.msk");
    EXPECT_EQ(G(1).PendingTransSoft, 32);
    EXPECT_EQ(G(1).PendingTransType, (u8)TRANS_MASK);
    // Loaded under that name: reused, only the softness is taken.
    G(1).MaskAllocated = 1;
    // Requests and softness are cleared so that a second fetch would show, and so that the 32
    // below can only come from this second command.
    SnowMaskLoadRequest = SnowMaskLoadBusy = 0;
    G(1).PendingTransSoft = 0;
    RunIn(0, Code().op(0x7d).imm8(1).imm8(4));
    EXPECT_EQ(SnowMaskLoadRequest | SnowMaskLoadBusy, 0u);
    EXPECT_EQ(G(1).PendingTransSoft, 32);
    // Another name, or the same name for another group, is fetched.
    RunIn(0, Code().op(0x7b).imm8(1).imm8(5));
    EXPECT_EQ(SnowMaskLoadRequest, 1u);
    EXPECT_STREQ(G(1).MaskName, "OTHER");
    SnowMaskLoadRequest = 0;
    // Preset 5 again, now for group 0: that group 1 holds the same name does not spare group 0 its
    // own fetch.
    RunIn(0, Code().op(0x7b).imm8(0).imm8(5));
    EXPECT_EQ(SnowMaskLoadRequest, 1u);
    EXPECT_EQ(SnowMaskGroup, 0);
}

TEST_F(SnowCommands, AGroupBeyondTheThreeReadsItsOperandsAndDoesNothing) {
    // Group 0 has sprites, so a bad group number that ended up at it could start it and show in
    // Active.
    Loaded(0);
    u16 cur = CurSnow;
    RunIn(0, Code().op(0x7b).imm8(3).imm8(4).op(0x7c).imm8(200).imm8(3).op(0x7e).imm8(255).imm8(0));
    EXPECT_EQ(CurSnow, cur);
    // The first command names mask preset 4, which posts a fetch when the group is valid.
    EXPECT_EQ(SnowMaskLoadRequest, 0u);
    for (u16 g = 0; g < 3; g++) {
        EXPECT_EQ(G(g).PendingTransType | G(g).PendingTransDuration | G(g).Active, 0u) << g;
    }
}

TEST_F(SnowCommands, AnOperandPastTheEndOfTheFileStopsTheGame) {
    // The script ends after the group operand, with the preset missing. RunIn is not used because
    // it expects a run without a fault.
    WriteScene(2, Code().op(0x7c).imm8(1));
    Load(0, 2);
    Run(0);
    ExpectStopped(0);
}

}  // namespace
