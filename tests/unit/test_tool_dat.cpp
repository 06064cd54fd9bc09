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
    ScratchDir dir;
    void SetUp() override { ResetAllState(); }
};

TEST_F(ToolTest, DemoBuildsLoadsAndDumpsToTheSameBytes) {
    std::string out;
    ASSERT_EQ(RunTool("dat build '" + DemoJson + "' '" + (dir / "A.DAT") + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("dat dump '" + (dir / "A.DAT") + "' > '" + (dir / "dump.json") + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("dat build '" + (dir / "dump.json") + "' '" + (dir / "B.DAT") + "'", &out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / "A.DAT"), ReadBytes(dir / "B.DAT"));
    // The committed description is the tool's own form.
    EXPECT_EQ(ReadBytes(dir / "dump.json"), ReadBytes(DemoJson));

    SetField(PathBuffer, (dir / "A.DAT").c_str());
    ASSERT_EQ(SYS_LoadConfig(), 1);
    EXPECT_STREQ(GameTitle, "TALVEK デモ");
    EXPECT_STREQ(RegistryKey, "Software\\Studio Talvek\\DEMO");
    EXPECT_LE(CellsPerPage, 186);
}

TEST_F(ToolTest, AnyLoadableFileComesBack) {
    DatFields s;
    s.gameTitle = "\x85\x40 not text";  // bytes that are no CP932 character
    s.productKey = "A\\\\B\\S";
    s.presets[3] = {4, "M", 1, 2};
    s.trailing = {1, 2, 3};
    WriteBytes(dir / "A.DAT", BuildDat(s));
    std::string out;
    ASSERT_EQ(RunTool("dat dump '" + (dir / "A.DAT") + "' > '" + (dir / "d.json") + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("dat build '" + (dir / "d.json") + "' '" + (dir / "B.DAT") + "'", &out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / "A.DAT"), ReadBytes(dir / "B.DAT"));
    nlohmann::ordered_json d = nlohmann::ordered_json::parse(ReadBytes(dir / "d.json"));
    EXPECT_EQ(d["gameTitle"]["hex"], "8540206e6f742074657874");
    EXPECT_EQ(d["trailing"], "010203");
    EXPECT_EQ(d["productKey"], "A\\\\B\\S");
}

TEST_F(ToolTest, LimitsAreChecked) {
    const nlohmann::ordered_json demo = nlohmann::ordered_json::parse(ReadBytes(DemoJson));
    struct Case {
        const char* what;
        void (*change)(nlohmann::ordered_json&);
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"title of 128 bytes", [](nlohmann::ordered_json& d) { d["gameTitle"] = std::string(128, 't'); }, "gameTitle"},
        {"name of 80 bytes", [](nlohmann::ordered_json& d) { d["names"][4][0] = std::string(80, 'n'); }, "names[4]"},
        {"mask name of 9", [](nlohmann::ordered_json& d) { d["transitions"][5]["mask"] = "123456789"; }, "transitions[5].mask"},
        {"mask on a fade", [](nlohmann::ordered_json& d) { d["transitions"][1]["mask"] = "M"; }, "transitions[1].mask"},
        {"key too long", [](nlohmann::ordered_json& d) { d["productKey"] = std::string(105, 'k'); }, "productKey"},
        {"panel off screen", [](nlohmann::ordered_json& d) { d["uiGeometry"]["msgPanelA"][2] = 700; }, "msgPanelA"},
        {"rectangle backwards", [](nlohmann::ordered_json& d) { d["uiGeometry"]["msgFrameSrc"][0] = 600; }, "msgFrameSrc"},
        {"text grid off screen", [](nlohmann::ordered_json& d) { d["uiGeometry"]["msgTextPos"][0] = 200; }, "msgTextPos"},
        {"page too big", [](nlohmann::ordered_json& d) { d["msgLinesPerPage"] = 4; }, "186"},
        {"chars wrap", [](nlohmann::ordered_json& d) { d["msgCharsPerLine"] = 63; }, "msgCharsPerLine"},
        {"unknown font size", [](nlohmann::ordered_json& d) { d["fontSize"] = 37; }, "fontSize"},
        {"no read marks", [](nlohmann::ordered_json& d) { d["readFlagBytes"] = 0; }, "readFlagBytes"},
        {"value past its width", [](nlohmann::ordered_json& d) { d["uiGeometry"]["nameBoxHeight"] = 65536; }, "nameBoxHeight"},
        {"snow layer of the system scene", [](nlohmann::ordered_json& d) { d["snow"][0]["layer"][1] = 128; }, "snow[0].layer"},
        {"too few presets", [](nlohmann::ordered_json& d) { d["transitions"].erase(99); }, "transitions"},
        {"missing field", [](nlohmann::ordered_json& d) { d.erase("hasVoice"); }, "hasVoice"},
        {"lower highlighted bar", [](nlohmann::ordered_json& d) { d["uiGeometry"]["choiceHiBarSrc"]["rows"][1] = 270; }, "choiceHiBarSrc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::ordered_json d = demo;
        c.change(d);
        std::string text = d.dump();
        WriteBytes(dir / "in.json", std::vector<u8>(text.begin(), text.end()));
        std::string out;
        EXPECT_EQ(RunTool("dat build '" + (dir / "in.json") + "' '" + (dir / "X.DAT") + "'", &out), 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(Exists(dir / "X.DAT"));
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
    reg.Write("[HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO]\n\"CDPath\"=\"" + game +
              "\"\n\"Install KOE\"=dword:00000001\n");
    ASSERT_TRUE(OS_SetProgramFolder(game.c_str(), "TALVEK35.EXE"));
    ASSERT_EQ(SYS_InitPaths(), 1);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    EXPECT_EQ(std::string(GameSetFolder), std::string(ProgramFolder).substr(0, strlen(ProgramFolder) - 2));
    EXPECT_EQ(ReadBytes(game + "/SAV/TALVEK35.SAV").size(), (size_t)ReadFlagBytes * 10000 + 43999);

    SUB_SaveGlobalAt(10005, -7);
    SUB_SaveGlobalAt(19999, 70000);
    SetField(NameTable[2].Name, "Aki");
    TextSpeed = 12;
    SUB_SaveSettings();
    ASSERT_EQ(RunTool("sav dump '" + game + "/SAV/TALVEK35.SAV'", &out), 0) << out;
    EXPECT_NE(out.find("textSpeed: 12\n"), std::string::npos) << out;
    EXPECT_NE(out.find("name 2: \"Aki\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("var 10005: -7\nvar 19999: 70000\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("var 10006"), std::string::npos);
}

}  // namespace
