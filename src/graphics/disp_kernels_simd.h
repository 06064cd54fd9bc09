// The row kernels of the blitters on vectors of pixels, written once over a
// vector type V (SSE2: 4 pixels, AVX2: 8) and included by one file per
// instruction set.  Every kernel gives exactly the words of the plain
// kernels: channels are widened to 16-bit lanes, where the blend's two
// products (at most 255 x 256) fit, and the pixels a vector cannot cover
// at the end of a row go through the plain pixel rules.
//
// V provides, on vectors R of N pixels:
//   Load, Store, Zero, Set32, Set64, SetPattern(m0..m3: lane i gets m(i & 3))
//   Unpack8Lo/Hi(v, zero), Pack (unsigned saturation), Unpack32Lo/Hi
//   Spread: 16-bit lanes [f0 0 f0 0 f1 0 f1 0] to [f0 f0 f0 0 f1 f1 f1 0]
//   Add16, Sub16, Mul16, Shr16 (by 8), Add32, Sub32, Shr32 (by 24), Gt32, Eq32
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

    // d + (s * f >> 8) - (d * f >> 8) on 16-bit channel lanes.
    static R Blend16(R d, R s, R f) {
        return V::Sub16(V::Add16(d, V::Shr16(V::Mul16(s, f))), V::Shr16(V::Mul16(d, f)));
    }

    // Blend with a factor per pixel (32-bit lanes, 0 to 256); the alpha
    // lane's factor is 0, so the destination keeps its alpha byte.
    static R BlendPx(R d, R s, R f) {
        R z = V::Zero();
        R lo = Blend16(V::Unpack8Lo(d, z), V::Unpack8Lo(s, z), V::Spread(V::Unpack32Lo(f, f)));
        R hi = Blend16(V::Unpack8Hi(d, z), V::Unpack8Hi(s, z), V::Spread(V::Unpack32Hi(f, f)));
        return V::Pack(lo, hi);
    }

    // Blend with one factor (its 16-bit channel lanes).
    static R BlendConst(R d, R s, R f) {
        R z = V::Zero();
        R lo = Blend16(V::Unpack8Lo(d, z), V::Unpack8Lo(s, z), f);
        R hi = Blend16(V::Unpack8Hi(d, z), V::Unpack8Hi(s, z), f);
        return V::Pack(lo, hi);
    }

    static R ChannelFactor(u32 f) { return V::Set64((u64)f | (u64)f << 16 | (u64)f << 32); }

    static void Alpha(u32* d, const u32* s, u32 n) {
        const R z = V::Zero(), k255 = V::Set32(255);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R sv = V::Load(s + x);
            R a = V::Shr32(sv);
            if (V::AllSet(V::Eq32(a, z))) continue;
            R full = V::Eq32(a, k255);
            if (V::AllSet(full)) {
                V::Store(d + x, sv);
                continue;
            }
            V::Store(d + x, Select(full, sv, BlendPx(V::Load(d + x), sv, a)));
        }
        for (; x < n; x++) d[x] = PX_Alpha(d[x], s[x]);
    }

    static void Blend(u32* d, const u32* s, u32 n, u32 factor) {
        const R f = ChannelFactor(factor);
        u32 x = 0;
        for (; x + N <= n; x += N) V::Store(d + x, BlendConst(V::Load(d + x), V::Load(s + x), f));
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
            memcpy(d, s, (size_t)n * 4);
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
        bool Late;
        i64 Step;
        i32 SoftValue, WeightValue;
        explicit Wipe(const MaskWipeStep* w, bool in) {
            i64 s = w->Step > (i64)w->Soft + 257 ? (i64)w->Soft + 257 : w->Step;
            Off = V::Set32((u32)(i32)(s - 256));
            Soft = V::Set32((u32)w->Soft);
            Weight = V::Set32((u32)w->Weight);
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
            *copy = V::Gt32(z, e);
            band = V::AndNot(*copy, V::Gt32(w.Soft, e));
        } else {
            band = V::Gt32(e, z);
            *copy = V::AndNot(band, V::Eq32(z, z));
        }
        *factor = V::Mul16(V::And(band, V::Sub32(w.Soft, e)), w.Weight);
    }

    template <bool In>
    static void MaskOpaque(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* step) {
        const Wipe w(step, In);
        const R z = V::Zero();
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R copy, f;
            if (In)
                InAction(w, V::LoadMask(m + x), &copy, &f);
            else
                OutAction(w, V::LoadMask(m + x), &copy, &f);
            if (V::AllSet(copy)) {
                V::Store(d + x, V::Load(s + x));
                continue;
            }
            if (!V::AnySet(copy) && V::AllSet(V::Eq32(f, z))) continue;
            R sv = V::Load(s + x);
            V::Store(d + x, Select(copy, sv, BlendPx(V::Load(d + x), sv, f)));
        }
        for (; x < n; x++) {
            u32 a = In ? PX_MaskIn(m[x], w.Step, w.SoftValue, w.WeightValue)
                       : PX_MaskOut(m[x], w.Step, w.SoftValue, w.WeightValue);
            d[x] = PX_MaskApply(d[x], s[x], a);
        }
    }

    template <bool In>
    static void MaskAlpha(u32* d, const u32* s, const u8* m, u32 n, const MaskWipeStep* step) {
        const Wipe w(step, In);
        const R z = V::Zero(), k255 = V::Set32(255);
        u32 x = 0;
        for (; x + N <= n; x += N) {
            R copy, f;
            if (In)
                InAction(w, V::LoadMask(m + x), &copy, &f);
            else
                OutAction(w, V::LoadMask(m + x), &copy, &f);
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
        for (; x < n; x++) {
            u32 a = In ? PX_MaskIn(m[x], w.Step, w.SoftValue, w.WeightValue)
                       : PX_MaskOut(m[x], w.Step, w.SoftValue, w.WeightValue);
            d[x] = PX_MaskApplyAlpha(d[x], s[x], a);
        }
    }
};

}  // namespace
