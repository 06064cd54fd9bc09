// The text-input box commands (the records and requests they leave for the
// idle pass, and the boxes as the player sees them), the skip switch, the
// drawing and freezing switches and the release of unused memory.
#include "message_fixture.h"
#include "script/sub_boxes.h"

namespace {

// ---- the box records -------------------------------------------------------------------------

struct BoxCase {
    const char* name;
    void (*code)(Code& c);                 // the command with its operands
    u32 yield;                             // 1, or 2 for toggled
    void (*expect)(TextInputBox* text, TextInputBox* edit);  // the records afterwards, from all zero
};

// Compares the records field by field and leaves out Window, so a test using it says nothing about
// the window a box owns.
bool Same(const TextInputBox& a, const TextInputBox& b) {
    return a.NameIndex == b.NameIndex && a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && a.Right == b.Right &&
           a.Bottom == b.Bottom && a.CreateRequest == b.CreateRequest && a.DestroyRequest == b.DestroyRequest &&
           a.InUse == b.InUse && a.CheckRequest == b.CheckRequest && a.ResultVar == b.ResultVar &&
           a.CheckBusy == b.CheckBusy && a.ResetRequest == b.ResetRequest;
}

// Builds the record an accepted open command must leave. Right and Bottom are 16-bit sums and
// wrap: in EditBoxFromVariables y 65535 plus height 0x101 (257) is 65792, so Bottom is 256, while
// Right is 257 + 2 = 259.
void Rect(TextInputBox& b, u8 name, u16 x, u16 y, u16 w, u16 h) {
    b.NameIndex = name;
    b.X = x;
    b.Y = y;
    b.W = w;
    b.H = h;
    b.Right = (u16)(x + w);
    b.Bottom = (u16)(y + h);
    b.CreateRequest = b.InUse = 1;
}

// Each case runs three times: in the game's context, where the records must change as listed; in
// the system context, where they must stay zero; and once more with ScriptYield starting at 1,
// which tells a toggling command from a setting one.
class BoxCommands : public ScriptTest, public ::testing::WithParamInterface<BoxCase> {
   protected:
    // Runs the command in the context from a clean set of records; 1 when
    // the records are as the case expects.
    void RunIn(u32 context, bool expectChange) {
        const BoxCase& k = GetParam();
        // Both arrays are cleared before each run, because the comparison below covers all four
        // records and not just the one the command names.
        for (u32 i = 0; i < 2; i++) TextBoxes[i] = EditBoxes[i] = TextInputBox{};
        IntVars[40] = 0x0101;  // a box number from a variable: its low 8 bits
        Code c;
        k.code(c);
        WriteScene(9, c);
        Load(context, 9);
        ScriptYield = 0;
        Run(context);
        ASSERT_EQ(ScriptFault, 0u);
        // The program counter must stand exactly at the end of the scene. This proves that all
        // operands were read, even when the box or name number is refused or the command has no
        // effect in this context.
        EXPECT_EQ(Pc(context), Length(context));
        EXPECT_EQ(ScriptYield, 1u) << "from 0: one command sets or toggles it to 1";
        // The expected records start as zero as well, so a case with an empty expect function, or
        // a run in the system scene, demands that nothing was written.
        TextInputBox text[2] = {}, edit[2] = {};
        if (expectChange) k.expect(text, edit);
        for (u32 i = 0; i < 2; i++) {
            EXPECT_TRUE(Same(TextBoxes[i], text[i])) << "read-only box " << i;
            EXPECT_TRUE(Same(EditBoxes[i], edit[i])) << "editable box " << i;
        }
    }
};

TEST_P(BoxCommands, FillTheRecords) { RunIn(0, true); }

// In the system scene the operands are read from its own stream, and nothing else happens.
TEST_P(BoxCommands, DoNothingInTheSystemScene) { RunIn(1, false); }

// From 0, setting and toggling both give 1 and cannot be told apart. From 1, a setting command
// leaves 1 and a toggling one gives 0, so this test starts there.
TEST_P(BoxCommands, LeaveTheYieldAsTheirTableSays) {
    const BoxCase& k = GetParam();
    Code c;
    k.code(c);
    WriteScene(9, c);
    Load(0, 9);
    ScriptYield = 1;
    Step(0);
    EXPECT_EQ(ScriptYield, k.yield == 2 ? 0u : 1u);
}

// The limits appear in pairs: box 1 is accepted and box 2 refused, name 51 is accepted and name 52
// refused, result variable 20005 is accepted and 30000 refused. A refused command still yields as
// usual.
const BoxCase BoxCases[] = {
    {"EditBoxOpens", [](Code& c) { c.op(0x128).imm8(0).r8(3).imm16(100).imm16(200).imm16(160).imm16(24); }, 1,
     [](TextInputBox*, TextInputBox* e) { Rect(e[0], 3, 100, 200, 160, 24); }},
    {"EditBoxFromVariables",
     [](Code& c) { c.op(0x128).var(40).r8(51).var(40).imm16(65535).imm16(2).var(40); }, 1,
     [](TextInputBox*, TextInputBox* e) { Rect(e[1], 51, 0x101, 65535, 2, 0x101); }},
    {"EditBoxTwoIsNoBox", [](Code& c) { c.op(0x128).imm8(2).r8(3).imm16(1).imm16(2).imm16(3).imm16(4); }, 1,
     [](TextInputBox*, TextInputBox*) {}},
    {"EditBoxNameBeyondTheTable", [](Code& c) { c.op(0x128).imm8(0).r8(52).imm16(1).imm16(2).imm16(3).imm16(4); },
     1, [](TextInputBox*, TextInputBox*) {}},
    {"TextBoxOpens", [](Code& c) { c.op(0x12e).imm8(1).r8(7).imm16(10).imm16(20).imm16(30).imm16(40); }, 1,
     [](TextInputBox* t, TextInputBox*) { Rect(t[1], 7, 10, 20, 30, 40); }},
    {"EditBoxClose", [](Code& c) { c.op(0x12a).var(40); }, 1,
     [](TextInputBox*, TextInputBox* e) { e[1].DestroyRequest = 1; }},
    {"TextBoxClose", [](Code& c) { c.op(0x12f).imm8(0); }, 1,
     [](TextInputBox* t, TextInputBox*) { t[0].DestroyRequest = 1; }},
    {"TextBoxCloseThree", [](Code& c) { c.op(0x12f).imm8(3); }, 1, [](TextInputBox*, TextInputBox*) {}},
    {"CloseAll", [](Code& c) { c.op(0x129); }, 1,
     [](TextInputBox* t, TextInputBox* e) {
         // Closing all boxes marks every record, including those that were never opened; here all
         // four start out unused.
         for (u32 i = 0; i < 2; i++) t[i].DestroyRequest = e[i].DestroyRequest = 1;
     }},
    {"ResetAll", [](Code& c) { c.op(0x12b); }, 1,
     [](TextInputBox*, TextInputBox* e) { e[0].ResetRequest = e[1].ResetRequest = 1; }},
    {"ResetOne", [](Code& c) { c.op(0x12c).imm8(1); }, 1,
     [](TextInputBox*, TextInputBox* e) { e[1].ResetRequest = 1; }},
    {"Check", [](Code& c) { c.op(0x12d).imm8(0).r16(20005); }, 2,
     [](TextInputBox*, TextInputBox* e) {
         // The command notes only where the answer must go. The variable itself is written later,
         // in the idle pass.
         e[0].ResultVar = 20005;
         // CheckBusy is raised together with the request, so that the scenario counts as busy
         // until the answer has arrived.
         e[0].CheckRequest = e[0].CheckBusy = 1;
     }},
    {"CheckIntoNoVariable", [](Code& c) { c.op(0x12d).imm8(0).r16(30000); }, 2, [](TextInputBox*, TextInputBox*) {}},
};

// GoogleTest builds the test names from these strings, so a new case needs a unique name of
// letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BoxCommands, ::testing::ValuesIn(BoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the switches -------------------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    u16 opcode;
    // 1 when the command toggles ScriptYield, 0 when it sets it to 1.
    u32 toggled;
    // Puts the flags into a state the command has to change, or has to leave alone. The lambdas in
    // the table convert to plain function pointers only while they capture nothing.
    void (*before)();
    bool (*after)();
};

// Provides real memory for the layer cache and the back buffer, since the freeze command copies
// one into the other.
class Switches : public ScriptTest, public ::testing::WithParamInterface<SwitchCase> {
   protected:
    std::vector<u32> cache_, back_;
    void SetUp() override {
        ScriptTest::SetUp();
        cache_.assign(GAME_WIDTH * GAME_HEIGHT, 0);
        back_.assign(GAME_WIDTH * GAME_HEIGHT, 0);
        // The multiplier is odd, so each pixel gets a different 32-bit value. Only pixel 0 equals
        // the zeroed cache, so a missing, partial or shifted copy shows up in the comparison.
        for (u32 i = 0; i < back_.size(); i++) back_[i] = i * 2654435761u;
        LayerCache = cache_.data();
        BackBuffer = back_.data();
    }
    void TearDown() override {
        // The vectors own this memory and die with the fixture, so the globals must not keep
        // pointing at it.
        LayerCache = BackBuffer = nullptr;
        ScriptTest::TearDown();
    }
};

TEST_P(Switches, SetTheirFlags) {
    const SwitchCase& k = GetParam();
    WriteScene(9, Code().op(k.opcode));
    Load(0, 9);
    // Runs after Load, so that the command meets exactly the flags set here, whatever loading does
    // to them.
    k.before();
    ScriptYield = 1;
    Step(0);
    EXPECT_EQ(ScriptYield, k.toggled ? 0u : 1u);
    EXPECT_TRUE(k.after());
}

// Sets every flag that SkipOff must clear to a nonzero value, so that one it forgets fails the
// case.
void Skipping() {
    SkipAllowed = 1;
    RightHoldPending = 1;
    RightHoldStart = 1234;
    HoldSkip = SkipMode = 1;
}
// The exact opposite of what Recompose() tests: no redraw is asked for and both saved pictures
// count as good. A command that should recompose must change all three flags, and one that should
// not must leave them.
void Stale() {
    FullRedraw = 0;
    LayerCacheValid = WaitIconSaved = 1;
}
bool Recompose() { return FullRedraw == 1 && LayerCacheValid == 0 && WaitIconSaved == 0; }

const SwitchCase SwitchCases[] = {
    {"SkipOnAllows", 0x120, 1, [] { SkipAllowed = 0; }, [] { return SkipAllowed == 1u; }},
    {"SkipOffEndsEverySkip", 0x121, 1, Skipping,
     [] { return SkipAllowed == 0 && RightHoldPending == 0 && RightHoldStart == 0 && HoldSkip == 0 && SkipMode == 0; }},
    {"DrawOnRecomposes", 0x122, 0,
     [] {
         DrawEnabled = 0;
         Stale();
     },
     [] { return DrawEnabled == 1 && Recompose(); }},
    {"DrawOffOnlyStops", 0x123, 0, Stale,
     [] { return DrawEnabled == 0 && FullRedraw == 0 && LayerCacheValid == 1 && WaitIconSaved == 1; }},
    {"UnfreezeRecomposes", 0x124, 0,
     [] {
         ScreenLive = 0;
         Stale();
     },
     [] { return ScreenLive == 1 && Recompose(); }},
    {"FreezeKeepsTheBackBuffer", 0x125, 1,
     [] {
         // Freezing must reverse both flags: the cache becomes the valid picture and the pending
         // redraw is dropped, as a redraw would replace the frozen picture.
         FullRedraw = 1;
         LayerCacheValid = 0;
     },
     [] {
         return ScreenLive == 0 && FullRedraw == 0 && LayerCacheValid == 1 &&
                memcmp(LayerCache, BackBuffer, BACKBUFFER_BYTES) == 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Switches, ::testing::ValuesIn(SwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A condition that holds: (1 == 1).
std::vector<std::pair<u8, i32>> True() { return {TOpen(), TConst(1), TOp(COND_EQ), TConst(1), TClose()}; }

// ---- memory ----------------------------------------------------------------------------------------

class FreeMem : public ScriptTest {
   protected:
    void TearDown() override {
        DISP_ResetGlobals();
        ScriptTest::TearDown();
    }
    // Gives a slot a 64-byte buffer, with or without a picture in it. The slot number comes from
    // pointer subtraction, so s must be an element of ImageSlot.
    static void Give(ImageSlotRec& s, bool picture) {
        DISP_GrowSlotBuffer((u16)(&s - ImageSlot), 64);
        // Pixels points into the slot's own buffer, so releasing the buffer has to clear this
        // pointer too.
        s.Pixels = (u32*)s.Buffer;
        s.Present = picture;
    }
    // Runs the release command in the game's context. ScriptYield going from 1 to 0 shows that the
    // command was reached and toggles it.
    void FreeNow() {
        WriteScene(9, Code().op(0x110));
        Load(0, 9);
        ScriptYield = 1;
        Run(0);
        EXPECT_EQ(ScriptYield, 0u);
    }
};

TEST_F(FreeMem, ReleasesWhatHoldsNothingAndKeepsWhatIsInUse) {
    // Each kind of memory comes as a pair, one holding nothing and one in use, so that releasing
    // too much fails as surely as releasing too little.
    Give(ImageSlot[4], false);
    Give(ImageSlot[5], true);
    Give(ImageSlot[513], false);
    Give(ImageSlot[512], true);
    LayerStateRec& bound = LayerState[3];
    LayerStateRec& unbound = LayerState[200];
    for (LayerStateRec* l : {&bound, &unbound}) {
        l->SerialBuffer = (u8*)OS_VirtualAlloc(32);
        // The buffers are allocated directly here, so the flag and size that the release goes by
        // have to be set by hand.
        l->SerialAllocated = 1;
        l->SerialSize = 32;
    }
    bound.SerialBound = 1;
    // Masks: the screen-change layer's when unused; the other layers' are kept.
    for (LayerStateRec* l : {&LayerState[SCREEN_CHANGE_LAYER], &LayerState[7]}) {
        l->MaskBuffer = l->MaskPtr = (u8*)OS_VirtualAlloc(MASK_BYTES);
        l->MaskAllocated = 1;
    }
    SnowGroup[0].SpriteBuffer = (u8*)OS_VirtualAlloc(16);
    SnowGroup[0].SpriteAllocated = 1;
    SnowGroup[1].SpriteBuffer = (u8*)OS_VirtualAlloc(16);
    SnowGroup[1].SpriteAllocated = SnowGroup[1].SpriteInUse = 1;
    SnowGroup[2].MaskBuffer = (u8*)OS_VirtualAlloc(MASK_BYTES);
    SnowGroup[2].MaskAllocated = 1;
    ChoiceImage = (u32*)OS_VirtualAlloc(16);
    ChoiceImageBytes = 16;
    // Evaluating a condition makes the expression buffer grow, which gives the release something
    // to free.
    WriteScene(8, Code().cond(True(), "end").label("end"));
    Load(0, 8);
    Run(0);
    // Without this the later check for a capacity of 0 would prove nothing.
    ASSERT_GT(IfExprBuffer.Capacity, 0u);

    FreeNow();
    EXPECT_EQ(ImageSlot[4].Allocated, 0u);
    EXPECT_EQ(ImageSlot[4].Buffer, nullptr);
    EXPECT_EQ(ImageSlot[4].Pixels, nullptr);
    EXPECT_EQ(ImageSlot[4].BufferSize, 0u);
    EXPECT_EQ(ImageSlot[513].Allocated, 0u);
    EXPECT_EQ(ImageSlot[5].Allocated, 1u);
    EXPECT_EQ(ImageSlot[512].Allocated, 1u);
    EXPECT_EQ(bound.SerialAllocated, 1u);
    EXPECT_EQ(unbound.SerialAllocated, 0u);
    EXPECT_EQ(unbound.SerialSize, 0u);
    EXPECT_EQ(LayerState[SCREEN_CHANGE_LAYER].MaskAllocated, 0u);
    EXPECT_EQ(LayerState[SCREEN_CHANGE_LAYER].MaskBuffer, nullptr);
    EXPECT_EQ(LayerState[7].MaskAllocated, 1u);
    EXPECT_EQ(SnowGroup[0].SpriteAllocated, 0u);
    EXPECT_EQ(SnowGroup[1].SpriteAllocated, 1u);
    EXPECT_EQ(SnowGroup[2].MaskAllocated, 0u);
    EXPECT_EQ(ChoiceImage, nullptr);
    EXPECT_EQ(IfExprBuffer.Capacity, 0u);
    EXPECT_EQ(IfExprBuffer.Work, nullptr);

    // What was released comes back when it is needed.
    EXPECT_TRUE(DISP_GrowSlotBuffer(4, 128));
    EXPECT_EQ(ImageSlot[4].BufferSize, 128u);
    // The variable becomes 0 first and 5 only inside the condition's body, so the 5 shows that the
    // expression was evaluated correctly in a newly allocated buffer.
    WriteScene(8, Code().setvar(20000).movi(0).cond(True(), "end").movi(5).label("end"));
    Load(0, 8);
    Run(0);
    EXPECT_EQ(IntVars[20000], 5);
}

TEST_F(FreeMem, KeepsChoiceImagesInUseAndALoadedSystemScene) {
    ChoiceImage = (u32*)OS_VirtualAlloc(16);
    ChoiceImageBytes = 16;
    ChoiceImagesInUse = 1;
    // The scene is a single wait, whose effect on TimeWait2nd shows at the end whether the
    // reloaded script can be run.
    WriteScene(20, Code().op(0x08).imm32(1000));
    Load(1, 20);
    ASSERT_EQ(SysScriptLoaded, 1u);
    FreeNow();
    EXPECT_NE(ChoiceImage, nullptr);
    EXPECT_EQ(ScriptFileBuffer2nd.Allocated, 1u);
    EXPECT_NE(ScriptBase2nd, nullptr);
    // Once the save or load screen has gone, its file buffer is released.
    SysScriptLoaded = 0;
    FreeNow();
    EXPECT_EQ(ScriptFileBuffer2nd.Allocated, 0u);
    EXPECT_EQ(ScriptFileBuffer2nd.Capacity, 0u);
    // The next system scene loads into a new buffer.
    Load(1, 20);
    EXPECT_EQ(SysScriptLoaded, 1u);
    EXPECT_EQ(ScriptFileBuffer2nd.Allocated, 1u);
    // Running the first command proves that the new buffer holds the scene, and not merely that it
    // was allocated.
    Step(1);
    EXPECT_EQ(ScriptFault, 0u);
    EXPECT_EQ(TimeWait2nd.Active, 1u);
}

// ---- as the player sees them -----------------------------------------------------------------------

class PlayerBoxes : public MessageTest {
   protected:
    void SetUp() override {
        MessageTest::SetUp();
        // The current name differs from the default one, so the text in the opened box shows which
        // of the two it was filled with.
        strcpy(NameTable[3].Name, "はなこ");
        strcpy(NameTable[3].DefaultName, "花子");
    }
    // One iteration of the frame loop, then one idle pass.
    static void Frame() {
        // The idle pass comes after the game frame, so a request the script leaves in a frame is
        // served before the next one.
        HL_AdvanceTime(50);
        SYS_GameFrame();
        SYS_IdlePass();
    }
};

TEST_F(PlayerBoxes, TheTypedNameIsCheckedAndKeptWhenTheBoxCloses) {
    Code c;
    c.op(0x128).imm8(0).r8(3).imm16(100).imm16(200).imm16(160).imm16(24);
    c.label("check").op(0x12d).imm8(0).r16(20001);
    // The long wait after the close keeps the script from running past its end during the test.
    c.label("checked").op(0x12a).imm8(0).label("closed").op(0x08).imm32(600000);
    Play(10, c);
    // The check answers 0 or 1, so -1 stands for no answer yet.
    IntVars[20001] = -1;
    Steps(1);
    // The script step only leaves the request; the window is created here.
    SYS_IdlePass();
    OS_HWND w = EditBoxes[0].Window;
    ASSERT_TRUE(OS_IsWindow(w));
    EXPECT_EQ(HL_WindowText(w), "はなこ");
    OS_RECT r;
    ASSERT_TRUE(OS_GetWindowRect(w, &r));
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, 24);
    EXPECT_EQ(EditBoxes[0].Right, 260);
    EXPECT_EQ(EditBoxes[0].Bottom, 224);

    // Only full-width spaces: the check answers 0, after the idle pass.
    OS_SetWindowText(w, "\x81\x40\x81\x40");
    Steps(1);
    ASSERT_EQ(ScriptPc, c.at("checked"));
    // The script position has already passed the check, and CheckBusy is what holds the scenario
    // back until the idle pass has written the answer.
    EXPECT_EQ(EditBoxes[0].CheckBusy, 1u);
    EXPECT_NE(SYS_ScenarioBusy(), 0) << "the script runs on before the answer";
    SYS_IdlePass();
    EXPECT_EQ(IntVars[20001], 0);
    EXPECT_EQ(SYS_ScenarioBusy(), 0);

    // A typed name answers 1, and closing the box keeps it.
    ScriptPc = c.at("check");
    // Empties the box first, so that the typed text does not join the spaces left from the
    // previous check.
    OS_SetWindowText(w, "");
    HL_TypeText(0, (int)w, "\x81\x40たろう");
    Steps(1);
    SYS_IdlePass();
    EXPECT_EQ(IntVars[20001], 1);
    Steps(1);
    SYS_IdlePass();
    EXPECT_FALSE(OS_IsWindow(w));
    EXPECT_EQ(EditBoxes[0].InUse, 0u);
    // The leading full-width space is kept: spaces alone are no name, but beside other characters
    // they are part of it.
    EXPECT_STREQ(NameTable[3].Name, "\x81\x40たろう");
}

TEST_F(PlayerBoxes, SkipOffEndsTheSkipAtOnceAndCtrlCannotStartIt) {
    Code c;
    c.op(0x08).imm32(100).label("off").op(0x121).label("on").op(0x120).op(0x08).imm32(600000);
    Play(10, c);
    // The skip is already on when the script reaches the command that forbids it, so the test
    // covers ending a skip as well as preventing one.
    SkipMode = 1;
    Steps(1);
    Steps(1);
    ASSERT_EQ(ScriptPc, c.at("on"));
    EXPECT_EQ(SkipMode, 0u);
    if (OS_GetForegroundWindow() != MainWnd) OS_SetFocus(MainWnd);
    HL_Key(VK_CONTROL, 1);
    PumpAsTheLoopDoes();
    EXPECT_EQ(HoldSkip, 0u) << "Ctrl skipped while the script forbids it";
    // Ctrl is released before skipping is allowed again, so that the HoldSkip seen at the end
    // comes from a new press and not from this one.
    HL_Key(VK_CONTROL, 0);
    PumpAsTheLoopDoes();
    Steps(1);
    EXPECT_EQ(SkipAllowed, 1u);
    HL_Key(VK_CONTROL, 1);
    PumpAsTheLoopDoes();
    EXPECT_EQ(HoldSkip, 1u);
    HL_Key(VK_CONTROL, 0);
    PumpAsTheLoopDoes();
}

// The frozen picture of the game stays under a save or load screen while
// the game's picture changes underneath, until the freeze ends.
TEST_F(PlayerBoxes, TheFrozenFrameStaysUntilUnfreeze) {
    FlatPieces();
    Code page;
    WaitPage(Msg(page, Text("あいうえお")), 1);
    Play(10, page);
    while (!PageWait && !ScriptFault) Steps(1);
    TextShowAll = 1;
    for (int k = 0; k < 5; k++) Frame();
    i32 w, h;
    std::vector<u32> before = HL_FrontImage(&w, &h);

    Code sys;
    sys.op(0x125).op(0x08).imm32(600000).label("unfreeze").op(0x124).op(0x08).imm32(600000);
    // The system scene is read from its file, so the number in the file name has to match
    // SceneNumber2nd, 20.
    WriteBytes(Folder(TxtFolder) + "SEEN0020.TXT", sys.bytes());
    SceneNumber2nd = 20;
    ScriptPc2nd = 2;
    ASSERT_TRUE(SUB_LoadScene(1));
    SysSceneActive = 1;
    SUB_StepContext(1);
    SUB_StepContext(1);
    ASSERT_EQ(ScreenLive, 0u);
    // The game's window goes away underneath; the screen asks for a redraw.
    MessageWindowShown = 0;
    // The freeze command itself clears FullRedraw, so the redraw must be requested after it to
    // show that a frozen screen ignores such a request.
    FullRedraw = 1;
    SysLayersRedraw = 1;
    for (int k = 0; k < 5; k++) Frame();
    EXPECT_TRUE(HL_FrontImage(&w, &h) == before) << "the frozen picture changed";
    // Jumps over the long wait straight to the unfreeze command.
    ScriptPc2nd = sys.at("unfreeze");
    SUB_StepContext(1);
    ASSERT_EQ(ScreenLive, 1u);
    for (int k = 0; k < 5; k++) Frame();
    // The message window was hidden during the freeze, so the picture must differ now. This also
    // shows that the equality above came from the freeze and not from a change that had no visible
    // effect.
    EXPECT_FALSE(HL_FrontImage(&w, &h) == before) << "the picture stayed frozen";
}

}  // namespace
