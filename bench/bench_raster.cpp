// The rasterisers of transformed layers beside references doing the same
// work in the same run:
//   - a full-screen picture turned by 30 degrees and zoomed to 1.5 times so
//     that it covers the screen, drawn by the affine rasteriser, beside
//     pixman's nearest-filtered affine transform of the same picture;
//   - the same picture turned by 30 degrees about the vertical axis, drawn
//     by the perspective rasteriser tile by tile, beside pixman's
//     nearest-filtered projective transform and beside a plain loop that
//     maps every pixel of the picture's bounding box back to its texel.
// Each reports ours over the reference (over_pixman, over_plain) for the
// span form with the processor's kernels (AVX2 gathers the texels where it
// has it), sse2_over_* for the span form with the SSE2 kernels every x86-64
// processor runs (texels fetched one at a time), and scalar_over_* for the
// pixel-by-pixel form that the plain kernels select.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_clock.h"
#include "graphics/disp.h"
#include "raster/rast.h"
#include "shell/sys_globals.h"

namespace {

const i32 W = 640, H = 480;
const double Pi = 3.14159265358979323846;

std::vector<u32> Picture() {
    std::vector<u32> px((size_t)W * H);
    for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++) {
            u32 r = (u32)(x * 255 / W), g = (u32)(y * 255 / H), b = (u32)((x ^ y) & 0xFF);
            px[(size_t)y * W + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

// The program's back buffer and maps, a layer showing the picture, and
// pixman images over the same pixels.
struct Scene {
    std::vector<u32> back, picture;
    std::vector<u8> written, full;
    pixman_image_t* backImg = nullptr;
    pixman_image_t* srcImg = nullptr;
    Scene() : back((size_t)W * H), picture(Picture()), written((size_t)W * H), full(H) {
        DISP_ResetGlobals();
        RAST_ResetGlobals();
        DISP_FillTables();
        BackBuffer = back.data();
        WrittenMap = written.data();
        RowFullFlags = full.data();
        LayerStateRec& l = LayerState[0];
        l.Initialised = 1;
        l.Width = W, l.Height = H, l.ViewX1 = W, l.ViewY1 = H;
        l.Focal = 1000;
        DISP_GrowSlotBuffer(0, (u64)W * H * 4);
        ImageSlotRec& s = ImageSlot[0];
        memcpy(s.Buffer, picture.data(), picture.size() * 4);
        s.Pixels = (u32*)s.Buffer;
        s.Present = s.Shown = 1;
        s.Width = s.SubW = W;
        s.Height = s.SubH = H;
        DISP_QuadSetup(0);
        backImg = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, back.data(), W * 4);
        srcImg = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, picture.data(), W * 4);
        pixman_image_set_filter(srcImg, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(srcImg, PIXMAN_REPEAT_NONE);
    }
    ~Scene() {
        pixman_image_unref(backImg);
        pixman_image_unref(srcImg);
        BackBuffer = nullptr;
        WrittenMap = RowFullFlags = nullptr;
        DISP_ResetGlobals();
        RAST_ResetGlobals();
    }
    void Draw() {
        CurLayer = 0;
        CurSlot = 0;
        DISP_DrawLayer();
    }
    // pixman's transform from a matrix mapping screen (x, memory row, 1) to
    // the picture's (u, v, w).  An affine one is taken as it is (pixman then
    // takes its affine paths); a projective one is scaled so that u w and
    // v w stay inside pixman's 16.16 vectors.
    void SetTransform(const double m[3][3]) {
        bool affine = m[2][0] == 0 && m[2][1] == 0 && m[2][2] == 1;
        double top = 0;
        for (u32 i = 0; i < 3; i++)
            for (u32 j = 0; j < 3; j++) top = std::fmax(top, std::fabs(m[i][j]));
        pixman_f_transform f;
        for (u32 i = 0; i < 3; i++)
            for (u32 j = 0; j < 3; j++) f.m[i][j] = affine ? m[i][j] : m[i][j] * 4096.0 / top;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(srcImg, &t);
    }
};

// Times ours (span form), the references and ours (pixel-by-pixel form),
// each once per iteration, and reports the ratios.
template <typename Ours, typename Pixman, typename Plain>
void Beside(benchmark::State& state, Ours ours, Pixman pixman, Plain plain, bool hasPlain) {
    const BlitKernelSet* best = BlitKernels;
    const BlitKernelSet* sse2 = DISP_KernelSet(BLIT_KERNELS_SSE2);
    double oursNs = 0, sse2Ns = 0, scalarNs = 0, pixmanNs = 0, plainNs = 0;
    auto timed = [](auto f, double* ns) {
        double t0 = NowNs();
        f();
        benchmark::ClobberMemory();
        *ns += NowNs() - t0;
    };
    // How much of the screen the references draw as ours does (texel
    // positions within about two pixels of ours): a check that they do the
    // same work.
    auto drawn = [](auto f) {
        memset(BackBuffer, 0, (size_t)W * H * 4);
        f();
        return std::vector<u32>(BackBuffer, BackBuffer + W * H);
    };
    std::vector<u32> mine = drawn(ours);
    auto agree = [&](const std::vector<u32>& other) {
        u32 n = 0;
        for (size_t i = 0; i < mine.size(); i++) {
            i32 dr = (i32)(mine[i] >> 16 & 0xFF) - (i32)(other[i] >> 16 & 0xFF);
            i32 dg = (i32)(mine[i] >> 8 & 0xFF) - (i32)(other[i] >> 8 & 0xFF);
            n += (mine[i] == 0) == (other[i] == 0) && dr * dr <= 4 && dg * dg <= 4;
        }
        return (double)n / (double)mine.size();
    };
    state.counters["pixman_agrees"] = agree(drawn(pixman));
    if (hasPlain) state.counters["plain_agrees"] = agree(drawn(plain));
    for (auto _ : state) {
        timed(ours, &oursNs);
        timed(pixman, &pixmanNs);
        if (hasPlain) timed(plain, &plainNs);
        BlitKernels = sse2;
        timed(ours, &sse2Ns);
        BlitKernels = &DISP_ScalarKernels;
        timed(ours, &scalarNs);
        BlitKernels = best;
    }
    double n = (double)state.iterations();
    state.counters["ours_us"] = oursNs / n / 1e3;
    state.counters["pixman_us"] = pixmanNs / n / 1e3;
    state.counters["over_pixman"] = oursNs / pixmanNs;
    state.counters["sse2_over_pixman"] = sse2Ns / pixmanNs;
    state.counters["scalar_over_pixman"] = scalarNs / pixmanNs;
    if (hasPlain) {
        state.counters["plain_us"] = plainNs / n / 1e3;
        state.counters["over_plain"] = oursNs / plainNs;
        state.counters["sse2_over_plain"] = sse2Ns / plainNs;
        state.counters["scalar_over_plain"] = scalarNs / plainNs;
    }
    state.SetLabel(best->Name);
}

void BM_RotatedLayer(benchmark::State& state) {
    Scene scene;
    LayerStateRec& l = LayerState[0];
    const i32 angle = 3000, z = 666;  // 30 degrees, 1000 / 666 = 1.5 times
    l.RotZ = angle;
    l.PosZ = z;
    const ImageSlotRec& s = ImageSlot[0];
    // Screen (X, R) to texel: (X - PivotX, R - PivotY) divided by the scale
    // k, turned back, and moved from the model origin to texel (0, 0).
    double c = std::cos(angle * Pi / 18000), sn = std::sin(angle * Pi / 18000), k = 1000.0 / z;
    double px = s.PivotX, py = s.PivotY, cx = s.CornerX[0], cy = s.CornerY[0];
    const double m[3][3] = {{c / k, -sn / k, (-c * px + sn * py) / k - cx},
                            {sn / k, c / k, cy - (sn * px + c * py) / k},
                            {0, 0, 1}};
    scene.SetTransform(m);
    Beside(
        state, [&] { scene.Draw(); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, scene.srcImg, nullptr, scene.backImg, 0, 0, 0, 0, 0, 0, W, H); },
        [] {}, false);
}
BENCHMARK(BM_RotatedLayer)->Unit(benchmark::kMicrosecond);

void BM_PerspectiveLayer(benchmark::State& state) {
    Scene scene;
    LayerStateRec& l = LayerState[0];
    const i32 angle = 3000;  // 30 degrees about y, at natural distance
    l.RotY = angle;
    l.PosZ = 1000;
    const ImageSlotRec& s = ImageSlot[0];
    double sy = std::sin(angle * Pi / 18000), cyv = std::cos(angle * Pi / 18000), f = 1000, zz = 1000;
    double px = s.PivotX, py = s.PivotY, cx = s.CornerX[0], cy = s.CornerY[0];
    // Screen to texel: the model x of a screen column is Z X' / w and its y
    // is -Z cos R' / w, with w = F cos + sin X' (X', R' from the pivot).
    double wc = f * cyv - sy * px;
    const double m[3][3] = {{zz - cx * sy, 0, -zz * px - cx * wc},
                            {cy * sy, zz * cyv, cy * wc - zz * cyv * py},
                            {sy, 0, wc}};
    scene.SetTransform(m);
    // The bounding box of the projected picture on the screen.
    double x0 = W, x1 = 0, y0 = H, y1 = 0;
    for (double mx : {(double)s.CornerX[0], (double)s.CornerX[2]})
        for (double my : {(double)s.CornerY[0], (double)s.CornerY[2]}) {
            double d = zz - mx * sy;
            double X = f * mx * cyv / d + px, R = -f * my / d + py;
            x0 = std::fmin(x0, X), x1 = std::fmax(x1, X), y0 = std::fmin(y0, R), y1 = std::fmax(y1, R);
        }
    i32 bx0 = (i32)std::fmax(0, std::floor(x0)), bx1 = (i32)std::fmin(W, std::ceil(x1) + 1);
    i32 by0 = (i32)std::fmax(0, std::floor(y0)), by1 = (i32)std::fmin(H, std::ceil(y1) + 1);
    // The plain loop: every pixel of the box mapped back through the
    // matrix, with one division, and drawn when its texel is in the picture.
    auto plain = [&] {
        const u32* src = scene.picture.data();
        u32* dst = scene.back.data();
        for (i32 r = by0; r < by1; r++)
            for (i32 x = bx0; x < bx1; x++) {
                double w = m[2][0] * x + m[2][1] * r + m[2][2];
                double inv = 1.0 / w;
                i32 u = (i32)std::floor((m[0][0] * x + m[0][1] * r + m[0][2]) * inv);
                i32 v = (i32)std::floor((m[1][0] * x + m[1][1] * r + m[1][2]) * inv);
                if (u >= 0 && u < W && v >= 0 && v < H) dst[(size_t)r * W + x] = src[(size_t)v * W + u];
            }
    };
    Beside(
        state, [&] { scene.Draw(); },
        [&] {
            // The transform takes screen positions: the source origin moves
            // with the box.
            pixman_image_composite32(PIXMAN_OP_OVER, scene.srcImg, nullptr, scene.backImg, bx0, by0, 0, 0, bx0, by0,
                                     bx1 - bx0, by1 - by0);
        },
        plain, true);
}
BENCHMARK(BM_PerspectiveLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
