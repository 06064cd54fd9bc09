// Commands that reach outside the script: the install query (the registry),
// the disc query (the disc's identification file), the switch to another
// data set and the menu lock.
#include <sys/stat.h>

#include "message_fixture.h"
#include "script/sub_system.h"
#include "shell/sys_menu.h"

namespace {

// Runs commands whose effect lies outside the script and checks both the answer and the side
// effects. For the two queries, Ask builds a one-command scene, runs it in a chosen context and
// returns the destination variable; the registry file and the disc folder supply the input. The
// menu lock and data set tests play scenes through the message fixture instead, since they need
// the main window, its menu and text pages. The data set tests prepare a second game folder beside
// the first and compare files, folders and settings after the switch.
class Queries : public ScriptTest {
   protected:
    RegistryFile reg;
    void SetUp() override {
        ScriptTest::SetUp();
        snprintf(RegistryKey, sizeof RegistryKey, "Software\\Studio Talvek\\KEY");
        snprintf(CdPath, sizeof CdPath, "%s/DISC/", dir_.c_str());
        // The folder exists from the start, so the case without a file tests a missing file and
        // not a missing folder.
        ASSERT_EQ(system(("mkdir -p '" + dir_ + "/DISC'").c_str()), 0);
    }
    // The key's header is written along with the lines, so a case built this way can lack a value
    // but not the key. The missing-key test writes its registry file directly.
    void Values(const std::string& lines) { reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n" + lines); }
    // Runs "SETVAR t; <opcode> <operand>" in the context and returns T.
    i32 Ask(u32 context, u16 opcode, Code operand, u16 t = 20000) {
        // A Code begins with two bytes ahead of its first command, as scripts run from offset 2.
        // They are cut off here, or they would land between the opcode and its operand.
        std::vector<u8> o = operand.bytes();
        Code c;
        c.setvar(t).op(opcode).raw(std::vector<u8>(o.begin() + 2, o.end()));
        WriteScene(7, c);
        Load(context, 7);
        // The expected answers are 0, 1 and 2, so a -1 that survives the run means the command did
        // not write T.
        IntVars[t] = -1;
        ScriptYield = 0;
        Run(context);
        EXPECT_EQ(ScriptFault, 0u);
        EXPECT_EQ(Pc(context), Length(context)) << "the operand was not read whole";
        return IntVars[t];
    }
};

// ---- the install query ------------------------------------------------------------------------

struct InstallCase {
    const char* name;
    const char* values;
    u8 n;
    // 1 for a nonzero dword; 0 for a zero dword, a missing value, a value of another type or a set
    // number outside 1 to 4.
    i32 t;
};

class InstallQuery : public Queries, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallQuery, AnswersFromTheDwordOfTheSet) {
    const InstallCase& k = GetParam();
    Values(k.values);
    EXPECT_EQ(Ask(0, 0x2d, Code().imm8(k.n)), k.t);
    // A missing or mistyped value is an ordinary answer of 0, with no message and no quit, unlike
    // a missing key.
    EXPECT_EQ(Quitting, 0u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
}

// Sets 2 and 4 hold 2 and ffffffff yet must answer 1: the query reports whether the dword is
// nonzero, not its value.
const char* AllFour =
    "\"Install GAME1\"=dword:00000001\n\"Install GAME2\"=dword:00000002\n"
    "\"Install GAME3\"=dword:00000000\n\"Install GAME4\"=dword:ffffffff\n";

INSTANTIATE_TEST_SUITE_P(Cases, InstallQuery,
                         ::testing::Values(InstallCase{"One", AllFour, 1, 1}, InstallCase{"Two", AllFour, 2, 1},
                                           InstallCase{"ZeroIsNotInstalled", AllFour, 3, 0},
                                           InstallCase{"Four", AllFour, 4, 1},
                                           InstallCase{"FiveIsNoSet", AllFour, 5, 0},
                                           InstallCase{"ZeroIsNoSet", AllFour, 0, 0},
                                           InstallCase{"MissingValue", "\"Install GAME1\"=dword:00000001\n", 2, 0},
                                           InstallCase{"StringValue", "\"Install GAME1\"=\"1\"\n", 1, 0},
                                           InstallCase{"EmptyKey", "", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, TheInstallQueryTakesItsSetFromAVariableAndWritesNothingThrough) {
    Values(AllFour);
    IntVars[30] = 0x104;  // low 8 bits: set 4
    // Variable 15000 is persistent, so an ordinary assignment to it would also go to the save
    // file; the query's answer must stay in memory.
    EXPECT_EQ(Ask(0, 0x2d, Code().var(30), 15000), 1);
    EXPECT_TRUE(WrittenVars().empty()) << "the answer reached the system save file";
    // The system scene asks the same key and writes its own T.
    EXPECT_EQ(Ask(1, 0x2d, Code().imm8(2)), 1);
    // The second query answered into 20000, so 15000 still holds the first answer.
    EXPECT_EQ(IntVars[15000], 1);
}

TEST_F(Queries, AMissingKeyEndsTheProgramEvenForSetFive) {
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\OTHER]\n\"Install GAME1\"=dword:00000001\n");
    snprintf(GameTitle, sizeof GameTitle, "題名");
    // With the key present, set 5 answers 0. Here T keeps its -1, so the missing key is noticed
    // before the set number decides anything.
    EXPECT_EQ(Ask(0, 0x2d, Code().imm8(5)), -1) << "T was written";
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, InstallMessage("題名"));
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.EXE");
    EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0);
    OS_MSG m;
    ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
}

// ---- the disc query --------------------------------------------------------------------------------

struct DiscCase {
    const char* name;
    std::vector<u8> file;  // empty: no file
    // Tells a missing file from an empty one, since both have an empty vector: EmptyFile is
    // written with no bytes, NoFile is not written.
    bool present;
    u32 context;
    u8 id;
    // 1 when the context's byte equals the id, 2 when it differs, 0 when the file is missing or
    // shorter than four bytes.
    i32 t;
};

class DiscQuery : public Queries, public ::testing::WithParamInterface<DiscCase> {};

TEST_P(DiscQuery, ComparesTheContextsByte) {
    const DiscCase& k = GetParam();
    if (k.present) WriteBytes(dir_ + "/DISC/TALVEK35.ENV", k.file);
    EXPECT_EQ(Ask(k.context, 0x2e, Code().imm8(k.id)), k.t);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_EQ(Quitting, 0u);
}

// Asked for 7, the scenario compares byte 3 and gets 1, while the system scene compares byte 0,
// which is 1, and gets 2. The next table turns this round.
const std::vector<u8> Byte3Is7 = {1, 2, 3, 7, 9};
const std::vector<u8> Byte0Is7 = {7, 2, 3, 4};

// In ShorterThanFourBytes the system scene's byte 0 is 7 and would match, but three bytes are too
// few, so the answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscQuery,
    ::testing::Values(DiscCase{"ScenarioReadsByte3", Byte3Is7, true, 0, 7, 1},
                      DiscCase{"SystemSceneReadsByte0", Byte3Is7, true, 1, 7, 2},
                      DiscCase{"SystemSceneMatch", Byte0Is7, true, 1, 7, 1},
                      DiscCase{"ScenarioOtherDisc", Byte0Is7, true, 0, 7, 2},
                      DiscCase{"NoFile", {}, false, 0, 7, 0},
                      DiscCase{"EmptyFile", {}, true, 0, 0, 0},
                      DiscCase{"ShorterThanFourBytes", {7, 7, 7}, true, 1, 7, 0},
                      DiscCase{"FourBytesAreEnough", {0, 0, 0, 0}, true, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, TheDiscFileIsFoundInAFolderOfAnotherCase) {
    ASSERT_EQ(system(("mkdir -p '" + dir_ + "/disc2'").c_str()), 0);
    WriteBytes(dir_ + "/disc2/talvek35.env", Byte3Is7);
    // The folder on disk is disc2 and the file name is in lower case, while the path says DISC2
    // and ends in a backslash; the lookup must cope with both differences.
    snprintf(CdPath, sizeof CdPath, "%s/DISC2\\", dir_.c_str());
    EXPECT_EQ(Ask(0, 0x2e, Code().imm8(7)), 1);
}

// ---- the menu lock -------------------------------------------------------------------------

class MenuLockTest : public MessageTest {
   protected:
    static int Enabled(u32 id) { return MenuItemEnabled(MainMenu, id); }
};

TEST_F(MenuLockTest, DisableGreysSaveAndLoadUntilEnable) {
    Code c;
    WaitPage(Msg(c, Text("abc")), 1);
    // The label "locked" lies between the disabling 0x112 and the enabling 0x111, so stepping up
    // to it stops with the lock on. The long wait at the end keeps the script from running out.
    c.op(0x112).label("locked").op(0x111).label("open").op(0x08).imm32(600000);
    Play(10, c);
    while (!PageWait && !ScriptFault) Steps(1);
    SYS_UpdateSaveLoadMenu();
    ASSERT_EQ(Enabled(MENU_SAVE), 1);
    // The lock holds while the page waits; the commands run on as if it did not.
    while (ScriptPc != c.at("locked")) SUB_StepContext(0);
    // The flag reads the other way round from its name: 0 while the lock holds, 1 once it is
    // lifted.
    EXPECT_EQ(MenuLock, 0u);
    EXPECT_EQ(SaveLoadEnabled, 0u);
    EXPECT_EQ(Enabled(MENU_SAVE), 0);
    EXPECT_EQ(Enabled(MENU_LOAD), 0);
    SYS_UpdateSaveLoadMenu();
    EXPECT_EQ(Enabled(MENU_LOAD), 0) << "another update lifted the lock";
    // The command is sent directly, past the greyed item, so a SaveRequest of 0 shows that the
    // handler refuses it too.
    HL_MenuCommand(MainWnd, MENU_SAVE);
    PumpAsTheLoopDoes();
    EXPECT_EQ(SaveRequest, 0u);
    u32 yield = ScriptYield;
    SUB_StepContext(0);
    EXPECT_EQ(ScriptYield, 1 - yield);
    EXPECT_EQ(MenuLock, 1u);
    EXPECT_EQ(SaveLoadEnabled, 1u);
    EXPECT_EQ(Enabled(MENU_SAVE), 1);
    EXPECT_EQ(Enabled(MENU_LOAD), 1);
    EXPECT_EQ(MenuBarRedrawRequest, 1u);
}

// ---- data sets -------------------------------------------------------------------------------------

class DataSet : public MessageTest {
   protected:
    std::string set0_, set1_;
    void SetUp() override {
        MessageTest::SetUp();
        set0_ = UseTestGame();
        // Only the last character is replaced, so set 0's path must end in its digit with no slash
        // after it.
        set1_ = set0_.substr(0, set0_.size() - 1) + "1";
        mkdir(set1_.c_str(), 0755);
        for (const char* sub : {"CUR", "TXT", "BPX", "SAV"}) mkdir((set1_ + "/" + sub).c_str(), 0755);
        DatFields s;
        s.gameTitle = "二番目";
        // Font 24 and speed 10 differ from the values in use, so the switch test can tell which of
        // the two each setting came from.
        s.font = 24;
        s.textSpeed = 10;
        WriteBytes(set1_ + "/TALVEK35.DAT", BuildDat(s));
        WriteBytes(set1_ + "/BPX/TALVEK35.BPX", BlankSheet());
        // Set 0's system save file, as start-up leaves it.
        SUB_SaveSettings();
    }
    void Switch(u8 n) {
        Play(10, Code().op(0x36).imm8(n));
        RunAll();
    }
    std::string Set0Save() const { return set0_ + "/SAV/TALVEK35.SAV"; }
};

TEST_F(DataSet, TheSameSetDoesNothing) {
    std::vector<u8> before = ReadBytes(Set0Save());
    // Changed in memory only: had the switch saved the settings, this name would make the file
    // differ from the copy read before.
    strcpy(NameTable[0].Name, "変更");
    std::string txt = TxtFolder;
    Switch(0);
    EXPECT_EQ(ReadBytes(Set0Save()), before) << "the settings were written";
    EXPECT_EQ(GameNumber, 0);
    EXPECT_EQ(std::string(TxtFolder), txt);
    EXPECT_EQ(TitleChanged, 0u);
}

TEST_F(DataSet, AnotherSetIsTakenWholeButTheSettingsStay) {
    strcpy(NameTable[0].Name, "旧名");
    // Set 1's configuration says 10, so 33 after the switch proves that the setting in memory won.
    TextSpeed = 33;
    IntVars[15000] = 77;
    u32 oldHeight = MessageFontHeight;
    ASSERT_EQ(oldHeight, 40u);
    Switch(1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_EQ(Quitting, 0u);
    // 1. Set 0's file got the names and settings in use.
    std::vector<u8> old = ReadBytes(Set0Save());
    ASSERT_GT(old.size(), (size_t)SYSSAVE_NAMES_OFFSET + 8);
    // Four bytes are the name's two double-byte characters.
    EXPECT_EQ(std::string((const char*)&old[SYSSAVE_NAMES_OFFSET]).substr(0, 4), "旧名");
    // 2. The folders of set 1.
    EXPECT_EQ(GameNumber, 1);
    std::string p = ProgramFolder;
    EXPECT_EQ(p.substr(p.size() - 6), "GAME1\\");
    EXPECT_EQ(std::string(TxtFolder), p + "TXT\\");
    EXPECT_EQ(std::string(SaveFolder), p + "SAV\\");
    EXPECT_EQ(std::string(CurFolder), p + "CUR\\");
    // 3. Its configuration; 4. its names and persistent variables, but the
    // settings in memory.
    EXPECT_STREQ(GameTitle, "二番目");
    EXPECT_EQ(TextSpeed, 33u);
    EXPECT_EQ(IntVars[15000], 0);
    // SetUp made the SAV folder without this file, so the switch itself must have created it.
    EXPECT_TRUE(Exists(set1_ + "/SAV/TALVEK35.SAV"));
    // 6. What follows the font size.
    EXPECT_EQ(MessageFontHeight, 48u);
    std::string face;
    i32 height = 0;
    ASSERT_TRUE(HL_FontInfo(MessageFont, &face, &height, nullptr));
    EXPECT_EQ(height, 48);
    ASSERT_NE(GlyphBitmapInfo, nullptr);
    EXPECT_EQ(((OS_BITMAPINFOHEADER*)GlyphBitmapInfo)->biWidth, 48);
    EXPECT_EQ(((OS_BITMAPINFOHEADER*)GlyphBitmapInfo)->biHeight, 48);
    // The new coverage maps and glyph bitmap are in use at once: a page of
    // the new size draws.
    Code page;
    WaitPage(Msg(page, Text("あいうえお")), 1);
    Play(11, page);
    while (!PageWait && !ScriptFault) Steps(1);
    TextShowAll = 1;
    HL_AdvanceTime(600);
    SYS_GameFrame();
    EXPECT_EQ(ScriptFault, 0u);
    // 8. The window takes the new title on the next idle pass.
    EXPECT_EQ(TitleChanged, 1u);
    SYS_IdlePass();
    EXPECT_EQ(TitleChanged, 0u);
    EXPECT_EQ(HL_WindowText(MainWnd), "二番目");
}

TEST_F(DataSet, ASetThatDoesNotLoadEndsTheProgram) {
    Switch(2);
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.DAT");
    EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0);
    // The number is not put back when loading fails: SetUp made no folder for set 2, yet
    // GameNumber is already 2.
    EXPECT_EQ(GameNumber, 2);
    OS_MSG m;
    bool closed = false;
    // Other messages may be queued ahead of the WM_CLOSE, so up to 50 are taken off while looking
    // for it.
    for (int k = 0; k < 50 && !closed && OS_PeekMessage(&m, PM_REMOVE); k++) closed = m.message == WM_CLOSE;
    EXPECT_TRUE(closed);
}

TEST_F(DataSet, AMissingSheetEndsTheProgramAfterTheNames) {
    std::remove((set1_ + "/BPX/TALVEK35.BPX").c_str());
    Switch(1);
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.BPX");
    EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1);
    // The save file exists although the sheet was missing, so the names are dealt with before the
    // sheet is loaded.
    EXPECT_TRUE(Exists(set1_ + "/SAV/TALVEK35.SAV"));
}

}  // namespace
