// Loading a save and returning to the title: the load command's error table
// with its exact texts, a slot that is short, long, of another kind or
// changed before the second half never loaded half, a state that does not
// resume inside its scenes refused, the variable banks and stacks after a
// load and after the title, the overlay of a screen change, the sounds, and
// the end of the load screen.
#include <string>

#include "save_fixture.h"
#include "script/sub_flow.h"

namespace {

class SaveLoading : public Slots {
   protected:
    void SetUp() override {
        Slots::SetUp();
        // Scene 5 (the title of the test game) and the scene saved in.
        Scene(5, Code().op(0x08).imm32(600000));
        Code six;
        for (int k = 0; k < 40; k++) six.op(0x08).imm32(600000);
        Scene(6, six);
        Kind(1);
        // Presets: 1 a fade of 500 ms, 2 a cut of no time.
        TransitionPreset[1] = TransitionPresetRec{TRANS_FADE, "", 0, 500};
        TransitionPreset[2] = TransitionPresetRec{TRANS_CUT, "", 0, 0};
    }

    // A game in scene 6 at offset 9 saved into slot 1.
    void SaveGame() {
        SceneNumber = 6;
        ASSERT_TRUE(SUB_LoadScene(0));
        ScriptPc = 9;
        SaveScreen();
        ASSERT_EQ(ReadBytes(SlotFile(1)).size(), 350577u);
    }
    // The load command of the load screen, run in the system-scene context.
    void LoadCommand(u16 slot, const char* overlay = "BLACK", u8 preset = 2) {
        Scene(9002, Code().op(0xc3).imm16(slot).str(overlay).imm8(preset).op(0x05));
        SceneNumber2nd = 9002;
        ASSERT_TRUE(SUB_LoadScene(1));
        ScriptPc2nd = 2;
        SysSceneActive = 1;
        SUB_StepContext(1);
    }
    // The one message box shown, and the forced quit after it.
    void ExpectFatal(const std::string& text) {
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, "GAME");
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0) << "a forced quit";
        OS_MSG m;
        bool closed = false;
        // The posted messages (a window that needs painting stays last).
        while (OS_PeekMessage(&m, PM_REMOVE) && m.message != WM_PAINT) closed |= m.message == WM_CLOSE;
        EXPECT_TRUE(closed) << "WM_CLOSE posted";
    }
    std::string SlotPathText(u16 slot) const {
        char name[32];
        snprintf(name, sizeof name, "SAVE%04u.SAV", (unsigned)slot);
        return std::string(SaveFolder) + name;
    }
    // The state block of slot 1 changed by the caller.
    static const u32 State = 350577 - SLOT_STATE_BYTES;
    void Patch(u32 offset, const std::vector<u8>& bytes) {
        std::vector<u8> f = ReadBytes(SlotFile(1));
        if (!bytes.empty()) memcpy(&f[offset], bytes.data(), bytes.size());
        WriteBytes(SlotFile(1), f);
    }
    static std::vector<u8> BE32(u32 v) { return {(u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v}; }
    static std::vector<u8> BE16(u32 v) { return {(u8)(v >> 8), (u8)v}; }
};

// ---- the load command's checks -----------------------------------------------------------------

struct LoadErrorCase {
    const char* name;
    int bytes;     // -1: no file; otherwise the file is cut or grown to this size
    int kind;      // -1: the saved kind
    const char* text;  // null: the load starts
};

class LoadErrors : public SaveLoading, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrors, TheSlotIsCheckedWholeBeforeAnythingChanges) {
    const LoadErrorCase& k = GetParam();
    SaveGame();
    std::vector<u8> f = ReadBytes(SlotFile(1));
    if (k.bytes < 0) {
        std::remove(SlotFile(1).c_str());
    } else {
        f.resize((size_t)k.bytes, 0);
        if (k.kind >= 0) f[3] = (u8)k.kind;
        WriteBytes(SlotFile(1), f);
    }
    IntVars[5] = 12345;
    LoadCommand(1);
    if (!k.text) {
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        EXPECT_EQ(LoadPending, 1u);
        EXPECT_EQ(ImageSlot[513].Present, 1u) << "the overlay is up";
        return;
    }
    ExpectFatal(k.text);
    EXPECT_EQ(LoadPending, 0u);
    EXPECT_EQ(IntVars[5], 12345);
    EXPECT_EQ(ImageSlot[513].Present, 0u);
}

const LoadErrorCase LoadErrorCases[] = {
    {"Missing", -1, -1, "ERROR : CMD_LOAD : セーブデータが見つかりません｡"},
    {"NoKindByte", 3, -1, "ERROR : CMD_LOAD : セーブデータを読み込めません｡"},
    {"OneByteShort", 350576, -1, "ERROR : CMD_LOAD : セーブデータが壊れています｡"},
    {"OneByteLong", 350578, -1, "ERROR : CMD_LOAD : セーブデータが壊れています｡"},
    {"SizeOfAnotherKind", 120177, -1, "ERROR : CMD_LOAD : セーブデータが壊れています｡"},
    {"Kind6", 350577, 6, "ERROR : CMD_LOAD : セーブデータが壊れています｡"},
    {"AnotherKindOfItsSize", 120177, 2, nullptr},
    {"Whole", 350577, -1, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Slots, LoadErrors, ::testing::ValuesIn(LoadErrorCases),
                         [](const ::testing::TestParamInfo<LoadErrorCase>& i) { return std::string(i.param.name); });

// ---- the second half's checks ----------------------------------------------------------------------

struct StateCase {
    const char* name;
    u32 offset;  // in the state block
    std::vector<u8> bytes;
    bool loads;
};

class StateChecks : public SaveLoading, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateChecks, AStateIsTakenOnlyWhenItResumesInsideItsScenes) {
    const StateCase& k = GetParam();
    SaveGame();
    Patch(State + k.offset, k.bytes);
    LoadCommand(1);
    ASSERT_EQ(LoadPending, 1u);
    IntVars[5] = 12345;
    SceneNumber = 5;
    SUB_Loading();
    EXPECT_EQ(LoadPending, 0u);
    if (k.loads) {
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        EXPECT_EQ(LoadFinished, 1u);
        EXPECT_EQ(SceneNumber, 6);
        return;
    }
    ExpectFatal("ERROR : SUB_Loading : " + SlotPathText(1) + "を読み込めません｡");
    EXPECT_EQ(IntVars[5], 12345) << "nothing of the state was taken";
    EXPECT_EQ(LoadFinished, 0u);
}

// Scene 6 is 282 bytes long: 2 header bytes and 40 waits of 7 bytes; scene 5 is
// one wait, 9 bytes.
const u32 StackEntries = 6 + 40000 + 2080;
const StateCase StateCases[] = {
    {"AsSaved", 0, {}, true},
    {"ResumeAtTheLastCommand", 2, {0, 0, 0x01, 0x13}, true},
    {"ResumeInsideTheLastOpcode", 2, {0, 0, 0x01, 0x19}, false},
    {"ResumePastTheEnd", 2, {0, 0, 0x01, 0x1B}, false},
    {"ResumeInTheHeader", 2, {0, 0, 0, 1}, false},
    {"SceneMissing", 0, {0, 77}, false},
    {"SceneReturnToItsLastCommand", StackEntries, {0, 5, 0, 0, 0, 7}, true},
    {"SceneReturnToTheEndOfItsScene", StackEntries, {0, 5, 0, 0, 0, 9}, false},
    {"SceneReturnInsideItsLastOpcode", StackEntries, {0, 5, 0, 0, 0, 8}, false},
    {"SceneReturnPastItsScene", StackEntries, {0, 5, 0, 0, 0, 10}, false},
    {"SceneReturnToAMissingScene", StackEntries, {0, 77, 0, 0, 0, 2}, false},
    {"CallReturnInsideTheScenes", StackEntries + 6, {0, 0, 1, 0x1A}, true},
    {"CallReturnPastTheScenes", StackEntries + 6, {0, 0, 1, 0x1B}, true},
    {"CallReturnFarIntoAnotherScene", StackEntries + 6, {0, 0x10, 0, 0}, true},
    {"CallReturnAtTwo", StackEntries + 6, {0, 0, 0, 2}, true},
    {"CallReturnInTheHeader", StackEntries + 6, {0, 0, 0, 1}, false},
};
INSTANTIATE_TEST_SUITE_P(States, StateChecks, ::testing::ValuesIn(StateCases),
                         [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

TEST_F(SaveLoading, AGameSavedAfterASceneJumpInsideASubroutineLoads) {
    // Scene 6 calls a subroutine that jumps to scene 7, which is shorter than
    // the offset the call returns to; the game waits there and is saved.
    Scene(6, Code()
                 .op(0x30).to("main")
                 .raw(std::vector<u8>(20, 0))
                 .label("main").op(0x31).to("sub")
                 .op(0x08).imm32(600000)
                 .label("sub").op(0x35).imm16(7));
    Scene(7, Code().op(0x08).imm32(600000));
    SceneNumber = 6;
    ASSERT_TRUE(SUB_LoadScene(0));
    ScriptPc = 2;
    for (int k = 0; k < 3; k++) SUB_StepContext(0);
    ASSERT_EQ(SceneNumber, 7);
    ASSERT_EQ(ScriptCallStack[0].RetPc, 34u);
    SaveScreen();
    ASSERT_EQ(ReadBytes(SlotFile(1)).size(), 350577u);
    ScriptCallStack[0].RetPc = 0;
    LoadCommand(1);
    ASSERT_EQ(LoadPending, 1u);
    SUB_Loading();
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_EQ(Quitting, 0u);
    EXPECT_EQ(LoadFinished, 1u);
    EXPECT_EQ(SceneNumber, 7);
    EXPECT_EQ(ScriptPc, 2u);
    EXPECT_EQ(ScriptCallStack[0].RetPc, 34u);
}

TEST_F(SaveLoading, ASlotChangedBeforeTheSecondHalfIsNotLoadedHalf) {
    const char* names[] = {"removed", "cut short", "grown"};
    for (int k = 0; k < 3; k++) {
        Quitting = ForcedQuit = 0;
        AskBeforeQuit = 1;
        SaveGame();
        LoadCommand(1);
        ASSERT_EQ(LoadPending, 1u) << names[k];
        std::vector<u8> f = ReadBytes(SlotFile(1));
        if (k == 0) std::remove(SlotFile(1).c_str());
        if (k == 1) f.resize(350577 - 1);
        if (k == 2) f.push_back(0);
        if (k) WriteBytes(SlotFile(1), f);
        IntVars[5] = 777;
        SUB_Loading();
        ExpectFatal("ERROR : SUB_Loading : " + SlotPathText(1) + "を読み込めません｡");
        EXPECT_EQ(IntVars[5], 777) << names[k];
    }
}

// ---- what a load and the title keep ---------------------------------------------------------------

TEST_F(SaveLoading, ALoadTakesTheSavedBankAndStacksAndClearsTheScratchBank) {
    for (u32 v = 0; v < INTVAR_COUNT; v++) IntVars[v] = (i32)v;
    SUB_ScenePush(0, 5, 2);
    SUB_CallPush(0, 100);
    SUB_CallPush(1, 44);  // the system scene's half
    SaveGame();
    for (u32 v = 0; v < INTVAR_COUNT; v++) IntVars[v] = -(i32)v;
    SUB_CallPop(0);
    SUB_ScenePush(0, 6, 20);
    LoadCommand(1);
    SUB_Loading();
    ASSERT_EQ(LoadFinished, 1u);
    for (u32 v = 0; v < 10000; v++) ASSERT_EQ(IntVars[v], (i32)v) << v;
    for (u32 v = 10000; v < 20000; v++) ASSERT_EQ(IntVars[v], -(i32)v) << "the persistent bank stays: " << v;
    for (u32 v = 20000; v < INTVAR_COUNT; v++) ASSERT_EQ(IntVars[v], 0) << v;
    EXPECT_EQ(SceneNumber, 6);
    EXPECT_EQ(ScriptPc, 9u);
    EXPECT_EQ(SceneStack[0].Scene, 5);
    EXPECT_EQ(SceneStack[0].Pc, 2u);
    EXPECT_EQ(SceneStack[1].Pc, 0u);
    EXPECT_EQ(ScriptCallStack[0].RetPc, 100u);
    EXPECT_EQ(ScriptCallStack[0].RetPc2nd, 44u);
    // The scenario waits for the end of the load screen.
    EXPECT_NE(SYS_ScenarioBusy(), 0);
}

TEST_F(SaveLoading, TheTitleKeepsTheFirstTwoBanksAndTheStacks) {
    SceneNumber = 6;
    ASSERT_TRUE(SUB_LoadScene(0));
    for (u32 v = 0; v < INTVAR_COUNT; v++) IntVars[v] = (i32)v + 1;
    SUB_ScenePush(0, 6, 9);
    TimeWait = TimeWaitRec{1, 100000, NowMs, 1};
    MainWait = 1;
    TitleTransition = 2;
    OS_EnterCriticalSection(&GameLock);
    TitleRequest = 1;
    OS_LeaveCriticalSection(&GameLock);
    ASSERT_TRUE(Frames([] { return TitlePending == 0 && TitleFadeIn == 0 && SceneNumber == 5; }));
    for (u32 v = 0; v < 20000; v++) ASSERT_EQ(IntVars[v], (i32)v + 1) << v;
    for (u32 v = 20000; v < INTVAR_COUNT; v++) ASSERT_EQ(IntVars[v], 0) << v;
    EXPECT_EQ(SceneStack[0].Scene, 6);
    EXPECT_EQ(SceneStack[0].Pc, 9u);
    EXPECT_EQ(MainWait, 0u);
    EXPECT_EQ(TitleRequest, 0u);
    EXPECT_EQ(ImageSlot[513].Present, 0u) << "the overlay is gone";
}

TEST_F(SaveLoading, ALoadLeavesTheBacklogAndDropsTheChoiceAndThePage) {
    SaveGame();
    // The live page, two pages back in the backlog, a choice waiting.
    Play(7, [] {
        Code c;
        Msg(c, Text("A"));
        WaitPage(c, 1);
        Msg(c, Text("B"));
        return WaitPage(c, 2).op(0x08).imm32(600000);
    }());
    Steps(2);
    SUB_PageNext();
    Steps(2);
    OS_EnterCriticalSection(&GameLock);
    SUB_BacklogBack();
    OS_LeaveCriticalSection(&GameLock);
    ASSERT_EQ(BacklogActive, 1u);
    ChoiceActive = ChoiceImagesInUse = 1;
    u16 pushed = BacklogIndex;
    LoadCommand(1);
    SUB_Loading();
    EXPECT_EQ(BacklogActive, 0u);
    EXPECT_EQ(ChoiceActive, 0u);
    EXPECT_EQ(ChoiceImagesInUse, 0u);
    EXPECT_EQ(PageHasText, 0u);
    EXPECT_EQ(PageWait, 0u);
    EXPECT_EQ(MsgTextWait, 0u);
    EXPECT_NE(BacklogIndex, pushed) << "the live page went into the backlog";
}

// ---- the overlay and the sounds ---------------------------------------------------------------------

TEST_F(SaveLoading, TheOverlayIsPlainWhiteOrBlackByNameOrAPicture) {
    struct Case {
        const char* name;
        i64 pixel;  // -1: a picture is loaded
    };
    const Case cases[] = {{"WHITE", 0xFFFFFFFF}, {"white", 0xFFFFFFFF}, {"White", 0xFFFFFFFF},
                          {"black", 0},          {"WHITEX", -1},        {"BLACK ", -1}};
    for (const Case& k : cases) {
        snprintf(TitleOverlayName, sizeof TitleOverlayName, "%s", k.name);
        TitleTransition = 1;
        Quitting = 0;
        SUB_ReturnTitle();
        const ImageSlotRec& s = ImageSlot[513];
        if (k.pixel >= 0) {
            EXPECT_TRUE(HL_TakeMessageBoxes().empty()) << k.name;
            ASSERT_EQ(s.Present, 1u) << k.name;
            EXPECT_EQ(s.Shown, 1u);
            EXPECT_EQ(s.Width, 640);
            EXPECT_EQ(s.Height, 480);
            EXPECT_EQ(s.Pixels[0], (u32)k.pixel) << k.name;
            EXPECT_EQ(s.Pixels[640 * 480 - 1], (u32)k.pixel) << k.name;
            EXPECT_EQ(LayerState[256].TransType, TRANS_FADE);
            EXPECT_EQ(LayerState[256].TransDuration, 500u);
            EXPECT_EQ(ScreenFadeTime, 500u);
        } else {
            // No such picture: the loader's own message.
            std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
            ASSERT_EQ(boxes.size(), 1u) << k.name;
            EXPECT_EQ(boxes[0].text, std::string("ERROR : DISP_LoadBpx : ") + BpxFolder + k.name + ".bpxを読み込めません｡");
        }
        TitlePending = 0;
    }
}

TEST_F(SaveLoading, SoundsFadeOverTheFadeTimeOrStopAtOnceWithoutOne) {
    SaveGame();
    for (u8 preset : {1, 2}) {
        for (SndChannel& c : SndChannels) c.StopRequest = c.FadeOutRequest = c.FadeTimeRequest = 0;
        LoadCommand(1, "BLACK", preset);
        for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
            const SndChannel& c = SndChannels[k];
            if (preset == 1) {
                EXPECT_TRUE(c.FadeOutRequest == 1 && c.FadeTimeRequest == 500 && c.StopRequest == 0) << k;
            } else {
                EXPECT_TRUE(c.StopRequest == 1 && c.FadeOutRequest == 0) << k;
            }
        }
        // The second half waits for the fade time, then runs.
        u32 start = NowMs;
        ASSERT_TRUE(Frames([] { return LoadPending == 0; }));
        EXPECT_GE(NowMs - start, preset == 1 ? 500u : 0u);
        EXPECT_LE(NowMs - start, preset == 1 ? 600u : 50u);
        SUB_EndSystemScene();
        ASSERT_TRUE(Frames([] { return LoadFadeIn == 0; }));
    }
}

// ---- the end of the load screen ---------------------------------------------------------------------

TEST_F(SaveLoading, TheEndOfTheLoadScreenFadesIntoTheLoadedGameOrResetsTheOverlay) {
    // No load on this screen: the overlay layer is reset.
    ImageSlot[512].Present = 1;
    LayerState[256].Initialised = 1;
    LayerState[140].Initialised = 1;
    SnapshotReady = 1;
    SysSceneActive = 1;
    Scene(9002, Code().op(0x05));
    SceneNumber2nd = 9002;
    ASSERT_TRUE(SUB_LoadScene(1));
    ScriptPc2nd = 2;
    SUB_StepContext(1);
    EXPECT_EQ(SysSceneActive, 0u);
    EXPECT_EQ(SnapshotReady, 0u);
    EXPECT_EQ(SysScriptLoaded, 0u);
    EXPECT_EQ(ImageSlot[512].Present, 0u);
    EXPECT_EQ(LayerState[256].Initialised, 0u);
    EXPECT_EQ(LayerState[140].Initialised, 0u) << "the system layers are cleared";
    EXPECT_EQ(LoadFadeIn, 0u);

    // After a load: the overlay goes out with the load's preset, and the
    // frame loop removes it once the fade time has passed.
    SaveGame();
    LoadCommand(1, "BLACK", 1);
    ASSERT_TRUE(Frames([] { return LoadPending == 0; }));
    ASSERT_EQ(LoadFinished, 1u);
    ASSERT_TRUE(Frames([] { return SysSceneActive == 0; }));
    EXPECT_EQ(LoadFinished, 0u);
    EXPECT_EQ(LoadFadeIn, 1u);
    EXPECT_EQ(ImageSlot[513].Outgoing, 1u);
    EXPECT_EQ(LayerState[256].TransType, TRANS_FADE);
    u32 start = NowMs;
    ASSERT_TRUE(Frames([] { return LoadFadeIn == 0; }));
    EXPECT_GE(NowMs - start, 500u);
    EXPECT_EQ(ImageSlot[513].Present, 0u);
    EXPECT_EQ(FullRedraw, 1u) << "the game under the overlay is composed again";
}

TEST_F(SaveLoading, ALoadWithoutALoadScreenGoesOnAsIfItHadEnded) {
    SaveGame();
    // The load command run by the scenario, no system scene running.
    Play(5, Code().op(0xc3).imm16(1).str("BLACK").imm8(2).op(0x08).imm32(600000));
    Steps(1);
    ASSERT_EQ(LoadPending, 1u);
    ASSERT_TRUE(Frames([] { return LoadPending == 0; }));
    EXPECT_EQ(LoadFinished, 0u);
    EXPECT_EQ(LoadFadeIn, 1u);
    ASSERT_TRUE(Frames([] { return LoadFadeIn == 0; }));
    EXPECT_EQ(SceneNumber, 6);
    EXPECT_GT(ScriptPc, 9u) << "the loaded game runs on";
}

}  // namespace
