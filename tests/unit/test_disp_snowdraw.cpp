// The particle sprite drawers: small sprites put at known screen places,
// drawn in each transition style, and the back buffer checked pixel by
// pixel against the rules written out here; the end of each transition.
#include <functional>

#include "blit_fixture.h"

namespace {

// The three colour bytes differ, so a blend that mixes up its channels does not pass by chance.
const u32 Bg = 0x00405060;

// The dither cell of screen column x in row phase p.
const u8 Cells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};

// What the mask wipe of a group does with mask value m at position s,
// written as the thresholds T1 = 256 - s and T2 = soft + 256 - s: -1 skips,
// 0x200 copies, any other value blends with that weight.
i32 MaskRule(i32 m, i32 s, i32 soft, bool away) {
    // k scales a distance across the soft band to a weight: with soft = 32 it is 8, so the band's
    // full width gives 32 * 8 = 256. A soft of 0 would divide by zero, hence the fixed value.
    i32 k = soft ? 256 / soft : 256, t1 = 256 - s, t2 = soft + 256 - s;
    if (!away) {
        // Here t2 is above 256, so no mask value reaches the copy range. With soft 32 and s 20, t1
        // is 236: m = 240 blends with 4 * 8 = 32 and m = 236 is skipped.
        if (s < soft) return m > t1 ? (m - t1) * k : -1;
        if (m > t2) return 0x200;
        // The same weight as above, since s - 256 is -t1. With soft 32 and s 100 the band lies
        // above 156 and up to 188: m = 160 gives 32, m = 188 gives 256 and m = 189 copies. With
        // soft 0 the band is empty, so the answer is copy or skip.
        return m + soft > t2 ? (s - 256 + m) * k : -1;
    }
    if (s > soft) {
        // A hard edge gives m = t2 to the page going away.
        if (m + soft < t2 || (soft == 0 && m == t2)) return 0x200;
        // The weight falls as m rises: with soft 32 and s 100, m = 155 still copies, m = 160 gives
        // 28 * 8 = 224 and m = 188 is skipped. At m = 160 the page coming in has 32, so the two
        // weights add up to 256.
        return m < t2 ? (t2 - m) * k : -1;
    }
    // The start of the wipe, with t2 at 256 or more. At s = 0, t1 is 256 and no mask value exceeds
    // it, so the whole sprite is still copied.
    return m > t1 ? (t2 - m) * k : 0x200;
}

// Works on group 0 and layer 0 through the drawers' global state. A test calls Sprite, then
// Particle, then Draw, and checks the back buffer with ExpectBox. Sprite comes first because
// Particle adds the sprite's size to the position it stores.
class SnowDraw : public BlitTest {
   protected:
    void SetUp() override {
        BlitTest::SetUp();
        std::fill(back_.begin(), back_.end(), Bg);
        TestLayer(0);
    }
    void TearDown() override {
        // The group is global while sprite_ and mask_ end with the fixture, so its pointers into
        // them are cleared here.
        SnowGroup[0].SpritePixels = nullptr;
        SnowGroup[0].MaskPtr = nullptr;
        BlitTest::TearDown();
    }
    SnowGroupRec& G() { return SnowGroup[0]; }
    // The group's sprite, w by h, rows bottom-up.
    void Sprite(i32 w, i32 h, bool alpha, const std::vector<u32>& px) {
        // The group keeps a bare pointer, so the pixels are copied into a member that lives
        // through the draw.
        sprite_ = px;
        SnowGroupRec& g = G();
        g.SpritePixels = sprite_.data();
        g.SpriteW = w;
        g.SpriteH = h;
        g.SpriteHasAlpha = alpha ? 1 : 0;
        // Stored positions have the sprite's size added, so these limits stand for a sprite
        // starting at column 640 or row 480, just off the screen.
        g.LimitX = w + 640;
        g.LimitY = h + 480;
        g.Active = 1;
    }
    // A live, visible particle whose sprite pixel (0, 0) lands on screen
    // column x, bottom-up row y.
    void Particle(u32 i, i32 x, i32 y) {
        SnowParticleRec& p = SnowParticle[i];
        p.Alive = p.Visible = 1;
        // With a sprite 3 wide, column 100 is stored as 103. The added size keeps the unsigned
        // value from wrapping for a sprite that hangs over the left edge by up to its width.
        p.ScreenX = (u32)(x + G().SpriteW);
        p.ScreenY = (u32)(y + G().SpriteH);
        if (i + 1 > count_) count_ = i + 1;
    }
    // Sets the transition state anew for each call, because a drawer that reaches its end changes
    // it. The back buffer is not cleared, so a test that draws repeatedly refills it where old
    // pixels would matter.
    void Draw(u8 type, u32 step, bool away) {
        SnowGroupRec& g = G();
        g.TransType = type;
        g.TransRunning = 1;
        g.Disappear = away ? 1 : 0;
        CurSnow = 0;
        CurLayer = 0;
        TransStep = step;
        SnowDrawFirst = 0;
        // The end is exclusive: count_ is one past the highest particle placed.
        SnowDrawEnd = count_;
        SnowDrawTable[type]();
    }
    // Every on-screen pixel of the sprite's box at (x, y) against want(sprite pixel,
    // sprite column, sprite row, screen x, screen y).
    void ExpectBox(i32 x, i32 y, const std::function<u32(u32, i32, i32, i32, i32)>& want) {
        const SnowGroupRec& g = G();
        for (i32 r = 0; r < g.SpriteH; r++)
            for (i32 c = 0; c < g.SpriteW; c++) {
                // Only the right and top edges are skipped, so x and y must not be negative.
                if (x + c >= 640 || y + r >= 480) continue;
                // A mismatch ends the check of this box only; the calling test goes on.
                ASSERT_EQ(At(x + c, y + r), want(sprite_[(size_t)(r * g.SpriteW + c)], c, r, x + c, y + r))
                    << "sprite pixel " << c << "," << r;
            }
    }
    // The mask is indexed by screen position, not by sprite pixel, so value gets screen
    // coordinates with row 0 at the bottom.
    void Mask(const std::function<u8(i32, i32)>& value, u8 soft) {
        mask_.assign(MASK_BYTES, 0);
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++) mask_[(size_t)y * 640 + x] = value(x, y);
        G().MaskPtr = mask_.data();
        G().TransSoft = soft;
        // The wipe has to travel the 256 mask values plus the soft band: 288 for soft 32.
        G().TransRange = (u16)(soft + 256);
    }
    u32 count_ = 0;
    std::vector<u32> sprite_;
    std::vector<u8> mask_;
};

TEST_F(SnowDraw, ACutPlacesTheSpriteAndNeverTouchesColumnZeroOrTheBottomRow) {
    // Each pixel has its own value, so a shifted or flipped sprite is noticed, and the top byte
    // must arrive unchanged in a plain copy.
    Sprite(3, 2, false, {0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000005, 0x01000006});
    Particle(0, 0, 0);      // over the left and bottom edges
    Particle(1, 638, 478);  // over the right and top edges
    Particle(2, 100, 100);
    SnowParticle[3] = SnowParticle[2];
    SnowParticle[3].ScreenX += 10;
    SnowParticle[3].Visible = 0;  // not in view: not drawn
    SnowParticle[4] = SnowParticle[2];
    SnowParticle[4].ScreenX += 20;
    SnowParticle[4].Alive = 0;  // dead: not drawn
    // Records 3 and 4 were copied without Particle, so the count is raised by hand; otherwise the
    // range would end at 3 and their flags would not be tested.
    count_ = 5;
    Draw(TRANS_CUT, 0, false);
    ExpectBox(0, 0, [](u32 s, i32, i32, i32 x, i32 y) { return x > 0 && y > 0 ? s : Bg; });
    EXPECT_EQ(At(638, 478), 0x01000001u);
    // Column 1 of row 1 is index 1 * 3 + 1 = 4, the fifth pixel.
    EXPECT_EQ(At(639, 479), 0x01000005u);
    ExpectBox(100, 100, [](u32 s, i32, i32, i32, i32) { return s; });
    ExpectBox(110, 100, [](u32, i32, i32, i32, i32) { return Bg; });
    ExpectBox(120, 100, [](u32, i32, i32, i32, i32) { return Bg; });
    EXPECT_EQ(G().TransRunning, 0u);
    EXPECT_EQ(G().Active, 1u);
}

TEST_F(SnowDraw, ACutOfASpriteWithAlphaBlendsByItsAlpha) {
    Sprite(4, 1, true, {0x00112233, 0xFF445566, 0x80FF0000, 0x01FFFFFF});
    Particle(0, 10, 10);
    Draw(TRANS_CUT, 0, false);
    ExpectBox(10, 10, [](u32 s, i32, i32, i32, i32) { return AlphaRule(Bg, s); });
}

TEST_F(SnowDraw, ACutAwayDrawsNothingAndEndsAtOnceWithOrWithoutParticlesInView) {
    for (bool inView : {true, false}) {
        SCOPED_TRACE(inView);
        Sprite(2, 2, false, {1, 2, 3, 4});
        count_ = 0;
        // The second round must not inherit the particle of the first. Its range is empty, yet the
        // drawer still has to end the transition.
        SnowParticle[0] = {};
        if (inView) Particle(0, 50, 50);
        Draw(TRANS_CUT, 0, true);
        ExpectBox(50, 50, [](u32, i32, i32, i32, i32) { return Bg; });
        EXPECT_EQ(G().Active | G().TransRunning | G().Disappear, 0u);
    }
}

TEST_F(SnowDraw, ADitherLightsTheCellsUpToItsLevelAndEndsAtFifteen) {
    struct Case {
        u32 level;
        bool away, alpha;
    };
    for (const Case& c : {Case{0, false, false}, Case{7, false, true}, Case{15, false, false}, Case{0, true, false},
                          Case{9, true, true}, Case{15, true, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " away " << c.away << " alpha " << c.alpha);
        std::fill(back_.begin(), back_.end(), Bg);
        Sprite(8, 8, c.alpha, RandomPixels(64, c.level));
        Particle(0, 4, 4);
        G().Active = 1;
        Draw(TRANS_DITHER, c.level, c.away);
        ExpectBox(4, 4, [&](u32 s, i32, i32, i32 x, i32 y) {
            u32 cell = Cells[y & 3][x & 3];
            // Level 7 coming in lights cells 0 to 7, half of them; level 9 going away keeps cells
            // 10 to 15. At any level the two directions light opposite cells.
            bool lit = c.away ? cell > c.level : cell <= c.level;
            return lit ? (c.alpha ? AlphaRule(Bg, s) : s) : Bg;
        });
        bool end = c.level == 15;
        EXPECT_EQ(G().TransRunning, end ? 0u : 1u);
        // A finished transition falls back to a cut in both directions; only going away also makes
        // the group inactive.
        EXPECT_EQ(G().TransType, end ? (u8)TRANS_CUT : (u8)TRANS_DITHER);
        EXPECT_EQ(G().Active, end && c.away ? 0u : 1u);
    }
}

TEST_F(SnowDraw, DitherLevelZeroShowsOnePixelInSixteen) {
    Sprite(8, 8, false, std::vector<u32>(64, 0x00ABCDEF));
    Particle(0, 4, 4);
    Draw(TRANS_DITHER, 0, false);
    u32 lit = 0;
    for (i32 y = 4; y < 12; y++)
        for (i32 x = 4; x < 12; x++)
            if (At(x, y) != Bg) {
                lit++;
                // Cell 0 stands in row phase 2, column 0, and the 8 by 8 box holds that place four
                // times.
                EXPECT_EQ(y % 4, 2);
                EXPECT_EQ(x % 4, 0);
            }
    EXPECT_EQ(lit, 4u);
}

TEST_F(SnowDraw, AFadeBlendsWithItsLevelOrItsInverseAndEndsAt255) {
    for (bool alpha : {false, true})
        for (bool away : {false, true})
            for (u32 level : {0u, 100u, 255u}) {
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " away " << away << " level " << level);
                std::fill(back_.begin(), back_.end(), Bg);
                Sprite(5, 3, alpha, RandomPixels(15, level + 7));
                Particle(0, 20, 30);
                G().Active = 1;
                Draw(TRANS_FADE, level, away);
                u32 w = away ? 255 - level : level;
                ExpectBox(20, 30, [&](u32 s, i32, i32, i32, i32) {
                    if (!alpha) return Mix(Bg, s, w);
                    u32 a = s >> 24;
                    // An alpha of 255 uses the weight as it is, because 100 * 255 >> 8 would lose
                    // one and give 99. An alpha of 128 at weight 100 gives 50.
                    return a == 0 ? Bg : Mix(Bg, s, a == 255 ? w : w * a >> 8);
                });
                bool end = level == 255;
                EXPECT_EQ(G().TransRunning, end ? 0u : 1u);
                EXPECT_EQ(G().Active, end && away ? 0u : 1u);
            }
}

TEST_F(SnowDraw, AWhiteFadeInStartsWhiteAndEndsInTheSpritesColours) {
    Sprite(4, 2, false, {0x00102030, 0x00FF0000, 0x00000000, 0x00808080, 0x00010203, 0x00FEFDFC, 0x00123456, 0x00ABCDEF});
    Particle(0, 40, 40);
    Draw(TRANS_WHITE, 0, false);
    ExpectBox(40, 40, [](u32, i32, i32, i32, i32) { return 0x00FFFFFFu; });
    EXPECT_EQ(G().TransRunning, 1u);
    Draw(TRANS_WHITE, 255, false);
    ExpectBox(40, 40, [](u32 s, i32, i32, i32, i32) { return s; });
    EXPECT_EQ(G().TransRunning, 0u);
    EXPECT_EQ(G().TransType, (u8)TRANS_CUT);
    EXPECT_EQ(G().Active, 1u);
    // Going away with alpha: raised by the level, blended by the alpha.
    Sprite(3, 1, true, {0x00102030, 0xFF102030, 0x40102030});
    // Placed again because the new sprite is 3 wide instead of 4, which changes the stored
    // position.
    Particle(0, 60, 60);
    Draw(TRANS_WHITE, 100, true);
    ExpectBox(60, 60, [](u32 s, i32, i32, i32, i32) {
        u32 a = s >> 24;
        return a == 0 ? Bg : a == 255 ? Whitened(s, 100) : Mix(Bg, Whitened(s, 100), a);
    });
    Draw(TRANS_WHITE, 255, true);
    EXPECT_EQ(G().Active, 0u);
}

TEST_F(SnowDraw, AMaskWipeDrawsEachPixelByItsMaskValue) {
    for (i32 soft : {0, 32})
        for (bool away : {false, true})
            for (bool alpha : {false, true})
                for (i32 s : {0, 20, 100, 200, 300}) {
                    SCOPED_TRACE(testing::Message() << "soft " << soft << " away " << away << " alpha " << alpha
                                                    << " position " << s);
                    std::fill(back_.begin(), back_.end(), Bg);
                    // Mask values 0 to 255 across the sprite's 16 by 16 pixels.
                    Mask([](i32 x, i32 y) { return (u8)((y - 100) * 16 + (x - 200)); }, (u8)soft);
                    Sprite(16, 16, alpha, RandomPixels(256, (u32)s));
                    Particle(0, 200, 100);
                    // Set beforehand so that the drawer's clearing of it at the end can be seen.
                    G().Active = G().MaskInUse = 1;
                    Draw(TRANS_MASK, (u32)s, away);
                    ExpectBox(200, 100, [&](u32 px, i32, i32, i32 x, i32 y) {
                        i32 act = MaskRule(mask_[(size_t)y * 640 + x], s, soft, away);
                        u32 a = px >> 24;
                        if (act < 0) return Bg;
                        if (act == 0x200) return alpha ? AlphaRule(Bg, px) : px;
                        // The full weight of 256 leaves just the pixel's own alpha, as 256 * a >>
                        // 8 is a.
                        return Mix(Bg, px, alpha ? (u32)act * a >> 8 : (u32)act);
                    });
                    // Strictly past the range: at exactly soft + 256 the wipe still counts as
                    // running.
                    bool end = s > soft + 256;
                    EXPECT_EQ(G().TransRunning, end ? 0u : 1u);
                    EXPECT_EQ(G().MaskInUse, end ? 0u : 1u);
                    EXPECT_EQ(G().Active, end && away ? 0u : 1u);
                }
}

TEST_F(SnowDraw, AQuakingLayerClipsEachQuakingAxisAtItsShiftedEdge) {
    struct Case {
        const char* name;
        u32 activeX, sideX, activeY, sideY;
        i32 x, y;  // where sprite pixel (0, 0) lands
        std::function<bool(i32, i32)> drawn;
    };
    const Case cases[] = {
        {"left edge", 1, 0, 0, 0, 2, 2, [](i32 x, i32 y) { return x > 5 && y > 0; }},
        {"right edge", 1, 1, 0, 0, 630, 2, [](i32 x, i32 y) { return x < 635 && y > 0; }},
        {"bottom edge", 0, 0, 1, 0, 2, 1, [](i32 x, i32 y) { return x > 0 && y > 3; }},
        {"top edge", 0, 0, 1, 1, 2, 472, [](i32 x, i32 y) { return x > 0 && y < 477; }},
        {"both", 1, 0, 1, 1, 2, 470, [](i32 x, i32 y) { return x > 5 && y < 477; }},
    };
    for (u8 type : {(u8)TRANS_CUT, (u8)TRANS_DITHER})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " type " << (int)type);
            std::fill(back_.begin(), back_.end(), Bg);
            LayerStateRec& l = LayerState[0];
            l.QuakeActiveX = c.activeX;
            l.QuakeSideX = c.sideX;
            // Both offsets are set in every case, so an axis that is not quaking must ignore its
            // own: in the bottom edge case columns 2 to 5 are still drawn.
            l.QuakeOffsetX = 5;
            l.QuakeActiveY = c.activeY;
            l.QuakeSideY = c.sideY;
            l.QuakeOffsetY = 3;
            for (bool alpha : {false, true}) {
                // An alpha of 255 makes the blended and the copied sprite look the same, so one
                // expectation serves both.
                Sprite(10, 10, alpha, std::vector<u32>(100, 0xFF00FF00));
                Particle(0, c.x, c.y);
                // Level 15 lights every dither cell, so only the clipping can leave a pixel out.
                Draw(type, 15, false);
                ExpectBox(c.x, c.y, [&](u32 s, i32, i32, i32 x, i32 y) { return c.drawn(x, y) ? s : Bg; });
            }
        }
}

}  // namespace
