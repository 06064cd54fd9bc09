// The particle overlay: the loaders' groups and fields from a preset and
// sprite files, their fatal path, the start of a group, and the stepping of
// the particles under a stepped clock (death and rebirth, the sway arcs,
// the turned field, the still picture), and a group drawn with its layer.
#include <set>

#include "blit_fixture.h"
#include "disp_fixture.h"
#include "raster/rast_globals.h"
#include "script/sub_globals.h"
#include "shell/sys_main.h"

namespace {

// Fixture that drives the particle code through its global tables. Tests fill a preset and load
// it, or write group and particle records by hand, then move the clock themselves, so expected
// positions can be computed exactly.
class Snow : public DispTest {
   protected:
    void SetUp() override {
        DispTest::SetUp();
        // The stepping tests need moving particles, so animation is on by default; tests of the
        // still picture switch it off themselves.
        SnowAnimation = 1;
    }
    static SnowGroupRec& G(u16 g) { return SnowGroup[g]; }
    static SnowParticleRec& P(u32 i) { return SnowParticle[i]; }
    // Group g of preset k.
    static void Group(u8 k, u16 g, const char* sprite, u16 layer, u16 density) {
        SnowPresetRec& p = SnowPreset[k];
        snprintf(p.SpriteName[g], sizeof p.SpriteName[g], "%s", sprite);
        p.Layer[g] = layer;
        p.Density[g] = density;
        p.FallMin[g] = 1;
        p.FallMax[g] = 3;
        p.SwayMin[g] = 4;
        p.SwayMax[g] = 9;
        p.Angle[g] = 1500;
        p.Interval[g] = 40;
    }
    // Runs the sprite loader directly on the calling thread, with both request flags raised
    // beforehand. A load that succeeds clears both; one that fails leaves SnowImageLoadBusy at 1,
    // which the tests use to tell the two apart.
    void Load(u8 k) {
        SnowPresetIndex = k;
        SnowImageLoadBusy = 1;
        SnowImageLoadLatched = 1;
        DISP_SnowBpxLoad();
    }
    // A shown group 0 of n particles on layer 0 (the screen's size), its
    // field 1000 pixels wide, not drawn.
    static void Field(u32 n) {
        LayerStateRec& l = LayerState[0];
        l.Initialised = 1;
        l.Width = 640;
        l.Height = 480;
        SnowGroupRec& g = G(0);
        g.FieldSize = 1000;
        g.FieldHalf = 400;
        g.FieldCentre = 500;
        g.VisMarginX = g.VisMarginY = 16;
        g.Count = n;
        g.Density = 1;
        g.Interval = 10;
        g.FallMin = g.FallMax = 2;
        g.SwayMin = g.SwayMax = 0;
        g.PendingTransType = TRANS_CUT;
        // The start must follow the fields above: it centres the screen in the field, giving
        // offsets (1000 - 640) / 2 = 180 and (1000 - 480) / 2 = 260, and takes the current time as
        // LastUpdate. It also switches the group on, so Active is cleared only afterwards.
        DISP_SnowStart(0);
        g.Active = 0;
        CurSnow = 0;
    }
    static void Live(u32 i, u32 x, u32 y, u32 frame, u32 fall, u32 sway, u32 dir) {
        SnowParticleRec& p = P(i);
        // Clearing the whole record first makes Visible and the screen position start at 0, so a
        // value left by an earlier case cannot pass for a result.
        p = {};
        p.Alive = 1;
        p.X = x;
        p.Y = y;
        p.Frame = frame;
        p.FallSpeed = fall;
        p.SwayAmp = sway;
        p.SwayDir = dir;
    }
    // Steps the group that CurSnow selects. With animation on, particles advance only when more
    // than Interval ms have passed since the last step: with an interval of 10 and a step at 11,
    // time 21 does nothing and 22 steps.
    static void StepAt(u32 now) {
        NowMs = now;
        DISP_SnowMove();
    }
};

TEST_F(Snow, TheLoaderTakesThePresetSpritesAndDerivesEachField) {
    WritePicture("FLAKE", PlainPicture(8, 8));
    std::vector<u8> part(6 * 4 * 4, 0x80);
    WritePicture("PETAL", BpxFile(1, 20, 10, 2, 3, 6, 4, part));
    WritePicture("TALL", PlainPicture(4, 10));
    DISP_SetLayerSize(3, 680, 480);
    DISP_SetLayerSize(0, 640, 480);
    Group(7, 0, "FLAKE", 3, 100);
    Group(7, 1, "PETAL", 0, 0);
    Group(7, 2, "TALL", 0, 50);
    Load(7);
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(SnowImageLoadBusy | SnowImageLoadLatched, 0u);
    // 8 by 8 on a layer 680 wide: margin 16, side 696, diagonal 984.
    const SnowGroupRec& a = G(0);
    EXPECT_EQ(a.Layer, 3);
    EXPECT_EQ(a.FieldSize, 1000);
    EXPECT_EQ(a.FieldHalf, 492);
    EXPECT_EQ(a.FieldCentre, 492 + 2 * 22);
    // 100 * 1000 * 1000 / 307200 is 325.5, and the fraction is dropped; 307200 is the 640 by 480
    // screen area.
    EXPECT_EQ(a.Count, 325u) << "100 particles per screen area of a 1000-pixel field";
    EXPECT_EQ(a.LimitX, 648);
    EXPECT_EQ(a.LimitY, 488);
    EXPECT_EQ(a.VisMarginX, 16);
    EXPECT_EQ(a.SpriteHasAlpha, 0u);
    EXPECT_EQ(a.Angle, 1500u);
    EXPECT_EQ(a.Interval, 40u);
    EXPECT_EQ(a.Reinit, 1u);
    EXPECT_EQ(a.Active, 0u);
    // Index 9 is column 1 of the second row in a sprite 8 pixels wide. The top byte is masked out
    // because this sprite carries no alpha.
    EXPECT_EQ(a.SpritePixels[9] & 0xFFFFFFu, 0x0B0A09u);
    // A mode with alpha keeps only its stored part; a group of density 0
    // loads its sprite all the same.
    const SnowGroupRec& b = G(1);
    EXPECT_EQ(b.SpriteHasAlpha, 1u);
    EXPECT_EQ(b.SpriteW, 6);
    EXPECT_EQ(b.SpriteH, 4);
    EXPECT_EQ(b.SubX, 2);
    EXPECT_EQ(b.SubY, 3);
    EXPECT_EQ(b.CanvasW, 20);
    EXPECT_EQ(b.Count, 0u);
    // Taller than wide: the margin doubles the height; 50 * 1001^2 / 307200.
    const SnowGroupRec& c = G(2);
    EXPECT_EQ(c.FieldSize, 1001);
    EXPECT_EQ(c.Count, 163u);
    // One record is left between groups.
    EXPECT_EQ(DISP_SnowFirst(1), 326u);
    EXPECT_EQ(DISP_SnowFirst(2), 327u);
    EXPECT_EQ(DISP_SnowEnd(2), 490u);
}

TEST_F(Snow, CountsAreCappedToTheParticlesAndHighLayersLeaveAGroupUnused) {
    WritePicture("FLAKE", PlainPicture(8, 8));
    DISP_SetLayerSize(0, 640, 480);
    Group(1, 0, "FLAKE", 0, 500);
    Group(1, 1, "FLAKE", 0, 500);
    Group(1, 2, "FLAKE", 130, 500);
    Load(1);
    // The two spare records between the groups count against the limit, which leaves 998 of 1000
    // for particles. Density 200 gives 578 on this layer, so 500 would ask for about 1445; the
    // first group takes everything and the second gets none.
    EXPECT_EQ(G(0).Count, 998u);
    EXPECT_EQ(G(1).Count, 0u);
    EXPECT_EQ(G(2).Density, 0u) << "groups are drawn with layers 0-127 only";
    EXPECT_LE(DISP_SnowEnd(2), (u32)SNOW_PARTICLE_COUNT);
    Group(2, 0, "FLAKE", 0, 200);
    Group(2, 1, "FLAKE", 0, 200);
    Group(2, 2, "FLAKE", 0, 200);
    Load(2);
    u32 a = G(0).Count, b = G(1).Count, c = G(2).Count;
    EXPECT_EQ(a, 578u);
    // Groups are served in order: 998 - 578 leaves 420 for the second group, less than the 578 it
    // asks for, and nothing for the third.
    EXPECT_EQ(b, 420u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(a + b + c + 2, 1000u);
}

TEST_F(Snow, AMissingSpriteOrMaskEndsTheProgramAndKeepsItsBusyFlag) {
    WritePicture("FLAKE", PlainPicture(8, 8));
    WritePicture("BAD", BpxFile(0, 8, 8, 4, 0, 8, 8, std::vector<u8>(3 * 64, 1)));  // a part off its canvas
    Group(3, 0, "FLAKE", 0, 10);
    Group(3, 1, "NONE", 0, 10);
    Group(3, 2, "FLAKE", 0, 10);
    Load(3);
    ExpectCannotRead("DISP_SnowBpxLoad", BpxPath("NONE"));
    // The flag stays raised because the load never completed. The bad sprite sits in the middle
    // group, between two readable ones, so one failure is enough to fail the whole preset.
    EXPECT_EQ(SnowImageLoadBusy, 1u);
    Group(3, 1, "BAD", 0, 10);
    Load(3);
    ExpectCannotRead("DISP_SnowBpxLoad", BpxPath("BAD"));
    // The message must show the path as built from the folder and the preset's name, with the name
    // left unchanged.
    Group(3, 1, "../FLAKE", 0, 10);
    Load(3);
    ExpectCannotRead("DISP_SnowBpxLoad", std::string(BpxFolder) + "../FLAKE.bpx");

    SnowMaskGroup = 2;
    // Unlike the sprite loader, which builds its paths from preset names, the mask loader is
    // handed a complete path.
    snprintf(SnowMaskPath, sizeof SnowMaskPath, "%s", MskPath("GONE").c_str());
    SnowMaskLoadBusy = SnowMaskLoadLatched = 1;
    DISP_SnowMskLoad();
    ExpectCannotRead("DISP_SnowMskLoad", MskPath("GONE"));
    EXPECT_EQ(SnowMaskLoadBusy, 1u);
}

TEST_F(Snow, TheMaskLoaderTakesThePendingSoftnessAndTheMask) {
    WriteMask("RING", RawMask([](u32 r, u32 x) { return (u8)(r + x); }));
    G(1).PendingTransSoft = 40;
    SnowMaskGroup = 1;
    snprintf(SnowMaskPath, sizeof SnowMaskPath, "%s", MskPath("RING").c_str());
    SnowMaskLoadBusy = SnowMaskLoadLatched = 1;
    DISP_SnowMskLoad();
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(SnowMaskLoadBusy | SnowMaskLoadLatched, 0u);
    const SnowGroupRec& g = G(1);
    EXPECT_EQ(g.TransSoft, 40);
    // The range is the softness plus 256: 40 + 256 = 296.
    EXPECT_EQ(g.TransRange, 296);
    EXPECT_EQ(g.MaskInUse, 1u);
    ASSERT_NE(g.MaskPtr, nullptr);
    // Row 2, column 5 of a mask 640 wide holds 2 + 5 = 7, which shows that rows are kept in the
    // order the file gives them.
    EXPECT_EQ(g.MaskPtr[2 * 640 + 5], 7);
}

TEST_F(Snow, AStartShowsALoadedGroupAndArmsItsTransition) {
    G(1).FieldSize = 1001;
    G(1).Density = 5;
    G(1).PendingDisappear = 1;
    G(1).PendingTransType = TRANS_FADE;
    G(1).PendingTransDuration = 600;
    NowMs = 4321;
    DISP_SnowStart(1);
    const SnowGroupRec& g = G(1);
    // The bitwise AND is 1 only if all three flags are set, so one check covers the group being
    // shown, its transition running and its pending disappearance being taken over.
    EXPECT_EQ(g.Active & g.TransRunning & g.Disappear, 1u);
    EXPECT_EQ(g.TransType, (u8)TRANS_FADE);
    EXPECT_EQ(g.TransDuration, 600u);
    EXPECT_EQ(g.TransStartTime, 4321u);
    EXPECT_EQ(g.LastUpdate, 4321u);
    // (1001 - 640) / 2 and (1001 - 480) / 2 are 180.5 and 260.5; both are rounded down.
    EXPECT_EQ(g.OffsetX, 180);
    EXPECT_EQ(g.OffsetY, 260);
    // A cut writes no time; a group without particles is switched off.
    G(2).Density = 5;
    G(2).TransDuration = 9;
    DISP_SnowStart(2);
    EXPECT_EQ(G(2).Active, 1u);
    EXPECT_EQ(G(2).TransDuration, 9u);
    // Group 1 is still active from its first start, so this shows that a density of 0 actively
    // clears the flag. The sprite loader sets that density for a group on a layer above 127.
    G(1).Density = 0;
    DISP_SnowStart(1);
    EXPECT_EQ(G(1).Active, 0u);
}

TEST_F(Snow, SpeedsAreDrawnFromTheirRangeInEitherOrder) {
    G(0).FallMin = G(0).FallMax = 7;
    // The bounds are reversed on purpose. The lower one is included and the upper one is not, so 5
    // and 3 give 3 or 4, while equal bounds give that very value, as with the fall speed of 7.
    G(0).SwayMin = 5;
    G(0).SwayMax = 3;
    std::set<u32> sways, dirs;
    for (u32 k = 0; k < 200; k++) {
        // A frame other than 0 is planted before each spawn to show that spawning resets it.
        P(0).Frame = 33;
        DISP_SnowSpawn(0, 0);
        EXPECT_EQ(P(0).FallSpeed, 7u);
        EXPECT_EQ(P(0).Frame, 0u);
        sways.insert(P(0).SwayAmp);
        dirs.insert(P(0).SwayDir);
    }
    EXPECT_EQ(sways, (std::set<u32>{3, 4}));
    EXPECT_EQ(dirs, (std::set<u32>{0, 1}));
}

TEST_F(Snow, AParticleFallsUntilBelowTheFieldAndIsRebornAtTheTop) {
    Field(1);
    // The height is Y minus fall speed times frame: 100 - 2 * 50 = 0 in the first step. At frame
    // 51 the fall is 102, more than the 100 available, and the particle dies; it is reborn one
    // step later, not in the same one.
    Live(0, 300, 100, 50, 2, 0, 0);
    StepAt(11);
    EXPECT_EQ(P(0).Alive, 1u);
    EXPECT_EQ(P(0).Frame, 51u);
    EXPECT_EQ(P(0).Visible, 0u) << "y 0, below the window";
    StepAt(21);
    EXPECT_EQ(P(0).Frame, 51u) << "the interval has not passed: no step";
    StepAt(22);
    EXPECT_EQ(P(0).Alive, 0u) << "102 > 100";
    StepAt(33);
    EXPECT_EQ(P(0).Alive, 1u);
    EXPECT_EQ(P(0).Y, 1000u);
    EXPECT_LT(P(0).X, 1000u);
    EXPECT_EQ(P(0).Frame, 0u);
    EXPECT_EQ(P(0).FallSpeed, 2u);
    EXPECT_EQ(P(0).Visible, 0u) << "not placed in the step of its rebirth";
    StepAt(44);
    EXPECT_EQ(P(0).Frame, 1u);
}

TEST_F(Snow, EachArcEndsAtFrame90WhereTheFallGoesOnAndTheSwayTurns) {
    Field(2);
    Live(0, 300, 500, 89, 3, 0, 0);
    Live(1, 500, 700, 45, 0, 100, 1);
    StepAt(11);
    EXPECT_EQ(P(0).Frame, 0u);
    // The fall of the finished arc is moved into Y using the frame that was just placed, 89 and
    // not 90: 500 - 267 = 233. Frame can then restart at 0 without the particle jumping back up.
    EXPECT_EQ(P(0).Y, 500 - 3 * 89u);
    EXPECT_EQ(P(0).SwayDir, 1u);
    // Frame 45: the sway is at its widest (sin 90 degrees).
    EXPECT_EQ(P(1).Visible, 1u);
    // The angle of the sway is twice the frame, so frame 45 gives the full 100 pixels, and
    // direction 1 adds them: 500 + 100 = 600 before the offset is taken off.
    EXPECT_EQ(P(1).ScreenX, 600 - 180u);
    EXPECT_EQ(P(1).ScreenY, 700 - 260u);
    EXPECT_EQ(P(1).Frame, 46u);
}

TEST_F(Snow, ThePlaceOfAParticleSwaysWithinTheFieldAndTurnsWithTheAngle) {
    struct Case {
        const char* name;
        u32 angle, x, y, frame, sway, dir;
        i32 offsetX, offsetY;
        u32 visible, screenX, screenY;
    };
    // Field centre 400 before and 500 after the turn.
    const Case cases[] = {
        {"no sway at frame 0", 0, 450, 420, 0, 50, 0, 180, 260, 1, 450 - 180, 420 - 260},
        {"the sway right is held at the field's edge", 0, 990, 420, 45, 50, 1, 500, 260, 1, 1000 - 500, 420 - 260},
        {"the sway left is held at 0 (seen turned)", 9000, 30, 420, 45, 50, 0, 180, 0, 1, 480 - 180, 100},
        {"a quarter turn", 9000, 450, 420, 0, 0, 0, 180, 260, 1, 480 - 180, 550 - 260},
        {"a whole turn and a quarter", 45000, 450, 420, 0, 0, 0, 180, 260, 1, 480 - 180, 550 - 260},
        {"left of the window", 0, 150, 420, 0, 0, 0, 180, 260, 0, 0, 0},
        {"above the window", 0, 450, 760, 0, 0, 0, 180, 260, 0, 0, 0},
    };
    SnowAnimation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field(1);
        G(0).Angle = c.angle;
        // The offsets must be set after Field, whose start of the group writes its own.
        G(0).OffsetX = c.offsetX;
        G(0).OffsetY = c.offsetY;
        Live(0, c.x, c.y, c.frame, 0, c.sway, c.dir);
        // From the second case on, Field starts the group at this same time, so no interval has
        // passed; the still picture is placed all the same.
        StepAt(100);
        EXPECT_EQ(P(0).Visible, c.visible);
        EXPECT_EQ(P(0).Frame, c.frame) << "the still picture keeps the frame";
        if (c.visible) {
            EXPECT_EQ(P(0).ScreenX, c.screenX);
            EXPECT_EQ(P(0).ScreenY, c.screenY);
        }
    }
}

TEST_F(Snow, AScatterFillsTheGroupsRecordsAndStaysStillWithoutAnimation) {
    Field(0);
    G(0).Count = 5;
    G(1) = G(0);
    G(1).Count = 10;
    G(1).Reinit = 1;
    CurSnow = 1;
    SnowAnimation = 0;
    StepAt(500);
    for (u32 i = 0; i < 20; i++) {
        // Group 0's 5 records and one spare come first, so group 1 owns records 6 to 15. The
        // neighbours on both sides must stay dead.
        bool mine = i >= 6 && i < 16;
        EXPECT_EQ(P(i).Alive, mine ? 1u : 0u) << i;
        if (!mine) continue;
        EXPECT_LT(P(i).X, 1000u);
        // A scatter spreads the particles over the full height, whereas a rebirth puts them at Y
        // 1000, the top.
        EXPECT_LT(P(i).Y, 1000u);
        EXPECT_EQ(P(i).Frame, 0u);
    }
    EXPECT_EQ(G(1).Reinit, 0u);
    std::vector<SnowParticleRec> still(SnowParticle + 6, SnowParticle + 16);
    for (u32 now : {600u, 700u, 5000u}) {
        StepAt(now);
        for (u32 i = 6; i < 16; i++) EXPECT_EQ(memcmp(&P(i), &still[i - 6], sizeof still[0]), 0) << i;
    }
    // With the animation on the scatter is followed by one step at once.
    SnowAnimation = 1;
    G(1).Reinit = 1;
    StepAt(5001);
    for (u32 i = 6; i < 16; i++) EXPECT_EQ(P(i).Frame, 1u) << i;
}

TEST_F(Snow, TheFrameLoopDrawsAGroupRightAfterItsLayer) {
    std::vector<u32> back(640 * 480, 0);
    BackBuffer = back.data();
    TestLayer(0);
    TestLayer(1);
    // Layer 1 covers the left half of the screen.
    ASSERT_TRUE(TestPicture(2, 320, 480, false, std::vector<u32>(320 * 480, 0x00777777u), 0, 0));
    std::vector<u32> sprite(4, 0x00FF0000);
    for (u16 layer : {0, 1}) {
        SCOPED_TRACE(layer);
        Field(2);
        SnowGroupRec& g = G(0);
        g.Layer = layer;
        g.SpritePixels = sprite.data();
        g.SpriteW = g.SpriteH = 2;
        g.Active = 1;
        // LastUpdate equal to the clock means no step is due, so the positions written by hand
        // below are the ones drawn.
        g.LastUpdate = NowMs = 100;
        // Sprites at (100, 200) under layer 1's picture and at (400, 200) beside it.
        Live(0, 180 + 102, 260 + 202, 0, 0, 0, 0);
        Live(1, 180 + 402, 260 + 202, 0, 0, 0, 0);
        P(0).Visible = P(1).Visible = 1;
        // ScreenX and ScreenY mark the far corner of the sprite: 102 less its width of 2 gives
        // column 100, and 202 less its height gives row 200.
        P(0).ScreenX = 102;
        P(1).ScreenX = 402;
        P(0).ScreenY = P(1).ScreenY = 202;
        SYS_Recompose();
        // A group on layer 0 is drawn before layer 1, whose picture then hides the left sprite; a
        // group on layer 1 comes after that picture and stays on top.
        EXPECT_EQ(back[200 * 640 + 100], layer == 0 ? 0x00777777u : 0x00FF0000u);
        EXPECT_EQ(back[200 * 640 + 400], 0x00FF0000u);
        EXPECT_EQ(g.TransRunning, 0u) << "the cut has ended";
        // The pixels belong to a local vector, so the global group must not keep pointing at them
        // once the test returns. The same holds for BackBuffer below.
        g.SpritePixels = nullptr;
    }
    BackBuffer = nullptr;
}

}  // namespace
