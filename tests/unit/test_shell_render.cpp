// The render pass on the program's own back buffer, layer cache and window
// (started headless): when the cache is stored and used, recomposition after
// a move, the system scene's layers, the screen-change layer, the frame
// loop's render decision, and a composed scene presented exactly.
#include "blit_fixture.h"
#include "script_fixture.h"

namespace {

class Render : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        HL_SetTime(10000);
        NowMs = 10000;
        FullRedraw = 1;
        LayerCacheValid = CacheQuietPass = LayerAnimSticky = 0;
        RenderRequest = ForceRedraw = 0;
        NextFrameTime = 0;
    }
    void TearDown() override {
        SYS_FreeAll();
        DISP_ResetGlobals();
    }
    u32 Back(i32 x, i32 y) { return BackBuffer[y * 640 + x]; }
    // The window's picture, top-down, against the back buffer, bottom-up.
    void ExpectPresented() {
        i32 w = 0, h = 0;
        const std::vector<u32>& front = HL_FrontImage(&w, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++)
                ASSERT_EQ(front[(size_t)y * 640 + x], Back(x, 479 - y) | 0xFF000000u) << x << "," << y;
    }
    void Pass() {
        RenderRequest = 1;
        SYS_RenderScenario();
    }
    // One iteration of the frame loop at time t, the one before it 1 ms
    // earlier (so the next frame time is t + 42).
    void Frame(u32 t) {
        NowMs = t - 1;
        HL_SetTime(t);
        SYS_GameFrame();
    }
};

TEST_F(Render, TheCacheIsStoredOnTheSecondQuietPassNotTheFirst) {
    TestLayer(0);
    ASSERT_TRUE(TestPicture(0, 640, 480, false, RandomPixels(640 * 480, 1), 0, 0));
    u32 presents = HL_PresentCount();
    Pass();
    EXPECT_EQ(LayerCacheValid, 0u);
    EXPECT_EQ(CacheQuietPass, 1u);
    EXPECT_EQ(FullRedraw, 1u);
    EXPECT_EQ(HL_PresentCount(), presents + 1);
    Pass();
    EXPECT_EQ(LayerCacheValid, 1u);
    EXPECT_EQ(FullRedraw, 0u);
    EXPECT_EQ(memcmp(LayerCache, BackBuffer, 640 * 480 * 4), 0);
    EXPECT_EQ(HL_PresentCount(), presents + 2);
    ExpectPresented();
    // Quiet from now on: the layers are left alone and nothing is presented.
    BackBuffer[0] = 0x12345678;
    Pass();
    EXPECT_EQ(BackBuffer[0], 0x12345678u);
    EXPECT_EQ(HL_PresentCount(), presents + 2);
}

TEST_F(Render, ALayerThatMovesIsRecomposedInTheNextFrame) {
    TestLayer(0);
    ASSERT_TRUE(TestPicture(0, 100, 100, false, std::vector<u32>(100 * 100, 0xFF0000FF), 0, 0));
    Pass();
    Pass();
    ASSERT_EQ(LayerCacheValid, 1u);
    // The layer's picture moves; its pose change counts as a move.
    ImageSlot[0].DrawX = 300;
    LayerState[0].PoseChanged = 1;
    Frame(20000);
    EXPECT_EQ(Back(50, 50), 0u);
    EXPECT_EQ(Back(350, 50), 0xFF0000FFu);
    EXPECT_EQ(LayerCacheValid, 0u);
    EXPECT_EQ(LayerState[0].PoseChanged, 0u);
    // The frame time moved on by the adaptive interval.
    EXPECT_EQ(NextFrameTime, 20000u + 42);
    ExpectPresented();
    // Two quiet frames later the cache holds the new picture.
    Frame(20100);
    EXPECT_EQ(LayerCacheValid, 0u);
    Frame(20200);
    EXPECT_EQ(LayerCacheValid, 1u);
    EXPECT_EQ(LayerCache[50 * 640 + 350], 0xFF0000FFu);
}

// A clip set by the script on a still layer shows in the next frame: the
// clip counts as a pose change.
TEST_F(Render, AClipOfAStillLayerShowsInTheNextFrame) {
    TestLayer(0);
    ASSERT_TRUE(TestPicture(0, 640, 480, false, std::vector<u32>(640 * 480, 0xFF0000FF), 0, 0));
    Pass();
    Pass();
    ASSERT_EQ(LayerCacheValid, 1u);
    // Clip to x 100 to 299, y 100 to 199 (top-down), then a long wait.
    Code c;
    c.op(0xa0).imm8(0).imm32(100).imm32(100).imm32(200).imm32(100).op(0x08).imm32(600000);
    std::string txt = TxtFolder;
    for (char& ch : txt)
        if (ch == '\\') ch = '/';
    WriteBytes(txt + "SEEN0002.TXT", c.bytes());
    SceneNumber = 2;
    ScriptPc = 2;
    ASSERT_TRUE(SUB_LoadScene(0));
    // The iteration that runs the commands, and the next frame.
    Frame(20000);
    Frame(20100);
    EXPECT_EQ(LayerState[0].ClipOn, 1u);
    EXPECT_EQ(Back(50, 479 - 50), 0u) << "outside the clip";
    EXPECT_EQ(Back(150, 479 - 150), 0xFF0000FFu) << "inside it";
    ExpectPresented();
}

TEST_F(Render, NothingIsDrawnBeforeTheFrameTime) {
    TestLayer(0);
    ASSERT_TRUE(TestPicture(0, 10, 10, false, std::vector<u32>(100, 0xFFFFFFFF), 0, 0));
    NextFrameTime = 30000;
    SYS_GameFrame();
    EXPECT_EQ(Back(5, 5), 0u);
    HL_SetTime(30001);
    SYS_GameFrame();
    EXPECT_EQ(Back(5, 5), 0xFFFFFFFFu);
}

TEST_F(Render, ARunningTransitionRecomposesEveryFrameAndEndsAtItsLevel) {
    TestLayer(0);
    LayerStateRec& l = LayerState[0];
    ASSERT_TRUE(TestPicture(0, 640, 480, false, std::vector<u32>(640 * 480, 0xFF000000), 0, 0));
    ASSERT_TRUE(TestPicture(1, 640, 480, false, std::vector<u32>(640 * 480, 0xFFFFFFFF), 0, 0));
    ImageSlot[0].Outgoing = ImageSlot[0].TransProgress = ImageSlot[1].TransProgress = 1;
    l.TransType = TRANS_FADE;
    l.TransStartTime = 10000;
    l.TransDuration = 1000;
    Frame(10500);
    // Level 128: white at 128/256 over black at 127/256 of black.
    EXPECT_EQ(Back(1, 1) & 0xFFFFFF, 0x7F7F7Fu);
    EXPECT_EQ(LayersAnimating, 1u);  // the script waits for it
    Frame(11000);
    EXPECT_EQ(Back(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(l.Page, 1u);
    EXPECT_EQ(l.TransType, TRANS_CUT);
    ExpectPresented();
}

TEST_F(Render, NothingIsPresentedDuringAMovieThoughTheFrameIsComposed) {
    TestLayer(0);
    ASSERT_TRUE(TestPicture(0, 10, 10, false, std::vector<u32>(100, 0xFF00FF00), 0, 0));
    MoviePlaying = 1;
    u32 presents = HL_PresentCount();
    Pass();
    Pass();
    EXPECT_EQ(Back(3, 3), 0xFF00FF00u);
    EXPECT_EQ(HL_PresentCount(), presents);
    MoviePlaying = 0;
}

TEST_F(Render, TheScreenChangeLayerIsDrawnOverTheRestoredPicture) {
    TestLayer(0);
    TestLayer(SCREEN_CHANGE_LAYER);
    ASSERT_TRUE(TestPicture(0, 640, 480, false, std::vector<u32>(640 * 480, 0xFF111111), 0, 0));
    Pass();
    Pass();
    ASSERT_EQ(LayerCacheValid, 1u);
    ASSERT_TRUE(TestPicture(512, 20, 20, false, std::vector<u32>(400, 0xFF222222), 0, 0));
    memset(BackBuffer, 0, 640 * 480 * 4);
    TitlePending = 1;
    u32 presents = HL_PresentCount();
    Pass();
    // The cache brings the layers back and the overlay goes over them.
    EXPECT_EQ(Back(100, 100), 0xFF111111u);
    EXPECT_EQ(Back(10, 10), 0xFF222222u);
    EXPECT_EQ(HL_PresentCount(), presents + 1);
    TitlePending = 0;
}

TEST_F(Render, AScreenChangeInTransitionKeepsTheCacheFromBeingStored) {
    TestLayer(0);
    TestLayer(SCREEN_CHANGE_LAYER);
    ASSERT_TRUE(TestPicture(512, 20, 20, false, std::vector<u32>(400, 0xFF222222), 0, 0));
    ImageSlot[512].TransProgress = 1;
    Pass();
    Pass();
    EXPECT_EQ(LayerCacheValid, 0u);
    ImageSlot[512].TransProgress = 0;
    Pass();
    Pass();
    EXPECT_EQ(LayerCacheValid, 1u);
}

TEST_F(Render, TheSystemSceneDrawsItsLayersUntilTheyAreQuiet) {
    SysSceneActive = 1;
    TestLayer(0);
    TestLayer(130);
    ASSERT_TRUE(TestPicture(0, 640, 480, false, std::vector<u32>(640 * 480, 0xFF111111), 0, 0));
    ASSERT_TRUE(TestPicture(260, 50, 50, true, std::vector<u32>(50 * 50, 0x80FFFFFF), 100, 100));
    SysLayersRedraw = 1;
    RenderRequest = 1;
    SYS_RenderSystemScene();
    // Layer 130 (slot 260) with alpha 128 over the scenario's layer 0.
    EXPECT_EQ(Back(120, 120), 0xFF888888u);
    EXPECT_EQ(Back(10, 10), 0xFF111111u);
    EXPECT_EQ(SysLayersQuietPass, 1u);
    EXPECT_EQ(SysLayersRedraw, 1u);
    RenderRequest = 1;
    SYS_RenderSystemScene();
    EXPECT_EQ(SysLayersRedraw, 0u);
    EXPECT_EQ(SysLayersStable, 1u);
    EXPECT_EQ(LayerCacheValid, 1u);
    // The cache holds the scenario's layers alone.
    EXPECT_EQ(LayerCache[120 * 640 + 120], 0xFF111111u);
    ExpectPresented();
}

TEST_F(Render, AFrozenScreenKeepsTheCachedPictureUnderTheSystemLayers) {
    SysSceneActive = 1;
    ScreenLive = 0;
    TestLayer(0);
    TestLayer(200);
    ASSERT_TRUE(TestPicture(0, 640, 480, false, std::vector<u32>(640 * 480, 0xFF111111), 0, 0));
    ASSERT_TRUE(TestPicture(400, 10, 10, false, std::vector<u32>(100, 0xFF00FF00), 0, 0));
    for (u32 i = 0; i < 640 * 480; i++) LayerCache[i] = 0xFF445566;
    SysLayersRedraw = 1;
    RenderRequest = 1;
    SYS_RenderSystemScene();
    // Layer 0 is not recomposed: the frozen picture lies under layer 200.
    EXPECT_EQ(Back(100, 100), 0xFF445566u);
    EXPECT_EQ(Back(5, 5), 0xFF00FF00u);
    EXPECT_EQ(FullRedraw, 0u);
    ScreenLive = 1;
}

// A scene of a few layers in every style, composed by the frame loop, is
// the scene drawn layer by layer in order, and reaches the window whole.
TEST_F(Render, AComposedSceneEqualsItsLayersDrawnOneByOne) {
    std::vector<u8> mask(MASK_BYTES);
    for (u32 i = 0; i < MASK_BYTES; i++) mask[i] = (u8)((i % 640 + i / 640) * 255 / 1120);
    struct Layer {
        u16 layer;
        u8 type;
        bool alpha, twoPages;
    };
    const Layer layers[] = {{0, TRANS_CUT, false, false},  {3, TRANS_CUT, true, false},   {5, TRANS_FADE, false, true},
                            {9, TRANS_DITHER, true, true}, {12, TRANS_MASK, true, true}, {20, TRANS_WHITE, false, false},
                            {33, TRANS_FADE, true, false}};
    u32 seed = 1;
    for (const Layer& t : layers) {
        TestLayer(t.layer);
        LayerStateRec& l = LayerState[t.layer];
        l.TransType = t.type;
        l.TransStartTime = 10000;
        l.TransDuration = 800;
        l.TransSoft = 40;
        l.TransRange = 296;
        l.MaskPtr = mask.data();
        u16 in = (u16)(2 * t.layer + 1), out = (u16)(2 * t.layer);
        i32 x = 37 * t.layer % 300;
        ASSERT_TRUE(TestPicture(in, 400, 300, t.alpha, RandomPixels(400 * 300, seed++), x, t.layer * 5));
        if (t.type != TRANS_CUT) ImageSlot[in].TransProgress = 1;
        if (t.twoPages) {
            ASSERT_TRUE(TestPicture(out, 640, 480, t.alpha, RandomPixels(640 * 480, seed++), 0, 0));
            ImageSlot[out].Outgoing = ImageSlot[out].TransProgress = 1;
        }
    }
    LayerState[9].QuakeActiveY = 1;
    LayerState[9].QuakeOffsetY = 2;
    LayerState[9].QuakeRowY = 478;
    LayerState[9].QuakeViewY1 = 480;
    HL_SetTime(10300);
    SYS_GameFrame();

    // The same scene drawn layer by layer into a buffer of the test's own.
    std::vector<u32> want(640 * 480, 0);
    u32* back = BackBuffer;
    BackBuffer = want.data();
    for (const Layer& t : layers) {
        CurLayer = t.layer;
        bool stepped = false;
        for (u16 slot = (u16)(2 * t.layer); slot <= 2 * t.layer + 1; slot++) {
            if (!ImageSlot[slot].Shown || !ImageSlot[slot].Present) continue;
            CurSlot = slot;
            if (!stepped) LayerStepTable[LayerState[t.layer].TransType]();
            stepped = true;
            DISP_DrawLayer();
        }
    }
    BackBuffer = back;
    EXPECT_EQ(memcmp(want.data(), BackBuffer, want.size() * 4), 0);
    ExpectPresented();
    for (const Layer& t : layers) LayerState[t.layer].MaskPtr = nullptr;
}

}  // namespace
