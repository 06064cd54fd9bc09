// Global state of the scenario script machine: declared here, defined once in
// sub_globals.cpp with its initial values (see shared/globals.h).
// SUB_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "shared/globals.h"

#define INTVAR_COUNT 30000
#define STRVAR_COUNT 1000
#define STRVAR_SIZE 128
#define NAME_COUNT 52

// One speaker name: its colour, the name that text inserts and the boxes
// edit, and the configured name that a reset puts back.
struct NameRecord {
    u32 Color;  // 0x00RRGGBB
    char Name[80];
    char DefaultName[80];
};

// A scenario file buffer: grows only.
struct ScriptBuffer {
    u32 Capacity;
    u32 Allocated;
    u8* Block;
};

typedef void (*CMD_Handler)(void);

// The two script contexts (0 the scenario, 1 the system scene) and dispatch.
#define SUB_GLOBALS_CONTEXT(G, A)          \
    G(u32, ScriptPc, 0)                    \
    G(u32, ScriptPc2nd, 0)                 \
    G(u8*, ScriptBase, nullptr)            \
    G(u8*, ScriptBase2nd, nullptr)         \
    G(ScriptBuffer, ScriptFileBuffer, {})  \
    G(ScriptBuffer, ScriptFileBuffer2nd, {}) \
    G(u32, ScriptLength, 0)                \
    G(u32, ScriptLength2nd, 0)             \
    G(u16, SceneNumber, 0)                 \
    G(u16, SceneNumber2nd, 0)              \
    G(u16, CurOpcode, 0)                   \
    G(u16, CurOpcode2nd, 0)                \
    G(u16, PrevOpcode, 0)                  \
    G(u16, PrevOpcode2nd, 0)               \
    G(u16, DestVarIndex, 0)                \
    G(u16, DestVarIndex2nd, 0)             \
    G(u16, DestStrIndex, 0)                \
    G(u16, DestStrIndex2nd, 0)             \
    G(u8, ScriptBusy, 0)                   \
    G(u8, ScriptBusy2nd, 0)                \
    G(u32, MainWait, 0)                    \
    G(u32, SysWait, 0)                     \
    G(u32, ScriptContext, 0)               \
    G(u32, ScriptYield, 1)                 \
    G(u32, SysSceneActive, 0)              \
    G(u32, SysScriptLoaded, 0)             \
    A(CMD_Handler, OpcodeTable, 65536)

// Timed waits, the script timer, mouse waits and tracking, per context.
struct TimeWaitRec {
    u32 Active, Length, Start, NotSkippable;
};
struct TimerWaitRec {
    u32 Active, Length, NotSkippable;
};
struct MouseWaitRec {
    u32 Active;
    u16 X, Y, Button;
    u8 PressButton;
    u16 PressX, PressY;
};
struct MouseTrackRec {
    u32 On;
    u16 X, Y, Buttons, PressX, PressY, PressButton, ReleaseX, ReleaseY, ReleaseButton;
};

#define SUB_GLOBALS_WAITS(G, A)            \
    G(TimeWaitRec, TimeWait, {})           \
    G(TimeWaitRec, TimeWait2nd, {})        \
    G(u32, ScriptTimer, 0)                 \
    G(u32, ScriptTimer2nd, 0)              \
    G(TimerWaitRec, TimerWait, {})         \
    G(TimerWaitRec, TimerWait2nd, {})      \
    G(MouseWaitRec, MouseWait, {})         \
    G(MouseWaitRec, MouseWait2nd, {})      \
    G(MouseTrackRec, MouseTrack, {})       \
    G(MouseTrackRec, MouseTrack2nd, {})    \
    G(u32, NoWaitEffects, 0)               \
    G(u8, NoWaitEffects2nd, 0)

// Message pages and their waits.
#define SUB_GLOBALS_MESSAGE(G, A)        \
    G(u32, PageWait, 0)                  \
    G(u32, PageTimeWait, 0)              \
    G(u32, PageTimeStart, 0)             \
    G(u32, PageTimeLength, 0)            \
    G(u32, AutoDeadline, 0)              \
    G(u32, AutoMode, 0)                  \
    G(u32, MsgTextWait, 0)               \
    G(u32, MsgNoClickWait, 0)            \
    G(u32, PageHasText, 0)               \
    G(u32, PageHasName, 0)               \
    G(u32, MessageWindowShown, 1)        \
    G(u32, MsgScriptShown, 1)            \
    G(u32, MsgAutoClose, 1)              \
    G(u32, NameClosePending, 0)          \
    G(u32, TextClosePending, 0)          \
    G(u32, AutoTimerRestart, 1)          \
    G(u32, TextColor, 0x00FFFFFF)        \
    G(u32, DefaultTextColor, 0x00FFFFFF) \
    G(u32, BaseTextColor, 0x00FFFFFF)    \
    G(u32, PageStartPending, 0)          \
    G(u32, NewPagePending, 0)            \
    G(u32, SpeakerClosed, 0)             \
    G(u16, PageCharCount, 0)             \
    G(u32, AutoTextStart, 0)             \
    G(u32, MsgAlreadyRead, 0)            \
    G(u32, MsgKeepOnPageEnd, 0)

// Saving, loading and the return to the title.  The snapshot holds exactly
// the bytes of a slot file; its buffer grows when a larger thumbnail kind
// needs it.  The slot and overlay names of a load hold the longest prefix
// with a five-digit slot number and the longest string operand.
#define LOAD_SLOT_NAME_SIZE 24
#define LOAD_OVERLAY_NAME_SIZE 128
#define SUB_GLOBALS_LOAD(G, A)                          \
    G(u32, SaveRequest, 0)                              \
    G(u32, LoadRequest, 0)                              \
    G(u32, TitleRequest, 0)                             \
    G(u32, LoadPending, 0)                              \
    G(u32, LoadFinished, 0)                             \
    G(u32, TitlePending, 0)                             \
    G(u32, SnapshotReady, 0)                            \
    G(u8*, SaveSnapshot, nullptr)                       \
    G(u32, SnapshotCapacity, 0)                         \
    G(u32, SnapshotLength, 0)                           \
    G(u32, SnapshotStampOffset, 0)                      \
    G(u32, ScreenFadeStart, 0)                          \
    G(u32, ScreenFadeTime, 0)                           \
    A(char, LoadSlotName, LOAD_SLOT_NAME_SIZE)          \
    A(char, LoadOverlayName, LOAD_OVERLAY_NAME_SIZE)    \
    G(u8, LoadTransition, 0)


// Integer and string variables and the name table.
#define SUB_GLOBALS_VARIABLES(G, A)         \
    A(i32, IntVars, INTVAR_COUNT)           \
    A(char, ScriptStrings, STRVAR_COUNT * STRVAR_SIZE) \
    A(NameRecord, NameTable, NAME_COUNT)

// The user's settings, kept in the system save file.
#define SUB_GLOBALS_SETTINGS(G, A) \
    G(u32, FullScreen, 0)          \
    G(i32, WindowX, 0)             \
    G(i32, WindowY, 0)             \
    G(i32, LoadedWindowX, 0)       \
    G(i32, LoadedWindowY, 0)       \
    G(u32, StartupScreenMode, 0)

// Where each context's file came from (for the broken-file message), the
// flag that the last scene load ended in the quit instead of a file, and the
// flag that the machine has met a broken file and stopped.
#define SCRIPT_PATH_SIZE 288
#define SUB_GLOBALS_LOADER(G, A)           \
    A(char, ScriptPath, SCRIPT_PATH_SIZE)    \
    A(char, ScriptPath2nd, SCRIPT_PATH_SIZE) \
    G(u32, ScriptLoadQuit, 0)                \
    G(u32, ScriptFault, 0)

// The string operand buffer, shared by both contexts (and by the
// configuration reader); every string read overwrites it.
#define ARG_STRING_SIZE 128
#define SUB_GLOBALS_OPERANDS(G, A) \
    A(char, ArgStringBuffer, ARG_STRING_SIZE)

// The return stacks.  Entry 0 is the top; each context uses only its own
// fields of every entry.  A return offset of 0 marks an empty entry (no
// command starts before offset 2).
#define SCRIPT_STACK_DEPTH 128
struct CallStackEntry {
    u32 RetPc;
    u32 RetPc2nd;
};
struct SceneStackEntry {
    u16 Scene;
    u32 Pc;
    u16 Scene2nd;
    u32 Pc2nd;
};
// The two work buffers of the condition command; they only grow.
struct IfExprBufferRec {
    u32 Capacity;
    u8* Work;
    u8* Temp;
};
#define SUB_GLOBALS_FLOW(G, A)                              \
    A(CallStackEntry, ScriptCallStack, SCRIPT_STACK_DEPTH)  \
    A(SceneStackEntry, SceneStack, SCRIPT_STACK_DEPTH)      \
    G(IfExprBufferRec, IfExprBuffer, {})

// The one-byte mask of message and name text in scenario files.  Files are
// written with this value; it never changes at run time.
#define SUB_GLOBALS_TEXT(G, A) \
    G(u8, MessageTextMask, 0xA5)

// The rest of the settings kept in the system save file, the persistent
// variables as the file stores them and the read marks of the loaded scene.
#define GLOBAL_VAR_FIRST 10000
#define GLOBAL_VAR_COUNT 10000
#define GLOBAL_VAR_IMAGE_BYTES (GLOBAL_VAR_COUNT * 4)
#define READ_FLAGS_CAPACITY 65536  // the largest ReadFlagBytes and one
#define SUB_GLOBALS_SYSSAVE(G, A)                      \
    G(u32, SkipUnreadAllowed, 0)                       \
    G(u32, SkipThroughChoices, 0)                      \
    G(u32, SnowAnimation, 1)                           \
    G(u32, TextSpeed, 0)                               \
    G(u32, AutoSpeed, 0)                               \
    G(u32, AutoWait, 0)                                \
    A(u8, WindowColor, 3)                              \
    G(u8, WindowOpacity, 0)                            \
    G(u16, WindowAlpha, 0)                             \
    A(char, MessageFontFace, 128)                      \
    G(u16, BgmVolume, 10000)                           \
    G(u16, SeVolume, 10000)                            \
    G(u16, VoiceVolume, 10000)                         \
    G(u32, VoiceDucking, 0)                            \
    A(u8, GlobalVarImage, GLOBAL_VAR_IMAGE_BYTES)      \
    A(u8, ReadFlags, READ_FLAGS_CAPACITY)

SUB_GLOBALS_CONTEXT(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_WAITS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_VARIABLES(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_SETTINGS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_SYSSAVE(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_MESSAGE(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_LOAD(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_LOADER(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_OPERANDS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_FLOW(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SUB_GLOBALS_TEXT(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// String variable k (0 to 999).
inline char* SUB_String(u32 k) { return &ScriptStrings[k * STRVAR_SIZE]; }
// IntVars[v], or 0 when v is not a variable.
inline i32 SUB_VarValue(u32 v) { return v < INTVAR_COUNT ? IntVars[v] : 0; }

void SUB_ResetGlobals(void);
