// Save slots: the snapshot taken on entering the save screen, the slot files
// written from it, the slot queries and thumbnails of the save and load
// screens, and the entry into those screens.
#include "script/sub_save.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_bytes.h"
#include "script/sub_globals.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"

// ---- slot files --------------------------------------------------------------------------------

static const u16 ThumbnailSizes[SLOT_KIND_COUNT][2] = {{640, 480}, {320, 240}, {160, 120},
                                                       {80, 60},   {40, 30},   {220, 165}};

u32 SUB_ThumbnailKind(u32 code) { return code >= 1 && code <= 5 ? code : 0; }

void SUB_ThumbnailSize(u32 kind, u32* width, u32* height) {
    u32 k = kind < SLOT_KIND_COUNT ? kind : 0;
    *width = ThumbnailSizes[k][0];
    *height = ThumbnailSizes[k][1];
}

u32 SUB_SlotFileSize(u32 kind) {
    if (kind >= SLOT_KIND_COUNT) return 0;
    return SLOT_FIXED_BYTES + (u32)ThumbnailSizes[kind][0] * ThumbnailSizes[kind][1] * 4;
}

u32 SUB_SlotName(char* out, u32 size, u16 slot) {
    int n = snprintf(out, size, "%s%04u", SaveFilePrefix, (unsigned)slot);
    return n > 0 && (u32)n < size;
}

u32 SUB_SlotNamePath(char* out, u32 size, const char* name) {
    int n = snprintf(out, size, "%s%s.SAV", SaveFolder, name);
    return n > 0 && (u32)n < size && OS_IsSafeRelativeName(out + strlen(SaveFolder));
}

u32 SUB_SlotPath(char* out, u32 size, u16 slot) {
    char name[LOAD_SLOT_NAME_SIZE];
    return SUB_SlotName(name, sizeof name, slot) && SUB_SlotNamePath(out, size, name);
}

// Reads n bytes at offset; 1 when all of them came.
static int ReadAt(OS_HFILE f, u32 offset, void* out, u32 n) {
    u32 done = 0;
    return OS_SetFilePointer(f, (i32)offset, FILE_BEGIN) == offset && OS_ReadFile(f, out, n, &done) && done == n;
}

void SUB_ParseSlotState(const u8* b, SlotStateRec* s) {
    s->Scene = (u16)SUB_GetBE16(b);
    s->ResumePc = SUB_GetBE32(b + 2);
    for (u32 i = 0; i < 10000; i++) s->Vars[i] = (i32)SUB_GetBE32(b + 6 + 4 * i);
    const u8* e = b + 6 + 40000 + SLOT_RESERVED_BYTES;
    for (u32 i = 0; i < 128; i++, e += 10) {
        s->StackScene[i] = (u16)SUB_GetBE16(e);
        s->StackPc[i] = SUB_GetBE32(e + 2);
        s->RetPc[i] = SUB_GetBE32(e + 6);
    }
}

u32 SUB_ReadSlot(const char* path, SlotStateRec* state) {
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return SLOT_MISSING;
    u8 kind = 0;
    if (!ReadAt(f, 3, &kind, 1)) {
        OS_CloseFile(f);
        return SLOT_UNREADABLE;
    }
    u32 expected = SUB_SlotFileSize(kind);
    if (expected == 0 || OS_GetFileSize(f) != expected) {
        OS_CloseFile(f);
        return SLOT_BROKEN;
    }
    u32 result = SLOT_OK;
    if (state) {
        static u8 Block[SLOT_STATE_BYTES];
        if (ReadAt(f, expected - SLOT_STATE_BYTES, Block, SLOT_STATE_BYTES))
            SUB_ParseSlotState(Block, state);
        else
            result = SLOT_SHORT;
    }
    OS_CloseFile(f);
    return result;
}

// The size of a scene's file; 0 when it is not there.
static u64 SceneFileSize(u16 scene) {
    char path[PATH_BUFFER_SIZE];
    int n = snprintf(path, sizeof path, "%sSEEN%04u.TXT", TxtFolder, (unsigned)scene);
    u64 size = 0;
    if (n <= 0 || (size_t)n >= sizeof path || !OS_QueryFileSize(path, &size)) return 0;
    return size;
}

// A resume point needs room for an opcode inside its scene.
static u32 InsideScene(u32 pc, u64 length) { return pc >= 2 && (u64)pc + 2 <= length; }

u32 SUB_CheckSlotState(const SlotStateRec* s) {
    if (!InsideScene(s->ResumePc, SceneFileSize(s->Scene))) return 0;
    // A scene return resumes in the scene of its entry.
    for (u32 i = 0; i < 128; i++)
        if (s->StackPc[i] != 0 && !InsideScene(s->StackPc[i], SceneFileSize(s->StackScene[i]))) return 0;
    // A call return carries no scene: the call stack outlives scene jumps and
    // scene returns, so its offset may belong to a scene that is on neither
    // list.  The return itself checks it against the scene it lands in.
    for (u32 i = 0; i < 128; i++)
        if (s->RetPc[i] != 0 && s->RetPc[i] < 2) return 0;
    return 1;
}

void SUB_MakeThumbnail(u32 kind, const u32* picture, u32* out) {
    if (kind == 5) {
        for (u32 y = 0; y < 165; y++)
            for (u32 x = 0; x < 220; x++) out[y * 220 + x] = picture[(y * 480 / 165) * 640 + x * 640 / 220];
        return;
    }
    if (kind < 1 || kind > 4) {
        memcpy(out, picture, 640 * 480 * 4);
        return;
    }
    // Each output pixel averages a block of b by b pixels, red and blue in
    // one lane, green in the other; the alpha byte is 0.
    const u32 b = 1u << kind, shift = 2 * kind, w = 640 >> kind, h = 480 >> kind;
    for (u32 r = 0; r < h; r++) {
        for (u32 c = 0; c < w; c++) {
            u32 rb = 0, g = 0;
            const u32* p = picture + r * b * 640 + c * b;
            for (u32 y = 0; y < b; y++, p += 640)
                for (u32 x = 0; x < b; x++) {
                    rb += p[x] & 0x00FF00FF;
                    g += p[x] & 0x0000FF00;
                }
            out[r * w + c] = ((rb >> shift) & 0x00FF00FF) | ((g >> shift) & 0x0000FF00);
        }
    }
}

// An offset remembered for scene `at`, when it is a command of the scene
// loaded now.
static u32 SameScene(u32 pc, u16 at) { return at == SceneNumber && pc >= 2 ? pc : ScriptPc; }

u32 SUB_ResumePc(void) {
    if (PageHasName) return SameScene(LastNamePc, LastNameScene);
    if (PageHasText) return SameScene(LastMessagePc, LastMessageScene);
    if (ChoiceActive) return SameScene(LastSetVarPc, LastSetVarScene);
    return ScriptPc;
}

// ---- the snapshot and the two screens ------------------------------------------------------------

// The snapshot buffer for a slot file of size bytes; it grows when a larger
// kind needs it.  0 when no memory could be had.
static u32 GrowSnapshot(u32 size) {
    if (SaveSnapshot && SnapshotCapacity >= size + 1) return 1;
    OS_VirtualFree(SaveSnapshot);
    SaveSnapshot = (u8*)OS_VirtualAlloc(size + 1);
    SnapshotCapacity = SaveSnapshot ? size + 1 : 0;
    return SaveSnapshot != nullptr;
}

static void TakeSnapshot(void) {
    u32 kind = SUB_ThumbnailKind(ThumbnailCode);
    u32 size = SUB_SlotFileSize(kind);
    SnapshotLength = 0;
    if (!GrowSnapshot(size)) return;
    u8* p = SaveSnapshot;
    memcpy(p, "SAV", 3);
    p[3] = (u8)kind;
    u32 w, h;
    SUB_ThumbnailSize(kind, &w, &h);
    static u32 Thumb[640 * 480];
    if (BackBuffer)
        SUB_MakeThumbnail(kind, BackBuffer, Thumb);
    else
        memset(Thumb, 0, sizeof Thumb);
    memcpy(p + SLOT_HEADER_BYTES, Thumb, w * h * 4);
    SnapshotStampOffset = SLOT_HEADER_BYTES + w * h * 4;
    memset(p + SnapshotStampOffset, 0, SLOT_STAMP_BYTES);
    u8* s = p + SnapshotStampOffset + SLOT_STAMP_BYTES;
    SUB_PutBE16(s, SceneNumber);
    SUB_PutBE32(s + 2, SUB_ResumePc());
    for (u32 i = 0; i < 10000; i++) SUB_PutBE32(s + 6 + 4 * i, (u32)IntVars[i]);
    u8* e = s + 6 + 40000;
    memset(e, 0, SLOT_RESERVED_BYTES);
    e += SLOT_RESERVED_BYTES;
    for (u32 i = 0; i < 128; i++, e += 10) {
        SUB_PutBE16(e, SceneStack[i].Scene);
        SUB_PutBE32(e + 2, SceneStack[i].Pc);
        SUB_PutBE32(e + 6, ScriptCallStack[i].RetPc);
    }
    SnapshotLength = size;
}

// The system scene of the number starts in the system-scene context.
static void StartSystemScene(u16 scene) {
    SceneNumber2nd = scene;
    SUB_LoadScene(1);
    ScriptPc2nd = 2;
    SysSceneActive = 1;
    SysLayersRedraw = 1;
}

void SUB_SaveSceneEnter(void) {
    SaveRequest = 0;
    SnapshotReady = 1;
    TakeSnapshot();
    StartSystemScene(SaveSceneNumber);
}

void CMD_SAVEMENU(void) {
    SaveRequest = 1;
    SUB_ToggleYield();
}

void CMD_LOADMENU(void) {
    SUB_ToggleYield();
    if (SysSceneActive) return;
    StartSystemScene(LoadSceneNumber);
    LoadRequest = 0;
    LoadPending = 0;
    SYS_UpdateSaveLoadMenu();
}

void CMD_SAVE(void) {
    u16 slot = SUB_CtxArgWord();
    SUB_ToggleYield();
    if (ScriptFault || SaveRequest || !SnapshotReady || !SaveSnapshot || SnapshotLength == 0) return;
    OS_SYSTEMTIME t;
    OS_GetLocalTime(&t);
    u8* stamp = SaveSnapshot + SnapshotStampOffset;
    SUB_PutBE16(stamp, t.wYear);
    stamp[2] = (u8)t.wMonth;
    stamp[3] = (u8)t.wDay;
    stamp[4] = (u8)t.wHour;
    stamp[5] = (u8)t.wMinute;
    stamp[6] = (u8)t.wSecond;
    char path[PATH_BUFFER_SIZE];
    // A slot that cannot be written is not reported.
    if (SUB_SlotPath(path, sizeof path, slot)) OS_WriteWholeFile(path, SaveSnapshot, SnapshotLength, SnapshotLength);
}

static void SetVar(u32 v, i32 value) {
    if (v < INTVAR_COUNT) IntVars[v] = value;
}

void CMD_SAVEINFO(void) {
    u16 slot = SUB_CtxArgWord();
    u16 vars[7];
    for (u16& v : vars) v = SUB_CtxArgRaw16();
    SUB_ToggleYield();
    SkipSleep = 1;
    if (ScriptFault) return;
    // The stamp is read where the thumbnail of the current kind ends; a slot
    // too short to hold it reads as missing.
    u8 stamp[SLOT_STAMP_BYTES] = {};
    u32 exists = 0;
    char path[PATH_BUFFER_SIZE];
    OS_HFILE f = SUB_SlotPath(path, sizeof path, slot) ? OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING) : nullptr;
    if (f) {
        exists = ReadAt(f, SLOT_HEADER_BYTES + ThumbnailBytes, stamp, sizeof stamp) ? 1 : 0;
        OS_CloseFile(f);
        if (!exists) memset(stamp, 0, sizeof stamp);
    }
    SetVar(vars[0], (i32)exists);
    SetVar(vars[1], (i32)SUB_GetBE16(stamp));
    for (u32 k = 2; k < 7; k++) SetVar(vars[k], stamp[k]);
}

// 0xc5 to 0xc8: the slot's thumbnail into the layer's other page.
static void Thumbnail(const char* routine, bool placed, bool commit) {
    u16 slot = SUB_CtxArgWord();
    u16 layer = SUB_CtxArgIndex();
    i32 x = placed ? SUB_CtxArgLong() : 0;
    i32 y = placed ? SUB_CtxArgLong() : 0;
    u8 preset = SUB_CtxArgByte();
    if (ScriptFault) return;
    // 1.
    CurLayer = layer;
    DISP_SetPageSlots(layer);
    u16 target = OtherPageSlot;
    TransPresetIndex = preset;
    // 2, 3.
    char path[PATH_BUFFER_SIZE];
    if (!SUB_SlotPath(path, sizeof path, slot)) path[0] = 0;
    OS_HFILE f = path[0] ? OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING) : nullptr;
    ImageSlotRec& s = ImageSlot[target];
    s.Outgoing = s.FlipAtEnd = s.TransProgress = s.Shown = 0;
    bool ok = f && DISP_GrowSlotBuffer(target, ThumbnailBytes) && ReadAt(f, SLOT_HEADER_BYTES, s.Buffer, ThumbnailBytes);
    if (f) OS_CloseFile(f);
    if (!ok) {
        // Nothing half read is shown.
        s.Present = 0;
        DISP_LoadFailed(routine, path);
        return;
    }
    s.Present = 1;
    s.Pixels = (u32*)s.Buffer;
    // 4.
    s.HasAlpha = 0;
    s.Width = s.SubW = (i32)ThumbnailWidth;
    s.Height = s.SubH = (i32)ThumbnailHeight;
    s.SubX = s.SubY = 0;
    s.PosX = x;
    s.PosY = y;
    DISP_SizeLayer(layer, target);
    DISP_PlaceSlot(layer, target);
    // 5.
    if (DISP_TakePreset(layer, preset)) DISP_LoadMsk(layer);
    LayerState[layer].CommitPending = 1;
    DISP_QuadSetup(target);
    // 6.
    if (commit) DISP_LayerCommit();
}

void CMD_THUMBLOAD1(void) {
    Thumbnail("CMD_THUMBLOAD1", false, false);
    SUB_ToggleYield();
}
void CMD_THUMBLOAD2(void) {
    Thumbnail("CMD_THUMBLOAD2", true, false);
    SUB_ToggleYield();
}
void CMD_THUMBDISP1(void) {
    Thumbnail("CMD_THUMBDISP1", false, true);
    ScriptYield = 1;
}
void CMD_THUMBDISP2(void) {
    Thumbnail("CMD_THUMBDISP2", true, true);
    ScriptYield = 1;
}
