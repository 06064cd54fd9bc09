// The opcode table: every opcode runs CMD_NOP unless a command of its own is
// installed here.
#include "script/sub_boxes.h"
#include "script/sub_flow.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_message.h"
#include "script/sub_motion.h"
#include "script/sub_save.h"
#include "script/sub_script.h"
#include "script/sub_serial.h"
#include "script/sub_snow.h"
#include "script/sub_sound.h"
#include "script/sub_system.h"
#include "script/sub_vars.h"
#include "script/sub_wait.h"

// Builds the table that maps a 16-bit opcode to its handler, and holds the yield toggle that
// handlers share. SUB_FillOpcodeTable first points every entry at CMD_NOP and then overwrites
// those that have a command, so it has to run before a handler is looked up. Handlers take no
// arguments and return nothing: they work through global state such as ScriptYield. The toggle
// turns 0 into 1 and 1 into 0, so its result depends on the value it finds, unlike handlers that
// store 1 outright.
void SUB_ToggleYield(void) { ScriptYield = 1 - ScriptYield; }
// Reads no operands, so an opcode left on this handler does not move the script's read position
// itself.
void CMD_NOP(void) { SUB_ToggleYield(); }

void SUB_FillOpcodeTable(void) {
    // This has to come before the assignments below, which it would otherwise wipe out. The
    // counter is wider than 16 bits because it must reach 65536 for the loop to end.
    for (u32 k = 0; k < 65536; k++) OpcodeTable[k] = CMD_NOP;
    CMD_Handler* t = OpcodeTable;

    // Variables and strings.
    t[0x0c] = CMD_CLEARVARS;
    t[0x0d] = CMD_CLEARVARS0;
    t[0x0e] = CMD_CLEARVARS1;
    t[0x0f] = CMD_CLEARVARS2;
    t[0x10] = CMD_SETVAR;
    t[0x11] = CMD_MOVV;
    t[0x12] = CMD_MOVI;
    t[0x13] = CMD_ADDV;
    t[0x14] = CMD_ADDI;
    t[0x15] = CMD_SUBV;
    t[0x16] = CMD_SUBI;
    t[0x17] = CMD_MULV;
    t[0x18] = CMD_MULI;
    t[0x19] = CMD_DIVV;
    t[0x1a] = CMD_DIVI;
    t[0x1b] = CMD_MODV;
    t[0x1c] = CMD_MODI;
    t[0x1d] = CMD_ORV;
    t[0x1e] = CMD_ORI;
    t[0x1f] = CMD_ANDV;
    t[0x20] = CMD_ANDI;
    t[0x21] = CMD_XORV;
    t[0x22] = CMD_XORI;
    t[0x2c] = CMD_RANDOM;
    t[0xb0] = CMD_SETSTR;
    t[0xb1] = CMD_STRCPYV;
    t[0xb2] = CMD_STRSET;
    t[0xb3] = CMD_STRLEN;
    t[0xb4] = CMD_STRCHAR;
    t[0xb5] = CMD_STRCMPV;
    t[0xb6] = CMD_STRCMP;

    // Messages, pages and choices.
    t[0x00] = CMD_MESSAGE;
    t[0x01] = CMD_NAME;
    // 0x02 is not assigned, so it keeps CMD_NOP, as do the other gaps in the numbering.
    t[0x03] = CMD_PAGEWAIT;
    t[0x04] = CMD_PAGEWAITTIME;
    t[0x06] = CMD_WAITCLICK;
    t[0x07] = CMD_NEWPAGE;
    t[0x0b] = CMD_MSGMODE;
    t[0x28] = CMD_SELECT;
    t[0x113] = CMD_AUTOCLOSEON;
    t[0x114] = CMD_AUTOCLOSEOFF;
    t[0x115] = CMD_MSGWINDOWON;
    t[0x116] = CMD_MSGWINDOWOFF;

    // Waits, timers and the mouse.
    t[0x08] = CMD_WAIT;
    t[0x09] = CMD_WAITSKIP;
    t[0x0a] = CMD_NOWAITEFFECT;
    t[0x37] = CMD_GETTIME;
    t[0x38] = CMD_TIMERSTART;
    t[0x39] = CMD_TIMERWAIT;
    t[0x3a] = CMD_TIMERWAITSKIP;
    t[0x3b] = CMD_TIMERGET;
    t[0x3c] = CMD_TIMERADD;
    t[0x48] = CMD_WAITMOUSE;
    t[0x49] = CMD_GETMOUSE;
    t[0x4a] = CMD_MOUSEON;
    t[0x4b] = CMD_MOUSEOFF;

    // Save slots, the save and load screens, loading a save.
    t[0xc0] = CMD_SAVEMENU;
    t[0xc1] = CMD_SAVE;
    t[0xc2] = CMD_LOADMENU;
    t[0xc3] = CMD_LOAD;
    t[0xc4] = CMD_SAVEINFO;
    t[0xc5] = CMD_THUMBLOAD1;
    t[0xc6] = CMD_THUMBLOAD2;
    t[0xc7] = CMD_THUMBDISP1;
    t[0xc8] = CMD_THUMBDISP2;

    // Control flow.
    t[0x30] = CMD_JUMP;
    t[0x31] = CMD_CALL;
    t[0x32] = CMD_RETURN;
    t[0x33] = CMD_SCENECALL;
    t[0x34] = CMD_SCENERETURN;
    t[0x35] = CMD_SCENEJUMP;
    // Inside a group its condition has no operator precedence: ( 2 + 3 * 4 ) is first reduced to (
    // 5 * 4 ) and then to 20.
    t[0x40] = CMD_IF;

    // Layers and transitions.
    t[0x50] = CMD_LAYERNEW;
    t[0x51] = CMD_LAYER3D;
    t[0x52] = CMD_LAYERNEW3D;
    t[0x53] = CMD_LAYERDEL;
    t[0x54] = CMD_LAYERVIEW;
    t[0x58] = CMD_LAYERPOSE;
    t[0x59] = CMD_LAYERVIEWPOSE;
    t[0x5a] = CMD_CLEARALL;
    t[0x5b] = CMD_CLEARLOW;
    t[0x5c] = CMD_CLEARHIGH;
    t[0x60] = CMD_BPX;
    t[0x61] = CMD_BPXPOS;
    t[0x62] = CMD_BPX2;
    t[0x63] = CMD_BPX2POS;
    t[0x68] = CMD_LAYERPIVOT;
    t[0x70] = CMD_UPDATE;
    t[0x71] = CMD_UPDATESNOW;
    t[0x72] = CMD_UPDATEALL;
    t[0x73] = CMD_TRANS;
    t[0x74] = CMD_TRANSNOW;
    t[0x75] = CMD_TRANS2;
    t[0x76] = CMD_TRANS2NOW;
    t[0x77] = CMD_TRANS3;
    t[0x78] = CMD_TRANS3NOW;
    t[0x79] = CMD_SNOWLOAD;
    t[0x7a] = CMD_SNOWSTOP;
    t[0x7b] = CMD_SNOWTRANS;
    t[0x7c] = CMD_SNOWTRANSNOW;
    t[0x7d] = CMD_SNOWTRANS2;
    t[0x7e] = CMD_SNOWTRANS2NOW;

    // Motion, serial images and cel animation.
    t[0x80] = CMD_PAN;
    t[0x81] = CMD_PANNOW;
    t[0x84] = CMD_MOVE3D;
    t[0x85] = CMD_MOVE3DNOW;
    t[0x86] = CMD_ROTATE;
    t[0x87] = CMD_ROTATENOW;
    t[0x88] = CMD_SPIN;
    t[0x89] = CMD_SPINNOW;
    t[0x8a] = CMD_SPINSTOP;
    t[0x8b] = CMD_SPINSTOPNOW;
    t[0x8c] = CMD_ZOOMW;
    t[0x8d] = CMD_ZOOMWNOW;
    t[0x8e] = CMD_ZOOMH;
    t[0x8f] = CMD_ZOOMHNOW;
    t[0x90] = CMD_QUAKE;
    t[0x91] = CMD_QUAKENOW;
    t[0x92] = CMD_SWAY;
    t[0x93] = CMD_SWAYNOW;
    t[0x96] = CMD_KEYFRAMES;
    t[0x97] = CMD_KEYFRAMESNOW;
    t[0x98] = CMD_SERIALBPX;
    t[0x99] = CMD_ANIME;
    t[0x9a] = CMD_ANIMEPLAY;
    t[0x9b] = CMD_ANIMELOOP;
    t[0x9c] = CMD_ANIMELOOPPLAY;
    t[0x9d] = CMD_ANIMESTOP;
    t[0x9e] = CMD_PATH;
    t[0x9f] = CMD_PATHNOW;
    t[0xa0] = CMD_CLIP;
    t[0xa1] = CMD_CLIPOFF;

    // Sound and movies.
    t[0xe0] = CMD_SELOOP;
    t[0xe1] = CMD_SELOOPWAIT;
    t[0xe2] = CMD_SE;
    t[0xe3] = CMD_SEWAIT;
    t[0xe4] = CMD_SESTOP;
    t[0xe5] = CMD_SESTOPALL;
    t[0xe6] = CMD_SELOOPFADE;
    t[0xe7] = CMD_SELOOPWAITFADE;
    t[0xe8] = CMD_SEFADE;
    t[0xe9] = CMD_SEWAITFADE;
    t[0xea] = CMD_SEFADEOUT;
    t[0xeb] = CMD_SEFADEOUTALL;
    t[0xee] = CMD_KOE;
    t[0xef] = CMD_KOEWAIT;
    t[0xf0] = CMD_BGMLOOP;
    t[0xf1] = CMD_BGMLOOPWAIT;
    t[0xf2] = CMD_BGM;
    t[0xf3] = CMD_BGMSTOP;
    t[0xf4] = CMD_BGMSTOPALL;
    t[0xf5] = CMD_BGMLOOPFADE;
    t[0xf6] = CMD_BGMLOOPWAITFADE;
    t[0xf7] = CMD_BGMFADE;
    t[0xf8] = CMD_BGMFADEOUT;
    t[0xf9] = CMD_BGMFADEOUTALL;
    t[0x100] = CMD_BGMSTART;
    t[0x101] = CMD_BGMSTARTALL;
    t[0x104] = CMD_BGMCUE;
    t[0x130] = CMD_MOVIELOOP;
    t[0x131] = CMD_MOVIEWAIT;
    t[0x132] = CMD_MOVIE;
    // Shares its handler with 0x131, so a change to CMD_MOVIEWAIT affects both opcodes.
    t[0x133] = CMD_MOVIEWAIT;
    t[0x134] = CMD_MOVIESTOP;
    // Text-input boxes, skip, drawing and memory.
    t[0x110] = CMD_FREEMEM;
    t[0x120] = CMD_SKIPON;
    // Clears the hold and skip state as well as SkipAllowed, whereas CMD_SKIPON sets only
    // SkipAllowed and so does not bring back a skip that was ended.
    t[0x121] = CMD_SKIPOFF;
    // DrawEnabled is separate from the ScreenLive flag of CMD_UNFREEZE, so turning drawing on does
    // not end a freeze.
    t[0x122] = CMD_DRAWON;
    t[0x123] = CMD_DRAWOFF;
    t[0x124] = CMD_UNFREEZE;
    // Copies the back buffer into LayerCache and marks it valid; CMD_UNFREEZE and CMD_DRAWON mark
    // it invalid again.
    t[0x125] = CMD_FREEZE;
    // Reads all its operands before testing the box number and the context, so a refused call
    // still leaves the stream at the next command.
    t[0x128] = CMD_EDITBOX;
    t[0x129] = CMD_BOXCLOSEALL;
    t[0x12a] = CMD_EDITBOXCLOSE;
    t[0x12b] = CMD_EDITBOXRESETALL;
    t[0x12c] = CMD_EDITBOXRESET;
    // Toggles ScriptYield where the other box commands set it to 1, and makes no request when the
    // variable number is out of range.
    t[0x12d] = CMD_EDITBOXCHECK;
    t[0x12e] = CMD_TEXTBOX;
    t[0x12f] = CMD_TEXTBOXCLOSE;

    // Data sets, install and disc queries, the menu lock and the end of a script.
    t[0x2d] = CMD_CHECKGAME;
    t[0x2e] = CMD_CHECKDISC;
    t[0x36] = CMD_DATASET;
    t[0x111] = CMD_MENUENABLE;
    t[0x112] = CMD_MENUDISABLE;
    t[0x05] = CMD_END;
    // The last index of the table, with the same handler as 0x05.
    t[0xFFFF] = CMD_END;
}
