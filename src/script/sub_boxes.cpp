// Text-input boxes, skip, drawing and memory commands.
#include "script/sub_boxes.h"

#include <cstring>

#include "graphics/disp_globals.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"


// ---- text-input boxes ---------------------------------------------------------------------

// The record of box n of the kind, or null when n names no box or the
// command runs in the system scene.
static TextInputBox* Box(TextInputBox* kind, u8 n) {
    return ScriptContext == 0 && n < 2 ? &kind[n] : nullptr;
}

static void OpenBox(TextInputBox* kind) {
    u8 n = SUB_CtxArgByte();
    u8 name = SUB_CtxArgRaw8();
    u16 x = SUB_CtxArgWord();
    u16 y = SUB_CtxArgWord();
    u16 w = SUB_CtxArgWord();
    u16 h = SUB_CtxArgWord();
    ScriptYield = 1;
    TextInputBox* b = Box(kind, n);
    if (!b || name >= NAME_COUNT) return;
    b->NameIndex = name;
    b->X = x;
    b->Y = y;
    b->W = w;
    b->H = h;
    b->Right = (u16)(x + w);
    b->Bottom = (u16)(y + h);
    b->CreateRequest = 1;
    b->InUse = 1;
}

void CMD_EDITBOX(void) { OpenBox(EditBoxes); }
void CMD_TEXTBOX(void) { OpenBox(TextBoxes); }

void CMD_BOXCLOSEALL(void) {
    ScriptYield = 1;
    if (ScriptContext) return;
    for (u32 k = 0; k < 2; k++) TextBoxes[k].DestroyRequest = EditBoxes[k].DestroyRequest = 1;
}

static void CloseBox(TextInputBox* kind) {
    u8 n = SUB_CtxArgByte();
    ScriptYield = 1;
    if (TextInputBox* b = Box(kind, n)) b->DestroyRequest = 1;
}

void CMD_EDITBOXCLOSE(void) { CloseBox(EditBoxes); }
void CMD_TEXTBOXCLOSE(void) { CloseBox(TextBoxes); }

void CMD_EDITBOXRESETALL(void) {
    ScriptYield = 1;
    if (ScriptContext) return;
    EditBoxes[0].ResetRequest = EditBoxes[1].ResetRequest = 1;
}

void CMD_EDITBOXRESET(void) {
    u8 n = SUB_CtxArgByte();
    ScriptYield = 1;
    if (TextInputBox* b = Box(EditBoxes, n)) b->ResetRequest = 1;
}

void CMD_EDITBOXCHECK(void) {
    u8 n = SUB_CtxArgByte();
    u16 var = SUB_CtxArgRaw16();
    SUB_ToggleYield();
    TextInputBox* b = Box(EditBoxes, n);
    if (!b || var >= INTVAR_COUNT) return;
    b->ResultVar = var;
    b->CheckRequest = 1;
    b->CheckBusy = 1;
}

// ---- skip ------------------------------------------------------------------------------------

void CMD_SKIPON(void) {
    SkipAllowed = 1;
    SUB_ToggleYield();
}

void CMD_SKIPOFF(void) {
    SkipAllowed = 0;
    RightHoldPending = RightHoldStart = HoldSkip = SkipMode = 0;
    SUB_ToggleYield();
}

// ---- drawing -----------------------------------------------------------------------------------

// The next frame recomposes everything: the cached picture and the wait
// icon's saved background are stale.
static void RedrawAll(void) {
    FullRedraw = 1;
    LayerCacheValid = 0;
    WaitIconSaved = 0;
}

void CMD_DRAWON(void) {
    DrawEnabled = 1;
    RedrawAll();
    ScriptYield = 1;
}

void CMD_DRAWOFF(void) {
    DrawEnabled = 0;
    ScriptYield = 1;
}

void CMD_UNFREEZE(void) {
    ScreenLive = 1;
    RedrawAll();
    ScriptYield = 1;
}

void CMD_FREEZE(void) {
    if (LayerCache && BackBuffer) memcpy(LayerCache, BackBuffer, BACKBUFFER_BYTES);
    FullRedraw = 0;
    LayerCacheValid = 1;
    ScreenLive = 0;
    SUB_ToggleYield();
}

// ---- memory ------------------------------------------------------------------------------------

void CMD_FREEMEM(void) {
    // 1 to 3.
    DISP_FreeUnusedBuffers();
    // 4.
    if (IfExprBuffer.Capacity) {
        OS_VirtualFree(IfExprBuffer.Work);
        OS_VirtualFree(IfExprBuffer.Temp);
        IfExprBuffer = IfExprBufferRec{};
    }
    // 5. Only while no system scene has its file loaded; nothing can run in
    // the system-scene context until a scene is loaded into it again.
    ScriptBuffer& sys = ScriptFileBuffer2nd;
    if (sys.Allocated && SysScriptLoaded == 0) {
        OS_VirtualFree(sys.Block);
        sys = ScriptBuffer{};
        ScriptBase2nd = nullptr;
        ScriptLength2nd = 0;
    }
    SUB_ToggleYield();
}
