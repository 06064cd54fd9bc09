// The layer blitters and the recomposition of the render pass beside
// pixman doing the same work on the same rectangles in the same run:
//   - a full recomposition: the cleared back buffer, an opaque background,
//     three 400x480 sprites with alpha, the layer cache stored;
//   - a full-screen crossfade at level 128 (the outgoing and the incoming
//     page);
//   - a full-screen mask wipe at three positions (pixman gets the weights
//     of our wipe at that position as its two a8 masks);
//   - a dither dissolve at level 7 (pixman gets the two dither patterns as
//     a8 masks);
//   - the particle sprite drawers: 600 sprites of 24x24 with alpha over the
//     screen, cut, crossfading at level 128 and dithering at level 7
//     (pixman composites each sprite's clipped rectangle, through a solid or
//     the dither a8 mask).
// Each reports over_pixman (our time over pixman's, with the kernels the
// processor gets: AVX2 where it has it), sse2_over_pixman for the SSE2
// kernels every x86-64 processor runs, and scalar_over_pixman for the plain
// kernels that the vector ones match word for word.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_clock.h"
#include "graphics/disp.h"
#include "graphics/disp_pixel.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"

namespace {

const i32 W = 640, H = 480;

// Opaque background: a smooth gradient with some texture.
std::vector<u32> Background(u32 seed) {
    std::vector<u32> px((size_t)W * H);
    for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++) {
            u32 r = (u32)(x * 255 / W), g = (u32)(y * 255 / H), b = (u32)((x * 7 + y * 13 + seed * 31) & 0xFF);
            px[(size_t)y * W + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

// A sprite of 400x480: a figure with a soft edge on a transparent ground.
std::vector<u32> Sprite(u32 seed) {
    const i32 w = 400, h = 480;
    std::vector<u32> px((size_t)w * h, 0);
    for (i32 y = 0; y < h; y++)
        for (i32 x = 0; x < w; x++) {
            double dx = (x - 200) / 150.0, dy = (y - 260) / 230.0;
            double d = std::sqrt(dx * dx + dy * dy);
            u32 a = d < 0.97 ? 255 : d < 1.0 ? (u32)((1.0 - d) / 0.03 * 255) : 0;
            if (a == 0) continue;
            u32 r = (80 + y / 4 + seed * 20) & 0xFF, g = (60 + x / 3) & 0xFF, b = (120 + y / 8) & 0xFF;
            px[(size_t)y * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

void PutPicture(u16 slot, i32 w, i32 h, bool alpha, const std::vector<u32>& px, i32 x, i32 y) {
    DISP_GrowSlotBuffer(slot, (u64)w * h * 4);
    ImageSlotRec& s = ImageSlot[slot];
    memcpy(s.Buffer, px.data(), (size_t)w * h * 4);
    s.Pixels = (u32*)s.Buffer;
    s.Present = s.Shown = 1;
    s.HasAlpha = alpha ? 1 : 0;
    s.Width = s.SubW = w;
    s.Height = s.SubH = h;
    s.DrawX = s.QuakeDrawX = x;
    s.DrawY = s.QuakeDrawY = y;
}

void ScreenLayer(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    l.Initialised = 1;
    l.Width = W;
    l.Height = H;
    l.ViewX1 = W;
    l.ViewY1 = H;
}

// The program's back buffer and layer cache, and pixman images over them.
struct Screen {
    std::vector<u32> back, cache;
    pixman_image_t* backImg = nullptr;
    pixman_image_t* cacheImg = nullptr;
    Screen() : back((size_t)W * H), cache((size_t)W * H) {
        DISP_ResetGlobals();
        DISP_FillTables();
        BackBuffer = back.data();
        LayerCache = cache.data();
        backImg = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, back.data(), W * 4);
        cacheImg = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, cache.data(), W * 4);
    }
    ~Screen() {
        pixman_image_unref(backImg);
        pixman_image_unref(cacheImg);
        BackBuffer = nullptr;
        LayerCache = nullptr;
        DISP_ResetGlobals();
    }
};

pixman_image_t* Image(pixman_format_code_t format, i32 w, i32 h, std::vector<u32>& px) {
    return pixman_image_create_bits(format, w, h, px.data(), w * 4);
}

// Times ours (with the chosen kernels, with SSE2 and with the plain ones)
// and pixman's, each once per iteration, and reports the ratios.
template <typename Ours, typename Pixman>
void Beside(benchmark::State& state, Ours ours, Pixman pixman) {
    const BlitKernelSet* best = BlitKernels;
    double oursNs = 0, sse2Ns = 0, scalarNs = 0, pixmanNs = 0;
    auto timed = [&](const BlitKernelSet* k, double* ns) {
        BlitKernels = k;
        double t0 = NowNs();
        ours();
        benchmark::ClobberMemory();
        *ns += NowNs() - t0;
        BlitKernels = best;
    };
    for (auto _ : state) {
        timed(best, &oursNs);
        double t0 = NowNs();
        pixman();
        benchmark::ClobberMemory();
        pixmanNs += NowNs() - t0;
        timed(DISP_KernelSet(BLIT_KERNELS_SSE2), &sse2Ns);
        timed(DISP_KernelSet(BLIT_KERNELS_SCALAR), &scalarNs);
    }
    double n = (double)state.iterations();
    state.counters["ours_us"] = oursNs / n / 1e3;
    state.counters["pixman_us"] = pixmanNs / n / 1e3;
    state.counters["over_pixman"] = oursNs / pixmanNs;
    state.counters["sse2_over_pixman"] = sse2Ns / pixmanNs;
    state.counters["scalar_over_pixman"] = scalarNs / pixmanNs;
    state.SetLabel(best->Name);
}

void BM_Recomposition(benchmark::State& state) {
    Screen screen;
    std::vector<u32> bg = Background(1);
    std::vector<u32> sprites[3] = {Sprite(1), Sprite(2), Sprite(3)};
    const i32 spriteX[3] = {0, 120, 240};
    ScreenLayer(0);
    PutPicture(0, W, H, false, bg, 0, 0);
    for (u16 k = 0; k < 3; k++) {
        ScreenLayer((u16)(1 + k));
        PutPicture((u16)(2 * (1 + k)), 400, H, true, sprites[k], spriteX[k], 0);
    }
    pixman_image_t* bgImg = Image(PIXMAN_x8r8g8b8, W, H, bg);
    pixman_image_t* spriteImg[3];
    for (u32 k = 0; k < 3; k++) spriteImg[k] = Image(PIXMAN_a8r8g8b8, 400, H, sprites[k]);
    Beside(
        state,
        [] {
            SYS_Recompose();
            SYS_StoreLayerCache();
        },
        [&] {
            pixman_fill(screen.back.data(), W, 32, 0, 0, W, H, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, bgImg, nullptr, screen.backImg, 0, 0, 0, 0, 0, 0, W, H);
            for (u32 k = 0; k < 3; k++)
                pixman_image_composite32(PIXMAN_OP_OVER, spriteImg[k], nullptr, screen.backImg, 0, 0, 0, 0, spriteX[k],
                                         0, 400, H);
            pixman_blt(screen.back.data(), screen.cache.data(), W, W, 32, 32, 0, 0, 0, 0, W, H);
        });
    pixman_image_unref(bgImg);
    for (pixman_image_t* i : spriteImg) pixman_image_unref(i);
}
BENCHMARK(BM_Recomposition)->Unit(benchmark::kMicrosecond);

// A layer changing pages in the style: page 0 going out, page 1 coming in.
void PageChange(u8 style, std::vector<u32>& out, std::vector<u32>& in) {
    ScreenLayer(0);
    LayerState[0].TransType = style;
    PutPicture(0, W, H, false, out, 0, 0);
    PutPicture(1, W, H, false, in, 0, 0);
    ImageSlot[0].Outgoing = 1;
    ImageSlot[0].TransProgress = ImageSlot[1].TransProgress = 1;
}

void DrawBothPages() {
    CurLayer = 0;
    CurSlot = 0;
    DISP_DrawLayer();
    CurSlot = 1;
    DISP_DrawLayer();
}

void BM_Crossfade128(benchmark::State& state) {
    Screen screen;
    std::vector<u32> out = Background(1), in = Background(2);
    PageChange(TRANS_FADE, out, in);
    TransStep = 128;
    pixman_image_t* outImg = Image(PIXMAN_x8r8g8b8, W, H, out);
    pixman_image_t* inImg = Image(PIXMAN_x8r8g8b8, W, H, in);
    pixman_color_t c127 = {0, 0, 0, 0x7F7F}, c128 = {0, 0, 0, 0x8080};
    pixman_image_t* m127 = pixman_image_create_solid_fill(&c127);
    pixman_image_t* m128 = pixman_image_create_solid_fill(&c128);
    Beside(state, DrawBothPages, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, outImg, m127, screen.backImg, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_composite32(PIXMAN_OP_OVER, inImg, m128, screen.backImg, 0, 0, 0, 0, 0, 0, W, H);
    });
    for (pixman_image_t* i : {outImg, inImg, m127, m128}) pixman_image_unref(i);
}
BENCHMARK(BM_Crossfade128)->Unit(benchmark::kMicrosecond);

// Our two pages drawn beside pixman compositing each through its a8 mask
// of weights.
void MaskedPagesBeside(benchmark::State& state, Screen& screen, std::vector<u32>& out, std::vector<u32>& in,
                       std::vector<u32>& outA8, std::vector<u32>& inA8) {
    pixman_image_t* outImg = Image(PIXMAN_x8r8g8b8, W, H, out);
    pixman_image_t* inImg = Image(PIXMAN_x8r8g8b8, W, H, in);
    pixman_image_t* outMask = pixman_image_create_bits(PIXMAN_a8, W, H, outA8.data(), W);
    pixman_image_t* inMask = pixman_image_create_bits(PIXMAN_a8, W, H, inA8.data(), W);
    Beside(state, DrawBothPages, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, outImg, outMask, screen.backImg, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_composite32(PIXMAN_OP_OVER, inImg, inMask, screen.backImg, 0, 0, 0, 0, 0, 0, W, H);
    });
    for (pixman_image_t* i : {outImg, inImg, inMask, outMask}) pixman_image_unref(i);
}

// The weights that a page gets from the wipe at each pixel, as an a8 mask.
std::vector<u32> WipeWeights(const std::vector<u8>& mask, i64 step, i32 soft, bool in) {
    std::vector<u32> a8((size_t)W * H / 4);
    u8* p = (u8*)a8.data();
    i32 weight = 256 / soft;
    for (size_t i = 0; i < mask.size(); i++) {
        u32 act = in ? PX_MaskIn(mask[i], step, soft, weight) : PX_MaskOut(mask[i], step, soft, weight);
        p[i] = (u8)(act == PX_COPY ? 255 : act > 255 ? 255 : act);
    }
    return a8;
}

void BM_MaskWipe(benchmark::State& state) {
    Screen screen;
    std::vector<u32> out = Background(1), in = Background(2);
    PageChange(TRANS_MASK, out, in);
    std::vector<u8> mask((size_t)W * H);
    for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++) mask[(size_t)y * W + x] = (u8)((x + y) * 255 / (W + H));
    const i32 soft = 64;
    LayerStateRec& l = LayerState[0];
    l.MaskPtr = mask.data();
    l.TransSoft = soft;
    l.TransRange = 256 + soft;
    TransStep = (u32)state.range(0);
    std::vector<u32> inWeights = WipeWeights(mask, TransStep, soft, true);
    std::vector<u32> outWeights = WipeWeights(mask, TransStep, soft, false);
    MaskedPagesBeside(state, screen, out, in, outWeights, inWeights);
    l.MaskPtr = nullptr;
}
// Early (the incoming page blends in behind the edge), half way, and late
// (most of it copied).
BENCHMARK(BM_MaskWipe)->Arg(96)->Arg(160)->Arg(288)->Unit(benchmark::kMicrosecond);

void BM_DitherDissolve(benchmark::State& state) {
    Screen screen;
    std::vector<u32> out = Background(1), in = Background(2);
    PageChange(TRANS_DITHER, out, in);
    const u32 level = 7;
    TransStep = level;
    static const u8 cells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};
    std::vector<u32> inBits((size_t)W * H / 4), outBits((size_t)W * H / 4);
    for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++) {
            bool drawn = cells[y & 3][x & 3] <= level;
            ((u8*)inBits.data())[(size_t)y * W + x] = drawn ? 255 : 0;
            ((u8*)outBits.data())[(size_t)y * W + x] = drawn ? 0 : 255;
        }
    MaskedPagesBeside(state, screen, out, in, outBits, inBits);
}
BENCHMARK(BM_DitherDissolve)->Unit(benchmark::kMicrosecond);

// ---- the particle sprite drawers ---------------------------------------------------------------

const i32 SnowSprite = 24;
const u32 SnowCount = 600;

// A group of SnowCount particles with a soft round sprite, scattered over
// the screen and over its edges.
struct SnowScene {
    std::vector<u32> sprite;
    pixman_image_t* spriteImg;
    explicit SnowScene(u8 style) : sprite((size_t)SnowSprite * SnowSprite) {
        for (i32 y = 0; y < SnowSprite; y++)
            for (i32 x = 0; x < SnowSprite; x++) {
                double d = std::hypot(x - 11.5, y - 11.5) / 12.0;
                u32 a = d < 0.7 ? 255 : d < 1.0 ? (u32)((1.0 - d) / 0.3 * 255) : 0;
                sprite[(size_t)y * SnowSprite + x] = a << 24 | 0xF0F4FF;
            }
        spriteImg = Image(PIXMAN_a8r8g8b8, SnowSprite, SnowSprite, sprite);
        ScreenLayer(0);
        SnowGroupRec& g = SnowGroup[0];
        g.SpritePixels = sprite.data();
        g.SpriteW = g.SpriteH = SnowSprite;
        g.SpriteHasAlpha = 1;
        g.LimitX = SnowSprite + W;
        g.LimitY = SnowSprite + H;
        g.Active = 1;
        g.TransType = style;
        u32 seed = 12345;
        for (u32 i = 0; i < SnowCount; i++) {
            SnowParticleRec& p = SnowParticle[i];
            seed = seed * 1103515245u + 12345u;
            p.ScreenX = (seed >> 8) % (W + SnowSprite);
            seed = seed * 1103515245u + 12345u;
            p.ScreenY = (seed >> 8) % (H + SnowSprite);
            p.Alive = p.Visible = 1;
        }
        CurSnow = 0;
        CurLayer = 0;
        SnowDrawFirst = 0;
        SnowDrawEnd = SnowCount;
    }
    ~SnowScene() {
        pixman_image_unref(spriteImg);
        SnowGroup[0].SpritePixels = nullptr;
    }
    // Each sprite's part inside columns 1-639 and rows 1-479, composited
    // through the mask (or none).
    void Pixman(pixman_image_t* back, pixman_image_t* mask) {
        for (u32 i = 0; i < SnowCount; i++) {
            const SnowParticleRec& p = SnowParticle[i];
            i32 x = (i32)p.ScreenX - SnowSprite, y = (i32)p.ScreenY - SnowSprite;
            i32 c0 = x < 1 ? 1 - x : 0, r0 = y < 1 ? 1 - y : 0;
            i32 c1 = x + SnowSprite > W ? W - x : SnowSprite, r1 = y + SnowSprite > H ? H - y : SnowSprite;
            if (c0 >= c1 || r0 >= r1) continue;
            pixman_image_composite32(PIXMAN_OP_OVER, spriteImg, mask, back, c0, r0, x + c0, y + r0, x + c0, y + r0,
                                     c1 - c0, r1 - r0);
        }
    }
};

void DrawSnow() {
    SnowGroup[0].TransRunning = 1;
    SnowDrawTable[SnowGroup[0].TransType]();
}

void BM_SnowCut(benchmark::State& state) {
    Screen screen;
    SnowScene snow(TRANS_CUT);
    Beside(state, DrawSnow, [&] { snow.Pixman(screen.backImg, nullptr); });
}
BENCHMARK(BM_SnowCut)->Unit(benchmark::kMicrosecond);

void BM_SnowFade128(benchmark::State& state) {
    Screen screen;
    SnowScene snow(TRANS_FADE);
    TransStep = 128;
    pixman_color_t c128 = {0, 0, 0, 0x8080};
    pixman_image_t* m128 = pixman_image_create_solid_fill(&c128);
    Beside(state, DrawSnow, [&] { snow.Pixman(screen.backImg, m128); });
    pixman_image_unref(m128);
}
BENCHMARK(BM_SnowFade128)->Unit(benchmark::kMicrosecond);

void BM_SnowDither(benchmark::State& state) {
    Screen screen;
    SnowScene snow(TRANS_DITHER);
    const u32 level = 7;
    TransStep = level;
    static const u8 cells[4][4] = {{2, 8, 1, 11}, {12, 6, 15, 5}, {0, 10, 3, 9}, {14, 4, 13, 7}};
    std::vector<u32> bits((size_t)W * H / 4);
    for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++) ((u8*)bits.data())[(size_t)y * W + x] = cells[y & 3][x & 3] <= level ? 255 : 0;
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, W, H, bits.data(), W);
    Beside(state, DrawSnow, [&] { snow.Pixman(screen.backImg, mask); });
    pixman_image_unref(mask);
}
BENCHMARK(BM_SnowDither)->Unit(benchmark::kMicrosecond);

}  // namespace
