// The opcode table: every opcode runs CMD_NOP unless a command of its own is
// installed here.
#include "script/sub_flow.h"
#include "script/sub_globals.h"
#include "script/sub_layer.h"
#include "script/sub_message.h"
#include "script/sub_save.h"
#include "script/sub_script.h"
#include "script/sub_sound.h"
#include "script/sub_system.h"
#include "script/sub_vars.h"
#include "script/sub_wait.h"

void CMD_NOP(void) { ScriptYield = 1 - ScriptYield; }

void SUB_FillOpcodeTable(void) {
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
    t[0x133] = CMD_MOVIEWAIT;
    t[0x134] = CMD_MOVIESTOP;
    // The end of a script.
    t[0x05] = CMD_END;
    t[0xFFFF] = CMD_END;
}
