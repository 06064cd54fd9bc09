// Serial images and cel animation commands: the frames laid out in the
// serial buffer from real picture files, the failure path of a missing or
// broken frame, the play lists armed for the commit or played at once, the
// stop, and hostile lists.
#include "layer_commands_fixture.h"

namespace {

class Serial : public LayerCommands {
   protected:
    void SetUp() override {
        LayerCommands::SetUp();
        // Three frames told apart by their sizes: a plain 4 by 3, a 3 by 2
        // part of an 8 by 6 canvas stored raw, and a clear 5 by 2.
        WriteBytes(std::string(BpxFolder) + "A01.bpx", PlainPicture(4, 3));
        std::vector<u8> raw(3 * 2 * 4);
        for (u32 i = 0; i < raw.size(); i++) raw[i] = (u8)(0x40 + i);
        WriteBytes(std::string(BpxFolder) + "A02.bpx", BpxFile(1, 8, 6, 2, 1, 3, 2, raw));
        WriteBytes(std::string(BpxFolder) + "A03.bpx", BpxFile(6, 5, 2, 0, 0, 5, 2));
    }
    static Code& Names(Code& c, const std::vector<const char*>& names) {
        c.r16((u16)names.size());
        for (const char* n : names) c.str(n);
        return c;
    }
    // SERIALBPX of the three frames into layer, at x, y.
    static Code Frames(u16 layer, i32 x = 7, i32 y = 9) {
        Code c;
        c.op(0x98).imm8((u8)layer).imm32((u32)x).imm32((u32)y);
        return Names(c, {"A01", "A02", "A03"});
    }
    // A list of (frame, end) entries after an opcode and its layer.
    static Code List(u16 op, u16 layer, const std::vector<std::pair<u16, u32>>& entries) {
        Code c;
        c.op(op).imm8((u8)layer).r16((u16)entries.size());
        for (auto& e : entries) c.imm16(e.first).imm32(e.second);
        return c;
    }
    // The commands of one piece of code after those of another.
    static void Append(Code& to, const Code& from) {
        std::vector<u8> b = from.bytes();
        to.raw(std::vector<u8>(b.begin() + 2, b.end()));
    }
    // The decoded pixels of a file, as the ordinary loader leaves them.
    std::vector<u32> Decoded(const char* name) {
        std::vector<u8> file = ReadBytes(std::string(BpxFolder) + name + ".bpx");
        EXPECT_EQ(DISP_TakePicture(500, &UnpackGameParams, file.data(), (u32)file.size()), (u32)BPX_OK);
        const ImageSlotRec& s = ImageSlot[500];
        return std::vector<u32>(s.Pixels, s.Pixels + (size_t)s.SubW * s.SubH);
    }
    static std::vector<u32> FramePixels(u16 layer, u32 f, u32 n) {
        const u32* p = (const u32*)L(layer).FramePixels[f];
        return std::vector<u32>(p, p + n);
    }
    // The width of the picture a slot shows (each frame has its own).
    static i32 ShownWidth(u16 slot) { return S(slot).Width; }
    static void StepAt(u16 layer, u32 t) {
        NowMs = 5000 + t;
        CurLayer = layer;
        DISP_StepEffects();
    }
    void ExpectMissing(const std::string& name) {
        auto boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "ERROR : CMD_SERIALBPX : " + std::string(BpxFolder) + name + ".bpxがありません｡");
        EXPECT_EQ(boxes[0].caption, "Title");
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0 && PageHasName == 0 && PageHasText == 0);
        OS_MSG m;
        ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
        EXPECT_EQ(m.message, (u32)WM_CLOSE);
    }
};

// ---- the serial image ------------------------------------------------------------------------

TEST_F(Serial, TheFramesLieOneAfterAnotherInTheSerialBuffer) {
    for (u32 context = 0; context < 2; context++) {
        SCOPED_TRACE(context);
        DISP_ResetGlobals();
        LayerStateRec& l = L(4);
        l.Page = 1;
        Picture(9);
        S(9).Shown = 1;
        RunIn(context, Frames(4));
        EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
        EXPECT_EQ(l.SerialSlot, 8) << "the page that is not shown";
        EXPECT_TRUE(S(8).PosX == 7 && S(8).PosY == 9);
        EXPECT_EQ(l.SerialBound, 1u);
        ASSERT_EQ(l.SerialAllocated, 1u);
        EXPECT_GE(l.SerialSize, 64u + 40 + 56);
        EXPECT_EQ(std::vector<u32>(l.FrameBytes, l.FrameBytes + 4), (std::vector<u32>{16 + 48, 16 + 24, 16 + 40, 0}));
        EXPECT_EQ(l.FrameData[0], l.SerialBuffer);
        EXPECT_EQ(l.FrameData[1], l.SerialBuffer + 64);
        EXPECT_EQ(l.FrameData[2], l.SerialBuffer + 104);
        EXPECT_EQ(l.FrameHeader[1], l.FrameData[1] + 3);
        EXPECT_EQ(l.FramePixels[1], l.FrameData[1] + 16);
        EXPECT_EQ(l.FrameHeader[1][0], 1) << "the file's header";
        EXPECT_EQ(FramePixels(4, 0, 12), Decoded("A01"));
        EXPECT_EQ(FramePixels(4, 1, 6), Decoded("A02"));
        EXPECT_EQ(FramePixels(4, 2, 10), std::vector<u32>(10, 0));
        EXPECT_FALSE(DISP_FrameLoaded(4, 3));
    }
}

TEST_F(Serial, ASmallerSetReusesTheBufferAndDropsTheFramesBeyondIt) {
    LayerStateRec& l = L(4);
    RunIn(0, Frames(4));
    u8* buffer = l.SerialBuffer;
    Code c;
    c.op(0x98).imm8(4).imm32(0).imm32(0);
    RunIn(0, Names(c, {"A02"}));
    EXPECT_EQ(l.SerialBuffer, buffer);
    EXPECT_EQ(l.FrameBytes[0], 40u);
    EXPECT_TRUE(DISP_FrameLoaded(4, 0));
    EXPECT_FALSE(DISP_FrameLoaded(4, 1));
    EXPECT_FALSE(DISP_FrameLoaded(4, 2));
}

TEST_F(Serial, NoFramesBindAnEmptySerialImage) {
    LayerStateRec& l = L(4);
    Code c;
    c.op(0x98).imm8(4).imm32(0).imm32(0);
    RunIn(0, Names(c, {}));
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(l.SerialBound, 1u);
    EXPECT_EQ(l.SerialSlot, 9);
    EXPECT_FALSE(DISP_FrameLoaded(4, 0));
}

TEST_F(Serial, AMissingFrameEndsTheProgramNamingItsFile) {
    LayerStateRec& l = L(4);
    Code c;
    c.op(0x98).imm8(4).imm32(0).imm32(0);
    RunIn(0, Names(c, {"A01", "NONE", "A03"}));
    ExpectMissing("NONE");
    EXPECT_EQ(l.SerialBound, 0u) << "nothing is shown";
}

TEST_F(Serial, BrokenAndOutsideFramesTakeTheSamePath) {
    // A placed part off its canvas, a name leaving the folder, a mask, a
    // file shorter than its header.
    WriteBytes(std::string(BpxFolder) + "OFF.bpx", BpxFile(0, 4, 3, 10, 0, 2, 1, std::vector<u8>(6, 1)));
    WriteBytes(dir_ + "/OUT.bpx", PlainPicture(4, 3));
    WriteBytes(std::string(BpxFolder) + "MASK.bpx", FlatMask(3));
    WriteBytes(std::string(BpxFolder) + "TINY.bpx", {'B', 'P', 'X', 0, 0});
    for (const char* name : {"OFF", "../OUT", "MASK", "TINY"}) {
        SCOPED_TRACE(name);
        Restart();
        DISP_ResetGlobals();
        Code c;
        c.op(0x98).imm8(4).imm32(0).imm32(0);
        WriteScene(2, Names(c, {"A01", name}));
        Load(0, 2);
        Run(0);
        ExpectMissing(name);
        EXPECT_FALSE(DISP_FrameLoaded(4, 1));
    }
}

TEST_F(Serial, MoreFramesThanThePathTableIsRefusedWhole) {
    LayerStateRec& l = L(4);
    S(9).PosX = 3;
    std::vector<const char*> names(SERIAL_FRAMES_MAX + 1, "NONE");
    Code c;
    c.op(0x98).imm8(4).imm32(100).imm32(100);
    EXPECT_EQ(RunIn(0, Names(c, names)), 1u);
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u) << "no file was looked for";
    EXPECT_EQ(l.SerialBound | l.SerialAllocated, 0u);
    EXPECT_EQ(S(9).PosX, 3);
}

// ---- play lists ------------------------------------------------------------------------------------

TEST_F(Serial, AnArmedOneShotPlaysFromTheCommitAndKeepsItsLastFrame) {
    LayerStateRec& l = L(4);
    Picture(8);
    S(8).Shown = 1;
    Code all;
    Append(all, Frames(4));
    Append(all, List(0x99, 4, {{1, 100}, {2, 250}}));
    all.op(0x73).imm8(4).imm8(0).op(0x70).r8(5).raw({0, 0, 0, 0, 1});
    RunIn(0, all);
    EXPECT_TRUE(l.AnimRunning && !l.AnimLoop && l.AnimStartTime == 5000);
    EXPECT_EQ(l.AnimStartPending, 0u);
    EXPECT_EQ(S(9).Shown, 1u) << "the frames' page comes in";
    EXPECT_EQ(ShownWidth(9), 4) << "frame 0 at the start";
    StepAt(4, 100);
    EXPECT_EQ(ShownWidth(9), 4);
    StepAt(4, 101);
    EXPECT_EQ(ShownWidth(9), 5) << "entry 1: frame 2";
    StepAt(4, 250);
    EXPECT_EQ(ShownWidth(9), 5);
    StepAt(4, 251);
    EXPECT_EQ(l.AnimRunning | l.SerialBound, 0u);
    EXPECT_EQ(S(9).Present, 1u);
    EXPECT_EQ(ShownWidth(9), 5) << "frame 2 stays, as the slot's own picture";
    EXPECT_EQ(S(9).Pixels, (u32*)(S(9).Buffer + 16));
}

TEST_F(Serial, ALoopPlayedAtOnceShowsEntry0AgainAfterItsCycle) {
    LayerStateRec& l = L(4);
    RunIn(0, Frames(4));
    l.TransType = TRANS_FADE;
    IntVars[20000] = 3;  // a variable's frame counts from 1: frame 2
    Code c;
    c.op(0x9c).imm8(4).r16(2).var(20000).imm32(100).imm16(1).imm32(200);
    RunIn(1, c);
    EXPECT_TRUE(l.AnimRunning && l.AnimLoop && l.AnimFrame == 0 && l.AnimStartTime == 5000);
    EXPECT_EQ(l.TransType, TRANS_CUT);
    EXPECT_EQ(std::vector<u16>(l.AnimFrameList, l.AnimFrameList + 2), (std::vector<u16>{2, 1}));
    EXPECT_EQ(std::vector<u32>(l.AnimEndTimes, l.AnimEndTimes + 3), (std::vector<u32>{100, 200, ANIM_LIST_END}));
    EXPECT_EQ(ShownWidth(9), 4) << "frame 0 in the page that is not shown";
    StepAt(4, 150);
    EXPECT_EQ(ShownWidth(9), 8);
    StepAt(4, 201);
    EXPECT_EQ(ShownWidth(9), 5) << "entry 0 again";
    EXPECT_EQ(l.AnimStartTime, 5200u);
}

TEST_F(Serial, AFrameFromAVariableHolding1IsFrame0) {
    LayerStateRec& l = L(4);
    IntVars[20003] = 1;
    Code c;
    c.op(0x9b).imm8(4).r16(1).var(20003, 9).imm32(50);
    RunIn(0, c);
    EXPECT_EQ(l.AnimFrameList[0], 0);
    EXPECT_EQ(l.AnimLoopStartPending, 1u);
    // And one holding 0 names frame 65535, which no serial image has.
    IntVars[20003] = 0;
    RunIn(0, c);
    EXPECT_EQ(l.AnimFrameList[0], 65535);
}

TEST_F(Serial, TheStopKeepsTheEntryThatPlays) {
    LayerStateRec& l = L(4);
    RunIn(0, Frames(4));
    // A one-shot list that has run out before the frame loop stepped it.
    RunIn(0, List(0x9a, 4, {{1, 100}, {2, 200}}));
    NowMs = 5000 + 900;
    RunIn(0, Code().op(0x9d).imm8(4));
    EXPECT_EQ(l.AnimRunning | l.AnimLoop | l.SerialBound, 0u);
    EXPECT_EQ(S(9).Present, 1u);
    EXPECT_EQ(ShownWidth(9), 5) << "the last entry's frame";
    // A looping one whose cycle has passed: entry 0.
    NowMs = 5000;
    RunIn(0, Frames(4));
    RunIn(0, List(0x9c, 4, {{1, 100}, {2, 200}}));
    NowMs = 5000 + 250;
    RunIn(0, Code().op(0x9d).imm8(4));
    EXPECT_EQ(ShownWidth(9), 8);
    EXPECT_EQ(l.AnimRunning | l.AnimLoop, 0u);
    // Without a running animation the stop reads its operand only.
    S(9).Width = 77;
    RunIn(0, Code().op(0x9d).imm8(4));
    EXPECT_EQ(ShownWidth(9), 77);
}

// ---- hostile lists ---------------------------------------------------------------------------------

TEST_F(Serial, ListsLongerThanTheTablesAreRefusedWhole) {
    LayerStateRec& l = L(4);
    RunIn(0, List(0x99, 4, {{1, 10}}));
    l.AnimStartPending = 0;
    std::vector<std::pair<u16, u32>> many(ANIM_LIST_MAX + 1, {2, 5});
    EXPECT_EQ(RunIn(0, List(0x99, 4, many)), 1u);
    EXPECT_EQ(l.AnimStartPending, 0u);
    EXPECT_EQ(l.AnimFrameList[0], 1);
    EXPECT_EQ(l.AnimEndTimes[1], ANIM_LIST_END);
    many.pop_back();
    RunIn(0, List(0x99, 4, many));
    EXPECT_EQ(l.AnimStartPending, 1u);
    EXPECT_EQ(l.AnimEndTimes[ANIM_LIST_MAX], ANIM_LIST_END);
}

TEST_F(Serial, FramesBeyondThoseLoadedAreNeverShown) {
    LayerStateRec& l = L(4);
    l.Initialised = 1, l.Width = 640, l.Height = 480, l.ViewX1 = 640, l.ViewY1 = 480;
    Code c;
    c.op(0x98).imm8(4).imm32(0).imm32(0);
    RunIn(0, Names(c, {"A02"}));
    RunIn(0, List(0x9a, 4, {{9, 100}, {0, 200}, {300, 300}}));
    EXPECT_EQ(ShownWidth(9), 8);
    for (u32 t = 0; t <= 400; t += 50) StepAt(4, t);
    EXPECT_EQ(l.AnimRunning, 0u);
    EXPECT_EQ(l.SerialBound, 1u) << "the last entry names no frame: nothing is kept";
    EXPECT_EQ(ShownWidth(9), 8);
    // The frame loop draws the slot from the serial buffer all the same.
    std::vector<u32> back(640 * 480);
    BackBuffer = back.data();
    S(9).Shown = 1;
    CurLayer = 4;
    CurSlot = 9;
    DISP_DrawLayer();
    EXPECT_NE(back[(size_t)(480 - 0 - 6 + 1) * 640 + 2], 0u);
    BackBuffer = nullptr;
}

}  // namespace
