// The demo's first scene, assembled from its sources and run as at start-up:
// its numbers, then the title.
#include <string>

#include "graphics/disp_globals.h"
#include "script_fixture.h"

namespace {

class DemoScene : public ScriptTest {
   protected:
    void SetUp() override {
        ScriptTest::SetUp();
        for (const char* scene : {"0000", "0001"}) {
            std::string cmd = std::string(TALVEK_TOOL) + " seen asm " + TALVEK_SOURCE_DIR + "/demo/scenes/seen" + scene +
                              ".txt '" + dir_ + "/TXT/SEEN" + scene + ".TXT'";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        }
    }
    void TearDown() override {
        DISP_ResetGlobals();
        ScriptTest::TearDown();
    }
    // Start-up: scene 0 from byte 2, run (without waiting for its loads and
    // rests) until it offers its title menu.
    void Start() {
        DISP_ResetGlobals();
        Load(0, 0);
        for (int k = 0; k < 100000 && !ChoiceActive && !ScriptFault; k++) Step(0);
        ASSERT_EQ(ScriptFault, 0u);
        ASSERT_EQ(ChoiceActive, 1u) << "the scene did not reach its title menu";
        EXPECT_EQ(ChoiceCount, 5);
        EXPECT_STREQ(ChoiceText[0], "はじめから");
        EXPECT_STREQ(ChoiceText[1], "つづきから");
        EXPECT_STREQ(ChoiceText[2], "終了");
        EXPECT_STREQ(ChoiceText[3], "動きの見本");
        EXPECT_STREQ(ChoiceText[4], "名前を決める");
    }
};

TEST_F(DemoScene, ComputesAndKeepsItsResults) {
    Start();
    // Results, as written through to the system save file.
    auto saved = WrittenVars();
    EXPECT_EQ(saved[10000], 1);
    EXPECT_EQ(saved[10001], 1);
    EXPECT_EQ(saved[10002], 1);
    EXPECT_EQ(saved[10003], 3628800);
    EXPECT_EQ(saved[10004], 6765);
    EXPECT_EQ(saved[10005], 5050);
    EXPECT_EQ(saved[10006], 6);
    EXPECT_GE(saved[10007], 1);
    EXPECT_LE(saved[10007], 6);
    EXPECT_EQ(saved[10008], 1);
    EXPECT_EQ(SceneNumber, 0);
}

TEST_F(DemoScene, CountsStartsAndBranchesOnThem) {
    IntVars[10000] = 6;  // as loaded from the system save file
    Start();
    auto saved = WrittenVars();
    EXPECT_EQ(saved[10000], 7);
    EXPECT_EQ(saved[10001], 49);
    EXPECT_EQ(saved[10002], 1);
    Restart();
    IntVars[10000] = 7;
    Start();
    saved = WrittenVars();
    EXPECT_EQ(saved[10000], 8);
    EXPECT_EQ(saved[10001], 64);
    EXPECT_EQ(saved[10002], 2);
    EXPECT_EQ(saved[10008], 1);
}

}  // namespace
