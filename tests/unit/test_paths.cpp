// The program folders, the install paths from the registry and the start-up
// loads that follow them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "config_fixture.h"
#include "platform/os_file.h"
#include "script/sub_syssave.h"
#include "shell/sys_config.h"
#include "shell/sys_paths.h"

namespace {

// Compares the one pending box with the text InstallMessage builds for the title. Taking the boxes
// also empties the queue, so a loop can call this once per case and still expect exactly one. A
// failed ASSERT_EQ leaves this helper only; the calling test runs on.
void ExpectRegistryMessage(const char* title) {
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.EXE");
    EXPECT_EQ(boxes[0].text, InstallMessage(title));
    EXPECT_EQ(boxes[0].type, (u32)MB_OK);
}

// The code under test keeps its results in globals, so each test starts from a full reset and the
// tests do not depend on their order.
class PathsTest : public ::testing::Test {
protected:
    RegistryFile reg;
    void SetUp() override { ResetAllState(); }
};

TEST_F(PathsTest, FoldersFromTheProgramPath) {
    // The program folder has to be set before SYS_InitPaths, which builds the other folders from
    // it.
    ASSERT_TRUE(OS_SetProgramFolder("C:\\Games\\Dir0", "TALVEK35.EXE"));
    char module[300];
    OS_GetModuleFileName(module, sizeof module);
    ASSERT_STREQ(module, "C:\\Games\\Dir0\\TALVEK35.EXE");
    // Any value but the 0 expected below, so that the check shows SYS_InitPaths wrote it.
    GameNumber = 3;
    // No configuration file there: the folders are set, then start-up stops.
    EXPECT_EQ(SYS_InitPaths(), 0);
    ExpectConfigMessage(HL_TakeMessageBoxes());
    EXPECT_EQ(GameNumber, 0);
    EXPECT_STREQ(ProgramFolder, "C:\\Games\\Dir0\\");
    // The program folder without its closing digit and backslash, so a data set number can be put
    // after it.
    EXPECT_STREQ(GameSetFolder, "C:\\Games\\Dir");
    EXPECT_STREQ(CurFolder, "C:\\Games\\Dir0\\CUR\\");
    EXPECT_STREQ(TxtFolder, "C:\\Games\\Dir0\\TXT\\");
    EXPECT_STREQ(BpxFolder, "C:\\Games\\Dir0\\BPX\\");
    EXPECT_STREQ(MskFolder, "C:\\Games\\Dir0\\MSK\\");
    EXPECT_STREQ(QsnFolder, "C:\\Games\\Dir0\\QSN\\");
    EXPECT_STREQ(SaveFolder, "C:\\Games\\Dir0\\SAV\\");
    EXPECT_STREQ(MovFolder, "C:\\Games\\Dir0\\Mov\\");
    // PathBuffer still holds the path of the configuration file that was not found.
    EXPECT_STREQ(PathBuffer, "C:\\Games\\Dir0\\TALVEK35.DAT");
    // Data set 2 is the sibling folder.
    char set2[300];
    snprintf(set2, sizeof set2, "%s%d\\", GameSetFolder, 2);
    EXPECT_STREQ(set2, "C:\\Games\\Dir2\\");
}

TEST_F(PathsTest, StartUpOnAGameFolder) {
    ScratchDir game;
    std::string folder = game / "GAME0";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/SAV").c_str(), 0755);
    mkdir((folder + "/BPX").c_str(), 0755);
    DatFields s;
    s.gameTitle = "ゲーム";
    WriteBytes(folder + "/TALVEK35.DAT", BuildDat(s));
    WriteBytes(folder + "/BPX/TALVEK35.BPX", BlankSheet());
    // The scratch path has forward slashes, so it needs no escaping here; a backslash in a
    // registry file value has to be doubled.
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n\"CDPath\"=\"" + game.path + "\"\n");
    ASSERT_TRUE(OS_SetProgramFolder(folder.c_str(), "TALVEK35.EXE"));
    // Nonzero marks at scattered indexes, so that the zeros checked after start-up can only come
    // from start-up itself.
    IntVars[5] = 1;
    IntVars[15000] = 2;
    IntVars[29999] = 3;

    ASSERT_EQ(SYS_InitPaths(), 1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_STREQ(GameTitle, "ゲーム");
    // The backslash is added even though the rest of the path uses forward slashes.
    EXPECT_EQ(std::string(CdPath), game.path + "\\");
    EXPECT_EQ(std::string(BgmFolder), game.path + "\\BGM\\");
    // The system save file was made with the configuration's defaults.
    EXPECT_EQ(ReadBytes(folder + "/SAV/TALVEK35.SAV").size(), 100u * 10000 + 43999);
    EXPECT_EQ(TextSpeed, 40u);
    EXPECT_EQ(StartupScreenMode, 2u);
    // The non-persistent banks are cleared; the persistent one is the file's (new: zero).
    EXPECT_EQ(IntVars[5], 0);
    EXPECT_EQ(IntVars[15000], 0);
    EXPECT_EQ(IntVars[29999], 0);
}

TEST_F(PathsTest, TheSheetIsReadAfterTheSystemSaveFile) {
    ScratchDir game;
    std::string folder = game / "GAME0";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/SAV").c_str(), 0755);
    WriteBytes(folder + "/TALVEK35.DAT", BuildDat(DatFields()));
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n\"CDPath\"=\"" + game.path + "\"\n");
    ASSERT_TRUE(OS_SetProgramFolder(folder.c_str(), "TALVEK35.EXE"));
    // A mark that start-up would clear if it got past the sheet.
    IntVars[5] = 1;
    // No BPX folder: start-up stops at the sheet, with its message.
    EXPECT_EQ(SYS_InitPaths(), 0);
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.BPX");
    // The save file exists although the sheet failed, which shows that it is written first.
    EXPECT_TRUE(Exists(folder + "/SAV/TALVEK35.SAV"));
    // The variables are cleared only after the sheet.
    EXPECT_EQ(IntVars[5], 1);
}

TEST_F(PathsTest, StartUpStopsOnARegistryFailure) {
    ScratchDir game;
    std::string folder = game / "GAME0";
    mkdir(folder.c_str(), 0755);
    WriteBytes(folder + "/TALVEK35.DAT", BuildDat(DatFields()));
    // The registry file is there but holds no key.
    reg.Write("");
    ASSERT_TRUE(OS_SetProgramFolder(folder.c_str(), "TALVEK35.EXE"));
    EXPECT_EQ(SYS_InitPaths(), 0);
    // The title is the one from the configuration file, so that file was read before the registry.
    ExpectRegistryMessage("GAME");
    EXPECT_FALSE(Exists(folder + "/SAV/TALVEK35.SAV"));
}

// Calls SYS_ReadInstallPaths directly, without SYS_InitPaths, so SetUp fills in the globals that
// the function takes as input. The base SetUp must run first, because its reset would wipe them.
class InstallPathsTest : public PathsTest {
protected:
    void SetUp() override {
        PathsTest::SetUp();
        SetField(GameTitle, "題名");
        SetField(RegistryKey, "Software\\Studio Talvek\\KEY");
        SetField(ProgramFolder, "P:\\GAME0\\");
        // This and the 7 below are marks: they stay as they are when the voice settings are not
        // read.
        SetField(VoiceFolder, "UNCHANGED");
        VoiceInstalled = 7;
    }
    // The key named here must stay the same as the RegistryKey set in SetUp, or every read fails.
    void Values(const std::string& lines) { reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n" + lines); }
};

TEST_F(InstallPathsTest, CdPathGetsOneBackslashAdded) {
    // The left strings are escaped twice, for C++ and for the registry file: four backslashes in
    // the source are one in the value. The backslash is added without looking at the end of the
    // value, so "D:\DISC\" ends in two and an empty value becomes a lone backslash.
    const char* cases[][2] = {{"D:\\\\DISC", "D:\\DISC\\"}, {"D:\\\\DISC\\\\", "D:\\DISC\\\\"}, {"", "\\"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Values(std::string("\"CDPath\"=\"") + c[0] + "\"\n");
        ASSERT_EQ(SYS_ReadInstallPaths(), 1);
        EXPECT_STREQ(CdPath, c[1]);
        EXPECT_EQ(std::string(BgmFolder), std::string(c[1]) + "BGM\\");
    }
    // Without voices nothing more is read.
    EXPECT_STREQ(VoiceFolder, "UNCHANGED");
    EXPECT_EQ(VoiceInstalled, 7u);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
}

TEST_F(InstallPathsTest, VoicesFromTheProgramFolderOrTheDisc) {
    // Makes SYS_ReadInstallPaths go on to "Install KOE": 1 takes the voices from the program
    // folder, 0 from the disc.
    HasVoice = 1;
    Values("\"CDPath\"=\"D:\\\\\"\n\"Install KOE\"=dword:00000001\n");
    ASSERT_EQ(SYS_ReadInstallPaths(), 1);
    EXPECT_EQ(VoiceInstalled, 1u);
    EXPECT_STREQ(VoiceFolder, "P:\\GAME0\\KOE\\");
    Values("\"CDPath\"=\"D:\\\\\"\n\"Install KOE\"=dword:00000000\n");
    ASSERT_EQ(SYS_ReadInstallPaths(), 1);
    EXPECT_EQ(VoiceInstalled, 0u);
    // CDPath is "D:\" and gains another backslash, hence the two before KOE.
    EXPECT_STREQ(VoiceFolder, "D:\\\\KOE\\");
}

TEST_F(InstallPathsTest, MissingKeyOrValueShowsTheMessage) {
    struct Case {
        const char* what;
        std::string file;
        u32 hasVoice;
    };
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n";
    const Case cases[] = {
        {"no registry file", "", 0},
        {"another key", "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\OTHER]\n\"CDPath\"=\"D:\"\n", 0},
        {"no CDPath", key + "\"Install KOE\"=dword:00000001\n", 0},
        {"CDPath not a string", key + "\"CDPath\"=dword:00000001\n", 0},
        {"CDPath longer than its buffer", key + "\"CDPath\"=\"" + std::string(261, 'x') + "\"\n", 0},
        {"voices without Install KOE", key + "\"CDPath\"=\"D:\"\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HasVoice = c.hasVoice;
        // An empty text stands for no file at all, unlike reg.Write(""), which leaves an empty
        // one.
        if (c.file.empty())
            unlink((reg.dir / "talvek/registry.reg").c_str());
        else
            reg.Write(c.file);
        EXPECT_EQ(SYS_ReadInstallPaths(), 0);
        ExpectRegistryMessage("題名");
    }
    // The longest value that fits: 260 bytes and the added backslash.
    HasVoice = 0;
    Values("\"CDPath\"=\"" + std::string(260, 'x') + "\"\n");
    EXPECT_EQ(SYS_ReadInstallPaths(), 1);
    // With its terminating zero the string takes 262 bytes, which CdPath must hold.
    EXPECT_EQ(strlen(CdPath), 261u);
}

// A run stopped while writing left temporary files of its save files in the
// save folder; start-up removes them, and nothing else.
TEST_F(PathsTest, StartUpRemovesTheTemporaryFilesAnEarlierRunLeft) {
    ScratchDir game;
    std::string folder = game / "GAME0";
    const std::string sav = folder + "/SAV/";
    mkdir(folder.c_str(), 0755);
    mkdir(sav.c_str(), 0755);
    mkdir((folder + "/BPX").c_str(), 0755);
    WriteBytes(folder + "/TALVEK35.DAT", BuildDat(DatFields()));
    WriteBytes(folder + "/BPX/TALVEK35.BPX", BlankSheet());
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\KEY]\n\"CDPath\"=\"" + game.path + "\"\n");
    ASSERT_TRUE(OS_SetProgramFolder(folder.c_str(), "TALVEK35.EXE"));
    // A save file name, ".tmp-" and exactly six letters or digits; the last entry shows that case
    // does not matter.
    const char* const stale[] = {"TALVEK35.SAV.tmp-Ab3dE9", "TALVEK35.SAV.tmp-000000", "SAVE0003.SAV.tmp-zz91Qa",
                                 "talvek35.sav.tmp-q1w2e3"};
    // Each name misses the pattern in one way: another suffix, no suffix, five characters, not a
    // save file, seven characters.
    const char* const kept[] = {"TALVEK35.SAV.bak", "SAVE0003.SAV", "TALVEK35.SAV.tmp-short", "NOTES.TXT.tmp-Ab3dE9",
                                "TALVEK35.SAV.tmp-Ab3dE9x"};
    for (const char* n : stale) WriteBytes(sav + n, std::vector<u8>(500000, 1));
    for (const char* n : kept) WriteBytes(sav + n, {1, 2, 3});

    ASSERT_EQ(SYS_InitPaths(), 1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    for (const char* n : stale) EXPECT_FALSE(Exists(sav + n)) << n;
    // Compares the contents, so a kept file that was emptied or rewritten fails too.
    for (const char* n : kept) EXPECT_TRUE(ReadBytes(sav + n) == std::vector<u8>({1, 2, 3})) << n;
    // 1043999 bytes, the size of a newly made file, so none of the 500000-byte leftovers was taken
    // for the save.
    EXPECT_EQ(ReadBytes(sav + "TALVEK35.SAV").size(), 100u * 10000 + 43999);
}

}  // namespace
