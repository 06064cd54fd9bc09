// talvek-tool dat and sav: the demo's description builds, loads and comes
// back byte for byte; descriptions past the runtime's limits are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "config_fixture.h"
#include "platform/os_file.h"
#include "script/sub_syssave.h"
#include "shell/sys_config.h"
#include "shell/sys_paths.h"
#include "tool_run.h"

namespace {

const std::string Tool = TALVEK_TOOL;
const std::string DemoJson = std::string(TALVEK_SOURCE_DIR) + "/demo/talvek35_dat.json";

// Runs the tool; returns its exit code and what it printed (stdout and stderr).
int RunTool(const std::string& args, std::string* out) { return RunTalvekTool(args, out); }

class ToolTest : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so each one starts with its own
    // ScratchDir and the fixed names A.DAT, B.DAT and X.DAT do not meet across tests.
    ScratchDir dir;
    void SetUp() override { ResetAllState(); }
};

TEST_F(ToolTest, DemoBuildsLoadsAndDumpsToTheSameBytes) {
    std::string out;
    ASSERT_EQ(RunTool("dat build '" + DemoJson + "' '" + (dir / "A.DAT") + "'", &out), 0) << out;
    // The argument string carries its own shell redirect, and the helper adds 2>&1 after it.
    // Standard error therefore goes into dump.json too and out stays empty; a message printed
    // during the dump would become part of the JSON that is rebuilt and compared below.
    ASSERT_EQ(RunTool("dat dump '" + (dir / "A.DAT") + "' > '" + (dir / "dump.json") + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("dat build '" + (dir / "dump.json") + "' '" + (dir / "B.DAT") + "'", &out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / "A.DAT"), ReadBytes(dir / "B.DAT"));
    // The committed description is the tool's own form.
    EXPECT_EQ(ReadBytes(dir / "dump.json"), ReadBytes(DemoJson));

    // The loader takes no argument, so the path has to be in PathBuffer before the call.
    SetField(PathBuffer, (dir / "A.DAT").c_str());
    ASSERT_EQ(SYS_LoadConfig(), 1);
    EXPECT_STREQ(GameTitle, "TALVEK デモ");
    EXPECT_STREQ(RegistryKey, "Software\\Studio Talvek\\DEMO");
    EXPECT_LE(CellsPerPage, 186);
}

TEST_F(ToolTest, AnyLoadableFileComesBack) {
    DatFields s;
    // The hex escape ends at P, which is no hex digit, so the tag is the three bytes 89 50 4E.
    s.tag = "\x89PN";                     // a tag that is no text
    s.gameTitle = "\x85\x40 not text";  // bytes that are no CP932 character
    // After C++ escaping this is A\\B\S, six characters. The doubled backslash must come back
    // doubled, not folded into one.
    s.productKey = "A\\\\B\\S";
    s.presets[3] = {4, "M", 1, 2};
    s.trailing = {1, 2, 3};
    WriteBytes(dir / "A.DAT", BuildDat(s));
    std::string out;
    ASSERT_EQ(RunTool("dat dump '" + (dir / "A.DAT") + "' > '" + (dir / "d.json") + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("dat build '" + (dir / "d.json") + "' '" + (dir / "B.DAT") + "'", &out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / "A.DAT"), ReadBytes(dir / "B.DAT"));
    nlohmann::ordered_json d = nlohmann::ordered_json::parse(ReadBytes(dir / "d.json"));
    // A string field that cannot be shown as text becomes an object with a "hex" member. The
    // trailing bytes are plain hex digits without that wrapper, and a readable string such as
    // productKey stays a string.
    EXPECT_EQ(d["tag"]["hex"], "89504e");
    EXPECT_EQ(d["gameTitle"]["hex"], "8540206e6f742074657874");
    EXPECT_EQ(d["trailing"], "010203");
    EXPECT_EQ(d["productKey"], "A\\\\B\\S");
}

using Change = void (*)(nlohmann::ordered_json&);

// Writes the demo's description with one change; returns the tool's exit
// code, its output in *out.
int BuildChanged(const ScratchDir& dir, Change change, std::string* out) {
    // Parsed afresh on each call, so a change made for one case does not carry over into the next.
    nlohmann::ordered_json d = nlohmann::ordered_json::parse(ReadBytes(DemoJson));
    change(d);
    std::string text = d.dump();
    WriteBytes(dir / "in.json", std::vector<u8>(text.begin(), text.end()));
    // X.DAT is shared by the cases. Without this, a file left by an accepted case would make a
    // later refusal look as if it had written output. On the first call there is nothing to remove
    // and the failure is ignored.
    unlink((dir / "X.DAT").c_str());
    return RunTool("dat build '" + (dir / "in.json") + "' '" + (dir / "X.DAT") + "'", out);
}

// The tool refuses what the runtime refuses, by the same rule, and what
// cannot be written in the stored form; values that the runtime only
// truncates, or that games keep to, are written with a warning and load.
TEST_F(ToolTest, RefusesWhatTheRuntimeRefusesAndWarnsAboutTheRest) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        Change change;
        bool refused;
        const char* message;  // part of the error or the warning
    };
    using J = nlohmann::ordered_json;
    // Several values sit just past a limit: 4 lines x 26 characters x 2 cells = 208, over 186; 7 x
    // 37 = 259, over 255, while 7 x 36 = 252 would fit; 65536 is one more than 16 bits hold.
    // erase(99) removes by index and throws if the demo has fewer than 100 transitions.
    const Case cases[] = {
        {"title of 128 bytes", [](J& d) { d["gameTitle"] = std::string(128, 't'); }, true, "gameTitle"},
        {"name of 80 bytes", [](J& d) { d["names"][4][0] = std::string(80, 'n'); }, true, "names[4]"},
        {"mask name of 9", [](J& d) { d["transitions"][5]["mask"] = "123456789"; }, true, "transitions[5].mask"},
        {"mask on a fade", [](J& d) { d["transitions"][1]["mask"] = "M"; }, true, "transitions[1].mask"},
        {"key too long", [](J& d) { d["productKey"] = std::string(105, 'k'); }, true, "productKey"},
        {"a page of 4 lines of 26 characters", [](J& d) { d["msgLinesPerPage"] = 4; }, true, "208 cells, more than 186"},
        {"chars wrap", [](J& d) { d["msgCharsPerLine"] = 63; }, true, "MsgCharsPerLine"},
        {"7F past a byte", [](J& d) { d["fontSize"] = 37; }, true, "7 x FontSize"},
        {"no lines", [](J& d) { d["msgLinesPerPage"] = 0; }, true, "MsgLinesPerPage - 1"},
        {"value past its width", [](J& d) { d["uiGeometry"]["nameBoxHeight"] = 65536; }, true, "nameBoxHeight"},
        {"too few presets", [](J& d) { d["transitions"].erase(99); }, true, "transitions"},
        {"missing field", [](J& d) { d.erase("hasVoice"); }, true, "hasVoice"},
        {"text row below the bar", [](J& d) { d["uiGeometry"]["choiceBarSrc"]["textTop"] = 240; }, false, "choiceBarSrc"},
        {"lower highlighted bar", [](J& d) { d["uiGeometry"]["choiceHiBarSrc"]["rows"][1] = 250; }, false, "choiceHiBarSrc"},
        {"rectangle backwards", [](J& d) { d["uiGeometry"]["msgFrameSrc"][0] = 600; }, false, "msgFrameSrc"},
        {"panel off screen", [](J& d) { d["uiGeometry"]["msgPanelA"][2] = 700; }, false, "msgPanelA"},
        {"text grid off screen", [](J& d) { d["uiGeometry"]["msgTextPos"][0] = 200; }, false, "msgTextPos"},
        {"font size the rasteriser draws as 26", [](J& d) { d["fontSize"] = 24; }, false, "fontSize"},
        {"no read marks", [](J& d) { d["readFlagBytes"] = 0; }, false, "readFlagBytes"},
        {"snow layer of the system scene", [](J& d) { d["snow"][0]["layer"][1] = 128; }, false, "snow[0].layer"},
        {"text speed above 100", [](J& d) { d["defaultTextSpeed"] = 150; }, false, "defaultTextSpeed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        // A refusal must be exit code 1 exactly. The helper returns -1 when the tool dies from a
        // signal, so a crash does not pass as a refusal.
        EXPECT_EQ(BuildChanged(dir, c.change, &out), c.refused ? 1 : 0) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(Exists(dir / "X.DAT"), !c.refused);
        // A refused case has no file to load, so the warning and loading checks apply to the
        // accepted ones.
        if (c.refused) continue;
        EXPECT_NE(out.find("warning: "), std::string::npos) << out;
        // The configuration lives in globals, so values loaded for the previous case are cleared
        // before this file is read.
        ResetAllState();
        SetField(PathBuffer, (dir / "X.DAT").c_str());
        EXPECT_EQ(SYS_LoadConfig(), 1);
    }
}

TEST_F(ToolTest, DemoStartsUpAndSavDumpShowsTheFile) {
    RegistryFile reg;
    std::string game = dir / "DEMO0";
    mkdir(game.c_str(), 0755);
    mkdir((game + "/SAV").c_str(), 0755);
    std::string out;
    ASSERT_EQ(RunTool("dat build '" + DemoJson + "' '" + game + "/TALVEK35.DAT'", &out), 0) << out;
    // The demo's sheet, as the build encodes it: every piece of its
    // configuration is cut from it.
    mkdir((game + "/BPX").c_str(), 0755);
    ASSERT_EQ(RunTool("bpx encode '" + std::string(TALVEK_SOURCE_DIR) + "/demo/pictures/TALVEK35.png' '" + game +
                          "/BPX/TALVEK35.BPX' --mode 3 --part 0,0,580,284",
                      &out),
              0)
        << out;
    // The key path must match the productKey in the demo's description, which the first test reads
    // back as RegistryKey.
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO]\n\"CDPath\"=\"" + game +
              "\"\n\"Install KOE\"=dword:00000001\n");
    ASSERT_TRUE(OS_SetProgramFolder(game.c_str(), "TALVEK35.EXE"));
    ASSERT_EQ(SYS_InitPaths(), 1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    // With a closing separator on ProgramFolder, the two characters dropped are that separator and
    // the 0 of DEMO0, which leaves a path ending in DEMO.
    EXPECT_EQ(std::string(GameSetFolder), std::string(ProgramFolder).substr(0, strlen(ProgramFolder) - 2));
    // No save function has been called yet, so start-up itself must have left a full-sized file.
    // With ReadFlagBytes at 1, for example, that is 10000 + 43999 = 53999 bytes.
    EXPECT_EQ(ReadBytes(game + "/SAV/TALVEK35.SAV").size(), (size_t)ReadFlagBytes * 10000 + 43999);

    SUB_SaveGlobalAt(10005, -7);
    // 70000 does not fit in 16 bits and -7 above needs its sign, so the pair shows that the full
    // signed value is stored.
    SUB_SaveGlobalAt(19999, 70000);
    SetField(NameTable[2].Name, "Aki");
    TextSpeed = 12;
    // The tool is a separate process and sees what is in the file, so the name and speed set in
    // memory must be saved before the dump.
    SUB_SaveSettings();
    ASSERT_EQ(RunTool("sav dump '" + game + "/SAV/TALVEK35.SAV'", &out), 0) << out;
    EXPECT_NE(out.find("textSpeed: 12\n"), std::string::npos) << out;
    EXPECT_NE(out.find("name 2: \"Aki\"\n"), std::string::npos) << out;
    // Both lines are matched as one string, so nothing may be printed between them: the untouched
    // variables 10006 to 19998 are left out of the dump.
    EXPECT_NE(out.find("var 10005: -7\nvar 19999: 70000\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("var 10006"), std::string::npos);
}

}  // namespace
