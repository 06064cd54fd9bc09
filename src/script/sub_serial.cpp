// Serial images and cel animation commands.  The frames of a serial image
// are read on the game thread, synchronously: the script goes on only once
// all of them are decoded.  A frame file that cannot be found, read or
// decoded ends the program.
#include "script/sub_serial.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"

namespace {

// The most bytes all frames of one serial image take.
#define SERIAL_BYTES_LIMIT (1u << 30)

typedef char FramePath[LOAD_PATH_SIZE];

// "%s%s.bpx" of the picture folder and a name; a path that does not fit is
// empty, which no file answers to.
void SetFramePath(FramePath path, const char* name) {
    int n = snprintf(path, LOAD_PATH_SIZE, "%s%s.bpx", BpxFolder, name);
    if (n < 0 || n >= LOAD_PATH_SIZE) path[0] = 0;
}

// The fatal path: the message naming the frame's file, the forced quit.
void FrameMissing(const char* path) {
    char text[LOAD_PATH_SIZE + 64];
    // Frame paths are built to fit LOAD_PATH_SIZE.
    snprintf(text, sizeof text, "ERROR : CMD_SERIALBPX : %.*sがありません｡", LOAD_PATH_SIZE - 1, path);
    SYS_Fatal(text);
}

// First pass: the frame's bytes in the serial buffer (its header and its
// decoded pixels) from the file's header alone.  0 when the file cannot be
// opened or its header is not a picture's.
u32 FrameBytesOf(const char* path) {
    if (!DISP_PathInFolder(path, BpxFolder, ".bpx")) return 0;
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return 0;
    u8 head[BPX_HEADER_SIZE + 1];
    u32 done = 0;
    int ok = OS_ReadFile(f, head, sizeof head, &done);
    OS_CloseFile(f);
    if (!ok) return 0;
    // Only the header was read, which is all the check looks at.
    BpxPicture pic;
    if (DISP_CheckPicture(head, done, &pic) != BPX_OK) return 0;
    return pic.PixelCount * 4 + BPX_HEADER_SIZE;
}

// Second pass: the whole file into frame i, which holds bytes.  0 when it
// cannot be read or decoded, or is no longer the picture of the first pass.
u32 DecodeFrame(LayerStateRec& l, u32 i, const char* path, u32 bytes) {
    if (!DISP_PathInFolder(path, BpxFolder, ".bpx")) return 0;
    i64 size = DISP_ReadFile(path, &GameLoadBuffer, &UnpackGameParams);
    if (size < 0) return 0;
    const u8* file = GameLoadBuffer.Data;
    BpxPicture pic;
    if (DISP_CheckPicture(file, (u32)size, &pic) != BPX_OK) return 0;
    if (pic.PixelCount * 4 + BPX_HEADER_SIZE != bytes) return 0;
    memcpy(l.FrameData[i], file, BPX_HEADER_SIZE);
    return DISP_DecodePicture(&UnpackGameParams, file, (u32)size, &pic, l.FramePixels[i]) == BPX_OK;
}

// Frame i begins at p; the frames from i on hold nothing yet.
void FrameAt(LayerStateRec& l, u32 i, u8* p) {
    for (u32 k = i; k < SERIAL_TABLE_SIZE; k++) {
        l.FrameData[k] = l.FrameHeader[k] = l.FramePixels[k] = nullptr;
        l.FrameBytes[k] = 0;
    }
    if (i >= SERIAL_TABLE_SIZE) return;
    l.FrameData[i] = p;
    l.FrameHeader[i] = p ? p + 3 : nullptr;
    l.FramePixels[i] = p ? p + BPX_HEADER_SIZE : nullptr;
}

void SerialImage(void) {
    u16 layer = SUB_LayerOperand();
    i32 x = SUB_CtxArgLong();
    i32 y = SUB_CtxArgLong();
    u16 n = SUB_CtxArgRaw16();
    FramePath paths[SERIAL_FRAMES_MAX];
    for (u32 i = 0; i < n && !ScriptFault; i++) {
        SUB_CtxArgString();
        if (i < SERIAL_FRAMES_MAX) SetFramePath(paths[i], ArgStringBuffer);
    }
    // More frames than the path table holds are refused.
    if (ScriptFault || n > SERIAL_FRAMES_MAX) return;
    // 1, 2.
    DISP_LayerFinish(layer);
    CurSlot = OtherPageSlot;
    ImageSlot[CurSlot].PosX = x;
    ImageSlot[CurSlot].PosY = y;
    // 3.
    u32 bytes[SERIAL_FRAMES_MAX];
    u64 total = 0;
    for (u32 i = 0; i < n; i++) {
        bytes[i] = FrameBytesOf(paths[i]);
        total += bytes[i];
        if (bytes[i] == 0 || total > SERIAL_BYTES_LIMIT) {
            FrameMissing(paths[i]);
            return;
        }
    }
    // 4. A large enough buffer is reused.
    LayerStateRec& l = LayerState[layer];
    l.SerialSlot = CurSlot;
    if (l.SerialSize < total) {
        if (l.SerialAllocated) OS_VirtualFree(l.SerialBuffer);
        l.SerialBuffer = (u8*)OS_VirtualAlloc((size_t)total);
        l.SerialAllocated = l.SerialBuffer ? 1 : 0;
        l.SerialSize = l.SerialBuffer ? (u32)total : 0;
        if (!l.SerialBuffer) {
            FrameAt(l, 0, nullptr);
            FrameMissing(paths[0]);
            return;
        }
    }
    l.SerialBound = 1;
    FrameAt(l, 0, l.SerialBuffer);
    // 5.
    for (u32 i = 0; i < n; i++) {
        l.FrameBytes[i] = bytes[i];
        if (!DecodeFrame(l, i, paths[i], bytes[i])) {
            FrameAt(l, i, nullptr);
            FrameMissing(paths[i]);
            return;
        }
        FrameAt(l, i + 1, l.FrameData[i] + bytes[i]);
    }
}

// A play list: n entries of a frame and an end time, read whole before
// anything is kept.  A list longer than the tables is refused (0).
struct PlayList {
    u32 Count;
    u16 Frame[ANIM_LIST_MAX];
    u32 End[ANIM_LIST_MAX];
};

u32 ReadList(PlayList* list) {
    u16 n = SUB_CtxArgRaw16();
    list->Count = n;
    for (u32 k = 0; k < n && !ScriptFault; k++) {
        // An immediate frame counts from 0, a variable's from 1.
        u8 tag = SUB_CtxArgRaw8();
        u16 v = SUB_CtxArgRaw16();
        u16 frame = tag == 0 ? v : (u16)((u16)SUB_VarValue(v) - 1);
        u32 end = (u32)SUB_CtxArgLong();
        if (k < ANIM_LIST_MAX) {
            list->Frame[k] = frame;
            list->End[k] = end;
        }
    }
    return !ScriptFault && n <= ANIM_LIST_MAX;
}

void TakeList(LayerStateRec& l, const PlayList& list) {
    for (u32 k = 0; k < list.Count; k++) {
        l.AnimFrameList[k] = list.Frame[k];
        l.AnimEndTimes[k] = list.End[k];
    }
    l.AnimEndTimes[list.Count] = ANIM_LIST_END;
}

// 0x99, 0x9b: the list, started by the next commit of the layer.
void ArmList(bool loop) {
    u16 layer = SUB_LayerOperand();
    PlayList list;
    if (!ReadList(&list)) return;
    LayerStateRec& l = LayerState[layer];
    TakeList(l, list);
    if (loop)
        l.AnimLoopStartPending = 1;
    else
        l.AnimStartPending = 1;
}

// 0x9a, 0x9c: the list plays at once, from frame 0 of the serial image in
// the page that is not shown; a transition of the layer brings it in.
void PlayNow(bool loop) {
    u16 layer = SUB_LayerOperand();
    PlayList list;
    if (!ReadList(&list)) return;
    LayerStateRec& l = LayerState[layer];
    TakeList(l, list);
    DISP_LayerFinish(layer);
    DISP_ShowSerialFrame(layer, OtherPageSlot, 0);
    l.TransType = TRANS_CUT;
    l.AnimStartTime = NowMs;
    l.AnimRunning = 1;
    l.AnimLoop = loop ? 1 : 0;
    l.AnimFrame = 0;
}

}  // namespace

void CMD_SERIALBPX(void) {
    SerialImage();
    SUB_ToggleYield();
}

void CMD_ANIME(void) {
    ArmList(false);
    SUB_ToggleYield();
}

void CMD_ANIMEPLAY(void) {
    PlayNow(false);
    ScriptYield = 1;
}

void CMD_ANIMELOOP(void) {
    ArmList(true);
    SUB_ToggleYield();
}

void CMD_ANIMELOOPPLAY(void) {
    PlayNow(true);
    ScriptYield = 1;
}

// The entry that plays now (a one-shot list run out: its last; a looping
// one: its first) stays as the layer's own picture.
void CMD_ANIMESTOP(void) {
    u16 layer = SUB_LayerOperand();
    ScriptYield = 1;
    LayerStateRec& l = LayerState[layer];
    if (ScriptFault || !l.AnimRunning) return;
    u32 n = DISP_AnimListLength(layer);
    u32 k = DISP_AnimEntryAt(layer, n, NowMs - l.AnimStartTime);
    if (k == n) k = l.AnimLoop || n == 0 ? 0 : n - 1;
    // An empty list shows frame 0, as at its start.
    u32 frame = n ? l.AnimFrameList[k] : 0;
    if (DISP_KeepSerialFrame(layer, frame)) DISP_QuadSetup(l.SerialSlot);
    l.AnimRunning = 0;
    l.AnimLoop = 0;
}
