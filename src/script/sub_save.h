// Save slots, the save and load screens, loading a save and the return to
// the title.
//
// A slot file "<SaveFolder><SaveFilePrefix><slot:%04d>.SAV" holds "SAV", the
// thumbnail kind, the thumbnail (bottom-up rows of in-memory pixels), a
// 7-byte date stamp and the scenario context's state (big-endian): scene,
// resume offset, variables 0 to 9999, 2080 reserved bytes and the 128 entries
// of both return stacks.  Slots are written to a temporary file in the same
// folder that is renamed over the old slot, so a failed write never destroys
// a good save.
#pragma once

#include "shared/types.h"

// ---- slot files ------------------------------------------------------------------------------
#define SLOT_HEADER_BYTES 4          // "SAV" and the kind
#define SLOT_STAMP_BYTES 7           // year (2), month, day, hour, minute, second
#define SLOT_STATE_BYTES 43366       // the state block
#define SLOT_RESERVED_BYTES 2080
#define SLOT_FIXED_BYTES 43377       // a slot file without its thumbnail
#define SLOT_KIND_COUNT 6

// The thumbnail kind of a ThumbnailCode: 1 to 5, any other code 0 (a copy of
// the whole screen).
u32 SUB_ThumbnailKind(u32 code);
// Width and height of a kind's thumbnail (kind 0 for any other value).
void SUB_ThumbnailSize(u32 kind, u32* width, u32* height);
// The exact size of a slot file of the kind; 0 for a kind byte no file has.
u32 SUB_SlotFileSize(u32 kind);
// The slot's name, SaveFilePrefix and the slot number ("%s%04d"); 0 when it
// does not fit.
u32 SUB_SlotName(char* out, u32 size, u16 slot);
// The path of a slot name, SaveFolder + name + ".SAV"; 0 when it does not
// fit or the name does not stay inside SaveFolder (the slot then counts as
// missing).
u32 SUB_SlotNamePath(char* out, u32 size, const char* name);
// Both in one.
u32 SUB_SlotPath(char* out, u32 size, u16 slot);
// The thumbnail of the kind from a 640 by 480 bottom-up picture: block
// averages (kinds 1 to 4), sampling (kind 5) or a copy (kind 0).
void SUB_MakeThumbnail(u32 kind, const u32* picture, u32* out);
// Where a save resumes the scenario: at the speaker-name command of a page
// with a name, the message command of a page with text, the destination
// command before a waiting choice, else the program counter.  An offset
// remembered in another scene than the one loaded is not used.
u32 SUB_ResumePc(void);

// What the routines below found in a slot file.
enum SlotResult {
    SLOT_OK,
    SLOT_MISSING,     // it cannot be opened
    SLOT_UNREADABLE,  // its kind byte cannot be read
    SLOT_BROKEN,      // its size is not the size of its kind
    SLOT_SHORT,       // its state cannot be read
};
// A slot's state as the file holds it.
struct SlotStateRec {
    u16 Scene;
    u32 ResumePc;
    i32 Vars[10000];
    u16 StackScene[128];
    u32 StackPc[128];
    u32 RetPc[128];
};
// Opens the slot file at path and checks its kind byte and size (a slot is
// never read half); with state non-null also reads its state block.
u32 SUB_ReadSlot(const char* path, SlotStateRec* state);
// Takes the state block apart (SLOT_STATE_BYTES bytes).
void SUB_ParseSlotState(const u8* block, SlotStateRec* state);
// 1 when the state can be resumed: its scene's file is there and the resume
// offset holds a command inside it, and so does every scene-stack entry in
// its scene; a call-stack entry is 0 (empty) or at least 2.
u32 SUB_CheckSlotState(const SlotStateRec* state);

// ---- the save and load screens -----------------------------------------------------------------
// The frame loop's answer to SaveRequest: the snapshot of the game (its
// thumbnail and state), then the save screen in the system-scene context.
void SUB_SaveSceneEnter(void);
void CMD_SAVEMENU(void);    // 0xc0: SaveRequest = 1
void CMD_SAVE(void);        // 0xc1 w slot: the snapshot into the slot
void CMD_LOADMENU(void);    // 0xc2: the load screen (also the Load menu item)
void CMD_SAVEINFO(void);    // 0xc4 w slot, 7 x R16: exists and the date of a slot
void CMD_THUMBLOAD1(void);  // 0xc5 w slot, i layer, b preset: the thumbnail, for the next commit
void CMD_THUMBLOAD2(void);  // 0xc6 ... placed at l x, l y
void CMD_THUMBDISP1(void);  // 0xc7 as 0xc5, committed at once
void CMD_THUMBDISP2(void);  // 0xc8 as 0xc6, committed at once

// ---- loading and the title ------------------------------------------------------------------------
// 0xc3 w slot, s overlay, b preset: checks the slot and starts the screen
// change of a load (overlay on layer 256 fading in, sounds fading out).
void CMD_LOAD(void);
// Once the fade time has passed: everything reset, the state of the slot
// restored and its scene loaded.  The frame loop runs it while LoadPending.
void SUB_Loading(void);
// The first half of the return to the title (TitleRequest), and the second
// once the fade time has passed (while TitlePending).
void SUB_ReturnTitle(void);
void SUB_TitleLoading(void);
// The overlay fades away into the loaded game (the end of the load screen,
// or a load finished without one).
void SUB_LoadFadeStart(void);
// The end of the system scene (CMD_END in the system-scene context).
void SUB_EndSystemScene(void);
