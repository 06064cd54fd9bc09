// The opcode set of scenario files, as data.
#include "script/sub_opcodes.h"

#include <strings.h>

#include "script/sub_globals.h"

// Holds one row per script command and finds the row of an opcode or a name, and it measures
// masked texts, whose size no layout letter gives. The opcode lookup is a binary search, so rows
// must stay in strictly ascending opcode order; a misplaced row can hide itself or its neighbours.
// The name lookup walks from the top, so of two rows with one name the lower opcode wins. Both
// lookups return pointers into this constant table, valid for the whole run and not to be freed.
// The functions keep no state between calls.
const SUB_OpcodeInfo SUB_Opcodes[] = {
    {0x0000, "MESSAGE", "m", YIELD_ONE},
    {0x0001, "NAME", "n", YIELD_ONE},
    {0x0003, "PAGEWAIT", "2", YIELD_ONE},
    {0x0004, "PAGEWAITTIME", "2l", YIELD_ONE},
    {0x0005, "END", "", YIELD_ONE},
    {0x0006, "WAITCLICK", "", YIELD_ONE},
    {0x0007, "NEWPAGE", "", YIELD_ONE},
    {0x0008, "WAIT", "l", YIELD_ONE},
    {0x0009, "WAITSKIP", "l", YIELD_ONE},
    {0x000A, "NOWAITEFFECT", "bb", YIELD_ONE},
    {0x000B, "MSGMODE", "bb", YIELD_ONE},
    {0x000C, "CLEARVARS", "", YIELD_ZERO},
    {0x000D, "CLEARVARS0", "", YIELD_ZERO},
    {0x000E, "CLEARVARS1", "", YIELD_ZERO},
    {0x000F, "CLEARVARS2", "", YIELD_ZERO},
    {0x0010, "SETVAR", "2", YIELD_ZERO},
    {0x0011, "MOVV", "2", YIELD_ZERO},
    {0x0012, "MOVI", "4", YIELD_ZERO},
    {0x0013, "ADDV", "2", YIELD_ZERO},
    {0x0014, "ADDI", "4", YIELD_ZERO},
    {0x0015, "SUBV", "2", YIELD_ZERO},
    {0x0016, "SUBI", "4", YIELD_ZERO},
    {0x0017, "MULV", "2", YIELD_ZERO},
    {0x0018, "MULI", "4", YIELD_ZERO},
    {0x0019, "DIVV", "2", YIELD_ZERO},
    {0x001A, "DIVI", "4", YIELD_ZERO},
    {0x001B, "MODV", "2", YIELD_ZERO},
    {0x001C, "MODI", "4", YIELD_ZERO},
    {0x001D, "ORV", "2", YIELD_ZERO},
    {0x001E, "ORI", "4", YIELD_ZERO},
    {0x001F, "ANDV", "2", YIELD_ZERO},
    {0x0020, "ANDI", "4", YIELD_ZERO},
    {0x0021, "XORV", "2", YIELD_ZERO},
    {0x0022, "XORI", "4", YIELD_ZERO},
    {0x0028, "SELECT", "#1[s]", YIELD_ONE},
    {0x002C, "RANDOM", "w", YIELD_ZERO},
    {0x002D, "CHECKGAME", "b", YIELD_TOGGLE},
    {0x002E, "CHECKDISC", "b", YIELD_TOGGLE},
    {0x0030, "JUMP", "j", YIELD_TOGGLE},
    {0x0031, "CALL", "j", YIELD_TOGGLE},
    {0x0032, "RETURN", "", YIELD_TOGGLE},
    {0x0033, "SCENECALL", "w", YIELD_TOGGLE},
    {0x0034, "SCENERETURN", "", YIELD_TOGGLE},
    {0x0035, "SCENEJUMP", "w", YIELD_TOGGLE},
    {0x0036, "DATASET", "b", YIELD_TOGGLE},
    {0x0037, "GETTIME", "222", YIELD_TOGGLE},
    {0x0038, "TIMERSTART", "", YIELD_TOGGLE},
    {0x0039, "TIMERWAIT", "l", YIELD_TOGGLE},
    {0x003A, "TIMERWAITSKIP", "l", YIELD_TOGGLE},
    {0x003B, "TIMERGET", "", YIELD_TOGGLE},
    {0x003C, "TIMERADD", "l", YIELD_TOGGLE},
    {0x0040, "IF", "c", YIELD_ZERO},
    {0x0048, "WAITMOUSE", "222", YIELD_TOGGLE},
    {0x0049, "GETMOUSE", "222", YIELD_TOGGLE},
    {0x004A, "MOUSEON", "222222222", YIELD_TOGGLE},
    {0x004B, "MOUSEOFF", "", YIELD_TOGGLE},
    {0x0050, "LAYERNEW", "ill", YIELD_ONE},
    {0x0051, "LAYER3D", "illllb", YIELD_ONE},
    {0x0052, "LAYERNEW3D", "illllllb", YIELD_ONE},
    {0x0053, "LAYERDEL", "i", YIELD_ONE},
    {0x0054, "LAYERVIEW", "ill", YIELD_ONE},
    {0x0058, "LAYERPOSE", "illlhhh", YIELD_ONE},
    {0x0059, "LAYERVIEWPOSE", "illlllhhh", YIELD_ONE},
    {0x005A, "CLEARALL", "", YIELD_ONE},
    {0x005B, "CLEARLOW", "", YIELD_ONE},
    {0x005C, "CLEARHIGH", "", YIELD_ONE},
    {0x0060, "BPX", "isb", YIELD_TOGGLE},
    {0x0061, "BPXPOS", "isllb", YIELD_TOGGLE},
    {0x0062, "BPX2", "isb", YIELD_ONE},
    {0x0063, "BPX2POS", "isllb", YIELD_ONE},
    {0x0068, "LAYERPIVOT", "ill", YIELD_ONE},
    {0x0070, "UPDATE", "#[1]", YIELD_ONE},
    {0x0071, "UPDATESNOW", "#[1]111", YIELD_ONE},
    {0x0072, "UPDATEALL", "", YIELD_ONE},
    {0x0073, "TRANS", "ib", YIELD_TOGGLE},
    {0x0074, "TRANSNOW", "ib", YIELD_ONE},
    {0x0075, "TRANS2", "ib", YIELD_TOGGLE},
    {0x0076, "TRANS2NOW", "ib", YIELD_ONE},
    {0x0077, "TRANS3", "ib", YIELD_TOGGLE},
    {0x0078, "TRANS3NOW", "ib", YIELD_ONE},
    {0x0079, "SNOWLOAD", "b", YIELD_TOGGLE},
    {0x007A, "SNOWSTOP", "", YIELD_TOGGLE},
    {0x007B, "SNOWTRANS", "ib", YIELD_TOGGLE},
    {0x007C, "SNOWTRANSNOW", "ib", YIELD_ONE},
    {0x007D, "SNOWTRANS2", "ib", YIELD_TOGGLE},
    {0x007E, "SNOWTRANS2NOW", "ib", YIELD_ONE},
    {0x0080, "PAN", "illl", YIELD_TOGGLE},
    {0x0081, "PANNOW", "illl", YIELD_ONE},
    {0x0084, "MOVE3D", "illllll", YIELD_TOGGLE},
    {0x0085, "MOVE3DNOW", "illllll", YIELD_ONE},
    {0x0086, "ROTATE", "i1hl1hl1hl", YIELD_TOGGLE},
    {0x0087, "ROTATENOW", "i1hl1hl1hl", YIELD_ONE},
    {0x0088, "SPIN", "i1hl1hl1hl", YIELD_TOGGLE},
    {0x0089, "SPINNOW", "i1hl1hl1hl", YIELD_ONE},
    {0x008A, "SPINSTOP", "i", YIELD_TOGGLE},
    {0x008B, "SPINSTOPNOW", "i", YIELD_ONE},
    {0x008C, "ZOOMW", "ill", YIELD_TOGGLE},
    {0x008D, "ZOOMWNOW", "ill", YIELD_ONE},
    {0x008E, "ZOOMH", "ill", YIELD_TOGGLE},
    {0x008F, "ZOOMHNOW", "ill", YIELD_ONE},
    {0x0090, "QUAKE", "illllll", YIELD_TOGGLE},
    {0x0091, "QUAKENOW", "illllll", YIELD_ONE},
    {0x0092, "SWAY", "illlllllll", YIELD_TOGGLE},
    {0x0093, "SWAYNOW", "illlllllll", YIELD_ONE},
    {0x0096, "KEYFRAMES", "i1#[lll1h1h1hl]", YIELD_TOGGLE},
    {0x0097, "KEYFRAMESNOW", "i1#[lll1h1h1hl]", YIELD_ONE},
    {0x0098, "SERIALBPX", "ill%[s]", YIELD_TOGGLE},
    {0x0099, "ANIME", "i%[wl]", YIELD_TOGGLE},
    {0x009A, "ANIMEPLAY", "i%[wl]", YIELD_ONE},
    {0x009B, "ANIMELOOP", "i%[wl]", YIELD_TOGGLE},
    {0x009C, "ANIMELOOPPLAY", "i%[wl]", YIELD_ONE},
    {0x009D, "ANIMESTOP", "i", YIELD_ONE},
    {0x009E, "PATH", "i1#[lll]", YIELD_TOGGLE},
    {0x009F, "PATHNOW", "i1#[lll]", YIELD_ONE},
    {0x00A0, "CLIP", "illll", YIELD_ONE},
    {0x00A1, "CLIPOFF", "i", YIELD_ONE},
    {0x00B0, "SETSTR", "2", YIELD_TOGGLE},
    {0x00B1, "STRCPYV", "2", YIELD_TOGGLE},
    {0x00B2, "STRSET", "s", YIELD_TOGGLE},
    {0x00B3, "STRLEN", "w", YIELD_TOGGLE},
    {0x00B4, "STRCHAR", "wi", YIELD_TOGGLE},
    {0x00B5, "STRCMPV", "ww", YIELD_TOGGLE},
    {0x00B6, "STRCMP", "ws", YIELD_TOGGLE},
    {0x00C0, "SAVEMENU", "", YIELD_TOGGLE},
    {0x00C1, "SAVE", "w", YIELD_TOGGLE},
    {0x00C2, "LOADMENU", "", YIELD_TOGGLE},
    {0x00C3, "LOAD", "wsb", YIELD_TOGGLE},
    {0x00C4, "SAVEINFO", "w2222222", YIELD_TOGGLE},
    {0x00C5, "THUMBLOAD1", "wib", YIELD_TOGGLE},
    {0x00C6, "THUMBLOAD2", "willb", YIELD_TOGGLE},
    {0x00C7, "THUMBDISP1", "wib", YIELD_ONE},
    {0x00C8, "THUMBDISP2", "willb", YIELD_ONE},
    {0x00E0, "SELOOP", "si", YIELD_TOGGLE},
    {0x00E1, "SELOOPWAIT", "si", YIELD_TOGGLE},
    {0x00E2, "SE", "si", YIELD_TOGGLE},
    {0x00E3, "SEWAIT", "si", YIELD_TOGGLE},
    {0x00E4, "SESTOP", "i", YIELD_TOGGLE},
    {0x00E5, "SESTOPALL", "", YIELD_TOGGLE},
    {0x00E6, "SELOOPFADE", "sil", YIELD_TOGGLE},
    {0x00E7, "SELOOPWAITFADE", "sil", YIELD_TOGGLE},
    {0x00E8, "SEFADE", "sil", YIELD_TOGGLE},
    {0x00E9, "SEWAITFADE", "sil", YIELD_TOGGLE},
    {0x00EA, "SEFADEOUT", "il", YIELD_TOGGLE},
    {0x00EB, "SEFADEOUTALL", "l", YIELD_TOGGLE},
    {0x00EE, "KOE", "si", YIELD_TOGGLE},
    {0x00EF, "KOEWAIT", "si", YIELD_TOGGLE},
    {0x00F0, "BGMLOOP", "bi", YIELD_TOGGLE},
    {0x00F1, "BGMLOOPWAIT", "bi", YIELD_TOGGLE},
    {0x00F2, "BGM", "bi", YIELD_TOGGLE},
    {0x00F3, "BGMSTOP", "i", YIELD_TOGGLE},
    {0x00F4, "BGMSTOPALL", "", YIELD_TOGGLE},
    {0x00F5, "BGMLOOPFADE", "bil", YIELD_TOGGLE},
    {0x00F6, "BGMLOOPWAITFADE", "bil", YIELD_TOGGLE},
    {0x00F7, "BGMFADE", "bil", YIELD_TOGGLE},
    {0x00F8, "BGMFADEOUT", "il", YIELD_TOGGLE},
    {0x00F9, "BGMFADEOUTALL", "l", YIELD_TOGGLE},
    {0x0100, "BGMSTART", "i", YIELD_TOGGLE},
    {0x0101, "BGMSTARTALL", "", YIELD_TOGGLE},
    {0x0104, "BGMCUE", "bi", YIELD_TOGGLE},
    {0x0110, "FREEMEM", "", YIELD_TOGGLE},
    {0x0111, "MENUENABLE", "", YIELD_TOGGLE},
    {0x0112, "MENUDISABLE", "", YIELD_TOGGLE},
    {0x0113, "AUTOCLOSEON", "", YIELD_ONE},
    {0x0114, "AUTOCLOSEOFF", "", YIELD_ONE},
    {0x0115, "MSGWINDOWON", "", YIELD_WINDOW},
    {0x0116, "MSGWINDOWOFF", "", YIELD_WINDOW},
    {0x0120, "SKIPON", "", YIELD_TOGGLE},
    {0x0121, "SKIPOFF", "", YIELD_TOGGLE},
    {0x0122, "DRAWON", "", YIELD_ONE},
    {0x0123, "DRAWOFF", "", YIELD_ONE},
    {0x0124, "UNFREEZE", "", YIELD_ONE},
    {0x0125, "FREEZE", "", YIELD_TOGGLE},
    {0x0128, "EDITBOX", "b1wwww", YIELD_ONE},
    {0x0129, "BOXCLOSEALL", "", YIELD_ONE},
    {0x012A, "EDITBOXCLOSE", "b", YIELD_ONE},
    {0x012B, "EDITBOXRESETALL", "", YIELD_ONE},
    {0x012C, "EDITBOXRESET", "b", YIELD_ONE},
    {0x012D, "EDITBOXCHECK", "b2", YIELD_TOGGLE},
    {0x012E, "TEXTBOX", "b1wwww", YIELD_ONE},
    {0x012F, "TEXTBOXCLOSE", "b", YIELD_ONE},
    {0x0130, "MOVIELOOP", "s", YIELD_KEEP},
    {0x0131, "MOVIEWAIT", "s", YIELD_KEEP},
    {0x0132, "MOVIE", "s", YIELD_KEEP},
    {0x0133, "MOVIEWAIT", "s", YIELD_KEEP},
    {0x0134, "MOVIESTOP", "", YIELD_KEEP},
    {0xFFFF, "END", "", YIELD_ONE},
};

// Computed here because the header declares the array without a bound, so sizeof works only after
// this initializer. A new row is counted without further edits. The header's extern declaration
// gives this const external linkage; a namespace-scope const would otherwise be private to its
// source file.
const u32 SUB_OpcodeCount = sizeof(SUB_Opcodes) / sizeof(SUB_Opcodes[0]);

// Finds the first row whose opcode is not below the wanted one, then checks that it is an exact
// match. Gaps in the numbering, such as 0x0002, therefore end in null and not in a neighbouring
// row, so callers must test the result.
const SUB_OpcodeInfo* SUB_FindOpcode(u16 opcode) {
    // The range still to be searched is lo up to but not including hi: rows before lo are below
    // the opcode, rows from hi on are equal or above.
    u32 lo = 0, hi = SUB_OpcodeCount;
    while (lo < hi) {
        u32 mid = (lo + hi) / 2;
        if (SUB_Opcodes[mid].Opcode < opcode) {
            lo = mid + 1;
        } else {
            // mid itself may be the match, so it becomes the excluded end and is not skipped past.
            // The range still shrinks, because mid is less than hi whenever lo is.
            hi = mid;
        }
    }
    // For 0x0002 the search stops at index 2, which holds 0x0003, so the result is null; for
    // 0x0003 it stops at the same index and returns that row. The bound is tested first so that no
    // row past the end is read, which would matter if the closing 0xFFFF row were removed.
    return lo < SUB_OpcodeCount && SUB_Opcodes[lo].Opcode == opcode ? &SUB_Opcodes[lo] : nullptr;
}

// A linear walk, since the rows are sorted by opcode and not by name. "end" gives the row of
// 0x0005, not 0xFFFF, and "MOVIEWAIT" gives 0x0131, not 0x0133. name must not be null, because
// strcasecmp reads it at once.
const SUB_OpcodeInfo* SUB_FindOpcodeName(const char* name) {
    for (u32 k = 0; k < SUB_OpcodeCount; k++)
        if (!strcasecmp(SUB_Opcodes[k].Name, name)) return &SUB_Opcodes[k];
    return nullptr;
}

// Walks the text one unit at a time, a unit being a single byte, a 0xFF pair, or a 0xFF 0x02 pair
// with its colour data. Searching for the raw end byte alone would stop too early, since the same
// value may occur inside a pair or a colour. Nothing is written, and the masked bytes stay as they
// are.
u32 SUB_MaskedTextLength(const u8* p, u32 avail, u8 endByte) {
    u32 i = 0;
    for (;;) {
        // Tested before every unit, so an empty range or a text cut off between units gives 0. A
        // real result is at least 1, because it counts the end byte, so 0 cannot be mistaken for a
        // length.
        if (i >= avail) return 0;
        u8 b = p[i++] ^ MessageTextMask;
        // i has already moved past the end byte, so it is the full length: two ordinary characters
        // and the end byte give 3.
        if (b == endByte) return i;
        if (b != 0xFF) continue;
        if (i >= avail) return 0;
        // The second byte of the pair is consumed without comparing it to endByte, so a plain 0x00
        // or 0x01 here does not end the text.
        u8 n = p[i++] ^ MessageTextMask;
        if (n != 0x02) continue;
        // The components vary in size, so each has to be stepped over by its own tag. With tags 0,
        // 0 and 1 they take 2 + 2 + 3 = 7 bytes, 9 with the pair before them.
        for (int k = 0; k < 3; k++) {
            if (i >= avail) return 0;
            // The tag is tested raw, without the mask; unmasking it would choose the wrong width
            // and put the rest of the walk out of step.
            u32 w = p[i++] ? 2 : 1;
            // i is at most avail here, so the unsigned subtraction cannot wrap. A value that ends
            // exactly at avail passes, and the missing end byte is then caught at the top of the
            // outer loop.
            if (avail - i < w) return 0;
            i += w;
        }
    }
}
