// The pixel rules of the blitters, one pixel at a time.  Pixels are
// 0xAARRGGBB words; the back buffer's alpha byte carries no meaning, but a
// blend leaves it as it was and a copy takes the source's, so every kernel
// gives the same words.
#pragma once

#include "shared/types.h"

// d + (s * a >> 8) - (d * a >> 8) for each colour channel, a from 0 to 256,
// on the red-blue lane and the green lane; each product is masked to its
// lane before the sum, so that no borrow crosses a channel.  The alpha byte
// of d stays.
inline u32 PX_Blend(u32 d, u32 s, u32 a) {
    u32 srb = (((s & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    u32 drb = (((d & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    u32 sg = (((s & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
    u32 dg = (((d & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
    return d + srb - drb + sg - dg;
}

// The alpha rule: source alpha 0 skips, 255 copies, any other blends.
inline u32 PX_Alpha(u32 d, u32 s) {
    u32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    return PX_Blend(d, s, a);
}

// Each colour channel raised by raise (0-255), at most 255; alpha byte 0.
inline u32 PX_White(u32 s, u32 raise) {
    u32 r = 0;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 c = ((s >> shift) & 0xFF) + raise;
        r |= (c > 255 ? 255 : c) << shift;
    }
    return r;
}

// A picture with alpha at a fade level: alpha 0 skips, 255 blends with the
// level, any other with level * alpha >> 8.
inline u32 PX_FadeAlpha(u32 d, u32 s, u32 level) {
    u32 a = s >> 24;
    if (a == 0) return d;
    return PX_Blend(d, s, a == 255 ? level : (level * a) >> 8);
}

// The whitened pixel of a picture with alpha: alpha 0 skips, 255 stores it,
// any other blends it with the alpha.
inline u32 PX_WhiteAlpha(u32 d, u32 s, u32 raise) {
    u32 a = s >> 24;
    if (a == 0) return d;
    u32 w = PX_White(s, raise);
    return a == 255 ? w : PX_Blend(d, w, a);
}

// What the mask wipe does with one pixel: 0 nothing, 1 to 256 blend with
// that factor, PX_COPY copy.  With s the wipe position and e = m + s - 256
// (m the mask value), the incoming page blends in where e > 0 behind an
// edge soft steps wide and is copied where e > soft (once s >= soft); the
// outgoing page is copied where e < 0 (once s > soft) and fades out across
// the same edge.  A hard edge (soft 0) gives e = 0 to the outgoing page, so
// that every pixel is drawn by one of the two.
#define PX_COPY 0x200u
inline u32 PX_MaskIn(u32 m, i64 s, i32 soft, i32 weight) {
    i64 e = (i64)m + s - 256;
    if (s >= soft && e > soft) return PX_COPY;
    return e > 0 ? (u32)(e * weight) : 0;
}
inline u32 PX_MaskOut(u32 m, i64 s, i32 soft, i32 weight) {
    i64 e = (i64)m + s - 256;
    if (s > soft) {
        if (e < 0 || (e == 0 && soft == 0)) return PX_COPY;
        return e < soft ? (u32)((soft - e) * weight) : 0;
    }
    return e > 0 ? (u32)((soft - e) * weight) : PX_COPY;
}

// The action on an opaque picture's pixel, and on one with alpha (a blend
// takes factor * alpha >> 8, a copy the alpha rule, alpha 0 skips).
inline u32 PX_MaskApply(u32 d, u32 s, u32 action) {
    if (action == PX_COPY) return s;
    return action ? PX_Blend(d, s, action) : d;
}
inline u32 PX_MaskApplyAlpha(u32 d, u32 s, u32 action) {
    if (action == PX_COPY) return PX_Alpha(d, s);
    return action ? PX_Blend(d, s, (action * (s >> 24)) >> 8) : d;
}
