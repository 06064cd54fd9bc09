// Transition progress: the level of a running page change or particle
// transition from the time since it started.  Products are unsigned 32-bit
// as the drawing routines expect; a duration of 0 gives the final level at
// once, and a soft edge of 0 is a hard edge.
#include "graphics/disp.h"
#include "shell/sys_globals.h"

void DISP_NoTransition(void) {}

static void Level16(u32 start, u32 duration) {
    if (duration == 0) {
        TransStep = 15;
        return;
    }
    u32 s = (NowMs - start) * 16u / duration;
    TransStep = s > 15 ? 15 : s;
}

static void Level256(u32 start, u32 duration) {
    if (duration == 0) {
        TransStep = 255;
        return;
    }
    u32 s = (NowMs - start) * 256u / duration;
    TransStep = s > 255 ? 255 : s;
}

// The wipe position, unlimited (the wipe ends once it exceeds the range),
// and the thresholds of its soft edge.
static void MaskLevel(u32 start, u32 duration, u32 range, u32 soft) {
    u32 s = duration == 0 ? range + 1 : (NowMs - start) * range / duration;
    TransStep = s;
    MaskThresholds[0] = (i32)(256u - s);
    MaskThresholds[1] = (i32)(soft + 256u - s);
    // The edge weight: with soft 0 the band is empty and no weight is used.
    MaskThresholds[2] = soft ? (i32)(256 / soft) : 256;
    MaskThresholds[3] = (i32)(s - 256u);
    MaskThresholds[4] = (i32)(soft + 256u - s);
}

void DISP_FadeLevel16(void) {
    const LayerStateRec& l = LayerState[CurLayer % LAYER_COUNT];
    Level16(l.TransStartTime, l.TransDuration);
}

void DISP_FadeLevel256(void) {
    const LayerStateRec& l = LayerState[CurLayer % LAYER_COUNT];
    Level256(l.TransStartTime, l.TransDuration);
}

void DISP_MaskLevel(void) {
    const LayerStateRec& l = LayerState[CurLayer % LAYER_COUNT];
    MaskLevel(l.TransStartTime, l.TransDuration, l.TransRange, l.TransSoft);
}

void DISP_SnowFadeLevel16(void) {
    const SnowGroupRec& g = SnowGroup[CurSnow % SNOW_GROUP_COUNT];
    Level16(g.TransStartTime, g.TransDuration);
}

void DISP_SnowFadeLevel256(void) {
    const SnowGroupRec& g = SnowGroup[CurSnow % SNOW_GROUP_COUNT];
    Level256(g.TransStartTime, g.TransDuration);
}

void DISP_SnowMaskLevel(void) {
    const SnowGroupRec& g = SnowGroup[CurSnow % SNOW_GROUP_COUNT];
    MaskLevel(g.TransStartTime, g.TransDuration, g.TransRange, g.TransSoft);
}
