// The engine configuration loader: the stored layout, the copy rules, the
// presets, the derived values, and bad files that must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "platform/headless/os_headless.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"

// Takes the records already removed from the headless layer. The size check returns from this
// helper when the list is empty, so boxes[0] is not read then, but the calling test carries on
// after the failure.
void ExpectConfigMessage(const std::vector<HL_MessageBoxRecord>& boxes) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.DAT");
    EXPECT_EQ(boxes[0].text,
              "ＴＡＬＶＥＫ３４.ＤＡＴの読み込みに失敗しました。\n\n"
              "正しくインストールできなかったか､インストール後にファイルが壊れてしまったようです｡\n"
              "スキャンディスクなどでインストールするドライブをチェックした後､再インストールしてください｡");
    EXPECT_EQ(boxes[0].type, (u32)MB_OK);
}

namespace {

// Each test gets its own scratch folder and reset globals. SYS_LoadConfig takes no argument: it
// finds the file through PathBuffer, which SetUp points at datPath. Load therefore writes the
// bytes there first and then runs the loader, which returns 1 when the file is accepted and 0 when
// it is refused.
class ConfigTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string datPath;

    void SetUp() override {
        ResetAllState();
        datPath = dir / "TALVEK35.DAT";
        SetField(PathBuffer, datPath.c_str());
    }
    int Load(const std::vector<u8>& bytes) {
        WriteBytes(datPath, bytes);
        return SYS_LoadConfig();
    }
    int Load(const DatFields& s) { return Load(BuildDat(s)); }
};

// The marked values sit mostly in the last element of each table. Fields are read one after
// another, so a wrong size or a skipped field anywhere before them would shift the reading
// position and spoil these values as well as the final ConfigPc.
TEST_F(ConfigTest, ExactLayoutIsConsumedAndTrailingBytesIgnored) {
    DatFields s;
    s.gameTitle = "ゲームの題名";
    // The longest name that loads: 79 characters and the terminator make 80 bytes.
    // BadFilesShowTheMessageAndChangeNothing shows that 80 characters are refused.
    s.names[51] = std::string(79, 'n');
    s.presets[99] = {4, "MASK99", 0x01020304u, 200};
    s.snow[99].sprite[2] = "LASTSPR";
    // The file holds pairs, so entries 4 and 5 are the minimum and maximum of the third group and
    // come back as FallMin[2] and FallMax[2]. In the same way sway[1] below is the first group's
    // maximum, SwayMax[0].
    s.snow[99].fall[4] = 55;
    s.snow[99].fall[5] = 66;
    s.snow[99].sway[1] = 77;
    s.snow[99].interval[2] = 65535;
    s.bgmNames[99] = "LASTBGM";
    s.bgmLoops[99] = 0xAABBCCDDu;
    s.trailing = {'J', 'U', 'N', 'K', 0xFF};
    std::vector<u8> bytes = BuildDat(s);
    ASSERT_EQ(Load(bytes), 1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    // Everything up to the last music record was read, the trailing bytes not.
    EXPECT_EQ(ConfigPc, bytes.size() - s.trailing.size());

    EXPECT_STREQ(GameTitle, "ゲームの題名");
    EXPECT_STREQ(ShortTitle, "SHORT");
    EXPECT_STREQ(RegistryKey, "Software\\Studio Talvek\\KEY");
    EXPECT_EQ(ConfigReserved3, 7);
    EXPECT_EQ(EngineConfig.DefaultSkipUnreadAllowed, 1u);
    EXPECT_EQ(EngineConfig.DefaultSkipThroughChoices, 0u);
    EXPECT_EQ(EngineConfig.DefaultStartupScreenMode, 2);
    EXPECT_EQ(EngineConfig.DefaultTextSpeed, 40);
    EXPECT_EQ(EngineConfig.DefaultAutoSpeed, 60);
    EXPECT_EQ(EngineConfig.DefaultWindowColor[2], 0x30);
    EXPECT_EQ(EngineConfig.DefaultWindowOpacity, 70);
    EXPECT_EQ(EngineConfig.DefaultVoiceDucking, 1u);
    EXPECT_EQ(EngineConfig.DefaultSnowAnimation, 1u);
    EXPECT_STREQ(DefaultFontFace, "FACE");
    EXPECT_EQ(MsgLinesPerPage, 3);
    EXPECT_EQ(MsgCharsPerLine, 26);
    EXPECT_EQ(FontSize, 20);
    EXPECT_EQ(SampleRate44k, 1u);
    EXPECT_EQ(HasVoice, 0u);
    EXPECT_EQ(ReadFlagBytes, 100);
    EXPECT_EQ(TitleSceneNumber, 5);
    EXPECT_STREQ(TitleOverlayName, "BLACK");
    EXPECT_EQ(TitleTransition, 2);
    EXPECT_EQ(NoTitleScenes[2], 3);
    EXPECT_EQ(NoTitleScenes[9], 0xFFFF);
    EXPECT_STREQ(SaveFilePrefix, "SAVE");
    EXPECT_EQ(SaveSceneNumber, 9001);
    EXPECT_EQ(LoadSceneNumber, 9002);
    EXPECT_EQ(UiGeometry.NameTextX, 64);
    EXPECT_EQ(UiGeometry.MsgPanelA.W, 560);
    EXPECT_EQ(UiGeometry.WaitIconTop, 0);
    EXPECT_EQ(UiGeometry.MsgButtonBArea.Bottom, 464);
    EXPECT_EQ(UiGeometry.ChoiceHiBarSrc.TextTop, 256);
    EXPECT_STREQ(ChoiceHoverSe, "HOVER");
    EXPECT_STREQ(ChoiceClickSe, "CLICK");
    EXPECT_STREQ(NameTable[0].Name, "N0");
    EXPECT_STREQ(NameTable[0].DefaultName, "N0");
    EXPECT_EQ(NameTable[0].Color, 0x010203u);
    EXPECT_EQ(std::string(NameTable[51].Name), std::string(79, 'n'));
    EXPECT_EQ(std::string(NameTable[51].DefaultName), std::string(79, 'n'));
    EXPECT_STREQ(NameColorTable[51].Text, "C51");
    EXPECT_EQ(NameColorTable[51].Color, 0x00FF0033u);
    EXPECT_EQ(TransitionPreset[98].Type, 2);
    EXPECT_EQ(TransitionPreset[98].Duration, 500u);
    EXPECT_EQ(TransitionPreset[99].Type, 4);
    EXPECT_STREQ(TransitionPreset[99].MaskName, "MASK99");
    EXPECT_EQ(TransitionPreset[99].Duration, 0x01020304u);
    EXPECT_EQ(TransitionPreset[99].Soft, 200);
    EXPECT_EQ(HasSnowOption, 1u);
    const SnowPresetRec& p = SnowPreset[99];
    EXPECT_STREQ(p.SpriteName[2], "LASTSPR");
    EXPECT_EQ(p.Layer[2], 3);
    EXPECT_EQ(p.Density[1], 20);
    // Stored min, max per group; kept as three minima and three maxima.
    EXPECT_EQ(p.FallMin[0], 1);
    EXPECT_EQ(p.FallMax[0], 2);
    EXPECT_EQ(p.FallMin[2], 55);
    EXPECT_EQ(p.FallMax[2], 66);
    EXPECT_EQ(p.SwayMax[0], 77);
    EXPECT_EQ(p.SwayMin[1], 9);
    EXPECT_EQ(p.Angle[1], 9000);
    EXPECT_EQ(p.Interval[2], 65535u);
    EXPECT_STREQ(BgmTable[99].Name, "LASTBGM");
    EXPECT_EQ(BgmTable[99].LoopStart, 0xAABBCCDDu);
    EXPECT_STREQ(BgmTable[0].Name, "BGM0");
}

// One input with the result of each copy rule. The lengths are not listed, since the loop takes
// them from the expected strings with strlen.
struct RuleCase {
    const char* in;
    const char* text;  // after the Text rule
    const char* key;   // after the Key rule
};

// Both rules turn a backslash followed by S or s into one space and leave a two-byte character
// whole, even when its second byte is 0x5C. They differ on a double backslash, which Text keeps as
// two bytes and Key reduces to one.
TEST(ConfigCopyRules, TextAndKey) {
    const RuleCase cases[] = {
        {"A\\SB", "A B", "A B"},
        {"\\s", " ", " "},
        {"\\\\S", "\\ ", "\\S"},        // Text: the first backslash is copied; Key: one backslash, then S
        {"\\\\", "\\\\", "\\"},
        {"A\\B", "A\\B", "A\\B"},        // a backslash before another byte is an ordinary byte
        {"\x83\\S", "\x83\\S", "\x83\\S"},  // the backslash ends the character 0x83 0x5C
        {"\x83", "\x83", "\x83"},        // a lead byte without its trail byte
        {"end\\", "end\\", "end\\"},
    };
    for (const RuleCase& c : cases) {
        char out[32];
        SCOPED_TRACE(c.in);
        // The returned length does not count the terminator. The Key copy then goes over the Text
        // result in the same buffer, so it has to write its own terminator for the comparison to
        // hold.
        EXPECT_EQ(SYS_CopyText(out, c.in), strlen(c.text));
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(SYS_CopyKey(out, c.in), strlen(c.key));
        EXPECT_STREQ(out, c.key);
    }
}

// One load shows which rule each field follows: the two titles use Text, the product key uses Key,
// and the overlay name is copied unchanged.
TEST_F(ConfigTest, RulesApplyPerFieldAndOnlyTheTerminatorIsWritten) {
    DatFields s;
    s.gameTitle = "A\\SB";
    s.shortTitle = "\\\\S";
    s.productKey = "Dir\\\\Sub\\SX";
    s.titleOverlay = "A\\SB";  // plain
    // Old contents for the check of GameTitle[4]: "A B" and its terminator take bytes 0 to 3, so
    // byte 4 is the first one the loader must leave alone.
    memset(GameTitle, 'X', 20);
    ASSERT_EQ(Load(s), 1);
    EXPECT_STREQ(GameTitle, "A B");
    EXPECT_EQ(GameTitle[4], 'X');  // past the terminator the old bytes stay
    EXPECT_STREQ(ShortTitle, "\\ ");
    EXPECT_STREQ(RegistryKey, "Software\\Studio Talvek\\Dir\\Sub X");
    EXPECT_STREQ(TitleOverlayName, "A\\SB");
}

TEST_F(ConfigTest, EmptyProductKey) {
    DatFields s;
    s.productKey = "";
    ASSERT_EQ(Load(s), 1);
    EXPECT_STREQ(RegistryKey, "Software\\Studio Talvek\\");
}

// Type 4 carries a mask name in the file, type 3 does not. The size check at the end follows from
// that: MASK1 and its terminator add 6 bytes to the default file, while preset 1 adds none.
TEST_F(ConfigTest, OnlyMaskWipesStoreAMaskName) {
    DatFields s;
    s.presets[0] = {4, "MASK1", 700, 32};
    s.presets[1] = {3, "", 800, 9};
    // Planted before the load to show that a preset without a mask name leaves the old name in
    // place and does not empty it.
    SetField(TransitionPreset[1].MaskName, "KEEP");
    ASSERT_EQ(Load(s), 1);
    EXPECT_STREQ(TransitionPreset[0].MaskName, "MASK1");
    EXPECT_EQ(TransitionPreset[0].Duration, 700u);
    EXPECT_EQ(TransitionPreset[0].Soft, 32);
    EXPECT_EQ(TransitionPreset[1].Type, 3);
    EXPECT_STREQ(TransitionPreset[1].MaskName, "KEEP");
    EXPECT_EQ(TransitionPreset[1].Duration, 800u);
    EXPECT_EQ(TransitionPreset[1].Soft, 9);
    // A preset without a name is 6 bytes, one with a name 6 + the name and its terminator.
    EXPECT_EQ(BuildDat(s).size() - BuildDat(DatFields()).size(), 6u);
}

TEST_F(ConfigTest, ThumbnailCodes) {
    // Each row is code, width, height. Codes 1 to 5 choose a reduced size; 0 and the values above
    // 5 tried here fall back to the full 640 x 480.
    const u32 expect[][3] = {{0, 640, 480}, {1, 320, 240}, {2, 160, 120}, {3, 80, 60},
                             {4, 40, 30},   {5, 220, 165}, {6, 640, 480}, {255, 640, 480}};
    for (const auto& e : expect) {
        DatFields s;
        s.thumbnail = (u8)e[0];
        ASSERT_EQ(Load(s), 1);
        EXPECT_EQ(ThumbnailWidth, e[1]) << e[0];
        EXPECT_EQ(ThumbnailHeight, e[2]) << e[0];
        // Four bytes per pixel, so code 2 gives 160 * 120 * 4 = 76800.
        EXPECT_EQ(ThumbnailBytes, e[1] * e[2] * 4) << e[0];
    }
}

// Angles are kept in hundredths of a degree, and a reversed one is (360 - degrees) * 100: 90
// becomes 27000. Nothing is wrapped into one turn, so a reversed 0 stays 36000, and 400 gives
// -4000, which needs a signed field.
TEST_F(ConfigTest, SnowAngles) {
    DatFields s;
    s.snow[7].reverse[0] = 1, s.snow[7].degrees[0] = 90;
    s.snow[7].reverse[1] = 0, s.snow[7].degrees[1] = 0;
    s.snow[7].reverse[2] = 1, s.snow[7].degrees[2] = 0;
    s.snow[8].reverse[0] = 5, s.snow[8].degrees[0] = 400;  // any non-zero flag reverses
    ASSERT_EQ(Load(s), 1);
    EXPECT_EQ(SnowPreset[7].Angle[0], 27000);
    EXPECT_EQ(SnowPreset[7].Angle[1], 0);
    EXPECT_EQ(SnowPreset[7].Angle[2], 36000);
    EXPECT_EQ(SnowPreset[8].Angle[0], -4000);
}

TEST_F(ConfigTest, DerivedValues) {
    DatFields s;  // L 3, C 26, F 20
    ASSERT_EQ(Load(s), 1);
    EXPECT_EQ(MsgLastLine, 2);
    // Two cells per character with one character to spare: 2 * (26 + 1) = 54. The doubled value
    // below, 108, is the 4(C+1) that must fit a byte.
    EXPECT_EQ(MsgLineCells, 54);
    EXPECT_EQ(MsgLineCellsM1, 53);
    EXPECT_EQ(MsgLineCellsM2, 52);
    EXPECT_EQ(MsgLineCellsX2, 108);
    EXPECT_EQ(MsgLineCellsX2M1, 107);
    EXPECT_EQ(MsgLineCellsX2M2, 106);
    // The page count leaves out the spare character: 2 * 3 * 26 = 156, within the limit of 186
    // that ARefusalSaysWhy runs into.
    EXPECT_EQ(CellsPerPage, 156);
    EXPECT_EQ(MessageFontHeight, 40);
    EXPECT_EQ(HalfCellWidth, 10);
    EXPECT_EQ(LinePitch, 21);
    EXPECT_EQ(FontSize4, 80);
    EXPECT_EQ(FontSize7, 140);
    EXPECT_EQ(FontSize19, 380);
    EXPECT_EQ(FontSize19Half, 390);
    EXPECT_EQ(MsgLineWidth, 520);
    // Here the spare character is included: 27 * 20 = 540, against 26 * 20 = 520 for the line
    // width above.
    EXPECT_EQ(TextCoverageRowBytes, 540);
    EXPECT_EQ(MsgLastCellX, 530);
    EXPECT_EQ(MsgLineHalfWidth, 540);
    EXPECT_EQ(ScreenBottomLessFont, 460);
    EXPECT_EQ(ScreenRightLessFont, 620);
    EXPECT_EQ(ScreenRightLessHalfCell, 630);
    // A square of the font size at four bytes per pixel: 20 * 20 * 4.
    EXPECT_EQ(WaitIconSaveBytes, 1600);
    EXPECT_EQ(NameCoverageBytes, 8000u);
    EXPECT_EQ(TextCoverageBytes, 27u * 3 * 400);
    EXPECT_EQ(UiPieceSize[UIPIECE_NAMEPLATE_MID].Width, 160);
    EXPECT_EQ(UiPieceSize[UIPIECE_NAMEPLATE_MID].Height, 32);
    EXPECT_EQ(UiPieceSize[UIPIECE_NAMEPLATE_MID].RowBytes, 640u);
    EXPECT_EQ(UiPieceSize[UIPIECE_MSGFRAME].Width, 580);
    EXPECT_EQ(UiPieceSize[UIPIECE_MSGFRAME].Height, 120);
    EXPECT_EQ(UiPieceSize[UIPIECE_BUTTON_B_HOT].Width, 24);
    EXPECT_EQ(NamePlateLeftUsed, 1u);
    // The row is counted from the other end of the 480-row sheet: 480 - 20 - WaitIconTop, with a
    // top of 0.
    EXPECT_EQ(WaitIconSheetRow, 460);
    const ChoiceBarSizeRec& n = ChoiceBarSize[0];
    EXPECT_EQ(n.LeftWidth, 16);
    EXPECT_EQ(n.MidRowBytes, 64);
    EXPECT_EQ(n.Height, 32);
    EXPECT_EQ(n.InnerLeftSpan, 12);
    EXPECT_EQ(n.InnerRightSpan, 12);
    EXPECT_EQ(n.InnerHeight, 24);
    // Bottom less TextTop less the font size. It is unsigned, which matters in the truncation test
    // below.
    EXPECT_EQ(n.TextBottomGap, 6);
    // Four rows of 640 pixels and four pixels across, counted in pixels and not in bytes.
    EXPECT_EQ(n.InnerOffset, 4 * 640 - 0 + 4);
    EXPECT_EQ(ChoiceBarSize[1].Height, 36);
    // Half the height difference of the two bars, (36 - 32) / 2 = 2, and the same shift as pixels
    // in whole rows, 2 * 640 = 1280.
    EXPECT_EQ(ChoiceHiShift, 2);
    EXPECT_EQ(ChoiceHiShiftRows, 1280);
    // The height of the highlighted bar, not the larger of the two: it stays 36 in the truncation
    // test, where the normal bar has 42 rows.
    EXPECT_EQ(ChoiceSaveRows, 36);

    // A left plate piece one pixel wide is absent.
    s.geometry[5] = 30;
    s.geometry[6] = 31;
    // This load runs over the globals of the first one, so the flag has to be cleared here and not
    // just left unset.
    ASSERT_EQ(Load(s), 1);
    EXPECT_EQ(NamePlateLeftUsed, 0u);
}

// Values derived from the sheet rectangles and the choice bars are truncated
// to their widths, not refused: files that a game shipped with load.
TEST_F(ConfigTest, SheetAndChoiceBarValuesAreTruncatedNotRefused) {
    // The lambdas capture nothing and so convert to plain function pointers; expect can look only
    // at globals the loader has set.
    struct Case {
        const char* what;
        void (*change)(DatFields&);
        void (*expect)();
    };
    const Case cases[] = {
        {"a choice bar with TextTop 240, Bottom 252 and F 20",
         [](DatFields& s) {
             s.geometry[81] = 252;
             s.geometry[86] = 240;
         },
         [] {
             // 252 - 240 - 20 is -12, stored as 65524.
             EXPECT_EQ(ChoiceBarSize[0].TextBottomGap, (u16)(252 - 240 - 20));
             EXPECT_EQ(ChoiceBarSize[0].Height, 40);
         }},
        {"a highlighted bar shorter than the normal bar",
         [](DatFields& s) { s.geometry[81] = 254; },  // normal 42 rows, highlighted 36
         [] {
             EXPECT_EQ(ChoiceBarSize[0].Height, 42);
             // The difference is cut to 16 bits before it is halved: -6 becomes 65530 and the
             // shift 32765, not -3. Multiplied by 640 and cut again, that gives 63616. Halving
             // first would change the expected shift.
             EXPECT_EQ(ChoiceHiShift, (u16)(36 - 42) >> 1);
             EXPECT_EQ(ChoiceHiShiftRows, (u16)(((u16)(36 - 42) >> 1) * 640));
             EXPECT_EQ(ChoiceSaveRows, 36);
         }},
        {"a sheet rectangle with Right < Left",
         [](DatFields& s) { s.geometry[31] = 600; },  // the frame runs from 600 to 580
         [] {
             EXPECT_EQ(UiPieceSize[UIPIECE_MSGFRAME].Width, (u16)(580 - 600));
             // The row size comes from the width already cut to 16 bits: -20 is 65516, and times 4
             // that is 262064 in the 32-bit field.
             EXPECT_EQ(UiPieceSize[UIPIECE_MSGFRAME].RowBytes, (u32)(u16)(580 - 600) * 4);
         }},
        {"a wait-icon strip below the sheet",
         [](DatFields& s) { s.geometry[41] = 461; },
         [] { EXPECT_EQ(WaitIconSheetRow, (u16)(480 - 20 - 461)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatFields s;
        c.change(s);
        ASSERT_EQ(Load(s), 1);
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        c.expect();
    }
}

TEST_F(ConfigTest, ARefusalSaysWhy) {
    DatFields s;
    s.lines = 4;  // 2 x 4 x 26 = 208 cells
    EXPECT_EQ(Load(s), 0);
    EXPECT_NE(std::string(SYS_ConfigProblem()).find("208 cells, more than 186"), std::string::npos)
        << SYS_ConfigProblem();
    // Back to a page that fits, so that the title is the only thing left to refuse.
    s.lines = 3;
    s.gameTitle = std::string(128, 't');
    EXPECT_EQ(Load(s), 0);
    EXPECT_NE(std::string(SYS_ConfigProblem()).find("string at byte 4 is longer"), std::string::npos)
        << SYS_ConfigProblem();
    std::vector<u8> cut = BuildDat(DatFields());
    cut.resize(100);
    EXPECT_EQ(Load(cut), 0);
    EXPECT_NE(std::string(SYS_ConfigProblem()).find("ends before its last field"), std::string::npos);
    // The refused loads also raised message boxes; they are dropped here unchecked, since this
    // test is about the reason text.
    HL_TakeMessageBoxes();
}

// Every value the loader sets, as bytes, to show that a failed load changes none.
std::vector<u8> ConfigSnapshot() {
    // Two snapshots compare equal only if the listed globals match byte for byte. A global not
    // listed goes unchecked, so a new loader field needs its own SNAP. ConfigPc is not listed, and
    // the comparison says nothing about it.
    std::vector<u8> v;
    auto add = [&](const void* p, size_t n) { v.insert(v.end(), (const u8*)p, (const u8*)p + n); };
// The macro brings its own semicolon, so the entries can stand side by side. It relies on sizeof
// and must be given the arrays themselves, not pointers to them.
#define SNAP(x) add(&x, sizeof x);
    SNAP(GameTitle) SNAP(ShortTitle) SNAP(RegistryKey) SNAP(EngineConfig) SNAP(DefaultFontFace)
    SNAP(MsgLinesPerPage) SNAP(MsgCharsPerLine) SNAP(FontSize) SNAP(SampleRate44k) SNAP(HasVoice)
    SNAP(ReadFlagBytes) SNAP(TitleSceneNumber) SNAP(TitleOverlayName) SNAP(TitleTransition) SNAP(NoTitleScenes)
    SNAP(SaveFilePrefix) SNAP(ThumbnailCode) SNAP(ThumbnailWidth) SNAP(ThumbnailBytes) SNAP(SaveSceneNumber)
    SNAP(LoadSceneNumber) SNAP(UiGeometry) SNAP(ChoiceHoverSe) SNAP(ChoiceClickSe) SNAP(NameTable)
    SNAP(NameColorTable) SNAP(TransitionPreset) SNAP(HasSnowOption) SNAP(SnowPreset) SNAP(BgmTable)
    SNAP(MsgLastLine) SNAP(CellsPerPage) SNAP(MessageFontHeight) SNAP(WaitIconSaveBytes) SNAP(TextCoverageBytes)
    SNAP(UiPieceSize) SNAP(NamePlateLeftUsed) SNAP(WaitIconSheetRow) SNAP(ChoiceBarSize) SNAP(ChoiceSaveRows)
#undef SNAP
    return v;
}

struct BadFile {
    const char* what;
    std::vector<u8> bytes;
    // Set when the file must not exist at all, which empty bytes alone could not tell from a file
    // of length 0.
    bool missing;
};

TEST_F(ConfigTest, BadFilesShowTheMessageAndChangeNothing) {
    // A first data set is in force.
    DatFields good;
    good.gameTitle = "OLD";
    ASSERT_EQ(Load(good), 1);

    // Its title, first name and first preset differ from those of the good file, so a loader that
    // stored fields before finding the fault would show up in the snapshot.
    DatFields other;  // what the bad files would have set
    other.gameTitle = "NEW";
    other.names[0] = "NEWNAME";
    other.presets[0] = {4, "NEWMASK", 1, 1};
    const std::vector<u8> whole = BuildDat(other);
    auto cut = [&](size_t n) { return std::vector<u8>(whole.begin(), whole.begin() + n); };
    // Works on a fresh copy of other each time, so every entry carries only its own change.
    auto with = [&](void (*change)(DatFields&)) {
        DatFields s = other;
        change(s);
        return BuildDat(s);
    };

    // The numeric cases sit just past a limit: 4 * 64 = 256, 7 * 37 = 259, 2 * 128 = 256. The
    // registry prefix is 23 characters, and 105 more make 128 before the terminator. Some entries
    // break several rules at once, as 63 characters also overfill the page; the test checks the
    // refusal and not its reason.
    std::vector<BadFile> bad = {
        {"missing", {}, true},
        {"empty", {}, false},
        {"tag only", cut(3), false},
        {"inside the title", cut(6), false},
        {"inside the geometry", cut(120), false},
        {"inside the names", cut(500), false},
        {"inside the presets", cut(1400), false},
        {"last byte missing", cut(whole.size() - 1), false},
        {"title of 128 bytes", with([](DatFields& s) { s.gameTitle = std::string(128, 't'); }), false},
        {"name of 80 bytes", with([](DatFields& s) { s.names[3] = std::string(80, 'n'); }), false},
        {"mask name of 9 bytes", with([](DatFields& s) { s.presets[5] = {4, "123456789", 1, 1}; }), false},
        {"overlay of 12 bytes", with([](DatFields& s) { s.titleOverlay = "123456789012"; }), false},
        {"key past the registry key", with([](DatFields& s) { s.productKey = std::string(105, 'k'); }), false},
        {"no lines", with([](DatFields& s) { s.lines = 0; }), false},
        {"4(C+1) past a byte", with([](DatFields& s) { s.chars = 63; }), false},
        {"7F past a byte", with([](DatFields& s) { s.font = 37; }), false},
        {"2F past a byte", with([](DatFields& s) { s.font = 128; }), false},
        {"a page of 4 lines of 26 characters (208 cells)", with([](DatFields& s) { s.lines = 4; }), false},
    };
    // Taken once, after the good load, so damage done by one entry would also show in the entries
    // after it.
    const std::vector<u8> before = ConfigSnapshot();
    for (const BadFile& b : bad) {
        SCOPED_TRACE(b.what);
        if (b.missing)
            unlink(datPath.c_str());
        else
            WriteBytes(datPath, b.bytes);
        EXPECT_EQ(SYS_LoadConfig(), 0);
        // Taking the boxes also empties the list, which keeps the expected count at one for the
        // next entry.
        ExpectConfigMessage(HL_TakeMessageBoxes());
        EXPECT_TRUE(ConfigSnapshot() == before);
    }
    EXPECT_STREQ(GameTitle, "OLD");
    // The good file still loads after all that.
    ASSERT_EQ(Load(other), 1);
    // The uncut, unchanged data is accepted, so the refusals above came from the cuts and changes
    // and not from the values of other.
    EXPECT_STREQ(GameTitle, "NEW");
}

}  // namespace
