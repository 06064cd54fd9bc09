// The sound and movie commands: the channel each addresses, the path and
// requests it writes, the operands it reads, and how it leaves ScriptYield.
#include <functional>

#include "script/sub_opcodes.h"
#include "script_fixture.h"
#include "sound_fixture.h"
#include "sound/snd_globals.h"

namespace {

// Shared fixture for the tests below. Channels are laid out as 0 to 9 for effects, 10 to 17 for
// voices and 18 to 19 for music, so voice 7 shows up as channel 17 and music channel 1 as channel
// 19. Tests compare request flags and paths; apart from the negative fades, no sound file is
// needed.
class SoundCommands : public ScriptTest {
   protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The reset comes before the folders and the table entry are filled in, so nothing left by
        // an earlier test shows in the requests. The one-letter folders make the expected paths
        // short, as in Q\A.QSN.
        SND_ResetGlobals();
        strcpy(QsnFolder, "Q\\");
        strcpy(VoiceFolder, "K\\");
        strcpy(BgmFolder, "B\\");
        strcpy(MovFolder, "M\\");
        strcpy(BgmTable[5].Name, "TITLE");
        // An arbitrary value that is easy to recognise when a music command copies it to
        // LoopStartFrames.
        BgmTable[5].LoopStart = 12345;
    }
    void TearDown() override {
        SND_ResetGlobals();
        ScriptTest::TearDown();
    }
    // Runs the commands to the end of their file; the count of commands run.
    u32 RunCode(const Code& code) {
        // Scene 0 is rewritten and loaded again on each call, so one test can run several command
        // lists in turn. Sound globals are not reset here; a test that needs a fresh state does
        // that itself.
        WriteScene(0, code);
        Load(0, 0);
        return Run(0);
    }
    // Every request flag of every channel that is set, as "kind:channel".
    static std::vector<std::string> Requests() {
        // The names are matched to SndRequestKinds by position, so both must keep the same order.
        // With fewer names than kinds the rest would be null pointers, from which no std::string
        // can be built.
        static const char* Names[SND_REQ_KIND_COUNT] = {"loop", "loopwait", "once", "oncewait", "stop",
                                                         "fadeloop", "fadeloopwait", "fadeonce", "fadeoncewait", "fadeout"};
        std::vector<std::string> out;
        // Channels form the outer loop, so the list is sorted by channel first and by kind second.
        // Expected lists must follow that order: stop:19 comes before fadeout:19, and both after
        // fadeout:18.
        for (u32 k = 0; k < SND_CHANNEL_COUNT; k++)
            for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++)
                if (SndChannels[k].*SndRequestKinds[kind].Request) out.push_back(std::string(Names[kind]) + ":" + std::to_string(k));
        return out;
    }
};

// One row of the command table: code appends the commands to run, requests is the complete list of
// flags expected afterwards, and check looks at whatever the flags do not show.
struct CommandCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(Code&)> code;
    // Compared as a whole, so a flag raised on a channel that should stay untouched fails the case
    // too.
    std::vector<std::string> requests;
    // May be null when the request list says enough.
    std::function<void()> check;
};

const CommandCase Cases[] = {
    {"se", [](Code& c) { c.op(0xe2).str("A").imm8(3); }, {"once:3"},
     [] { EXPECT_STREQ(SndChannels[3].FilePath, "Q\\A.QSN"); }},
    {"se_loop_wait_from_a_variable", [](Code& c) { c.op(0xe1).str("A").var(20000); }, {"loopwait:6"}, nullptr},
    {"se_loop_fade", [](Code& c) { c.op(0xe6).str("F").imm8(9).imm32(1500); }, {"fadeloop:9"},
     [] { EXPECT_EQ(SndChannels[9].FadeTimeRequest, 1500u); }},
    {"se_wait_fade", [](Code& c) { c.op(0xe9).str("F").imm8(0).imm32(10); }, {"fadeoncewait:0"}, nullptr},
    {"se_stop_all_leaves_8_and_9", [](Code& c) { c.op(0xe5); },
     {"stop:0", "stop:1", "stop:2", "stop:3", "stop:4", "stop:5", "stop:6", "stop:7"}, nullptr},
    {"se_fade_out_all",
     [](Code& c) { c.op(0xeb).imm32(300); },
     {"fadeout:0", "fadeout:1", "fadeout:2", "fadeout:3", "fadeout:4", "fadeout:5", "fadeout:6", "fadeout:7",
      "fadeout:8", "fadeout:9"},
     [] { EXPECT_EQ(SndChannels[9].FadeTimeRequest, 300u); }},
    {"voice", [](Code& c) { c.op(0xef).str("0001").imm8(7); }, {"oncewait:17"},
     [] {
         EXPECT_STREQ(SndChannels[17].FilePath, "K\\0001.KOE");
         EXPECT_EQ(VoiceStarted, 1u);
         EXPECT_EQ(VoicePending, 1u);
     }},
    {"music_loop", [](Code& c) { c.op(0xf0).imm8(5).imm8(1); }, {"loop:19"},
     [] {
         EXPECT_STREQ(SndChannels[19].FilePath, "B\\TITLE.BGM");
         // Music entry 5 supplies both the file name and the loop start, and the loop state is
         // indexed by music channel (1), not by sound channel (19).
         EXPECT_EQ(BgmLoopState[1].LoopStartFrames, 12345u);
         EXPECT_EQ((u32)BgmLoopState[1].CueMode, 0u);
     }},
    {"music_fade", [](Code& c) { c.op(0xf7).imm8(5).imm8(0).imm32(2500); }, {"fadeonce:18"},
     [] { EXPECT_EQ(SndChannels[18].FadeTimeRequest, 2500u); }},
    {"music_cue_then_start", [](Code& c) { c.op(0x104).imm8(5).imm8(0).op(0x100).imm8(0); }, {"once:18"},
     [] {
         // The cue at 0x104 sets CueMode, and 0x100 then asks for that cue to start on the same
         // channel.
         EXPECT_EQ((u32)BgmLoopState[0].CueMode, 1u);
         EXPECT_EQ(BgmLoopState[0].StartCueRequest, 1u);
     }},
    {"music_after_a_cue_clears_it", [](Code& c) { c.op(0x104).imm8(5).imm8(1).op(0x101).op(0xf0).imm8(5).imm8(1); },
     {"loop:19", "once:19"},
     [] {
         // 0x101 takes no operand and raises StartCueRequest on both music channels. The later
         // 0xf0 clears the cue state of its own channel 1 only, so channel 0 keeps its request.
         // The play-once request from the cue also remains beside the new loop request.
         EXPECT_EQ((u32)BgmLoopState[1].CueMode, 0u);
         EXPECT_EQ(BgmLoopState[1].StartCueRequest, 0u);
         EXPECT_EQ(BgmLoopState[0].StartCueRequest, 1u);
     }},
    {"music_stops_and_fade_outs", [](Code& c) { c.op(0xf3).imm8(1).op(0xf8).imm8(0).imm32(40).op(0xf9).imm32(50); },
     {"fadeout:18", "stop:19", "fadeout:19"}, [] { EXPECT_EQ(SndChannels[18].FadeTimeRequest, 50u); }},
    {"out_of_range_operands_are_read_and_ignored",
     [](Code& c) {
         c.op(0xe2).str("A").imm8(10);            // effect 10
         c.op(0xee).str("V").imm8(8);             // voice 8
         // The voice number has to be checked before the base 10 is added: 10 + 250 is 260, which
         // in eight bits is 4, a valid effect channel.
         c.op(0xee).str("V").imm8(250);           // 10 + 250 would wrap to effect 4
         c.op(0xf2).imm8(5).imm8(2);              // music channel 2
         c.op(0xf2).imm8(100).imm8(0);            // music entry 100
         c.op(0xe4).var(20001);                   // a variable holding 0: index 255
         c.op(0xea).imm8(12).imm32(5);
         c.op(0xf8).imm8(2).imm32(5);
         c.op(0x100).imm8(2);
     },
     {}, [] { EXPECT_EQ(VoicePending, 0u); }},
};

// Joins the fixture to the table, so each row gets its own SetUp and TearDown and no request
// carries over between rows.
class SoundCommandTable : public SoundCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SoundCommandTable, WritesItsRequests) {
    // A channel taken from a variable counts from 1, while an immediate one counts from 0. The 7
    // therefore means channel 6, and the 0 below wraps to 255, which is out of range.
    IntVars[20000] = 7;  // index 6
    IntVars[20001] = 0;
    // Without ducking switched on, the voice case would find VoiceStarted at 0.
    VoiceDucking = 1;
    Code code;
    GetParam().code(code);
    RunCode(code);
    EXPECT_EQ(ScriptFault, 0u);
    // An ignored command must still consume its operands, or the bytes left over would be taken
    // for the next opcode.
    EXPECT_EQ(Pc(0), Length(0)) << "every operand read";
    EXPECT_EQ(Requests(), GetParam().requests);
    if (GetParam().check) GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Commands, SoundCommandTable, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// Walks the opcode table itself, so a sound command added within these ranges is covered without a
// new row here.
TEST_F(SoundCommands, EverySoundCommandTogglesScriptYieldAndMoviesLeaveIt) {
    for (const SUB_OpcodeInfo* o = SUB_Opcodes; o < SUB_Opcodes + SUB_OpcodeCount; o++) {
        // Keeps 0xe0 to 0x104, the sound commands, and 0x130 to 0x134, the movie commands.
        if (o->Opcode < 0xe0 || o->Opcode > 0x134 || (o->Opcode >= 0x105 && o->Opcode < 0x130)) continue;
        Code code;
        code.op(o->Opcode);
        // Builds a valid operand for each layout letter: a string for s, an 8-bit value for i or
        // b, a 32-bit value for l. A letter not handled here adds no bytes, so the check of Pc
        // against Length may then fail.
        for (const char* l = o->Layout; *l; l++) {
            if (*l == 's') code.str("X");
            if (*l == 'i' || *l == 'b') code.imm8(0);
            if (*l == 'l') code.imm32(1);
        }
        WriteScene(0, code);
        Load(0, 0);
        // Starting from 1 lets one value tell the groups apart: a toggle brings it to 0, while a
        // movie command leaves it at 1.
        ScriptYield = 1;
        ASSERT_EQ(Step(0), 1u) << o->Name;
        EXPECT_EQ(Pc(0), Length(0)) << o->Name;
        EXPECT_EQ(ScriptYield, o->Opcode >= 0x130 ? 1u : 0u) << o->Name;
        SND_ResetGlobals();
    }
}

TEST_F(SoundCommands, AVoiceWhileSkippingReadsItsOperandsAndChangesNothing) {
    HoldSkip = 1;
    RunCode(Code().op(0xee).str("0001").imm8(0));
    EXPECT_EQ(Pc(0), Length(0));
    EXPECT_TRUE(Requests().empty());
    // Channel 10 is voice 0, the one the command names; its path must still be empty.
    EXPECT_EQ(SndChannels[10].FilePath[0], 0);
    EXPECT_EQ(VoicePending, 0u);
}

TEST_F(SoundCommands, AVoiceDoesNotAskForDuckingWhileItIsOnItsWayOrOff) {
    const struct {
        // Only the first row asks for ducking: it is switched on, not yet requested, and no voice
        // has finished. Each other row changes one of these three conditions and expects 0.
        u32 ducking, duckRequest, finished, started;
    } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
    for (auto c : cases) {
        SND_ResetGlobals();
        VoiceDucking = c.ducking;
        DuckRequest = c.duckRequest;
        VoiceFinished = c.finished;
        // 9 is neither expected result, so the test also proves that the command writes the 0 and
        // does not merely leave the old value.
        VoiceStarted = 9;
        RunCode(Code().op(0xee).str("V").imm8(0));
        EXPECT_EQ(VoiceStarted, c.started);
    }
}

TEST_F(SoundCommands, TheSystemSceneReadsItsOwnStream) {
    SysSceneActive = 1;
    WriteScene(9, Code().op(0xe2).str("SYS").imm8(1));
    // Scene 9 goes into slot 1, and that slot is run with SysSceneActive set. The name and channel
    // must come from this slot's stream, since the test writes nothing for slot 0.
    Load(1, 9);
    Run(1);
    EXPECT_STREQ(SndChannels[1].FilePath, "Q\\SYS.QSN");
    EXPECT_EQ(SndChannels[1].PlayOnceRequest, 1u);
}

TEST_F(SoundCommands, MoviesSetTheirRequests) {
    const struct {
        u16 op;
        u32 loop, wait, noClickStop;
    } cases[] = {{0x130, 1, 0, 0}, {0x131, 0, 1, 1}, {0x133, 0, 1, 1}, {0x132, 0, 0, 0}};
    for (auto c : cases) {
        SND_ResetGlobals();
        RunCode(Code().op(c.op).str("OP.MPG"));
        EXPECT_STREQ(MovieFilePath, "M\\OP.MPG") << c.op;
        EXPECT_EQ(MovieStartRequest, 1u) << c.op;
        EXPECT_EQ(MovieLoop, c.loop) << c.op;
        EXPECT_EQ(MovieWait, c.wait) << c.op;
        EXPECT_EQ(MovieNoClickStop, c.noClickStop) << c.op;
    }
    SND_ResetGlobals();
    RunCode(Code().op(0x130).str("..\\OUT.MPG"));
    EXPECT_STREQ(MovieFilePath, "") << "a name that leaves the movie folder opens nothing";
    RunCode(Code().op(0x134));
    EXPECT_EQ(MovieStopRequest, 0u) << "no movie plays";
    // Set by hand, because these tests run no idle pass that could start a movie. The same stop
    // command now raises its request.
    MoviePlaying = 1;
    RunCode(Code().op(0x134));
    EXPECT_EQ(MovieStopRequest, 1u);
}

// A command of a waiting kind makes the scenario wait at once: the command
// after it does not run before the idle pass has served the request.
struct WaitCommandCase {
    const char* name;
    std::function<void(Code&)> code;
};

const WaitCommandCase WaitCommands[] = {
    {"se_loop_wait", [](Code& c) { c.op(0xe1).str("A").imm8(0); }},
    {"se_wait", [](Code& c) { c.op(0xe3).str("A").imm8(1); }},
    {"se_loop_wait_fade", [](Code& c) { c.op(0xe7).str("A").imm8(2).imm32(100); }},
    {"se_wait_fade", [](Code& c) { c.op(0xe9).str("A").imm8(3).imm32(100); }},
    {"voice_wait", [](Code& c) { c.op(0xef).str("0001").imm8(0); }},
    {"music_loop_wait", [](Code& c) { c.op(0xf1).imm8(5).imm8(0); }},
    {"music_loop_wait_fade", [](Code& c) { c.op(0xf6).imm8(5).imm8(1).imm32(100); }},
};

// Each waiting command gets a test of its own, so a busy state left by one cannot hide a missing
// wait in the next.
class WaitCommand : public SoundCommands, public ::testing::WithParamInterface<WaitCommandCase> {};

TEST_P(WaitCommand, TheScenarioWaitsFromTheCommandOn) {
    Code code;
    GetParam().code(code);
    code.op(0x05);  // END, which must not run yet
    WriteScene(0, code);
    Load(0, 0);
    // The scenario has to be free beforehand, or the busy state checked at the end would prove
    // nothing about the command.
    ASSERT_EQ(SYS_ScenarioBusy(), 0);
    // A single step runs just the sound command and leaves END unread. Run would go on past the
    // point being tested.
    ASSERT_EQ(Step(0), 1u);
    EXPECT_NE(SYS_ScenarioBusy(), 0) << "the next command would run before the sound is served";
}

INSTANTIATE_TEST_SUITE_P(Commands, WaitCommand, ::testing::ValuesIn(WaitCommands),
                         [](const ::testing::TestParamInfo<WaitCommandCase>& i) { return std::string(i.param.name); });

TEST_F(SoundCommands, APlayThatDoesNotWaitLeavesTheScenarioFree) {
    // An effect, a music loop and a voice, all of kinds that do not wait, run in one list; a wait
    // from any of them would show at the end.
    RunCode(Code().op(0xe2).str("A").imm8(0).op(0xf0).imm8(5).imm8(0).op(0xee).str("0001").imm8(0));
    EXPECT_EQ(SYS_ScenarioBusy(), 0);
}

// A fade time below 0 is no fade: a fade-out stops its channel at its first
// step, a fade-in reaches its volume at once.
struct NegativeFadeCase {
    const char* name;
    // The channel to watch. For the commands that fade out everything it is the last of the group,
    // 9 or 19.
    u32 channel;
    bool fadeOut;
    std::function<void(Code&)> code;
};

// The operands are negative numbers in 32 bits: 0xFFFFFFFF is -1, 0xFFFFFF00 is -256 and
// 0x80000000 is the lowest value there is. Read as unsigned, -1 would be a fade time of
// 4294967295.
const NegativeFadeCase NegativeFades[] = {
    {"se_fade_out", 4, true, [](Code& c) { c.op(0xea).imm8(4).imm32(0xFFFFFFFFu); }},
    {"se_fade_out_all", 9, true, [](Code& c) { c.op(0xeb).imm32(0x80000000u); }},
    {"music_fade_out", 18, true, [](Code& c) { c.op(0xf8).imm8(0).imm32(0xFFFFFFFFu); }},
    {"music_fade_out_all", 19, true, [](Code& c) { c.op(0xf9).imm32(0xFFFFFF00u); }},
    {"se_loop_fade_in", 2, false, [](Code& c) { c.op(0xe6).str("F").imm8(2).imm32(0xFFFFFFFFu); }},
    {"se_fade_in", 3, false, [](Code& c) { c.op(0xe8).str("F").imm8(3).imm32(0xFFFFFFFFu); }},
    {"music_loop_fade_in", 19, false, [](Code& c) { c.op(0xf5).imm8(5).imm8(1).imm32(0xFFFFFFFFu); }},
    {"music_fade_in", 18, false, [](Code& c) { c.op(0xf7).imm8(5).imm8(0).imm32(0xFFFFFFFFu); }},
};

// Unlike the other tests, these play real buffers, so the fixture writes wave files and starts the
// sound device.
class NegativeFade : public SoundCommands, public ::testing::WithParamInterface<NegativeFadeCase> {
   protected:
    void SetUp() override {
        SoundCommands::SetUp();
        ASSERT_EQ(system(("mkdir -p '" + dir_ + "/QSN' '" + dir_ + "/BGM'").c_str()), 0);
        // Replaces the short folder set by the parent, so it must come after SoundCommands::SetUp.
        // The trailing backslash stays, so the path built is QSN\F.QSN while the file is written
        // as QSN/F.QSN.
        snprintf(QsnFolder, sizeof QsnFolder, "%s/QSN\\", dir_.c_str());
        snprintf(BgmFolder, sizeof BgmFolder, "%s/BGM\\", dir_.c_str());
        strcpy(BgmTable[5].Name, "F");
        BgmTable[5].LoopStart = 0;
        // Effects and music are each written with their own scramble kind, which must match the
        // folder they are loaded from.
        Put(dir_ + "/QSN/F.QSN", WaveFile(WaveSpec{}, Pattern(2000), SND_SCRAMBLE_EFFECTS));
        Put(dir_ + "/BGM/F.BGM", WaveFile(WaveSpec{}, Pattern(2000), SND_SCRAMBLE_MUSIC));
        SeVolume = BgmVolume = 8000;
        ASSERT_EQ(SND_InitDirectSound(), 1u);
        SND_FillTables();
    }
    void TearDown() override {
        SND_Shutdown();
        SoundCommands::TearDown();
    }
    static void Put(const std::string& path, const std::vector<u8>& bytes) {
        FILE* f = fopen(path.c_str(), "wb");
        // A fatal assertion returns only from this function, and needs it to return void.
        // GoogleTest then skips the test body because SetUp has failed.
        ASSERT_NE(f, nullptr) << path;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

TEST_P(NegativeFade, CountsAsNoFade) {
    const NegativeFadeCase& fc = GetParam();
    const u32 k = fc.channel;
    NowMs = 1000;
    // A fade-out needs something playing, so the channel is first started directly, without a
    // script command. A fade-in starts its own sound.
    if (fc.fadeOut) {
        std::string path = std::string(k < 10 ? QsnFolder : BgmFolder) + (k < 10 ? "F.QSN" : "F.BGM");
        // Strictly less, because the copy below includes the terminating zero.
        ASSERT_LT(path.size(), sizeof SndChannels[k].FilePath);
        memcpy(SndChannels[k].FilePath, path.c_str(), path.size() + 1);
        SND_PlayLoop(k);
        ASSERT_NE(SndChannels[k].Buffer, nullptr);
    }
    Code code;
    fc.code(code);
    RunCode(code);
    // The command only leaves a request; this pass serves it and begins the fade.
    SYS_IdlePass();
    ASSERT_NE(SndChannels[k].Buffer, nullptr);
    // Makes sure a fade has really begun. Otherwise the later check that FadingIn is 0 would also
    // pass for a command that did nothing.
    ASSERT_TRUE(fc.fadeOut ? SndChannels[k].FadingOut : SndChannels[k].FadingIn);
    // Just one millisecond passes, so the single level step below can finish the fade only if the
    // negative time counts as none.
    NowMs = 1001;
    SND_LevelStep();
    if (fc.fadeOut) {
        EXPECT_EQ(SndChannels[k].StopRequest, 1u) << "the fade-out never ends";
        // The level step only requests the stop; the buffer is released in the next idle pass.
        SYS_IdlePass();
        EXPECT_EQ(SndChannels[k].Buffer, nullptr);
    } else {
        EXPECT_EQ(SndChannels[k].FadingIn, 0u) << "the fade-in never ends";
        EXPECT_EQ(SndChannels[k].CurrentVolume, 8000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, NegativeFade, ::testing::ValuesIn(NegativeFades),
                         [](const ::testing::TestParamInfo<NegativeFadeCase>& i) { return std::string(i.param.name); });

}  // namespace
