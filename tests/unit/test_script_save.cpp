// Save slots: the snapshot taken on entering the save screen (the file's
// size for every thumbnail kind, the thumbnail's pixels from a known back
// buffer, the resume point of the page on screen), the slot written aside
// and renamed so that a failed write leaves the old slot whole, the slot
// query and the thumbnail commands.
#include <errno.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "save_fixture.h"

namespace {

// ---- sizes and thumbnails ---------------------------------------------------------------------

struct KindCase {
    const char* name;
    u8 code;
    u8 kind;
    u32 size;
};

class SlotSizes : public Slots, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SlotSizes, TheSlotFileHasTheSizeAndThumbnailOfItsKind) {
    const KindCase& k = GetParam();
    // A smaller kind first: the snapshot buffer grows for the larger one.
    Kind(4);
    SaveScreen();
    Kind(k.code);
    SaveScreen();
    std::vector<u8> f = ReadBytes(SlotFile(1));
    ASSERT_EQ(f.size(), k.size);
    EXPECT_EQ(memcmp(f.data(), "SAV", 3), 0);
    EXPECT_EQ(f[3], k.kind);
    EXPECT_EQ(SUB_SlotFileSize(k.kind), k.size);
    std::vector<u32> thumb(ThumbnailWidth * ThumbnailHeight);
    SUB_MakeThumbnail(k.kind, BackBuffer, thumb.data());
    EXPECT_EQ(memcmp(f.data() + 4, thumb.data(), ThumbnailBytes), 0) << "the thumbnail is stored as made";
    const u8 stamp[7] = {0x07, 0xE8, 12, 31, 23, 58, 59};
    EXPECT_EQ(memcmp(f.data() + 4 + ThumbnailBytes, stamp, 7), 0) << "the local time of the save";
}

const KindCase KindCases[] = {
    {"Kind1", 1, 1, 350577},   {"Kind2", 2, 2, 120177}, {"Kind3", 3, 3, 62577},       {"Kind4", 4, 4, 48177},
    {"Kind5", 5, 5, 188577},   {"Kind0", 0, 0, 1272177}, {"OtherCode", 9, 0, 1272177},
};
INSTANTIATE_TEST_SUITE_P(ThumbnailKinds, SlotSizes, ::testing::ValuesIn(KindCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

TEST_F(Slots, AveragedThumbnailsAverageEachChannelOfTheirBlock) {
    std::vector<u32> out(320 * 240);
    for (u32 kind = 1; kind <= 4; kind++) {
        const u32 b = 1u << kind, w = 640 / b, h = 480 / b;
        SUB_MakeThumbnail(kind, BackBuffer, out.data());
        for (u32 r = 0; r < h; r++)
            for (u32 c = 0; c < w; c++) {
                u32 sum[3] = {};
                for (u32 y = 0; y < b; y++)
                    for (u32 x = 0; x < b; x++)
                        for (u32 ch = 0; ch < 3; ch++) sum[ch] += BackBuffer[(r * b + y) * 640 + c * b + x] >> (8 * ch) & 0xFF;
                u32 want = (sum[2] / (b * b)) << 16 | (sum[1] / (b * b)) << 8 | sum[0] / (b * b);
                ASSERT_EQ(out[r * w + c], want) << "kind " << kind << " pixel " << c << "," << r;
            }
    }
    // The worked cases: kind 3's pixel (1, 0) is the 8 by 8 block from (8, 0),
    // kind 1's pixel (1, 0) the 2 by 2 block from (2, 0).
    SUB_MakeThumbnail(3, BackBuffer, out.data());
    EXPECT_EQ(out[1] >> 16 & 0xFF, (8u + 15u) / 2) << "red is x";
    SUB_MakeThumbnail(1, BackBuffer, out.data());
    EXPECT_EQ(out[1] >> 16 & 0xFF, (2u + 3u) / 2);
}

TEST_F(Slots, TheSampledThumbnailTakesEveryPixelWholeInBottomUpRows) {
    std::vector<u32> out(220 * 165);
    SUB_MakeThumbnail(5, BackBuffer, out.data());
    EXPECT_EQ(out[1 * 220 + 1], BackBuffer[2 * 640 + 2]) << "(1, 1) is the back buffer's (2, 2)";
    EXPECT_EQ(out[164 * 220 + 219], BackBuffer[(164 * 480 / 165) * 640 + 219 * 640 / 220]);
    EXPECT_EQ(out[0] >> 24, 0x80u) << "sampling keeps the alpha byte";
    std::vector<u32> copy(640 * 480);
    SUB_MakeThumbnail(0, BackBuffer, copy.data());
    EXPECT_EQ(memcmp(copy.data(), BackBuffer, copy.size() * 4), 0);
}

// ---- the resume point ---------------------------------------------------------------------------

// The page on screen when the save screen is entered, built by the frame
// loop from a scene; the resume offset that the snapshot keeps.
TEST_F(Slots, TheResumePointRebuildsThePageOnScreen) {
    struct Case {
        const char* name;
        std::function<Code(u32*)> scene;  // fills the expected offset; 0 for the program counter
    };
    const Case cases[] = {
        {"a page with a name",
         [](u32* at) {
             Code c;
             c.setvar(20000).movi(1);
             *at = c.here();
             Speaker(c, Text("N"), Text("T"));
             return WaitPage(c, 1);
         }},
        {"a page with text only",
         [](u32* at) {
             Code c;
             *at = c.here();
             Msg(c, Text("T"));
             return WaitPage(c, 1);
         }},
        {"a choice",
         [](u32* at) {
             Code c;
             c.op(0x08).imm32(0);
             *at = c.here();
             return c.setvar(20010).op(0x28).r8(2).r8(10).str("A").str("B");
         }},
        {"nothing on screen",
         [](u32* at) {
             Code c;
             c.op(0x08).imm32(600000);
             *at = 0;
             return c;
         }},
    };
    for (const Case& k : cases) {
        u32 at = 0;
        Play(5, k.scene(&at));
        PageWait = ChoiceActive = PageHasName = PageHasText = 0;
        ASSERT_TRUE(Frames([] { return PageWait || ChoiceActive || TimeWait.Active; })) << k.name;
        OS_EnterCriticalSection(&GameLock);
        SaveRequest = 1;
        OS_LeaveCriticalSection(&GameLock);
        SYS_GameFrame();
        ASSERT_EQ(SysSceneActive, 1u) << k.name;
        EXPECT_EQ(SnapshotResumePc(), at ? at : ScriptPc) << k.name;
        for (int n = 0; n < 10 && SysSceneActive; n++) SYS_GameFrame();
        ASSERT_EQ(SysSceneActive, 0u) << k.name;
        ChoiceActive = 0;
    }
}

TEST_F(Slots, AResumePointOfAnotherSceneIsNotUsed) {
    // Scene 5 shows a name and calls scene 6 with the page still on screen.
    Code five;
    Speaker(five, Text("N"), Text("T"));
    five.op(0x33).imm16(6);
    Scene(6, Code().op(0x08).imm32(600000));
    Play(5, five);
    ASSERT_TRUE(Frames([] { return SceneNumber == 6 && TimeWait.Active; }));
    EXPECT_EQ(PageHasName, 1u);
    EXPECT_EQ(LastNameScene, 5);
    EXPECT_EQ(SUB_ResumePc(), ScriptPc);
}

// ---- writing a slot ------------------------------------------------------------------------------

struct FaultCase {
    const char* name;
    HL_FileOp op;
    int error;
};

class SlotFaults : public Slots, public ::testing::WithParamInterface<FaultCase> {};

int Fail(void* context, HL_FileOp op, const char*) {
    const FaultCase* k = (const FaultCase*)context;
    return op == k->op ? k->error : 0;
}

TEST_P(SlotFaults, AWriteThatFailsLeavesTheOldSlotWholeAndSaysNothing) {
    Kind(4);
    IntVars[5] = 1111;
    SaveScreen();
    const std::vector<u8> before = ReadBytes(SlotFile(1));
    ASSERT_EQ(before.size(), 48177u);
    IntVars[5] = 2222;
    if (!GetParam().op) chmod(SlotFile(1).c_str(), 0444);
    HL_SetFileFault(Fail, (void*)&GetParam());
    SaveScreen();
    HL_SetFileFault(nullptr, nullptr);
    chmod(SlotFile(1).c_str(), 0644);
    EXPECT_TRUE(ReadBytes(SlotFile(1)) == before) << "the old slot is whole";
    for (const std::string& name : SaveFolderFiles())
        EXPECT_TRUE(name == "SAVE0001.SAV" || name.rfind("SAVE0001.SAV", 0) != 0) << "left beside it: " << name;
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_EQ(Quitting, 0u);
    // The next save that can be written replaces it.
    SaveScreen();
    EXPECT_FALSE(ReadBytes(SlotFile(1)) == before);
}

const FaultCase FaultCases[] = {
    {"ReadOnlyFolder", HL_FOP_CREATE, EROFS},
    {"FullDisk", HL_FOP_WRITE, ENOSPC},
    {"FlushFails", HL_FOP_SYNC, EIO},
    {"RenameFails", HL_FOP_RENAME, EACCES},
    {"ReadOnlySlot", (HL_FileOp)0, 0},  // the user made the slot file read-only
};
INSTANTIATE_TEST_SUITE_P(WriteFaults, SlotFaults, ::testing::ValuesIn(FaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(Slots, NothingIsSavedOutsideTheSaveScreen) {
    Kind(4);
    SaveScreen();
    std::remove(SlotFile(1).c_str());
    // The screen has ended: no snapshot to write.
    Play(5, Code().op(0xc1).imm16(1));
    Steps(1);
    EXPECT_TRUE(ReadBytes(SlotFile(1)).empty());
    // A save request waiting: the snapshot is not taken yet.
    SnapshotReady = 1;
    SaveRequest = 1;
    Play(5, Code().op(0xc1).imm16(1));
    Steps(1);
    EXPECT_TRUE(ReadBytes(SlotFile(1)).empty());
}

// ---- the slot query and the thumbnails ---------------------------------------------------------------

TEST_F(Slots, TheSlotQueryReportsTheDateOrAllZeros) {
    Kind(3);
    SaveScreen();
    // Slot 1 exists, slot 2 does not; the variables are set before.
    for (u32 v = 100; v < 114; v++) IntVars[v] = -5;
    Play(5, Code()
                .op(0xc4).imm16(1).r16(100).r16(101).r16(102).r16(103).r16(104).r16(105).r16(106)
                .op(0xc4).imm16(2).r16(107).r16(108).r16(109).r16(110).r16(111).r16(112).r16(113));
    SkipSleep = 0;
    Steps(2);
    EXPECT_EQ(SkipSleep, 1u);
    const i32 want[14] = {1, 2024, 12, 31, 23, 58, 59, 0, 0, 0, 0, 0, 0, 0};
    for (u32 k = 0; k < 14; k++) EXPECT_EQ(IntVars[100 + k], want[k]) << k;
    // Another thumbnail size reads its stamp where the current kind's would be.
    Kind(4);
    Play(5, Code().op(0xc4).imm16(1).r16(100).r16(101).r16(102).r16(103).r16(104).r16(105).r16(106));
    Steps(1);
    std::vector<u8> f = ReadBytes(SlotFile(1));
    EXPECT_EQ(IntVars[101], (i32)(f[4 + 4800] << 8 | f[4 + 4801]));
    // A slot too short to hold the stamp of the current kind reads as missing.
    f.resize(4 + 4800 + 6);
    WriteBytes(SlotFile(1), f);
    Play(5, Code().op(0xc4).imm16(1).r16(100).r16(101).r16(102).r16(103).r16(104).r16(105).r16(106));
    Steps(1);
    for (u32 k = 0; k < 7; k++) EXPECT_EQ(IntVars[100 + k], 0) << k;
}

TEST_F(Slots, ThumbnailCommandsPutTheSlotsThumbnailIntoTheLayer) {
    Kind(3);
    SaveScreen();
    std::vector<u8> f = ReadBytes(SlotFile(1));
    // THUMBDISP2 slot 1, layer 140 (index operand 140), at 30, 40, preset 0.
    Play(5, Code().op(0xc8).imm16(1).imm8(140).imm32(30).imm32(40).imm8(0));
    Steps(1);
    const LayerStateRec& l = LayerState[140];
    EXPECT_EQ(l.Initialised, 1u);
    EXPECT_EQ(l.Width, 80);
    EXPECT_EQ(l.Height, 60);
    const ImageSlotRec& s = ImageSlot[281];
    ASSERT_EQ(s.Present, 1u);
    EXPECT_EQ(s.Shown, 1u) << "committed at once";
    EXPECT_EQ(s.HasAlpha, 0u);
    EXPECT_EQ(s.SubW, 80);
    EXPECT_EQ(s.SubH, 60);
    EXPECT_EQ(s.PosX, 30);
    EXPECT_EQ(s.PosY, 40);
    EXPECT_EQ(memcmp(s.Pixels, f.data() + 4, 80 * 60 * 4), 0);
    EXPECT_EQ(ScriptYield, 1u);
    // THUMBLOAD1 waits for the layer's commit.
    Play(5, Code().op(0xc5).imm16(1).imm8(141).imm8(0));
    Steps(1);
    EXPECT_EQ(ImageSlot[283].Present, 1u);
    EXPECT_EQ(ImageSlot[283].Shown, 0u);
    EXPECT_EQ(LayerState[141].CommitPending, 1u);
}

TEST_F(Slots, AThumbnailThatCannotBeReadEndsTheGameNamingItsCommand) {
    Kind(3);
    struct Case {
        const char* routine;
        Code code;
    };
    const Case cases[] = {
        {"CMD_THUMBLOAD1", Code().op(0xc5).imm16(7).imm8(140).imm8(0)},
        {"CMD_THUMBLOAD2", Code().op(0xc6).imm16(7).imm8(140).imm32(0).imm32(0).imm8(0)},
        {"CMD_THUMBDISP1", Code().op(0xc7).imm16(7).imm8(140).imm8(0)},
        {"CMD_THUMBDISP2", Code().op(0xc8).imm16(7).imm8(140).imm32(0).imm32(0).imm8(0)},
    };
    for (const Case& k : cases) {
        Quitting = ForcedQuit = 0;
        AskBeforeQuit = 1;
        Play(5, k.code);
        Steps(1);
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << k.routine;
        EXPECT_EQ(boxes[0].text, std::string("ERROR : ") + k.routine + " : " + SaveFolder + "SAVE0007.SAVを読み込めません｡");
        EXPECT_EQ(boxes[0].caption, "GAME");
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0) << k.routine;
        EXPECT_EQ(ImageSlot[281].Present, 0u) << "nothing half read is shown";
    }
}

}  // namespace
