// Particle commands.  The loads run on the UI thread through the request
// flags, which exist once and serve both script contexts.
#include "script/sub_snow.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"

namespace {

// 0x7b to 0x7e: the preset's transition for group g, coming in or going
// away; at once: started now when the group has particles.
void SnowTransition(bool disappear, bool now) {
    u16 g = SUB_CtxArgIndex();
    u8 preset = SUB_CtxArgByte();
    if (g >= SNOW_GROUP_COUNT) return;
    CurSnow = g;
    SnowGroupRec& s = SnowGroup[g];
    // A preset beyond the table reads as an empty one: a cut of no time.
    const TransitionPresetRec& p = DISP_Preset(preset);
    u8 type = DISP_PresetType(p);
    if (type == TRANS_MASK) {
        s.PendingTransSoft = p.Soft;
        // A mask loaded for the group under the same name is reused.
        if (strncmp(s.MaskName, p.MaskName, sizeof s.MaskName) != 0 || !s.MaskAllocated) {
            SnowMaskGroup = g;
            snprintf(s.MaskName, sizeof s.MaskName, "%.*s", (int)sizeof p.MaskName, p.MaskName);
            int n = snprintf(SnowMaskPath, sizeof SnowMaskPath, "%s%s.msk", MskFolder, s.MaskName);
            // A path that does not fit fails in the loader like a missing file.
            if (n < 0 || (size_t)n >= sizeof SnowMaskPath) SnowMaskPath[0] = 0;
            SnowMaskLoadRequest = SnowMaskLoadBusy = 1;
        }
    }
    s.PendingDisappear = disappear ? 1 : 0;
    s.PendingTransType = type;
    s.PendingTransDuration = p.Duration;
    if (!now) return;
    // The coming-in form leaves the particle step time as it was.
    if (DISP_SnowRunPending(g) && disappear) s.LastUpdate = NowMs;
}

}  // namespace

void CMD_SNOWLOAD(void) {
    u8 preset = SUB_CtxArgByte();
    SUB_ToggleYield();
    if (preset >= SNOW_PRESET_COUNT) return;
    SnowPresetIndex = preset;
    SnowImageLoadRequest = 1;
    SnowImageLoadBusy = 1;
}

void CMD_SNOWSTOP(void) {
    // A transition that was running ends too: nothing would draw it to its
    // end, and the effect wait would wait for it for ever.
    for (SnowGroupRec& s : SnowGroup) s.SpriteInUse = s.Density = s.Active = s.TransRunning = s.Disappear = 0;
    SUB_ToggleYield();
}

void CMD_SNOWTRANS(void) {
    SnowTransition(false, false);
    SUB_ToggleYield();
}

void CMD_SNOWTRANSNOW(void) {
    SnowTransition(false, true);
    ScriptYield = 1;
}

void CMD_SNOWTRANS2(void) {
    SnowTransition(true, false);
    SUB_ToggleYield();
}

void CMD_SNOWTRANS2NOW(void) {
    SnowTransition(true, true);
    ScriptYield = 1;
}
