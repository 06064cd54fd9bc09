// The vector kernels of the blitters against the plain ones, word for word,
// over random pictures and every level, factor, pattern and wipe position;
// rows of every length up to a few vectors, so that the ends of rows that
// no vector covers are checked too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/disp.h"

namespace {

struct Pictures {
    std::vector<u32> src, dst;
    std::vector<u8> mask;
};

// Pixels whose alpha is 0, 255 or anything in between, in runs and alone,
// so that the kernels' whole-vector shortcuts and their mixed vectors both
// meet them.
Pictures Random(u32 n, u32 seed) {
    std::mt19937 rng(seed);
    Pictures p;
    p.src.resize(n);
    p.dst.resize(n);
    p.mask.resize(n);
    u32 run = 0, alpha = 0;
    for (u32 i = 0; i < n; i++) {
        if (run == 0) {
            run = 1 + rng() % 12;
            u32 kind = rng() % 4;
            alpha = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 256 : 1 + rng() % 254;
        }
        run--;
        u32 a = alpha == 256 ? rng() & 0xFF : alpha;
        p.src[i] = a << 24 | (rng() & 0xFFFFFF);
        p.dst[i] = rng();
        p.mask[i] = (u8)(rng() % 3 == 0 ? (rng() & 1) * 255 : rng());
    }
    return p;
}

struct KernelCase {
    const char* name;
    u32 kind;
};
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class Kernels : public ::testing::TestWithParam<KernelCase> {
   protected:
    void SetUp() override {
        k_ = DISP_KernelSet(GetParam().kind);
        if (!k_) GTEST_SKIP() << "the processor has no " << GetParam().name;
    }
    // Runs one kernel call on the plain set and on the tested one over rows
    // of every length up to 20, a few around whole vectors and a full
    // screen row, at two offsets, and compares the whole buffer.
    template <typename F>
    void Compare(const std::string& what, F run) {
        const BlitKernelSet* ref = DISP_KernelSet(BLIT_KERNELS_SCALAR);
        std::vector<u32> lengths;
        for (u32 n = 0; n <= 20; n++) lengths.push_back(n);
        for (u32 n : {31u, 32u, 33u, 63u, 64u, 65u, 640u}) lengths.push_back(n);
        for (u32 n : lengths) {
            for (u32 at : {0u, 3u}) {
                std::vector<u32> want(p_.dst.begin(), p_.dst.begin() + n + at), got = want;
                run(ref, want.data() + at, p_.src.data() + at, p_.mask.data() + at, n);
                run(k_, got.data() + at, p_.src.data() + at, p_.mask.data() + at, n);
                for (u32 i = 0; i < n + at; i++)
                    if (want[i] != got[i]) {
                        ADD_FAILURE() << what << ", row of " << n << " at " << at << ": pixel " << i << " is " << std::hex
                                      << got[i] << ", not " << want[i] << " (source " << p_.src[i] << ", mask "
                                      << (u32)p_.mask[i] << ")";
                        return;
                    }
            }
        }
    }
    Pictures p_ = Random(700, 35);
    const BlitKernelSet* k_ = nullptr;
};

TEST_P(Kernels, AlphaRule) {
    Compare("alpha", [](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->Alpha(d, s, n); });
}

TEST_P(Kernels, BlendAtEveryFactor) {
    for (u32 f = 0; f <= 256; f++)
        Compare("blend " + std::to_string(f),
                [f](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->Blend(d, s, n, f); });
}

TEST_P(Kernels, FadeAndWhiteAtEveryLevel) {
    for (u32 v = 0; v <= 255; v++) {
        Compare("fade with alpha " + std::to_string(v),
                [v](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->FadeAlpha(d, s, n, v); });
        Compare("white " + std::to_string(v),
                [v](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->White(d, s, n, v); });
        Compare("white with alpha " + std::to_string(v),
                [v](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->WhiteAlpha(d, s, n, v); });
    }
}

TEST_P(Kernels, DitherEveryPattern) {
    for (u32 p = 0; p < 16; p++) {
        Compare("dither " + std::to_string(p),
                [p](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->Dither(d, s, n, p); });
        Compare("dither with alpha " + std::to_string(p),
                [p](const BlitKernelSet* k, u32* d, const u32* s, const u8*, u32 n) { k->DitherAlpha(d, s, n, p); });
    }
}

TEST_P(Kernels, MaskWipeAtEveryPosition) {
    for (i32 soft : {0, 1, 3, 32, 64, 100, 255}) {
        // Every position up to past the end of the wipe, and a few far beyond.
        std::vector<i64> steps;
        for (i64 s = 0; s <= soft + 300; s++) steps.push_back(s);
        for (i64 s : {1000ll, 70000ll, 0xFFFFFFFFll}) steps.push_back(s);
        for (i64 s : steps) {
            MaskWipeStep w = {s, soft, soft ? 256 / soft : 256};
            std::string at = " soft " + std::to_string(soft) + " step " + std::to_string(s);
            Compare("mask in" + at, [&w](const BlitKernelSet* k, u32* d, const u32* src, const u8* m, u32 n) {
                k->MaskIn(d, src, m, n, &w);
            });
            Compare("mask in with alpha" + at,
                    [&w](const BlitKernelSet* k, u32* d, const u32* src, const u8* m, u32 n) {
                        k->MaskInAlpha(d, src, m, n, &w);
                    });
            Compare("mask out" + at, [&w](const BlitKernelSet* k, u32* d, const u32* src, const u8* m, u32 n) {
                k->MaskOut(d, src, m, n, &w);
            });
            Compare("mask out with alpha" + at,
                    [&w](const BlitKernelSet* k, u32* d, const u32* src, const u8* m, u32 n) {
                        k->MaskOutAlpha(d, src, m, n, &w);
                    });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vector, Kernels,
                         ::testing::Values(KernelCase{"SSE2", BLIT_KERNELS_SSE2}, KernelCase{"AVX2", BLIT_KERNELS_AVX2}),
                         [](const ::testing::TestParamInfo<KernelCase>& i) { return std::string(i.param.name); });

// The plain rules themselves, on the worked pixels.
TEST(PixelRules, WorkedPixels) {
    const BlitKernelSet* k = DISP_KernelSet(BLIT_KERNELS_SCALAR);
    struct Case {
        const char* name;
        u32 dst, src, factor, want;
    };
    const Case cases[] = {
        // d + (s * a >> 8) - (d * a >> 8) per channel; the alpha byte stays.
        {"HalfWay", 0x11000000, 0x00FF8040, 128, 0x117F4020},
        {"Level255IsNotQuiteTheSource", 0x00000000, 0x00FFFFFF, 255, 0x00FEFEFE},
        {"Factor256IsTheSource", 0x44123456, 0x00ABCDEF, 256, 0x44ABCDEF},
        {"Factor0IsTheDestination", 0x44123456, 0x00ABCDEF, 0, 0x44123456},
        // A borrow from the lane's discarded bits would change red by one.
        {"NoBorrowAcrossChannels", 0x00010000, 0x00000000, 255, 0x00010000},
    };
    for (const Case& c : cases) {
        u32 d = c.dst;
        k->Blend(&d, &c.src, 1, c.factor);
        EXPECT_EQ(d, c.want) << c.name;
    }
    u32 d = 0x00102030, s = 0x80FFFFFF;
    k->Alpha(&d, &s, 1);
    EXPECT_EQ(d, 0x00878F97u) << "alpha 128";
    s = 0xFF112233;
    k->Alpha(&d, &s, 1);
    EXPECT_EQ(d, 0xFF112233u) << "alpha 255 copies the word";
    s = 0x00FFFFFF;
    k->Alpha(&d, &s, 1);
    EXPECT_EQ(d, 0xFF112233u) << "alpha 0 skips";
    s = 0x7F10F0A0;
    k->White(&d, &s, 1, 0x20);
    EXPECT_EQ(d, 0x0030FFC0u) << "white raises each channel, at most 255, alpha 0";
}

}  // namespace
