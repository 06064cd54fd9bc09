// The particle overlay: up to three groups of small sprites that fall over
// chosen layers, each on its own speed, swaying on half sine arcs, the
// field of a group possibly turned by a fixed angle.  The idle pass loads
// the sprites and masks; the frame loop steps and draws each shown group
// right after its layer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "raster/rast_globals.h"
#include "script/sub_globals.h"
#include "shared/crt_rand.h"
#include "shell/sys_globals.h"

// ---- the particle records of the groups -------------------------------------------------------

u32 DISP_SnowFirst(u16 group) {
    u32 first = 0;
    for (u16 g = 0; g < group && g < SNOW_GROUP_COUNT; g++) first += SnowGroup[g].Count + 1;
    return first;
}

u32 DISP_SnowEnd(u16 group) {
    u32 end = DISP_SnowFirst(group) + (group < SNOW_GROUP_COUNT ? SnowGroup[group].Count : 0);
    return end < SNOW_PARTICLE_COUNT ? end : SNOW_PARTICLE_COUNT;
}

// ---- loading -------------------------------------------------------------------------------------

// Truncated square root of v.
static u64 IntSqrt(u64 v) {
    u64 r = (u64)std::sqrt((double)v);
    while (r * r > v) r--;
    while ((r + 1) * (r + 1) <= v) r++;
    return r;
}

// The field of group g from its sprite and the size of its layer, and its
// particle count, capped so that the three groups and the two gaps fit the
// particle records.  A preset layer beyond the scenario's layers or a field
// of no size leaves the group unused.
static void SetUpField(u16 g) {
    SnowGroupRec& s = SnowGroup[g];
    if (s.Layer >= 128) s.Density = 0;
    const LayerStateRec& l = LayerState[s.Layer < LAYER_COUNT ? s.Layer : 0];
    i64 m = s.SpriteW >= s.SpriteH ? s.SpriteW : 2 * (i64)s.SpriteH;
    i64 margin = 2 * m;
    i64 side = (l.Width > l.Height ? l.Width : l.Height) + margin;
    i64 d = (i64)IntSqrt(2 * (u64)(side * side));
    // A field too large for its coordinates leaves the group unused.
    if (d + margin > 0x7FFFFFFF) d = -margin;
    s.FieldSize = (i32)(d + margin);
    s.FieldHalf = (i32)(d >> 1);
    s.FieldCentre = (i32)((d >> 1) + 2 * (i64)IntSqrt(2 * (u64)(margin * margin)));
    s.LimitX = s.SpriteW + 640;
    s.LimitY = s.SpriteH + 480;
    s.VisMarginX = 2 * s.SpriteW;
    s.VisMarginY = 2 * s.SpriteH;
    if (s.FieldSize <= 0) s.Density = 0;
    u64 count = s.Density ? (u64)s.Density * (u64)s.FieldSize * (u64)s.FieldSize / 307200u : 0;
    // Records left: the ones after this group's first, less one gap per later group.
    u64 first = DISP_SnowFirst(g);
    u64 room = SNOW_PARTICLE_COUNT - first - (SNOW_GROUP_COUNT - 1 - g);
    s.Count = (u32)(count < room ? count : room);
    s.LastUpdate = 0;
    s.Reinit = 1;
}

// Grows the group's sprite buffer to bytes; 0 when no memory could be had.
static u32 GrowSprite(SnowGroupRec& s, u64 bytes) {
    if (s.SpriteAllocated && s.SpriteBufSize >= bytes) return 1;
    if (s.SpriteAllocated) OS_VirtualFree(s.SpriteBuffer);
    s.SpriteBuffer = (u8*)OS_VirtualAlloc(bytes ? bytes : 4);
    s.SpriteAllocated = s.SpriteBuffer ? 1 : 0;
    s.SpriteBufSize = s.SpriteBuffer ? (u32)bytes : 0;
    s.SpritePixels = (u32*)s.SpriteBuffer;
    return s.SpriteAllocated;
}

// The sprite of group g from the file read whole into SnowFileBuffer.
static u32 TakeSprite(u16 g, u32 size) {
    SnowGroupRec& s = SnowGroup[g];
    BpxPicture pic;
    u32 problem = DISP_CheckPicture(SnowFileBuffer.Data, size, &pic);
    if (problem != BPX_OK) return problem;
    if (!GrowSprite(s, (u64)pic.PixelCount * 4)) return BPX_NO_MEMORY;
    const BpxHeader& h = pic.Header;
    s.SpriteHasAlpha = pic.HasAlpha;
    s.CanvasW = h.Width;
    s.CanvasH = h.Height;
    s.SubX = pic.WholeCanvas ? 0 : h.SubX;
    s.SubY = pic.WholeCanvas ? 0 : h.SubY;
    s.SpriteW = pic.WholeCanvas ? h.Width : h.SubW;
    s.SpriteH = pic.WholeCanvas ? h.Height : h.SubH;
    s.SpritePixels = (u32*)s.SpriteBuffer;
    s.SpriteInUse = 1;
    return DISP_DecodePicture(&UnpackSnowParams, SnowFileBuffer.Data, size, &pic, s.SpriteBuffer);
}

void DISP_SnowBpxLoad(void) {
    for (u16 g = 0; g < SNOW_GROUP_COUNT; g++) {
        // 1.
        OS_EnterCriticalSection(&GameLock);
        const SnowPresetRec& p = SnowPreset[SnowPresetIndex < SNOW_PRESET_COUNT ? SnowPresetIndex : 0];
        SnowGroupRec& s = SnowGroup[g];
        s.Layer = p.Layer[g];
        s.Density = p.Density[g];
        s.FallMin = p.FallMin[g];
        s.FallMax = p.FallMax[g];
        s.SwayMin = p.SwayMin[g];
        s.SwayMax = p.SwayMax[g];
        s.Angle = (u32)p.Angle[g];
        s.Interval = p.Interval[g];
        // 2. Every group reads its sprite, also one without particles.
        char path[LOAD_PATH_SIZE];
        int n = snprintf(path, sizeof path, "%s%.*s.bpx", BpxFolder, (int)sizeof p.SpriteName[g], p.SpriteName[g]);
        i64 size = -1;
        if (n > 0 && (size_t)n < sizeof path && DISP_PathInFolder(path, BpxFolder, ".bpx"))
            size = DISP_ReadFile(path, &SnowFileBuffer, &UnpackSnowParams);
        OS_LeaveCriticalSection(&GameLock);
        if (size < 0) {
            DISP_LoadFailed("DISP_SnowBpxLoad", path);
            return;
        }
        // 3, 4, 5.
        OS_EnterCriticalSection(&GameLock);
        if (TakeSprite(g, (u32)size) != BPX_OK) {
            OS_LeaveCriticalSection(&GameLock);
            DISP_LoadFailed("DISP_SnowBpxLoad", path);
            return;
        }
        SetUpField(g);
        // 6.
        if (g == SNOW_GROUP_COUNT - 1) {
            SnowImageLoadBusy = 0;
            SnowImageLoadLatched = 0;
        }
        OS_LeaveCriticalSection(&GameLock);
    }
}

void DISP_SnowMskLoad(void) {
    OS_EnterCriticalSection(&GameLock);
    u16 g = SnowMaskGroup;
    if (g >= SNOW_GROUP_COUNT) {
        SnowMaskLoadBusy = 0;
        SnowMaskLoadLatched = 0;
        OS_LeaveCriticalSection(&GameLock);
        return;
    }
    SnowGroupRec& s = SnowGroup[g];
    s.TransSoft = s.PendingTransSoft;
    s.TransRange = (u16)(s.PendingTransSoft + 256);
    char path[LOAD_PATH_SIZE];
    memcpy(path, SnowMaskPath, sizeof path);
    path[sizeof path - 1] = 0;
    i64 size = -1;
    if (DISP_PathInFolder(path, MskFolder, ".msk")) size = DISP_ReadFile(path, &SnowFileBuffer, &UnpackSnowParams);
    OS_LeaveCriticalSection(&GameLock);
    if (size < 0) {
        DISP_LoadFailed("DISP_SnowMskLoad", path);
        return;
    }
    OS_EnterCriticalSection(&GameLock);
    u32 problem = DISP_CheckMask(SnowFileBuffer.Data, (u32)size);
    if (problem == BPX_OK && !s.MaskAllocated) {
        s.MaskBuffer = (u8*)OS_VirtualAlloc(MASK_BYTES);
        s.MaskAllocated = s.MaskBuffer ? 1 : 0;
        s.MaskSize = s.MaskBuffer ? MASK_BYTES : 0;
        if (!s.MaskBuffer) problem = BPX_NO_MEMORY;
    }
    if (problem == BPX_OK) {
        // A mask file of a picture mode leaves the mask as it was.
        problem = DISP_DecodeMask(&UnpackSnowParams, SnowFileBuffer.Data, (u32)size, s.MaskBuffer);
        s.MaskInUse = 1;
        s.MaskPtr = s.MaskBuffer;
    }
    if (problem != BPX_OK) {
        OS_LeaveCriticalSection(&GameLock);
        DISP_LoadFailed("DISP_SnowMskLoad", path);
        return;
    }
    SnowMaskLoadBusy = 0;
    SnowMaskLoadLatched = 0;
    OS_LeaveCriticalSection(&GameLock);
}

// ---- showing and stepping ---------------------------------------------------------------------------

u32 DISP_SnowRunPending(u16 group) {
    if (group >= SNOW_GROUP_COUNT) return 0;
    SnowGroupRec& s = SnowGroup[group];
    if (s.Density == 0) {
        s.Active = 0;
        return 0;
    }
    s.Disappear = s.PendingDisappear;
    s.TransRunning = 1;
    s.Active = 1;
    s.TransType = s.PendingTransType < TRANS_TYPE_COUNT ? s.PendingTransType : (u8)TRANS_CUT;
    if (s.TransType != TRANS_CUT) {
        s.TransDuration = s.PendingTransDuration;
        s.TransStartTime = NowMs;
    }
    return 1;
}

void DISP_SnowStart(u16 group) {
    if (!DISP_SnowRunPending(group)) return;
    SnowGroupRec& s = SnowGroup[group];
    s.LastUpdate = NowMs;
    s.OffsetX = (i32)((u32)(s.FieldSize - 640) >> 1);
    s.OffsetY = (i32)((u32)(s.FieldSize - 480) >> 1);
}

// A random value from low up to high (either order), or low when equal.
static u32 RandomIn(u32 low, u32 high) {
    if (low == high) return low;
    u32 lo = low < high ? low : high, hi = low < high ? high : low;
    return (u32)CRT_Rand() % (hi - lo) + lo;
}

void DISP_SnowSpawn(u32 particle, u16 group) {
    if (particle >= SNOW_PARTICLE_COUNT || group >= SNOW_GROUP_COUNT) return;
    const SnowGroupRec& s = SnowGroup[group];
    SnowParticleRec& p = SnowParticle[particle];
    p.FallSpeed = RandomIn(s.FallMin, s.FallMax);
    p.SwayAmp = RandomIn(s.SwayMin, s.SwayMax);
    p.SwayDir = (u32)CRT_Rand() % 2;
    p.Frame = 0;
}

// The place of a live particle at its frame, and whether it is in the
// window of its layer's view.  Returns the field height y; a particle that
// has fallen below the field dies (Alive 0, not visible).
static u32 Place(SnowParticleRec& p, const SnowGroupRec& s, u32 ox, u32 oy) {
    u64 fall = (u64)p.FallSpeed * p.Frame;
    if (fall > p.Y) {
        p.Alive = 0;
        p.Visible = 0;
        return 0;
    }
    i64 y = (i64)p.Y - (i64)fall;
    i64 sway = ((i64)SinTable[(p.Frame % SNOW_FRAME_COUNT) * 200] * p.SwayAmp) >> 16;
    i64 x;
    if (p.SwayDir == 0) {
        x = (i64)p.X - sway;
        if (x < 0) x = 0;
    } else {
        x = (i64)p.X + sway;
        if (x > s.FieldSize) x = s.FieldSize;
    }
    i64 fieldY = y;
    if (s.Angle != 0) {
        i32 a = (i32)((i64)(i32)s.Angle % 36000);
        if (a < 0) a += 36000;
        i64 sn = SinTable[a], cs = CosTable[a];
        i64 dx = x - s.FieldHalf, dy = y - s.FieldHalf;
        x = ((cs * dx - sn * dy) >> 16) + s.FieldCentre;
        y = ((cs * dy + sn * dx) >> 16) + s.FieldCentre;
    }
    u32 ux = (u32)x, uy = (u32)y;
    if (ox < ux && ux < ox + (u32)s.VisMarginX + 640u && oy < uy && uy < oy + (u32)s.VisMarginY + 480u) {
        p.ScreenX = ux - ox;
        p.ScreenY = uy - oy;
        p.Visible = 1;
    } else {
        p.Visible = 0;
    }
    return (u32)fieldY;
}

void DISP_SnowMove(void) {
    u16 c = CurSnow;
    if (c >= SNOW_GROUP_COUNT) return;
    SnowGroupRec& s = SnowGroup[c];
    u32 first = DISP_SnowFirst(c), end = DISP_SnowEnd(c);
    const LayerStateRec& l = LayerState[s.Layer < LAYER_COUNT ? s.Layer : 0];
    u32 ox = (u32)l.ViewX0 + (u32)s.OffsetX, oy = (u32)l.ViewY0 + (u32)s.OffsetY;
    u32 field = s.FieldSize > 0 ? (u32)s.FieldSize : 1;
    bool still = false, step = false;
    if (s.Reinit) {
        // 1. Scatter every particle over the field, then place them at once.
        CRT_Srand(OS_timeGetTime());
        for (u32 i = first; i < end; i++) {
            SnowParticleRec& p = SnowParticle[i];
            p.Alive = 1;
            p.X = (u32)CRT_Rand() % field;
            p.Y = (u32)CRT_Rand() % field;
            DISP_SnowSpawn(i, c);
        }
        still = SnowAnimation == 0;
        step = !still;
    } else if (SnowAnimation) {
        // 2.
        if (NowMs - s.LastUpdate > s.Interval) {
            s.LastUpdate = NowMs;
            step = true;
        }
    } else {
        still = true;
    }
    if (still) {
        // 3. The still picture: every live particle at its frame.
        for (u32 i = first; i < end; i++)
            if (SnowParticle[i].Alive) Place(SnowParticle[i], s, ox, oy);
    } else if (step) {
        // 4. One animation step: the dead are reborn at the top, the live
        // move one frame down their arc.
        for (u32 i = first; i < end; i++) {
            SnowParticleRec& p = SnowParticle[i];
            if (!p.Alive) {
                p.Alive = 1;
                p.Y = (u32)s.FieldSize;
                p.X = (u32)CRT_Rand() % field;
                DISP_SnowSpawn(i, c);
                continue;
            }
            u32 y = Place(p, s, ox, oy);
            if (!p.Alive) continue;
            if (++p.Frame >= SNOW_FRAME_COUNT) {
                p.Frame = 0;
                p.Y = y;
                p.SwayDir ^= 1;
            }
        }
    }
    // 5.
    s.Reinit = 0;
    if (!s.Active) return;
    SnowDrawFirst = first;
    SnowDrawEnd = end;
    DISP_Routine draw = s.TransType < TRANS_TYPE_COUNT ? SnowDrawTable[s.TransType] : nullptr;
    if (draw) draw();
}
