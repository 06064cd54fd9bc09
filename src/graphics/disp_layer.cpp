// Layers and image slots: the commit that turns pending changes into running
// effects, the finish that completes them at once, the screen-change layer
// and the geometry of the transformed-layer rasteriser.
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"

static u16 BE16(const u8* p) { return (u16)(p[0] << 8 | p[1]); }

// The three results are globals that describe the layer given last, so they go stale as soon as
// another layer is set or Page changes; callers set them again after a flip. Layer 3 on page 1
// gives base 6, current 7, other 6. The layer is not range-checked here.
void DISP_SetPageSlots(u16 layer) {
    u32 page = LayerState[layer].Page & 1;
    LayerSlotBase = (u16)(2 * layer);
    CurPageSlot = (u16)(2 * layer + page);
    OtherPageSlot = (u16)(2 * layer + 1 - page);
}

// Makes the slot's buffer at least the given size, and never shrinks it. The old block is freed
// before the new one is taken, so its contents do not survive growth and must be written again. A
// size beyond 32 bits is refused with the old buffer left in place, while a failed allocation
// leaves the slot with no buffer and size 0.
u32 DISP_GrowSlotBuffer(u16 slot, u64 bytes) {
    ImageSlotRec& s = ImageSlot[slot];
    if (s.BufferSize >= bytes && (s.Allocated || bytes == 0)) return 1;
    if (bytes > 0xFFFFFFFFu) return 0;
    if (s.Allocated) OS_VirtualFree(s.Buffer);
    s.Buffer = (u8*)OS_VirtualAlloc(bytes ? (size_t)bytes : 1);
    s.Allocated = s.Buffer ? 1 : 0;
    s.BufferSize = s.Buffer ? (u32)bytes : 0;
    return s.Allocated;
}

// Fills the slot's geometry from the big-endian fields of a picture header and reads up to byte
// 15, so the caller must have that many. Position and pixels are untouched; DISP_PlaceSlot has to
// follow for the draw position to match the new size.
void DISP_SlotFromHeader(u16 slot, const u8* header) {
    ImageSlotRec& s = ImageSlot[slot];
    u8 mode = header[3];
    s.HasAlpha = (mode == 0 || mode == 2) ? 0 : 1;
    s.Width = BE16(header + 4);
    s.Height = BE16(header + 6);
    // Only modes 1 and 3 keep their stored part alone.
    if (mode != 1 && mode != 3) {
        s.SubX = s.SubY = 0;
        s.SubW = s.Width;
        s.SubH = s.Height;
    } else {
        s.SubX = BE16(header + 8);
        s.SubY = BE16(header + 10);
        s.SubW = BE16(header + 12);
        s.SubH = BE16(header + 14);
    }
}

void DISP_PlaceSlot(u16 layer, u16 slot) {
    ImageSlotRec& s = ImageSlot[slot];
    s.DrawX = s.PosX + s.SubX;
    // PosY counts upwards from the bottom of the layer while DrawY counts down from its top. In a
    // layer 480 high, a picture 100 high at PosY 0 whose stored part begins at row 10 is drawn
    // from 480 - 0 - 100 + 10 = 390.
    s.DrawY = LayerState[layer].Height - s.PosY - s.Height + s.SubY;
}

// The corners, pivots and tile counts of a slot around the given
// horizontal centre.
static void QuadGeometry(ImageSlotRec& s, i32 centreX) {
    // Corners run top left, top right, bottom right, bottom left, with Y growing upwards. The
    // halves are split so that odd sizes lose nothing: width 5 spans -2 to 3. Vertically the span
    // is h - 1, so height 4 runs from 1 down to -2, matching V from 0 to 3.
    i32 w = s.SubW, h = s.SubH;
    s.CornerX[0] = s.CornerX[3] = -(w >> 1);
    s.CornerX[1] = s.CornerX[2] = w - (w >> 1);
    s.CornerY[0] = s.CornerY[1] = h - 1 - (h >> 1);
    s.CornerY[2] = s.CornerY[3] = -(h >> 1);
    s.CornerU[0] = s.CornerU[3] = 0;
    s.CornerU[1] = s.CornerU[2] = w;
    s.CornerV[0] = s.CornerV[1] = 0;
    s.CornerV[2] = s.CornerV[3] = h - 1;
    // A stored part off the centre of its canvas moves the pivot by half the
    // difference of its margins, towards the left (the top) either way.
    i32 a = s.SubX, b = s.Width - s.SubX - s.SubW;
    i32 c = s.SubY, d = s.Height - s.SubY - s.SubH;
    s.PivotX = centreX - (i32)(DISP_Magnitude(b, a) >> 1);
    s.PivotY = 239 - (i32)(DISP_Magnitude(d, c) >> 1);
    // Tiles are 32 pixels and a partial one counts as whole: width 32 needs 1 column, width 33
    // needs 2. An empty picture still gets one tile, which keeps the last indices below from
    // wrapping under 0.
    u32 cols = ((u32)w + 31) / 32, rows = ((u32)h + 31) / 32;
    s.TileCols = cols ? cols : 1;
    s.TileRows = rows ? rows : 1;
    s.LastTileCol = s.TileCols - 1;
    s.LastTileRow = s.TileRows - 1;
}

void DISP_QuadSetup(u16 slot) {
    if (slot >= SLOT_COUNT) return;
    QuadGeometry(ImageSlot[slot], 319);
}

// Places the corners relative to a point given in canvas coordinates instead of the middle of the
// picture. With SubX 10, SubW 200 and x 60 the pivot lies 50 into the stored part, so the corners
// run from -50 to 150. The general geometry must come first, because only its corners are
// replaced; texture coordinates, pivots and tile counts are kept.
void DISP_PivotSetup(u16 slot, i32 x, i32 y) {
    if (slot >= SLOT_COUNT) return;
    ImageSlotRec& s = ImageSlot[slot];
    // The pivot sits one pixel left of where the centre would.
    QuadGeometry(s, 318);
    // The differences are formed in 64 bits, so extreme coordinates cannot overflow before
    // DISP_Wrap brings them to 32.
    i32 px = DISP_Wrap((i64)x - s.SubX), py = DISP_Wrap((i64)y - s.SubY);
    s.CornerX[0] = s.CornerX[3] = DISP_Wrap(-(i64)px);
    s.CornerX[1] = s.CornerX[2] = DISP_Wrap((i64)s.SubW - px);
    s.CornerY[0] = s.CornerY[1] = DISP_Wrap((i64)s.SubH - 1 - py);
    s.CornerY[2] = s.CornerY[3] = DISP_Wrap(-(i64)py);
}

// Unbinds the layer's animation and hides the slot it played in. The serial buffer and the slot's
// own buffer stay allocated, and SerialSlot keeps its value.
void DISP_ReleaseSerial(u16 layer) {
    if (layer >= LAYER_COUNT) return;
    LayerStateRec& l = LayerState[layer];
    if (l.SerialSlot < SLOT_COUNT) ImageSlot[l.SerialSlot].Present = 0;
    l.SerialBound = 0;
    l.AnimRunning = 0;
    l.AnimLoop = 0;
}

// The slot shows something: a picture, or the frames of a running animation.
static bool Shows(const LayerStateRec& l, u16 slot) {
    return ImageSlot[slot].Present || (l.SerialSlot == slot && l.AnimRunning);
}

static void ReleaseSerialOf(u16 layer, u16 slot) {
    const LayerStateRec& l = LayerState[layer];
    if (l.AnimRunning && l.SerialSlot == slot) DISP_ReleaseSerial(layer);
}

static void ClearTransitionFlags(ImageSlotRec& s) {
    s.Outgoing = 0;
    s.FlipAtEnd = 0;
    s.TransProgress = 0;
    s.Shown = 0;
}

// Completes a page change that still runs, as its last frame would.  The
// current page going out alone is hidden or flipped when it shows
// something (commit) or when it holds a picture (finish).
static void EndPageChange(u16 layer, bool onlyPresent) {
    LayerStateRec& l = LayerState[layer];
    DISP_SetPageSlots(layer);
    u16 cur = CurPageSlot, other = OtherPageSlot;
    ImageSlotRec& c = ImageSlot[cur];
    ImageSlotRec& o = ImageSlot[other];
    // The other page coming in takes precedence: when both pages are in transition this branch
    // settles both at once, hiding the outgoing one and making the incoming one current.
    if (o.TransProgress) {
        // Only an animation playing in the page that leaves is released; one that plays in the
        // incoming page goes on.
        ReleaseSerialOf(layer, cur);
        c.Present = 0;
        ClearTransitionFlags(c);
        o.TransProgress = 0;
        // The flip leaves CurPageSlot and OtherPageSlot pointing the old way round, so a caller
        // must run DISP_SetPageSlots again before using them.
        l.Page = 1 - l.Page;
    } else if (c.TransProgress) {
        // An animating slot may have no picture of its own, so the commit asks Shows while the
        // finish looks at Present alone.
        if (onlyPresent ? c.Present != 0 : Shows(l, cur)) {
            ReleaseSerialOf(layer, cur);
            if (c.FlipAtEnd == 0) {
                c.Present = 0;
            } else {
                c.FlipAtEnd = 0;
                l.Page = 1 - l.Page;
            }
        }
        // The progress flags are cleared even when the page showed nothing, otherwise the change
        // would still count as running.
        c.Outgoing = 0;
        c.TransProgress = 0;
        c.Shown = 0;
    }
}

// Tells whether a frame lies wholly inside the serial buffer and is long enough to hold a header,
// which makes it the precondition for reading FrameData. In a buffer of 1000 bytes a frame at
// offset 900 passes with 100 bytes and fails with 101.
u32 DISP_FrameLoaded(u16 layer, u32 frame) {
    if (layer >= LAYER_COUNT || frame >= SERIAL_TABLE_SIZE) return 0;
    const LayerStateRec& l = LayerState[layer];
    u32 bytes = l.FrameBytes[frame];
    if (!l.SerialBuffer || !l.FrameData[frame] || bytes < BPX_HEADER_SIZE) return 0;
    // Tested before the subtraction, whose negative result would turn into a huge unsigned offset.
    if (l.FrameData[frame] < l.SerialBuffer) return 0;
    u64 at = (u64)(l.FrameData[frame] - l.SerialBuffer);
    return at + bytes <= l.SerialSize ? 1 : 0;
}

void DISP_ShowSerialFrame(u16 layer, u16 slot, u32 frame) {
    if (slot >= SLOT_COUNT || !DISP_FrameLoaded(layer, frame)) return;
    LayerStateRec& l = LayerState[layer];
    DISP_SlotFromHeader(slot, l.FrameData[frame]);
    // The slot borrows the pixels in place and copies nothing, so the frame's memory must outlive
    // their use. DISP_KeepSerialFrame is the one that makes the slot independent.
    ImageSlot[slot].Pixels = (u32*)l.FramePixels[frame];
    DISP_PlaceSlot(layer, slot);
    DISP_QuadSetup(slot);
}

// Copies the frame, header included, into the slot's own buffer and then ends the binding to the
// animation. All checks and the allocation come before the binding is touched, so a return of 0
// leaves the animation bound. AnimRunning is left for the caller to clear.
u32 DISP_KeepSerialFrame(u16 layer, u32 frame) {
    if (!DISP_FrameLoaded(layer, frame)) return 0;
    LayerStateRec& l = LayerState[layer];
    u16 slot = l.SerialSlot;
    u32 size = l.FrameBytes[frame];
    if (slot >= SLOT_COUNT || !DISP_GrowSlotBuffer(slot, size)) return 0;
    ImageSlotRec& s = ImageSlot[slot];
    memcpy(s.Buffer, l.FrameData[frame], size);
    s.Present = 1;
    s.Pixels = (u32*)(s.Buffer + BPX_HEADER_SIZE);
    l.SerialBound = 0;
    DISP_SlotFromHeader(slot, s.Buffer);
    DISP_PlaceSlot(layer, slot);
    return 1;
}

// TransType takes the pending type; a type no table holds is a cut.
static void TakePendingType(LayerStateRec& l) {
    l.TransType = l.PendingTransType < TRANS_TYPE_COUNT ? l.PendingTransType : (u8)TRANS_CUT;
}

// Brings a completed angle into range: above 36000 down, below 0 up; 36000
// itself stays (the tables hold it).
static i32 CompleteAngle(i32 v) {
    // The shift by one before and after the remainder keeps full turns at 36000: 72000 gives
    // 36000, while 36001 gives 1.
    if (v > 36000) return (i32)((v - 1) % 36000) + 1;
    if (v < 0) {
        i32 r = v % 36000;
        return r < 0 ? r + 36000 : r;
    }
    return v;
}

// Unlike CompleteAngle this never returns 36000: a full turn becomes 0, and -100 becomes 35900.
i32 DISP_WrapAngle(i64 v) {
    i64 r = v % 36000;
    return (i32)(r < 0 ? r + 36000 : r);
}

// Takes the present position as the start of a tween and splits the way to the target into a
// direction and an unsigned distance: from 100 to 40 gives direction 0 and distance 60. The armed
// flag is used up even without a picture, so a dropped move does not start later by surprise.
static void StartMove(u32* armed, u32* active, i32* start, i32 pos, i32 target, u32* dir,
                      u32* dist, u32* time, bool picture) {
    if (!*armed) return;
    *armed = 0;
    if (!picture) return;
    *start = pos;
    *active = 1;
    *dir = pos < target ? 1 : 0;
    *dist = DISP_Magnitude(target, pos);
    *time = NowMs;
}

// The variant for effects that need just a start value and a time; pans, rotations and spins share
// it.
static void StartSimple(u32* armed, u32* active, i32* start, i32 value, u32* time, bool picture) {
    if (!*armed) return;
    *armed = 0;
    if (!picture) return;
    *active = 1;
    *start = value;
    *time = NowMs;
}

// One axis of a quake: its flags, and the shaken positions of the current
// page and the view.
struct QuakeAxis {
    // The pointers name the fields a start writes; the plain values further down are the resting
    // positions it reads, copied when the struct is filled.
    u32 *Armed, *Active, *Side;
    i32* Offset;
    u32* Time;
    i32 *DrawAt, *View0At, *View1At;
    i32 Draw, View0, View1, Amp;
};

// The quake begins fully displaced to its positive side: a draw position of 100 with amplitude 8
// starts at 108. The shaken positions go to fields of their own, so the resting ones stay intact
// and ending a quake needs no restore.
static void StartQuake(const QuakeAxis& q, bool picture) {
    if (!*q.Armed) return;
    *q.Armed = 0;
    if (!picture) return;
    *q.DrawAt = DISP_Wrap((i64)q.Draw + q.Amp);
    *q.View0At = DISP_Wrap((i64)q.View0 + q.Amp);
    *q.View1At = DISP_Wrap((i64)q.View1 + q.Amp);
    *q.Active = 1;
    *q.Side = 0;
    *q.Offset = 0;
    *q.Time = NowMs;
}

// The armed effects of each kind start (with a picture) or are dropped
// (without one).
static void StartPans(LayerStateRec& l, bool picture) {
    StartSimple(&l.PanArmedX, &l.PanActiveX, &l.PanStartX, l.ViewX0, &l.PanStartTimeX, picture);
    StartSimple(&l.PanArmedY, &l.PanActiveY, &l.PanStartY, l.ViewY0, &l.PanStartTimeY, picture);
}

static void StartQuakes(u16 layer, bool picture) {
    LayerStateRec& l = LayerState[layer];
    // The quake shifts the current page's slot, so the slot globals must belong to this layer
    // first.
    DISP_SetPageSlots(layer);
    ImageSlotRec& cur = ImageSlot[CurPageSlot];
    QuakeAxis x = {&l.QuakeArmedX, &l.QuakeActiveX, &l.QuakeSideX, &l.QuakeOffsetX, &l.QuakeStartTimeX,
                   &cur.QuakeDrawX, &l.QuakeViewX0, &l.QuakeViewX1, cur.DrawX, l.ViewX0, l.ViewX1, l.QuakeAmpX};
    QuakeAxis y = {&l.QuakeArmedY, &l.QuakeActiveY, &l.QuakeSideY, &l.QuakeOffsetY, &l.QuakeStartTimeY,
                   &cur.QuakeDrawY, &l.QuakeViewY0, &l.QuakeViewY1, cur.DrawY, l.ViewY0, l.ViewY1, l.QuakeAmpY};
    StartQuake(x, picture);
    StartQuake(y, picture);
}

static void StartMoves(LayerStateRec& l, bool picture) {
    StartMove(&l.MoveArmedX, &l.MoveActiveX, &l.MoveStartX, l.PosX, l.MoveTargetX, &l.MoveDirX, &l.MoveDistX,
              &l.MoveStartTimeX, picture);
    StartMove(&l.MoveArmedY, &l.MoveActiveY, &l.MoveStartY, l.PosY, l.MoveTargetY, &l.MoveDirY, &l.MoveDistY,
              &l.MoveStartTimeY, picture);
    StartMove(&l.MoveArmedZ, &l.MoveActiveZ, &l.MoveStartZ, l.PosZ, l.MoveTargetZ, &l.MoveDirZ, &l.MoveDistZ,
              &l.MoveStartTimeZ, picture);
}

static void StartZoom(LayerStateRec& l, bool picture) {
    if (!l.ZoomArmed) return;
    l.ZoomArmed = 0;
    if (!picture) return;
    l.ZoomActive = 1;
    // Direction and distance come from the sizes, not from PosZ; the start size has to be set
    // before the zoom is started.
    l.ZoomDir = l.ZoomStartSize < l.ZoomTargetSize ? 1 : 0;
    l.ZoomDist = DISP_Magnitude(l.ZoomTargetSize, l.ZoomStartSize);
    l.ZoomStartTime = NowMs;
}

// These entry points start what is armed without asking whether the layer has a picture; an effect
// that is not armed is left alone.
void DISP_StartPans(u16 layer) { StartPans(LayerState[layer], true); }
void DISP_StartQuakes(u16 layer) { StartQuakes(layer, true); }
void DISP_StartMoves(u16 layer) { StartMoves(LayerState[layer], true); }
void DISP_StartZoom(u16 layer) { StartZoom(LayerState[layer], true); }

// Turns the key list into segments, where index k - 1 describes the way from key k - 1 to key k.
// Key 0 is overwritten with the present pose, so the listed keys begin at 1. A count of 0 or 1
// yields no segments, yet the path is still marked active.
void DISP_StartKeyPath(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    // Key 0 is the pose at the start.
    l.KeyPosX[0] = l.PosX;
    l.KeyPosY[0] = l.PosY;
    l.KeyPosZ[0] = l.PosZ;
    l.KeyRotX[0] = l.RotX;
    l.KeyRotY[0] = l.RotY;
    l.KeyRotZ[0] = l.RotZ;
    l.KeyTime[0] = 0;
    i32* pos[3] = {l.KeyPosX, l.KeyPosY, l.KeyPosZ};
    u32* dir[3] = {l.KeyPosDirX, l.KeyPosDirY, l.KeyPosDirZ};
    u32* dist[3] = {l.KeyPosDistX, l.KeyPosDistY, l.KeyPosDistZ};
    u32* mode[3] = {l.KeyRotModeX, l.KeyRotModeY, l.KeyRotModeZ};
    i32* rot[3] = {l.KeyRotX, l.KeyRotY, l.KeyRotZ};
    u32* delta[3] = {l.KeyRotDeltaX, l.KeyRotDeltaY, l.KeyRotDeltaZ};
    u32 count = l.KeyCount < KEY_TABLE_SIZE ? l.KeyCount : KEY_TABLE_SIZE;
    // Keys must be taken in ascending order, because each rotation is built on the one worked out
    // for the key before.
    for (u32 k = 1; k < count; k++) {
        for (u32 a = 0; a < 3; a++) {
            dir[a][k - 1] = pos[a][k - 1] < pos[a][k] ? 1 : 0;
            dist[a][k - 1] = DISP_Magnitude(pos[a][k], pos[a][k - 1]);
            // The stored delta is a signed angle.
            i64 prev = rot[a][k - 1], d = (i32)delta[a][k - 1];
            // Mode 0 holds the previous angle, 1 adds the delta and any other value subtracts it.
            // From 35000 with a delta of 2000, mode 1 gives 1000 and mode 2 gives 33000.
            if (mode[a][k - 1] == 0)
                rot[a][k] = rot[a][k - 1];
            else if (mode[a][k - 1] == 1)
                rot[a][k] = DISP_WrapAngle(prev + d);
            else
                rot[a][k] = DISP_WrapAngle(prev - d);
        }
        // Key times count from the start of the path: times 0, 500 and 1200 give segments of 500
        // and 700.
        l.KeySegTime[k - 1] = l.KeyTime[k] - l.KeyTime[k - 1];
    }
    l.KeyActive = 1;
    l.KeyStartTime = NowMs;
}

// The same scheme as the key path for the view origin: point 0 becomes the present view and each
// segment gets direction, distance and time.
void DISP_StartPanPath(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    l.PanPathX[0] = l.ViewX0;
    l.PanPathY[0] = l.ViewY0;
    l.PanPathTime[0] = 0;
    u32 count = l.PanPathCount < PATH_TABLE_SIZE ? l.PanPathCount : PATH_TABLE_SIZE;
    // Written as k + 1 < count because count - 1 would wrap for an empty path.
    for (u32 k = 0; k + 1 < count; k++) {
        l.PanPathDirX[k] = l.PanPathX[k] < l.PanPathX[k + 1] ? 1 : 0;
        l.PanPathDistX[k] = DISP_Magnitude(l.PanPathX[k + 1], l.PanPathX[k]);
        l.PanPathDirY[k] = l.PanPathY[k] < l.PanPathY[k + 1] ? 1 : 0;
        l.PanPathDistY[k] = DISP_Magnitude(l.PanPathY[k + 1], l.PanPathY[k]);
        l.PanPathSegTime[k] = l.PanPathTime[k + 1] - l.PanPathTime[k];
    }
    l.PanPathActive = 1;
    l.PanPathStartTime = NowMs;
}

// Step 2 of the commit: the armed tweens start.
static void StartArmed(u16 layer, bool picture) {
    LayerStateRec& l = LayerState[layer];
    StartPans(l, picture);
    StartQuakes(layer, picture);
    StartMoves(l, picture);
    StartZoom(l, picture);
    StartSimple(&l.RotArmedX, &l.RotActiveX, &l.RotStartX, l.RotX, &l.RotStartTimeX, picture);
    StartSimple(&l.RotArmedY, &l.RotActiveY, &l.RotStartY, l.RotY, &l.RotStartTimeY, picture);
    StartSimple(&l.RotArmedZ, &l.RotActiveZ, &l.RotStartZ, l.RotZ, &l.RotStartTimeZ, picture);
    StartSimple(&l.SpinArmedX, &l.SpinActiveX, &l.SpinStartX, l.RotX, &l.SpinStartTimeX, picture);
    StartSimple(&l.SpinArmedY, &l.SpinActiveY, &l.SpinStartY, l.RotY, &l.SpinStartTimeY, picture);
    StartSimple(&l.SpinArmedZ, &l.SpinActiveZ, &l.SpinStartZ, l.RotZ, &l.SpinStartTimeZ, picture);
    // Comes after the spin starts above, so a spin armed in the same commit is stopped as well.
    if (l.SpinStopPending) {
        // The spins stop where they are, whether or not there is a picture.
        l.SpinStopPending = 0;
        l.SpinActiveX = l.SpinActiveY = l.SpinActiveZ = 0;
    }
    u32* swayArmed[3] = {&l.SwayArmedX, &l.SwayArmedY, &l.SwayArmedZ};
    u32* swayActive[3] = {&l.SwayActiveX, &l.SwayActiveY, &l.SwayActiveZ};
    u32* swaySign[3] = {&l.SwaySignX, &l.SwaySignY, &l.SwaySignZ};
    i32* swayOffset[3] = {&l.SwayOffsetX, &l.SwayOffsetY, &l.SwayOffsetZ};
    u32* swayTime[3] = {&l.SwayStartTimeX, &l.SwayStartTimeY, &l.SwayStartTimeZ};
    for (u32 a = 0; a < 3; a++) {
        if (!*swayArmed[a]) continue;
        *swayArmed[a] = 0;
        if (!picture) continue;
        *swayActive[a] = 1;
        *swaySign[a] = 0;
        *swayOffset[a] = 0;
        *swayTime[a] = NowMs;
    }
    if (l.KeyArmed) {
        l.KeyArmed = 0;
        if (picture) DISP_StartKeyPath(layer);
    }
    if (l.PanPathArmed) {
        l.PanPathArmed = 0;
        if (picture) DISP_StartPanPath(layer);
    }
}

// Works on CurLayer. The page change is handled first and the armed tweens last, so that quakes
// take their draw position from the page that is current after any flip.
void DISP_LayerCommit(void) {
    u16 layer = CurLayer;
    if (layer >= LAYER_COUNT) return;
    LayerStateRec& l = LayerState[layer];
    DISP_SetPageSlots(layer);
    // A bound animation counts as a picture even before its first frame is shown. The answer is
    // taken once, before a running page change is ended, and also decides whether the tweens
    // start.
    bool picture = ImageSlot[CurPageSlot].Present || ImageSlot[OtherPageSlot].Present || l.SerialBound;

    if (l.CommitPending || l.AnimStartPending || l.AnimLoopStartPending) {
        // Cleared before the picture test, so a commit on an empty layer is used up and not kept
        // for a later picture.
        l.CommitPending = 0;
        if (picture) {
            // 1, 2. A page change that still runs ends first.
            TakePendingType(l);
            EndPageChange(layer, false);
            // 3.
            DISP_SetPageSlots(layer);
            u16 cur = CurPageSlot, other = OtherPageSlot;
            // 4. An armed animation shows frame 0 in the other page.
            if (l.AnimStartPending || l.AnimLoopStartPending) {
                // If frame 0 cannot be used, both requests are dropped but the page change below
                // still goes ahead with whatever the pages hold.
                if (l.SerialBound == 0 || !DISP_FrameLoaded(layer, 0)) {
                    l.AnimStartPending = 0;
                    l.AnimLoopStartPending = 0;
                } else {
                    DISP_ShowSerialFrame(layer, other, 0);
                    l.AnimStartPending = 0;
                    l.AnimStartTime = NowMs;
                    // Has to be set before step 5: Shows counts the other slot through the running
                    // animation, since showing a serial frame does not set Present.
                    l.AnimRunning = 1;
                    l.AnimLoop = 0;
                    l.AnimFrame = 0;
                    if (l.AnimLoopStartPending) {
                        l.AnimLoopStartPending = 0;
                        l.AnimLoop = 1;
                    }
                }
            }
            // 5. The page change is armed.
            ImageSlotRec& c = ImageSlot[cur];
            ImageSlotRec& o = ImageSlot[other];
            if (l.OutgoingOnly == 0) {
                if (Shows(l, other)) {
                    // With nothing on the current page the new picture comes in alone; otherwise
                    // both pages carry the transition, one marked as outgoing.
                    if (Shows(l, cur)) {
                        c.Outgoing = 1;
                        c.TransProgress = 1;
                        c.Shown = 1;
                    }
                    c.FlipAtEnd = 0;
                    o.TransProgress = 1;
                    o.Shown = 1;
                    o.Outgoing = 0;
                    o.FlipAtEnd = 0;
                }
            } else {
                if (Shows(l, cur)) {
                    c.Outgoing = 1;
                    // The layer's request moves into the slot, where EndPageChange finds it; the
                    // layer's copies are then cleared so that they serve one commit only.
                    c.FlipAtEnd = l.FlipAtEnd;
                    c.TransProgress = 1;
                    c.Shown = 1;
                }
                l.OutgoingOnly = 0;
                l.FlipAtEnd = 0;
            }
            // 6.
            if (l.TransType != TRANS_CUT) {
                l.TransDuration = l.PendingTransDuration;
                l.TransStartTime = NowMs;
            }
        } else {
            ClearTransitionFlags(ImageSlot[CurPageSlot]);
            ClearTransitionFlags(ImageSlot[OtherPageSlot]);
            l.AnimRunning = 0;
            l.AnimStartPending = 0;
            l.AnimLoopStartPending = 0;
        }
    }
    DISP_SetPageSlots(layer);
    StartArmed(layer, picture);
}

// Step 1 of the finish: a one-shot animation leaves its last listed frame as
// the slot's own picture.
static void FinishAnimation(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    // Equal flags mean that no animation runs (0, 0) or that a looping one does (1, 1); neither
    // has a last frame to settle on.
    if (l.AnimRunning == l.AnimLoop) return;
    u32 n = 0;
    while (n < SERIAL_TABLE_SIZE && l.AnimEndTimes[n] != ANIM_LIST_END) n++;
    // An empty list has no last entry, and n - 1 would wrap.
    if (n == 0) return;
    // If the frame cannot be kept, the animation stays marked as running. Success also proves
    // SerialSlot to be in range for the lines below.
    if (!DISP_KeepSerialFrame(layer, l.AnimFrameList[n - 1])) return;
    // The corners and pivots one pixel left of the usual centre; the tile
    // counts follow the frame's size, which may differ from the last one's.
    QuadGeometry(ImageSlot[l.SerialSlot], 318);
    l.AnimRunning = 0;
}

// Steps 2 to 4 of the finish.
static void FinishEffects(u16 layer) {
    LayerStateRec& l = LayerState[layer];
    EndPageChange(layer, true);
    l.MaskInUse = 0;
    l.TransType = TRANS_CUT;
    DISP_SetPageSlots(layer);

    if (l.PanActiveX) {
        l.ViewX0 = l.PanTargetX;
        // The far edge of the view is stored separately and must follow the near one, 640 across
        // and 480 down.
        l.ViewX1 = DISP_Wrap((i64)l.PanTargetX + 640);
        l.PanActiveX = 0;
    }
    if (l.PanActiveY) {
        l.ViewY0 = l.PanTargetY;
        l.ViewY1 = DISP_Wrap((i64)l.PanTargetY + 480);
        l.PanActiveY = 0;
    }
    // Quakes leave the resting positions unchanged, so clearing the flags is enough to end them.
    l.QuakeActiveX = l.QuakeActiveY = 0;
    if (l.MoveActiveX) l.PosX = l.MoveTargetX, l.MoveActiveX = 0;
    if (l.MoveActiveY) l.PosY = l.MoveTargetY, l.MoveActiveY = 0;
    if (l.MoveActiveZ) l.PosZ = l.MoveTargetZ, l.MoveActiveZ = 0;
    u32* rotActive[3] = {&l.RotActiveX, &l.RotActiveY, &l.RotActiveZ};
    u32* spinActive[3] = {&l.SpinActiveX, &l.SpinActiveY, &l.SpinActiveZ};
    i32* rot[3] = {&l.RotX, &l.RotY, &l.RotZ};
    const i32 rotStart[3] = {l.RotStartX, l.RotStartY, l.RotStartZ};
    const i32 rotDelta[3] = {l.RotDeltaX, l.RotDeltaY, l.RotDeltaZ};
    const i32 spinStart[3] = {l.SpinStartX, l.SpinStartY, l.SpinStartZ};
    const i32 spinAngle[3] = {l.SpinAngleX, l.SpinAngleY, l.SpinAngleZ};
    const u32 rotDir[3] = {l.RotDirX, l.RotDirY, l.RotDirZ};
    // Direction 1 subtracts the delta: a start of 1000 with a delta of 3000 gives -2000, which
    // CompleteAngle turns into 34000. The spins below use the same direction fields.
    for (u32 a = 0; a < 3; a++) {
        if (!*rotActive[a]) continue;
        *rot[a] = CompleteAngle(DISP_Wrap(rotDir[a] == 1 ? (i64)rotStart[a] - rotDelta[a] : (i64)rotStart[a] + rotDelta[a]));
        *rotActive[a] = 0;
    }
    for (u32 a = 0; a < 3; a++) {
        if (!*spinActive[a]) continue;
        *rot[a] =
            CompleteAngle(DISP_Wrap(rotDir[a] == 1 ? (i64)spinStart[a] - spinAngle[a] : (i64)spinStart[a] + spinAngle[a]));
        *spinActive[a] = 0;
    }
    if (l.ZoomActive) {
        l.PosZ = l.ZoomTargetZ;
        l.ZoomActive = 0;
    }
    l.SwayActiveX = l.SwayActiveY = l.SwayActiveZ = 0;
    if (l.KeyActive) {
        // The index of the last key comes from the layer and is clamped to the table before use.
        u32 k = l.KeyLast < KEY_TABLE_SIZE ? l.KeyLast : KEY_TABLE_SIZE - 1;
        l.PosX = l.KeyPosX[k];
        l.PosY = l.KeyPosY[k];
        l.PosZ = l.KeyPosZ[k];
        l.RotX = CompleteAngle(l.KeyRotX[k]);
        l.RotY = CompleteAngle(l.KeyRotY[k]);
        l.RotZ = CompleteAngle(l.KeyRotZ[k]);
        l.KeyActive = 0;
    }
    if (l.PanPathActive) {
        u32 k = l.PanPathLast < PATH_TABLE_SIZE ? l.PanPathLast : PATH_TABLE_SIZE - 1;
        l.ViewX0 = l.PanPathX[k];
        l.ViewX1 = DISP_Wrap((i64)l.PanPathX[k] + 640);
        l.ViewY0 = l.PanPathY[k];
        l.ViewY1 = DISP_Wrap((i64)l.PanPathY[k] + 480);
        l.PanPathActive = 0;
    }
}

// Finishes one layer. The animation goes first, because keeping its last frame sets Present, which
// EndPageChange then checks when the current page goes out alone.
void DISP_LayerFinish(u16 layer) {
    if (layer >= LAYER_COUNT) return;
    DISP_SetPageSlots(layer);
    FinishAnimation(layer);
    FinishEffects(layer);
}

void DISP_LayerFinishAll(void) {
    // One-shot animations are settled on every layer of this range, including those whose effects
    // are skipped below. The screen-change layer takes no part.
    for (u16 layer = 0; layer < SCREEN_CHANGE_LAYER; layer++) FinishAnimation(layer);
    // A layer with a looping animation or a running spin keeps all its effects.
    for (u16 layer = 0; layer < SCREEN_CHANGE_LAYER; layer++) {
        const LayerStateRec& l = LayerState[layer];
        if (l.AnimLoop || l.SpinActiveX || l.SpinActiveY || l.SpinActiveZ) continue;
        // CurLayer is not restored and ends up as the last layer finished here.
        CurLayer = layer;
        FinishEffects(layer);
    }
    for (SnowGroupRec& g : SnowGroup) {
        if (!g.Active || !g.TransRunning) continue;
        g.TransType = TRANS_CUT;
        g.TransRunning = 0;
        // A group that was on its way out is switched off, as the end of its transition means it
        // is gone.
        if (g.Disappear) g.Active = 0;
        g.Disappear = 0;
    }
    // Values have jumped without a frame between them, so cached layers are invalid and a full
    // redraw is requested.
    LayerCacheValid = 0;
    FullRedraw = 1;
    RenderRequest = 1;
    CacheQuietPass = 0;
    LayerAnimSticky = 0;
    if (SysSceneActive) {
        SysLayersRedraw = 1;
        SysLayersQuietPass = 0;
        SysAnimSticky = 0;
    }
}

void DISP_ResetLayer256(void) {
    // Each layer owns two neighbouring slots, so the screen-change layer's begin at twice its
    // number. Their buffers stay allocated for reuse, and slots without a picture are skipped with
    // their flags as they are.
    for (u16 slot = 2 * SCREEN_CHANGE_LAYER; slot < SLOT_COUNT; slot++) {
        ImageSlotRec& s = ImageSlot[slot];
        if (!s.Present) continue;
        s.Present = 0;
        ClearTransitionFlags(s);
    }
    // Pending requests are cleared along with the page state, so nothing asked for earlier carries
    // over into the next screen change.
    LayerStateRec& l = LayerState[SCREEN_CHANGE_LAYER];
    l.MaskInUse = 0;
    l.Page = 0;
    l.TransType = TRANS_CUT;
    l.Initialised = 0;
    l.CommitPending = 0;
    l.OutgoingOnly = 0;
    l.FlipAtEnd = 0;
}
