// Transition levels: the level of each style over the time since the start,
// their ends, the mask wipe's thresholds, and durations and soft edges of 0,
// for layers and for particle groups.
#include "disp_fixture.h"

namespace {

struct LevelCase {
    const char* name;
    u8 type;
    u32 duration;
    u8 soft;
    std::vector<std::pair<u32, u32>> levels;  // elapsed ms -> TransStep
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

std::vector<LevelCase> LevelCases() {
    return {
        {"DitherOf1600ms", TRANS_DITHER, 1600, 0,
         {{0, 0}, {99, 0}, {100, 1}, {300, 3}, {1499, 14}, {1500, 15}, {1600, 15}, {100000, 15}}},
        {"FadeOf1000ms", TRANS_FADE, 1000, 0, {{0, 0}, {499, 127}, {500, 128}, {996, 254}, {997, 255}, {5000, 255}}},
        {"WhiteOf1000ms", TRANS_WHITE, 1000, 0, {{0, 0}, {500, 128}, {997, 255}, {5000, 255}}},
        // TransRange 288: the wipe goes past it at (288 + 1) * 576 / 288 = 578 ms.
        {"MaskOfSoft32And576ms", TRANS_MASK, 576, 32,
         {{0, 0}, {200, 100}, {576, 288}, {577, 288}, {578, 289}, {1152, 576}}},
        {"DitherOf0msEndsAtOnce", TRANS_DITHER, 0, 0, {{0, 15}, {7, 15}}},
        {"FadeOf0msEndsAtOnce", TRANS_FADE, 0, 0, {{0, 255}}},
        {"MaskOf0msIsPastItsRangeAtOnce", TRANS_MASK, 0, 64, {{0, 321}, {10, 321}}},
    };
}

class Levels : public DispTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, RiseWithTheTimeElapsed) {
    const LevelCase& c = GetParam();
    for (u32 snow = 0; snow < 2; snow++) {
        SCOPED_TRACE(snow ? "particle group" : "layer");
        for (auto [elapsed, level] : c.levels) {
            SCOPED_TRACE(elapsed);
            const u32 start = 123456;
            NowMs = start + elapsed;
            TransStep = 0xDEAD;
            // Layers and particle groups keep the same four fields.
            auto set = [&](auto& r) {
                r.TransStartTime = start;
                r.TransDuration = c.duration;
                r.TransSoft = c.soft;
                r.TransRange = (u16)(c.soft + 256);
            };
            if (snow) {
                CurSnow = 2;
                set(SnowGroup[2]);
                SnowStepTable[c.type]();
            } else {
                CurLayer = 40;
                set(LayerState[40]);
                LayerStepTable[c.type]();
            }
            EXPECT_EQ(TransStep, level);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, Levels, ::testing::ValuesIn(LevelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

TEST_F(DispTest, MaskThresholdsOfTheWipe) {
    CurLayer = 5;
    LayerStateRec& l = LayerState[5];
    l.TransStartTime = 1000;
    l.TransDuration = 576;
    l.TransSoft = 32;
    l.TransRange = 288;
    NowMs = 1200;
    LayerStepTable[TRANS_MASK]();
    EXPECT_EQ(TransStep, 100u);
    EXPECT_EQ(std::vector<i32>(MaskThresholds, MaskThresholds + 5), (std::vector<i32>{156, 188, 8, -156, 188}));

    // A soft edge of 0 is a hard edge: the band between the first two
    // thresholds is empty and nothing divides by it.
    l.TransSoft = 0;
    l.TransRange = 256;
    NowMs = 1000 + 288;
    LayerStepTable[TRANS_MASK]();
    EXPECT_EQ(TransStep, 128u);
    EXPECT_EQ(std::vector<i32>(MaskThresholds, MaskThresholds + 5), (std::vector<i32>{128, 128, 256, -128, 128}));
}

TEST_F(DispTest, TheCutHasNoLevel) {
    TransStep = 77;
    MaskThresholds[0] = 5;
    LayerStepTable[TRANS_CUT]();
    SnowStepTable[TRANS_CUT]();
    EXPECT_EQ(TransStep, 77u);
    EXPECT_EQ(MaskThresholds[0], 5);
    EXPECT_EQ(LayerStepTable[TRANS_WHITE], LayerStepTable[TRANS_FADE]);
    EXPECT_EQ(SnowStepTable[TRANS_WHITE], SnowStepTable[TRANS_FADE]);
}

}  // namespace
