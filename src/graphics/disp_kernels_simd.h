// The row kernels of the blitters on vectors of pixels, written once over a
// vector type V (SSE2: 4 pixels, AVX2: 8) and included by one file per
// instruction set.  Every kernel gives exactly the words of the plain
// kernels: the blend works on 16-bit lanes, where its two products (at most
// 255 x 256) fit, and the pixels a vector cannot cover at the end of a row
// go through the plain pixel rules.
//
// V provides, on vectors R of N pixels:
//   Load, Store, Zero, Set32, SetPattern(m0..m3: lane i gets m(i & 3))
//   Add16, Sub16, Mul16, MulHi16 (unsigned), Shl16 and Shr16 (by 8),
//   Add32, Sub32, Shl32 (by 16), Shr32 (by 24), Gt32, Eq32
//   And, AndNot(a, b) = ~a & b, Or, AddsU8, AllSet(mask), AnySet(mask)
//   LoadMask: N mask bytes into 32-bit lanes
// Each including file defines V and everything in an unnamed namespace, so
// nothing of one instruction set is shared with the others.
#pragma once

#include <cstring>

#include "graphics/disp_globals.h"
#include "graphics/disp_pixel.h"

namespace {

template <class V>
struct SimdKernels {
    typedef typename V::R R;
    static constexpr u32 N = V::N;

    static R Select(R mask, R a, R b) { return V::Or(V::And(mask, a), V::AndNot(mask, b)); }

    // d + (s * f >> 8) - (d * f >> 8) for each channel, on the 16-bit lanes
    // of the pixels themselves: the red-blue lanes are the pixels shifted
    // left by 8 within each lane (blue and red times 256), the green-alpha
    // lanes the pixels masked to their high bytes (green and alpha times
    // 256).  The high half of (c * 256) * f is c * f >> 8 exactly, f being
    // at most 256; the differences are added back lane by lane, where no
    // channel can carry into the next.  frb holds the factor in both lanes
    // of a pixel, fg in its green lane only, so the alpha byte stays.
    static R BlendLanes(R d, R s, R frb, R fg) {
        const R high = V::Set32(0xFF00FF00u);
        R srb = V::Shl16(s), drb = V::Shl16(d), sg = V::And(s, high), dg = V::And(d, high);
        R rb = V::Sub16(V::MulHi16(srb, frb), V::MulHi16(drb, frb));
        R g = V::Sub16(V::MulHi16(sg, fg), V::MulHi16(dg, fg));
        return V::Add16(V::Add16(d, rb), V::Shl16(g));
    }

    // Blend with a factor per pixel (32-bit lanes, 0 to 256).
    static R BlendPx(R d, R s, R f) { return BlendLanes(d, s, V::Or(f, V::Shl32(f)), f); }

    // The alpha rule on one vector.
    static void AlphaVector(u32* d, R sv) {
        const R z = V::Zero();
        R a = V::Shr32(sv);
        if (V::AllSet(V::Eq32(a, z))) return;
        R full = V::Eq32(a, V::Set32(255));
        if (V::AllSet(full)) {
            V::Store(d, sv);
            return;
        }
        V::Store(d, Select(full, sv, BlendPx(V::Load(d), sv, a)));
    }

    static void Alpha(u32* d, const u32* s, u32 n) {
        const R z = V::Zero(), alphas = V::Set32(0xFF000000u), colours = V::Set32(0x00FFFFFFu), ones = V::Eq32(z, z);
        u32 x = 0;
        // Two vectors at a time: runs of transparent pixels are skipped and
        // runs of opaque ones copied after one test.
        for (; x + 2 * N <= n; x += 2 * N) {
            R s0 = V::Load(s + x), s1 = V::Load(s + x + N);
            if (V::AllSet(V::Eq32(V::And(V::Or(s0, s1), alphas), z))) continue;
            if (V::AllSet(V::Eq32(V::Or(V::And(s0, s1), colours), ones))) {
                V::Store(d + x, s0);
                V::Store(d + x + N, s1);
                continue;
            }
            AlphaVector(d + x, s0);
            AlphaVector(d + x + N, s1);
        }
        for (; x + N <= n; x += N) AlphaVector(d + x, V::Load(s + x));
        for (; x < n; x++) d[x] = PX_Alpha(d[x], s[x]);
    }

    static void Blend(u32* d, const u32* s, u32 n, u32 factor) {
        const R frb = V::Set32(factor | factor << 16), fg = V::Set32(factor);
        u32 x = 0;
        for (; x + N <= n; x += N) V::Store(d + x, BlendLanes(V::Load(d + x), V::Load(s + x), frb, fg));
        for (; x < n; x++) d[x] = PX_Blend(d[x], s[x], factor);
    }

    static void FadeAlpha(u32* d, const u32* s, u32 n, u32 level) {
        const R z = V::Zero(), k255 = V::Set32(255), lv = V::Set32(level);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R sv = V::Load(s + x);
            R a = V::Shr32(sv);
            if (V::AllSet(V::Eq32(a, z))) continue;
            R f = Select(V::Eq32(a, k255), lv, V::Shr16(V::Mul16(a, lv)));
            V::Store(d + x, BlendPx(V::Load(d + x), sv, f));
        }
        for (; x < n; x++) d[x] = PX_FadeAlpha(d[x], s[x], level);
    }

    static R Whiten(R sv, R raise, R colours) { return V::And(V::AddsU8(sv, raise), colours); }

    static void White(u32* d, const u32* s, u32 n, u32 raise) {
        const R rv = V::Set32(raise * 0x010101u), colours = V::Set32(0x00FFFFFFu);
        u32 x = 0;
        for (; x + N <= n; x += N) V::Store(d + x, Whiten(V::Load(s + x), rv, colours));
        for (; x < n; x++) d[x] = PX_White(s[x], raise);
    }

    static void WhiteAlpha(u32* d, const u32* s, u32 n, u32 raise) {
        const R z = V::Zero(), k255 = V::Set32(255);
        const R rv = V::Set32(raise * 0x010101u), colours = V::Set32(0x00FFFFFFu);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R sv = V::Load(s + x);
            R a = V::Shr32(sv);
            if (V::AllSet(V::Eq32(a, z))) continue;
            R w = Whiten(sv, rv, colours);
            R full = V::Eq32(a, k255);
            if (V::AllSet(full)) {
                V::Store(d + x, w);
                continue;
            }
            V::Store(d + x, Select(full, w, BlendPx(V::Load(d + x), w, a)));
        }
        for (; x < n; x++) d[x] = PX_WhiteAlpha(d[x], s[x], raise);
    }

    static R PatternMask(u32 pattern) {
        u32 m[4];
        for (u32 j = 0; j < 4; j++) m[j] = (pattern >> j & 1) ? 0xFFFFFFFFu : 0;
        return V::SetPattern(m[0], m[1], m[2], m[3]);
    }

    static void Dither(u32* d, const u32* s, u32 n, u32 pattern) {
        if ((pattern & 15) == 15) {
            if (n) memcpy(d, s, (size_t)n * 4);
            return;
        }
        const R pm = PatternMask(pattern);
        u32 x = 0;
        for (; x + N <= n; x += N) V::Store(d + x, Select(pm, V::Load(s + x), V::Load(d + x)));
        for (; x < n; x++)
            if (pattern >> (x & 3) & 1) d[x] = s[x];
    }

    static void DitherAlpha(u32* d, const u32* s, u32 n, u32 pattern) {
        const R pm = PatternMask(pattern), z = V::Zero(), k255 = V::Set32(255);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R sv = V::Load(s + x);
            R a = V::Shr32(sv);
            if (V::AllSet(V::Eq32(a, z))) continue;
            R dv = V::Load(d + x);
            R r = Select(V::Eq32(a, k255), sv, BlendPx(dv, sv, a));
            V::Store(d + x, Select(pm, r, dv));
        }
        for (; x < n; x++)
            if (pattern >> (x & 3) & 1) d[x] = PX_Alpha(d[x], s[x]);
    }

    // The mask wipe's action for N pixels: the copy lanes, and the blend
    // factor of the others (0 where nothing is drawn).  The position is
    // held below soft + 258: past it every pixel is copied (incoming) or
    // left alone (outgoing) whatever the mask, as at the position itself.
    struct Wipe {
        R Off, Soft, Weight;
        R CopyBelow;  // the outgoing page is copied where e < CopyBelow
        bool Late;
        i64 Step;
        i32 SoftValue, WeightValue;
        explicit Wipe(const MaskWipeStep* w, bool in) {
            i64 s = w->Step > (i64)w->Soft + 257 ? (i64)w->Soft + 257 : w->Step;
            Off = V::Set32((u32)(i32)(s - 256));
            Soft = V::Set32((u32)w->Soft);
            Weight = V::Set32((u32)w->Weight);
            CopyBelow = V::Set32(w->Soft == 0 ? 1u : 0u);
            Late = in ? s >= w->Soft : s > w->Soft;
            Step = w->Step;
            SoftValue = w->Soft;
            WeightValue = w->Weight;
        }
    };

    static void InAction(const Wipe& w, R m, R* copy, R* factor) {
        const R z = V::Zero();
        R e = V::Add32(m, w.Off);
        *copy = w.Late ? V::Gt32(e, w.Soft) : z;
        R band = V::AndNot(*copy, V::Gt32(e, z));
        *factor = V::Mul16(V::And(band, e), w.Weight);
    }

    static void OutAction(const Wipe& w, R m, R* copy, R* factor) {
        const R z = V::Zero();
        R e = V::Add32(m, w.Off);
        R band;
        if (w.Late) {
            *copy = V::Gt32(w.CopyBelow, e);
            band = V::AndNot(*copy, V::Gt32(w.Soft, e));
        } else {
            band = V::Gt32(e, z);
            *copy = V::AndNot(band, V::Eq32(z, z));
        }
        *factor = V::Mul16(V::And(band, V::Sub32(w.Soft, e)), w.Weight);
    }

    template <bool In>
    static void Action(const Wipe& w, R m, R* copy, R* factor) {
        if (In)
            InAction(w, m, copy, factor);
        else
            OutAction(w, m, copy, factor);
    }

    // The plain rule, for the pixels at the end of a row.
    template <bool In>
    static u32 PixelAction(const Wipe& w, u32 m) {
        return In ? PX_MaskIn(m, w.Step, w.SoftValue, w.WeightValue) : PX_MaskOut(m, w.Step, w.SoftValue, w.WeightValue);
    }

    template <bool In>
    static void MaskOpaque(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* step) {
        const Wipe w(step, In);
        const R z = V::Zero();
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R copy, f;
            Action<In>(w, V::LoadMask(m + x), &copy, &f);
            if (V::AllSet(copy)) {
                V::Store(d + x, V::Load(s + x));
                continue;
            }
            if (!V::AnySet(copy) && V::AllSet(V::Eq32(f, z))) continue;
            R sv = V::Load(s + x);
            V::Store(d + x, Select(copy, sv, BlendPx(V::Load(d + x), sv, f)));
        }
        for (; x < n; x++) d[x] = PX_MaskApply(d[x], s[x], PixelAction<In>(w, m[x]));
    }

    template <bool In>
    static void MaskAlpha(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* step) {
        const Wipe w(step, In);
        const R z = V::Zero(), k255 = V::Set32(255);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R copy, f;
            Action<In>(w, V::LoadMask(m + x), &copy, &f);
            if (!V::AnySet(copy) && V::AllSet(V::Eq32(f, z))) continue;
            R sv = V::Load(s + x);
            R a = V::Shr32(sv);
            // A copy takes the alpha rule, a blend the factor times the alpha.
            R g = Select(copy, a, V::Shr16(V::Mul16(f, a)));
            R full = V::And(copy, V::Eq32(a, k255));
            if (V::AllSet(full)) {
                V::Store(d + x, sv);
                continue;
            }
            V::Store(d + x, Select(full, sv, BlendPx(V::Load(d + x), sv, g)));
        }
        for (; x < n; x++) d[x] = PX_MaskApplyAlpha(d[x], s[x], PixelAction<In>(w, m[x]));
    }
};

}  // namespace
