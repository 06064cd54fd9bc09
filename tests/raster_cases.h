// A transformed layer described by a few bytes (the unit tests draw random
// ones, the fuzz target the fuzzer's): a picture of some size, a pose that
// may lie far outside any game's range, a clip rectangle, a row mode, a
// transition style, role and level.  RC_Draw draws it through the layer
// draw dispatcher into buffers of their exact sizes (so that the
// sanitizers see any access outside them) and reports what changed.
#pragma once

#include <cstring>
#include <vector>

#include "graphics/disp.h"
#include "platform/os_misc.h"
#include "raster/rast.h"
#include "shell/sys_globals.h"

struct RasterCase {
    i32 W, H;
    bool Alpha, Out;
    u8 Style, RowMode;
    u32 Level;
    u8 Soft;
    i32 PosX, PosY, PosZ, RotX, RotY, RotZ, Focal;
    bool ClipOn;
    i32 ClipX, ClipTop, ClipW, ClipH;
    u32 Seed;
};

// Reads a case from the bytes (missing bytes read as 0).
inline RasterCase RC_Read(const u8* data, size_t size) {
    size_t at = 0;
    auto byte = [&]() -> u32 { return at < size ? data[at++] : 0; };
    auto word = [&]() -> u32 { return byte() | byte() << 8 | byte() << 16 | byte() << 24; };
    RasterCase c = {};
    u32 flags = byte();
    c.Alpha = flags & 1;
    c.Out = flags & 2;
    c.Style = (u8)(byte() % TRANS_TYPE_COUNT);
    static const u8 rowModes[4] = {0, 1, 2, 7};
    c.RowMode = rowModes[(flags >> 2) & 3];
    u32 size0 = byte(), size1 = byte();
    switch ((flags >> 4) & 3) {
        case 0: c.W = 1 + (i32)(size0 % 96), c.H = 1 + (i32)(size1 % 96); break;
        case 1: c.W = 1 + (i32)(size0 * 8 + size1 % 8), c.H = 1 + (i32)(size1 % 4); break;  // wider than the screen
        case 2: c.W = 1 + (i32)(size0 % 4), c.H = 1 + (i32)(size1 * 4 + size0 % 4); break;
        default: c.W = 600 + (i32)(size0 % 50), c.H = 440 + (i32)(size1 % 50); break;
    }
    u32 level = byte() | byte() << 8;
    c.Soft = (u8)byte();
    // Each value raw (one time in sixteen), or brought into the range a
    // game uses; the depth then lies between half and twice the focal
    // length, now and then behind the eye.
    auto value = [&](i32 from, i32 range) {
        u32 ctrl = byte();
        u32 v = word();
        return ctrl < 16 ? (i32)v : from + (i32)(v % (u32)range);
    };
    // The level: raw, or within the style's range and a little past it.
    static const u32 levels[TRANS_TYPE_COUNT] = {1, 17, 257, 257, 600};
    c.Level = level >> 13 == 7 ? level : (level & 0x1FFF) % levels[c.Style];
    c.Focal = value(1, 2000);
    c.PosX = value(-400, 800);
    c.PosY = value(-300, 600);
    u32 depth = byte();
    i32 z = (i32)word();
    i64 tameZ = (i64)c.Focal * (64 + (i32)(depth % 192)) / 128 * (depth > 230 ? -1 : 1);
    c.PosZ = depth < 16 ? z : (i32)(u32)(u64)tameZ;
    c.RotX = value(-72000, 144000);
    c.RotY = value(-72000, 144000);
    c.RotZ = value(-72000, 144000);
    // Half of the cases turn about x or y (the perspective family).
    if (flags & 0x80) c.RotX = c.RotY = 0;
    c.ClipOn = flags & 0x40;
    c.ClipX = value(-100, 740);
    c.ClipTop = value(0, 560);
    c.ClipW = value(0, 700);
    c.ClipH = value(0, 500);
    c.Seed = word();
    return c;
}

// What a draw left: the screen, the maps, the page change's state.
struct RasterOutcome {
    std::vector<u32> Back;
    std::vector<u8> Written, Full;
    u32 Page, TransType, MaskInUse;
    u32 Slot[2][4];  // Present, Shown, Outgoing, TransProgress
    bool OutsideUntouched;  // nothing changed outside the clip window
    bool operator==(const RasterOutcome& o) const {
        return Back == o.Back && Written == o.Written && Full == o.Full && Page == o.Page &&
               TransType == o.TransType && MaskInUse == o.MaskInUse && !memcmp(Slot, o.Slot, sizeof Slot);
    }
};

inline u32 RC_Random(u32* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state;
}

// Draws the case on layer 0 (the other page slot 1 being the incoming or
// outgoing counterpart) with the kernel set, which also chooses between the
// span and the pixel-by-pixel forms.  The tables must be filled.
inline RasterOutcome RC_Draw(const RasterCase& c, const BlitKernelSet* kernels) {
    u32 rng = c.Seed | 1;
    std::vector<u32> back(640 * 480), pixels((size_t)c.W * c.H);
    std::vector<u8> mask(MASK_BYTES), written(640 * 480, 7), full(480, 7);
    for (u32& p : back) p = RC_Random(&rng);
    for (u32& p : pixels) {
        p = RC_Random(&rng);
        u32 k = p >> 30;  // alpha 0, 255 or in between
        if (k == 0) p &= 0x00FFFFFF;
        if (k == 1) p |= 0xFF000000;
    }
    for (u8& m : mask) m = (u8)(RC_Random(&rng) >> 24);
    std::vector<u32> before = back;

    LayerStateRec& l = LayerState[0];
    ImageSlotRec& s = ImageSlot[0];
    memset(&l, 0, sizeof l);
    l.Initialised = 1;
    l.Width = 640, l.Height = 480, l.ViewX1 = 640, l.ViewY1 = 480;
    l.TransType = c.Style;
    l.TransSoft = c.Soft;
    l.TransRange = (u16)(c.Soft + 256);
    l.RowMode = c.RowMode;
    l.PosX = c.PosX, l.PosY = c.PosY, l.PosZ = c.PosZ;
    l.RotX = c.RotX, l.RotY = c.RotY, l.RotZ = c.RotZ;
    l.Focal = c.Focal;
    l.ClipOn = c.ClipOn;
    l.ClipX = c.ClipX, l.ClipTop = c.ClipTop, l.ClipW = c.ClipW, l.ClipH = c.ClipH;
    l.MaskPtr = mask.data();
    l.MaskInUse = 1;
    DISP_GrowSlotBuffer(0, (u64)pixels.size() * 4);  // exactly the picture
    memcpy(s.Buffer, pixels.data(), pixels.size() * 4);
    s.Pixels = (u32*)s.Buffer;
    s.Present = s.Shown = 1;
    s.HasAlpha = c.Alpha;
    s.Width = s.SubW = c.W;
    s.Height = s.SubH = c.H;
    s.SubX = s.SubY = 0;
    DISP_QuadSetup(0);
    s.Outgoing = c.Out;
    s.TransProgress = 1;
    ImageSlot[1].Present = ImageSlot[1].Shown = ImageSlot[1].TransProgress = 1;
    ImageSlot[1].Outgoing = !c.Out;
    TransStep = c.Level;
    BackBuffer = back.data();
    WrittenMap = written.data();
    RowFullFlags = full.data();
    BlitKernels = kernels;
    CurLayer = 0;
    CurSlot = 0;
    DISP_DrawLayer();

    RasterOutcome o;
    o.Page = l.Page;
    o.TransType = l.TransType;
    o.MaskInUse = l.MaskInUse;
    for (u32 k = 0; k < 2; k++) {
        const ImageSlotRec& t = ImageSlot[k];
        u32 v[4] = {t.Present, t.Shown, t.Outgoing, t.TransProgress};
        memcpy(o.Slot[k], v, sizeof v);
    }
    // The clip window, kept on the screen.
    i64 left = 0, top = 0, right = 640, end = 480;
    if (c.ClipOn) left = c.ClipX, top = (i64)c.ClipTop - c.ClipH, right = (i64)c.ClipX + c.ClipW, end = c.ClipTop;
    auto clamp = [](i64 v, i64 lo, i64 hi) { return v < lo ? lo : v > hi ? hi : v; };
    left = clamp(left, 0, 640), right = clamp(right, left, 640), top = clamp(top, 0, 480), end = clamp(end, top, 480);
    o.OutsideUntouched = true;
    for (i64 y = 0; y < 480; y++)
        for (i64 x = 0; x < 640; x++)
            if ((x < left || x >= right || y < top || y >= end) && back[(size_t)(y * 640 + x)] != before[(size_t)(y * 640 + x)])
                o.OutsideUntouched = false;
    o.Back = std::move(back);
    o.Written = std::move(written);
    o.Full = std::move(full);
    // The picture's buffer goes, so that the next case gets one of its own
    // exact size.
    OS_VirtualFree(s.Buffer);
    s.Buffer = nullptr;
    s.Pixels = nullptr;
    s.Allocated = s.BufferSize = 0;
    l.MaskPtr = nullptr;
    BackBuffer = nullptr;
    WrittenMap = RowFullFlags = nullptr;
    return o;
}
