// The row kernels of the blitters on AVX2 vectors of 8 pixels, used only on
// processors that have AVX2 (the choice is made at start-up).  Everything
// defined here is compiled for AVX2 and stays inside this file: the shared
// headers are included before the instruction set is switched on.
#include <immintrin.h>

#include <cstring>

#include "graphics/disp_globals.h"
#include "graphics/disp_pixel.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "graphics/disp_kernels_simd.h"

namespace {

struct Avx2 {
    typedef __m256i R;
    static constexpr u32 N = 8;
    static R Load(const u32* p) { return _mm256_loadu_si256((const __m256i*)p); }
    static void Store(u32* p, R v) { _mm256_storeu_si256((__m256i*)p, v); }
    static R Zero() { return _mm256_setzero_si256(); }
    static R Set32(u32 v) { return _mm256_set1_epi32((int)v); }
    static R SetPattern(u32 a, u32 b, u32 c, u32 d) {
        return _mm256_setr_epi32((int)a, (int)b, (int)c, (int)d, (int)a, (int)b, (int)c, (int)d);
    }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R Shl16(R a) { return _mm256_slli_epi16(a, 8); }
    static R Shr16(R a) { return _mm256_srli_epi16(a, 8); }
    static R Add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R Shl32(R a) { return _mm256_slli_epi32(a, 16); }
    static R Shr32(R a) { return _mm256_srli_epi32(a, 24); }
    static R Gt32(R a, R b) { return _mm256_cmpgt_epi32(a, b); }
    static R Eq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R AddsU8(R a, R b) { return _mm256_adds_epu8(a, b); }
    static bool AllSet(R m) { return _mm256_movemask_epi8(m) == -1; }
    static bool AnySet(R m) { return _mm256_movemask_epi8(m) != 0; }
    static R LoadMask(const u8* m) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)m)); }
};

// The texels of a run eight at a time, each eight with one gather: the
// steppers of eight pixels advance together by 8 DU and 8 DV.  The run lies
// inside the picture, so no stepper wraps along it and every index is below
// (MaxV + 1) x Pitch; a picture too large for 32-bit indices takes the plain
// loop.
void Texels(u32* d, const TexelRun* t, u32 n) {
    u32 x = 0;
    if (t->MaxV >= 0 && (i64)t->Pitch * ((i64)t->MaxV + 1) <= (i64)0x7FFFFFFF) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i du = _mm256_set1_epi32((int)t->DU), dv = _mm256_set1_epi32((int)t->DV);
        const __m256i du8 = _mm256_slli_epi32(du, 3), dv8 = _mm256_slli_epi32(dv, 3);
        const __m256i mu = _mm256_set1_epi32(t->MaxU), mv = _mm256_set1_epi32(t->MaxV);
        const __m256i pitch = _mm256_set1_epi32(t->Pitch);
        __m256i U = _mm256_add_epi32(_mm256_set1_epi32((int)t->U), _mm256_mullo_epi32(lanes, du));
        __m256i V = _mm256_add_epi32(_mm256_set1_epi32((int)t->V), _mm256_mullo_epi32(lanes, dv));
        const int* px = (const int*)t->Pixels;
        for (; x + 8 <= n; x += 8) {
            __m256i u = _mm256_min_epi32(_mm256_srai_epi32(U, 16), mu);
            __m256i v = _mm256_min_epi32(_mm256_srai_epi32(V, 16), mv);
            __m256i i = _mm256_add_epi32(_mm256_mullo_epi32(v, pitch), u);
            _mm256_storeu_si256((__m256i*)(d + x), _mm256_i32gather_epi32(px, i, 4));
            U = _mm256_add_epi32(U, du8);
            V = _mm256_add_epi32(V, dv8);
        }
    }
    if (x == n) return;
    TexelRun rest = *t;
    rest.U += x * t->DU;
    rest.V += x * t->DV;
    DISP_TexelsPlain(d + x, &rest, n - x);
}

}  // namespace

typedef SimdKernels<Avx2> KAvx2;
constinit const BlitKernelSet DISP_Avx2Kernels = {
    "avx2", KAvx2::Alpha, KAvx2::Blend, KAvx2::FadeAlpha, KAvx2::White, KAvx2::WhiteAlpha, KAvx2::Dither, KAvx2::DitherAlpha,
    KAvx2::MaskOpaque<true>, KAvx2::MaskAlpha<true>, KAvx2::MaskOpaque<false>, KAvx2::MaskAlpha<false>,
    Texels,
};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
