// The row kernels of the blitters on SSE2 vectors of 4 pixels (the x86-64
// baseline, always present).
#include <emmintrin.h>

#include "graphics/disp_kernels_simd.h"

namespace {

// SimdKernels is instantiated with this struct, so its names and semantics are the vector
// interface the kernels build on. The loads and stores are the unaligned forms, so a row may start
// at any pixel.
struct Sse2 {
    typedef __m128i R;
    static constexpr u32 N = 4;
    static R Load(const u32* p) { return _mm_loadu_si128((const __m128i*)p); }
    static void Store(u32* p, R v) { _mm_storeu_si128((__m128i*)p, v); }
    static R Zero() { return _mm_setzero_si128(); }
    static R Set32(u32 v) { return _mm_set1_epi32((int)v); }
    static R SetPattern(u32 a, u32 b, u32 c, u32 d) { return _mm_setr_epi32((int)a, (int)b, (int)c, (int)d); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    // The shift counts are fixed inside the helpers: 8 bits for the 16-bit lanes, 16 left and 24
    // right for the 32-bit ones.
    static R Shl16(R a) { return _mm_slli_epi16(a, 8); }
    static R Shr16(R a) { return _mm_srli_epi16(a, 8); }
    static R Add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm_sub_epi32(a, b); }
    static R Shl32(R a) { return _mm_slli_epi32(a, 16); }
    static R Shr32(R a) { return _mm_srli_epi32(a, 24); }
    // The comparison is signed, so a lane of 0x80000000 or above counts as negative.
    static R Gt32(R a, R b) { return _mm_cmpgt_epi32(a, b); }
    static R Eq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    // The first operand is the inverted one: the result is ~a & b, so the arguments cannot be
    // swapped.
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R AddsU8(R a, R b) { return _mm_adds_epu8(a, b); }
    static bool AllSet(R m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static bool AnySet(R m) { return _mm_movemask_epi8(m) != 0; }
    // Widens four mask bytes to one per pixel lane by interleaving with zero twice: bytes 10 20 30
    // 40 become lanes 0x10, 0x20, 0x30, 0x40. Exactly 4 bytes are read, at any alignment.
    static R LoadMask(const u8* m) {
        u32 v;
        memcpy(&v, m, 4);
        R z = Zero();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)v), z), z);
    }
};

}  // namespace

typedef SimdKernels<Sse2> KSse2;
constinit const BlitKernelSet DISP_Sse2Kernels = {
    "sse2", KSse2::Alpha, KSse2::Blend, KSse2::FadeAlpha, KSse2::White, KSse2::WhiteAlpha, KSse2::Dither, KSse2::DitherAlpha,
    KSse2::MaskOpaque<true>, KSse2::MaskAlpha<true>, KSse2::MaskOpaque<false>, KSse2::MaskAlpha<false>,
    DISP_TexelsPlain,
};
