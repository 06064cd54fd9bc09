// The plain row kernels of the blitters, one pixel at a time: the reference
// that the vector kernels match word for word, and the choice of a kernel
// set for the processor.
#include <cstring>

#include "graphics/disp.h"
#include "graphics/disp_pixel.h"

namespace {

void Alpha(u32* d, const u32* s, u32 n) {
    for (u32 x = 0; x < n; x++) d[x] = PX_Alpha(d[x], s[x]);
}

// One factor a, from 0 to 256, serves the whole row, and the alpha byte of s plays no part in it.
void Blend(u32* d, const u32* s, u32 n, u32 a) {
    for (u32 x = 0; x < n; x++) d[x] = PX_Blend(d[x], s[x], a);
}

// The blend factor is alpha * level >> 8, except that alpha 255 takes level itself: at level 128,
// alpha 128 gives 64 and alpha 255 gives 128, not 127.
void FadeAlpha(u32* d, const u32* s, u32 n, u32 level) {
    for (u32 x = 0; x < n; x++) d[x] = PX_FadeAlpha(d[x], s[x], level);
}

// The old d is never read, so each pixel is overwritten whatever the alpha of s.
void White(u32* d, const u32* s, u32 n, u32 raise) {
    for (u32 x = 0; x < n; x++) d[x] = PX_White(s[x], raise);
}

void WhiteAlpha(u32* d, const u32* s, u32 n, u32 raise) {
    for (u32 x = 0; x < n; x++) d[x] = PX_WhiteAlpha(d[x], s[x], raise);
}

// Bit x & 3 of pattern decides pixel x, counted from the start of the run and not from a screen
// column: pattern 5 copies pixels 0, 2, 4, 6.
void Dither(u32* d, const u32* s, u32 n, u32 pattern) {
    for (u32 x = 0; x < n; x++)
        if (pattern >> (x & 3) & 1) d[x] = s[x];
}

void DitherAlpha(u32* d, const u32* s, u32 n, u32 pattern) {
    for (u32 x = 0; x < n; x++)
        if (pattern >> (x & 3) & 1) d[x] = PX_Alpha(d[x], s[x]);
}

void MaskIn(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* w) {
    for (u32 x = 0; x < n; x++) d[x] = PX_MaskApply(d[x], s[x], PX_MaskIn(m[x], w->Step, w->Soft, w->Weight));
}

void MaskInAlpha(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* w) {
    for (u32 x = 0; x < n; x++) d[x] = PX_MaskApplyAlpha(d[x], s[x], PX_MaskIn(m[x], w->Step, w->Soft, w->Weight));
}

void MaskOut(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* w) {
    for (u32 x = 0; x < n; x++) d[x] = PX_MaskApply(d[x], s[x], PX_MaskOut(m[x], w->Step, w->Soft, w->Weight));
}

void MaskOutAlpha(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* w) {
    for (u32 x = 0; x < n; x++) d[x] = PX_MaskApplyAlpha(d[x], s[x], PX_MaskOut(m[x], w->Step, w->Soft, w->Weight));
}

}  // namespace

// Also finishes the runs of the AVX2 kernel, so both must pick the same texels.
void DISP_TexelsPlain(u32* d, const TexelRun* t, u32 n) {
    const u32* px = t->Pixels;
    const size_t pitch = (size_t)t->Pitch;
    const i32 mu = t->MaxU, mv = t->MaxV;
    u32 U = t->U, V = t->V;
    for (u32 i = 0; i < n; i++, U += t->DU, V += t->DV) {
        // Positions are 16.16 fixed point, clamped at the upper end only, so they must not be
        // negative. From U = 0x18000 with DU = 0x8000, u runs 1, 2, 2, 3, and MaxU = 2 turns the 3
        // into 2.
        i32 u = (i32)U >> 16, v = (i32)V >> 16;
        u = u < mu ? u : mu;
        v = v < mv ? v : mv;
        d[i] = px[(size_t)v * pitch + (size_t)u];
    }
}

// Entries are matched by position, and many share a signature, so a swapped pair would still
// compile.
const BlitKernelSet DISP_ScalarKernels = {
    "scalar", Alpha, Blend, FadeAlpha, White, WhiteAlpha, Dither, DitherAlpha, MaskIn, MaskInAlpha, MaskOut, MaskOutAlpha,
    DISP_TexelsPlain,
};

// Null means an unknown kind or a processor without AVX2.
const BlitKernelSet* DISP_KernelSet(u32 kind) {
    switch (kind) {
        case BLIT_KERNELS_SCALAR: return &DISP_ScalarKernels;
        case BLIT_KERNELS_SSE2: return &DISP_Sse2Kernels;
        case BLIT_KERNELS_AVX2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") ? &DISP_Avx2Kernels : nullptr;
        default: return nullptr;
    }
}

// Never null: without AVX2 the SSE2 set is used.
const BlitKernelSet* DISP_BestKernelSet(void) {
    const BlitKernelSet* k = DISP_KernelSet(BLIT_KERNELS_AVX2);
    return k ? k : &DISP_Sse2Kernels;
}
