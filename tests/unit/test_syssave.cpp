// The system save file: loading or re-creation by size, the write-through of
// variables and read marks, the settings block and its copy into set 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "platform/os_mixer.h"
#include "platform/os_window.h"
#include "script/sub_syssave.h"

namespace {

// N becomes ReadFlagBytes, the bytes of read marks one scene has; at one bit a message that is 800
// messages. SIZE then comes to 1043999, the one length the loader accepts.
const u32 N = 100;
const u32 SIZE = N * 10000 + 43999;

// A temporary file of a write ("<path>.tmp-...") is left beside the path.
bool TemporaryLeft(const std::string& path) {
    std::filesystem::path p(path);
    std::string prefix = p.filename().string() + ".tmp";
    // Finding the prefix at position 0 means the name starts with it, so any suffix after ".tmp"
    // counts as a leftover.
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

class SysSaveTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string savPath;

    void SetUp() override {
        ResetAllState();
        mkdir((dir / "SAV").c_str(), 0755);
        // The engine gets its folder with a closing backslash, while savPath names the same file
        // in the host's form; the tests pass only if both lead to one file.
        SetField(SaveFolder, (dir.path + "/SAV\\").c_str());
        savPath = dir / "SAV/TALVEK35.SAV";
        ReadFlagBytes = N;
        EngineConfig.DefaultSkipUnreadAllowed = 1;
        EngineConfig.DefaultSkipThroughChoices = 1;
        EngineConfig.DefaultStartupScreenMode = 2;
        EngineConfig.DefaultTextSpeed = 40;
        EngineConfig.DefaultAutoSpeed = 60;
        EngineConfig.DefaultWindowColor[0] = 1;
        EngineConfig.DefaultWindowColor[1] = 2;
        EngineConfig.DefaultWindowColor[2] = 3;
        EngineConfig.DefaultWindowOpacity = 50;
        EngineConfig.DefaultVoiceDucking = 1;
        EngineConfig.DefaultSnowAnimation = 0;
        SetField(DefaultFontFace, "ＭＳ ゴシック");
        // All 52 names are filled although the file holds 26, so a test can tell a name read from
        // the file from one left in memory.
        for (int k = 0; k < 52; k++) {
            std::string n = "name" + std::to_string(k);
            SetField(NameTable[k].Name, n.c_str());
            SetField(NameTable[k].DefaultName, n.c_str());
        }
    }

    // The file the defaults make, built here from the layout.
    std::vector<u8> DefaultFile() {
        std::vector<u8> f(SIZE, 0);
        memcpy(f.data(), "SAV", 3);
        f[12] = 1, f[13] = 1, f[14] = 2, f[15] = 0, f[16] = 40, f[17] = 60;
        f[18] = 1, f[19] = 2, f[20] = 3, f[21] = 50;
        strcpy((char*)&f[22], "ＭＳ ゴシック");
        f[152] = f[153] = f[156] = f[157] = 0xFF;  // no mixer: the levels at full scale
        f[158] = f[160] = f[162] = 0x27, f[159] = f[161] = f[163] = 0x10;  // 10000
        f[164] = 1;
        for (int k = 0; k < 26; k++) {
            std::string n = "name" + std::to_string(k);
            memcpy(&f[165 + 128 * k], n.c_str(), n.size());
            memcpy(&f[165 + 128 * k + 80], n.c_str(), n.size());
        }
        return f;
    }

    // A file as a previous run left it.
    std::vector<u8> StoredFile() {
        // Bytes not set below stay zero, and a load takes those zeros as values too: the second
        // name, for one, comes back empty.
        std::vector<u8> f(SIZE, 0);
        memcpy(f.data(), "SAV", 3);
        f[3] = 1;
        f[4] = 0, f[5] = 0, f[6] = 0x01, f[7] = 0x2C;  // WindowX 300
        f[8] = 0xFF, f[9] = 0xFF, f[10] = 0xFF, f[11] = 0xF6;  // WindowY -10
        f[16] = 0, f[17] = 100, f[21] = 100;
        strcpy((char*)&f[22], "STORED");
        f[152] = 0x9C, f[153] = 0x40;  // master 40000
        f[158] = 0x03, f[159] = 0xE8;  // music 1000
        strcpy((char*)&f[165], "PLAYER");
        // Variables start at byte 4000, four bytes each with the highest first, so the 9 goes into
        // the last byte of number 10007, at 4031.
        f[4000 + 4 * 7 + 3] = 9;  // variable 10007 = 9
        f[4000 + 4 * 9999] = 0x80;  // variable 19999 = INT_MIN
        return f;
    }
};

TEST_F(SysSaveTest, SizeDecidesBetweenLoadingAndANewFile) {
    struct Case {
        const char* what;
        long size;  // -1: no file
        bool loads;
    };
    const Case cases[] = {
        {"exact", SIZE, true},       {"one byte less", SIZE - 1, false}, {"one byte more", SIZE + 1, false},
        {"empty", 0, false},          {"missing", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs fresh globals, but the scratch folder is shared by the whole loop, so
        // the save and its backup are removed by hand below.
        SetUp();
        unlink(savPath.c_str());
        unlink((savPath + ".bak").c_str());
        std::vector<u8> stored = StoredFile();
        // This cuts the stored file or pads it with 0x5A to the wanted length. Size 0 still writes
        // an empty file, while -1 writes none, which is what separates "empty" from "missing".
        stored.resize(c.size < 0 ? 0 : (size_t)c.size, 0x5A);
        if (c.size >= 0) WriteBytes(savPath, stored);
        // A value neither path may keep: a load replaces it with 9, a new file with 0.
        IntVars[10007] = 123;

        SUB_LoadSystemSave(1);
        if (c.loads) {
            // A load must leave the file byte for byte as it was.
            EXPECT_EQ(ReadBytes(savPath), stored);
            EXPECT_EQ(FullScreen, 1u);
            EXPECT_EQ(WindowX, 300);
            EXPECT_EQ(WindowY, -10);
            EXPECT_EQ(LoadedWindowX, 300);
            EXPECT_EQ(LoadedWindowY, -10);
            EXPECT_EQ(AutoSpeed, 100u);
            // The wait here is five times the speed: 100 gives 500, and the default 60 gives 300
            // below.
            EXPECT_EQ(AutoWait, 500u);
            // Opacity is a percentage scaled to 255 with the fraction dropped: 100 gives 255, and
            // the default 50 gives 127 from 127.5.
            EXPECT_EQ(WindowAlpha, 255);
            EXPECT_STREQ(MessageFontFace, "STORED");
            EXPECT_EQ(MasterVolumeLevel, 40000u);
            EXPECT_EQ(BgmVolume, 1000);
            EXPECT_STREQ(NameTable[0].Name, "PLAYER");
            EXPECT_STREQ(NameTable[1].Name, "");
            EXPECT_STREQ(NameTable[26].Name, "name26");  // only 26 names are stored
            EXPECT_EQ(IntVars[10007], 9);
            EXPECT_EQ(IntVars[19999], (i32)0x80000000u);
            EXPECT_FALSE(Exists(savPath + ".bak"));
        } else {
            EXPECT_EQ(ReadBytes(savPath), DefaultFile());
            EXPECT_EQ(TextSpeed, 40u);
            EXPECT_EQ(AutoWait, 300u);
            EXPECT_EQ(WindowAlpha, 127);
            EXPECT_EQ(SnowAnimation, 0u);
            EXPECT_STREQ(MessageFontFace, "ＭＳ ゴシック");
            EXPECT_EQ(BgmVolume, 10000);
            EXPECT_EQ(IntVars[10007], 0);
            // A file of another size is kept aside.
            EXPECT_EQ(Exists(savPath + ".bak"), c.size >= 0);
            if (c.size >= 0) {
                EXPECT_EQ(ReadBytes(savPath + ".bak"), stored);
            }
        }
        EXPECT_FALSE(TemporaryLeft(savPath));
        EXPECT_EQ(MasterVolumeCurrent.Largest, MasterVolumeLevel);
    }
}

TEST_F(SysSaveTest, WithoutSettingsOnlyNamesAndVariablesAreTaken) {
    WriteBytes(savPath, StoredFile());
    TextSpeed = 77;
    WindowX = 5;
    SetField(MessageFontFace, "KEPT");
    // With 0 the settings in memory win over those in the file, but names and variables are still
    // replaced.
    SUB_LoadSystemSave(0);
    EXPECT_EQ(TextSpeed, 77u);
    EXPECT_EQ(WindowX, 5);
    EXPECT_STREQ(MessageFontFace, "KEPT");
    EXPECT_STREQ(NameTable[0].Name, "PLAYER");
    EXPECT_EQ(IntVars[10007], 9);
    // A new file keeps the settings in memory too.
    unlink(savPath.c_str());
    SUB_LoadSystemSave(0);
    EXPECT_EQ(TextSpeed, 77u);
    // Byte 16 is the text speed. It holds the 77 from memory and not the configured default of 40.
    EXPECT_EQ(ReadBytes(savPath)[16], 77);
}

TEST_F(SysSaveTest, VariablesAreWrittenThroughBigEndian) {
    SUB_LoadSystemSave(1);
    IntVars[10005] = 0x01020304;
    DestVarIndex = 10005;
    SUB_SaveGlobalVar();
    std::vector<u8> f = ReadBytes(savPath);
    // A variable lies at 4000 + 4 * (number - 10000), so 10005 is at 4020. GlobalVarImage has the
    // same layout without the 4000 bytes in front, hence 20.
    EXPECT_EQ(std::vector<u8>(f.begin() + 4020, f.begin() + 4024), (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<u8>(GlobalVarImage + 20, GlobalVarImage + 24), (std::vector<u8>{1, 2, 3, 4}));

    // The save calls differ in where number and value come from: this one is given both, the "2nd"
    // form takes its number from DestVarIndex2nd, and SUB_SaveGlobalValue takes it from
    // DestVarIndex. SUB_SaveGlobalVar above also reads the value from IntVars.
    SUB_SaveGlobalAt(10000, 258);
    DestVarIndex2nd = 19999;
    SUB_SaveGlobalValue2nd(-2);
    DestVarIndex = 10001;
    SUB_SaveGlobalValue(7);
    f = ReadBytes(savPath);
    EXPECT_EQ(std::vector<u8>(f.begin() + 4000, f.begin() + 4008), (std::vector<u8>{0, 0, 1, 2, 0, 0, 0, 7}));
    EXPECT_EQ(std::vector<u8>(f.begin() + 43996, f.begin() + 44000), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(f.size(), SIZE);

    // Only persistent variables reach the file.
    const std::vector<u8> before = f;
    // Persistent numbers run from 10000 to 19999, so 9999 and 20000 are the nearest ones on either
    // side that must be ignored.
    SUB_SaveGlobalAt(9999, 1);
    SUB_SaveGlobalAt(20000, 1);
    DestVarIndex = 29999;
    SUB_SaveGlobalValue(1);
    EXPECT_EQ(ReadBytes(savPath), before);

    // The whole area.
    memset(GlobalVarImage, 0xAB, sizeof GlobalVarImage);
    // This writes the image as it stands, without going through IntVars. The bytes at 3999 and
    // 44000 show that it covers exactly 4000 to 43999.
    SUB_SaveGlobalArea();
    f = ReadBytes(savPath);
    EXPECT_EQ(f[3999], 0);
    EXPECT_EQ(f[4000], 0xAB);
    EXPECT_EQ(f[43999], 0xAB);
    EXPECT_EQ(f[44000], 0);
    EXPECT_EQ(f.size(), SIZE);
}

TEST_F(SysSaveTest, ReadMarksOfAScene) {
    SUB_LoadSystemSave(1);
    SceneNumber = 3;
    SUB_LoadReadFlags();
    // The result is the state before the call: 0 for a message not yet read, 1 for one already
    // marked.
    EXPECT_EQ(SUB_SetReadMark(11), 0u);
    std::vector<u8> f = ReadBytes(savPath);
    // Message 11 is bit 3 of byte 1, hence 0x08. Scene 3 starts 3 * 100 bytes after 40166, so the
    // byte is at 40467.
    EXPECT_EQ(f[40166 + 300 + 1], 0x08);
    // Marked again: already read, nothing written (the byte cleared behind its back stays clear).
    f[40467] = 0;
    WriteBytes(savPath, f);
    EXPECT_EQ(SUB_SetReadMark(11), 1u);
    EXPECT_EQ(ReadBytes(savPath)[40467], 0);

    // The marks of a scene come back on its next load.
    f[40166 + 300 + 99] = 0x81;
    WriteBytes(savPath, f);
    // Loading another scene first empties ReadFlags, so what scene 3 shows afterwards must have
    // come from the file.
    SceneNumber = 4;
    SUB_LoadReadFlags();
    EXPECT_EQ(ReadFlags[99], 0);
    SceneNumber = 3;
    SUB_LoadReadFlags();
    EXPECT_EQ(ReadFlags[99], 0x81);
    // The mark of message 11 was still in memory until the scene changed; its byte was cleared in
    // the file, so the reload loses it.
    EXPECT_EQ(ReadFlags[1], 0);

    // A message beyond the scene's marks counts as unread and writes nothing;
    // scenes of 10000 and above have no marks in the file.
    const std::vector<u8> before = ReadBytes(savPath);
    // 100 bytes hold messages 0 to 799, so 800 is the first one beyond them.
    EXPECT_EQ(SUB_SetReadMark(800), 0u);
    SceneNumber = 10000;
    SUB_LoadReadFlags();
    EXPECT_EQ(ReadFlags[99], 0);
    EXPECT_EQ(SUB_SetReadMark(0), 0u);
    EXPECT_EQ(ReadBytes(savPath), before);

    // Without the file the marks are zeros.
    SceneNumber = 3;
    unlink(savPath.c_str());
    SUB_LoadReadFlags();
    EXPECT_EQ(ReadFlags[99], 0);
}

TEST_F(SysSaveTest, SettingsBlockIsWrittenAtOffsetThree) {
    // The filler 0xEE shows up any byte outside the block that the save touches, and any byte
    // inside it that the save leaves out.
    std::vector<u8> f(SIZE, 0xEE);
    WriteBytes(savPath, f);
    FullScreen = 1;
    WindowX = -2;
    TextSpeed = 12;
    WindowOpacity = 90;
    SetField(MessageFontFace, "FONT");
    MasterVolumeLevel = 0x11223344;
    SeVolume = 0x0102;
    SetField(NameTable[25].Name, "LAST");
    SUB_SaveSettings();
    std::vector<u8> g = ReadBytes(savPath);
    ASSERT_EQ(g.size(), SIZE);
    std::vector<u8> block(3996);
    // This fills the part before the names, 162 bytes. The names are added below by hand, and the
    // zeros left after them stand for the reserved bytes.
    SUB_PutSettingsBlock(block.data());
    for (int k = 0; k < 26; k++) {
        // Whole fields are compared, including what follows the terminating zero, so the save has
        // to copy 80 and 48 bytes and not just the strings.
        memcpy(&block[162 + 128 * k], NameTable[k].Name, 80);
        memcpy(&block[162 + 128 * k + 80], NameTable[k].DefaultName, 48);
    }
    EXPECT_EQ(std::vector<u8>(g.begin() + 3, g.begin() + 3999), block);
    EXPECT_EQ(g[3], 1);
    EXPECT_EQ(std::vector<u8>(g.begin() + 4, g.begin() + 8), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(g[16], 12);
    EXPECT_EQ(g[21], 90);
    EXPECT_STREQ((const char*)&g[22], "FONT");
    EXPECT_EQ(std::vector<u8>(g.begin() + 150, g.begin() + 154), (std::vector<u8>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(g[160], 1);
    EXPECT_EQ(g[161], 2);
    EXPECT_STREQ((const char*)&g[165 + 128 * 25], "LAST");
    EXPECT_EQ(g[3998], 0);  // the reserved bytes are zeros
    // Outside the 3996 bytes nothing changed.
    EXPECT_EQ(g[0], 0xEE);
    EXPECT_EQ(g[2], 0xEE);
    EXPECT_EQ(g[3999], 0xEE);
    EXPECT_EQ(g[SIZE - 1], 0xEE);
    EXPECT_FALSE(TemporaryLeft(savPath));
}

static OS_LRESULT PlainProc(OS_HWND wnd, u32 msg, OS_WPARAM wp, OS_LPARAM lp) {
    return OS_DefWindowProc(wnd, msg, wp, lp);
}

TEST_F(SysSaveTest, WindowPositionAtShutdown) {
    SUB_LoadSystemSave(1);
    OS_WNDCLASS wc = {};
    wc.className = "SaveTestWindow";
    wc.proc = PlainProc;
    OS_RegisterClass(&wc);
    MainWnd = OS_CreateWindowEx(0, "SaveTestWindow", "", WS_CAPTION, 120, 45, 642, 522, 0, 0, nullptr);
    ASSERT_NE(MainWnd, 0u);
    LoadedWindowX = 7;
    LoadedWindowY = 8;
    // Each call saves first and then returns file bytes 4 to 11, X followed by Y, both big-endian.
    auto stored = [&] {
        SUB_SaveSettings();
        std::vector<u8> f = ReadBytes(savPath);
        return std::vector<u8>(f.begin() + 4, f.begin() + 12);
    };
    EXPECT_EQ(stored(), (std::vector<u8>{0, 0, 0, 120, 0, 0, 0, 45}));
    Minimized = 1;  // minimised: the position read at start-up
    EXPECT_EQ(stored(), (std::vector<u8>{0, 0, 0, 7, 0, 0, 0, 8}));
    Minimized = 0;
    // The minimised save has put the loaded position into WindowX and WindowY. Setting X alone to
    // 300 (1 * 256 + 44) makes the next result show both the new X and the 8 still held in Y.
    WindowX = 300;
    FullScreen = 1;  // full screen: the window-mode position stays
    EXPECT_EQ(stored(), (std::vector<u8>{0, 0, 1, 44, 0, 0, 0, 8}));
}

TEST_F(SysSaveTest, SettingsAlsoGoToSetZero) {
    SUB_LoadSystemSave(1);
    std::string set0 = dir / "GAME0";
    mkdir(set0.c_str(), 0755);
    mkdir((set0 + "/SAV").c_str(), 0755);
    std::vector<u8> other = StoredFile();
    WriteBytes(set0 + "/SAV/TALVEK35.SAV", other);
    // The set's number is appended to this prefix, so set 0 is found in "GAME0".
    SetField(GameSetFolder, (dir.path + "/GAME").c_str());
    TextSpeed = 3;

    GameNumber = 0;  // set 0 itself: no copy
    SUB_SaveSettings();
    EXPECT_EQ(ReadBytes(set0 + "/SAV/TALVEK35.SAV"), other);

    GameNumber = 1;
    SUB_SaveSettings();
    std::vector<u8> g = ReadBytes(set0 + "/SAV/TALVEK35.SAV");
    // The copy ends where the names begin: 162 bytes from offset 3 reach up to 165. Each set
    // therefore keeps its own names, variables and read marks.
    std::vector<u8> block(162);
    SUB_PutSettingsBlock(block.data());
    EXPECT_EQ(std::vector<u8>(g.begin() + 3, g.begin() + 165), block);
    EXPECT_EQ(g[16], 3);
    // Its names and everything after the settings stay.
    EXPECT_EQ(std::vector<u8>(g.begin() + 165, g.end()), std::vector<u8>(other.begin() + 165, other.end()));
    EXPECT_EQ(ReadBytes(savPath)[16], 3);
}

TEST_F(SysSaveTest, AFileThatCannotBeOpenedChangesMemoryOnly) {
    mkdir(savPath.c_str(), 0755);  // a folder where the file should be
    SUB_LoadSystemSave(1);
    EXPECT_EQ(TextSpeed, 40u);  // the defaults
    SUB_SaveGlobalAt(10001, 7);
    // Variable 10001 takes bytes 4 to 7 of the image, with its lowest byte last. The image is
    // updated even though the write to disk fails.
    EXPECT_EQ(GlobalVarImage[7], 7);
    SceneNumber = 1;
    EXPECT_EQ(SUB_SetReadMark(2), 0u);
    // Message 2 is bit 2 of byte 0. The mark is kept in memory, so the message counts as read for
    // as long as the scene stays loaded.
    EXPECT_EQ(ReadFlags[0], 0x04);
    SUB_SaveSettings();
    struct stat st;
    ASSERT_EQ(stat(savPath.c_str(), &st), 0);
    // The folder must not be replaced or moved aside as a file of the wrong size would be.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(TemporaryLeft(savPath));

    // No SAV folder at all: the defaults in memory, nothing on disk.
    SetField(SaveFolder, (dir.path + "/NOSAV\\").c_str());
    SUB_LoadSystemSave(1);
    SUB_SaveGlobalAt(10002, 1);
    SUB_SaveSettings();
    // Saving does not create a missing save folder.
    EXPECT_FALSE(Exists(dir / "NOSAV"));
}

TEST_F(SysSaveTest, MixerLevels) {
    // Without a mixer the levels are left alone, at full scale in a new file.
    SUB_LoadSystemSave(1);
    EXPECT_EQ(MasterVolumeAvailable, 0u);
    EXPECT_EQ(MasterVolumeLevel, 65535u);

    // A new file takes the levels found in the mixer.
    unlink(savPath.c_str());
    HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {30000, 15000});
    HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {50000, 50000});
    SUB_LoadSystemSave(1);
    EXPECT_EQ(MasterVolumeLevel, 30000u);
    EXPECT_EQ(WaveVolumeLevel, 50000u);
    std::vector<u8> f = ReadBytes(savPath);
    EXPECT_EQ(std::vector<u8>(f.begin() + 150, f.begin() + 158), (std::vector<u8>{0, 0, 0x75, 0x30, 0, 0, 0xC3, 0x50}));

    // A stored file sets the mixer, keeping the balance: 40000 over 2:1.
    WriteBytes(savPath, StoredFile());
    SUB_LoadSystemSave(1);
    EXPECT_EQ(HL_MixerLineValues(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), (std::vector<u32>{40000, 20000}));
    EXPECT_EQ(HL_MixerLineValues(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), (std::vector<u32>{0, 0}));
    EXPECT_EQ(MasterVolumeCurrent.Largest, 40000u);

    // The settings store what the mixer shows at the end.
    HL_SetMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {1000, 2000});
    SUB_SaveSettings();
    f = ReadBytes(savPath);
    EXPECT_EQ(std::vector<u8>(f.begin() + 150, f.begin() + 154), (std::vector<u8>{0, 0, 0x07, 0xD0}));
}


// ---- writes that fail ---------------------------------------------------------------------------

struct SaveFault {
    const char* name;
    HL_FileOp op;      // 0: the file itself is made read-only
    int error;
    bool copiesOnly;   // only writes into new files fail (no room left on the disk)
};

enum SaveWrite { SETTINGS_AT_EXIT, NEW_FILE, WRITE_THROUGH };

int FailSave(void* context, HL_FileOp op, const char* path) {
    const SaveFault* k = (const SaveFault*)context;
    if (op != k->op) return 0;
    if (k->copiesOnly && !strstr(path, ".tmp-")) return 0;
    return k->error;
}

class SysSaveFaults : public SysSaveTest,
                      public ::testing::WithParamInterface<std::tuple<SaveFault, SaveWrite>> {};

// Each write leaves the file as it was, or (where the fault does not touch
// what it needs) writes it; no temporary file is left and nothing is shown.
TEST_P(SysSaveFaults, AFailedWriteLeavesTheFileAsItWas) {
    const SaveFault& fault = std::get<0>(GetParam());
    SaveWrite write = std::get<1>(GetParam());
    std::vector<u8> before;
    if (write == NEW_FILE) {
        // A missing file is made; a read-only one of another size is kept.
        if (!fault.op) before.assign(SIZE - 1, 0x5A);
    } else {
        before = StoredFile();
    }
    if (!before.empty()) WriteBytes(savPath, before);
    if (!fault.op) chmod(savPath.c_str(), 0444);
    if (write != NEW_FILE) SUB_LoadSystemSave(1);
    TextSpeed = 77;
    HL_SetFileFault(FailSave, (void*)&fault);
    if (write == SETTINGS_AT_EXIT) SUB_SaveSettings();
    if (write == NEW_FILE) SUB_LoadSystemSave(1);
    if (write == WRITE_THROUGH) SUB_SaveGlobalAt(10000, 258);
    HL_SetFileFault(nullptr, nullptr);

    // Written in place: a disk without room for a copy and a rename that
    // would fail do not matter.
    bool written = write != NEW_FILE && fault.op && (fault.copiesOnly || fault.op == HL_FOP_RENAME);
    std::vector<u8> after = ReadBytes(savPath);
    if (!written) {
        EXPECT_TRUE(after == before) << "the file is as it was";
    } else {
        ASSERT_EQ(after.size(), SIZE);
        std::vector<u8> want = before;
        if (write == SETTINGS_AT_EXIT) {
            EXPECT_EQ(after[16], 77);
        }
        if (write == WRITE_THROUGH) {
            want[4000] = 0, want[4001] = 0, want[4002] = 1, want[4003] = 2;
            EXPECT_TRUE(after == want) << "only the variable changed";
        }
    }
    EXPECT_FALSE(TemporaryLeft(savPath));
    EXPECT_FALSE(Exists(savPath + ".bak"));
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    // Memory holds what was to be written.
    EXPECT_EQ(TextSpeed, write == NEW_FILE ? 40u : 77u);
    if (write == WRITE_THROUGH) {
        EXPECT_EQ(GlobalVarImage[3], 2);
    }
    chmod(savPath.c_str(), 0644);
}

const SaveFault SaveFaults[] = {
    {"ReadOnlyFolder", HL_FOP_CREATE, EROFS, false},
    {"FullDisk", HL_FOP_WRITE, ENOSPC, false},
    {"NoRoomForACopy", HL_FOP_WRITE, ENOSPC, true},
    {"FlushFails", HL_FOP_SYNC, EIO, false},
    {"RenameFails", HL_FOP_RENAME, EACCES, false},
    {"ReadOnlyFile", (HL_FileOp)0, 0, false},
};
std::string SaveFaultName(const ::testing::TestParamInfo<std::tuple<SaveFault, SaveWrite>>& i) {
    static const char* const Writes[] = {"SettingsAtExit", "NewFile", "WriteThrough"};
    return std::string(std::get<0>(i.param).name) + "_" + Writes[std::get<1>(i.param)];
}
INSTANTIATE_TEST_SUITE_P(WriteFaults, SysSaveFaults,
                         ::testing::Combine(::testing::ValuesIn(SaveFaults),
                                            ::testing::Values(SETTINGS_AT_EXIT, NEW_FILE, WRITE_THROUGH)),
                         SaveFaultName);

}  // namespace
