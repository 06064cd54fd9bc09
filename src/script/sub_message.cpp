// Message, page and choice commands (see sub_message.h).
//
// Text is laid out by its position on the page: the line rules (a
// double-byte character never straddles the end of a display line, hanging
// punctuation keeps the last full cell of a line, the lines after the first
// of a speaker's text are indented) apply at the end of every line, and a
// page holds its display lines whole: what lies past the last line is
// dropped.
#include "script/sub_message.h"

#include <cstring>

#include "graphics/disp_message.h"
#include "script/sub_globals.h"
#include "script/sub_opcodes.h"
#include "script/sub_operand.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shared/cp932.h"
#include "shell/sys_globals.h"
#include "shell/sys_menu.h"

namespace {

// ---- masked text ------------------------------------------------------------------------

enum TokenKind { TOKEN_END, TOKEN_SINGLE, TOKEN_DOUBLE, TOKEN_BREAK, TOKEN_COLOR, TOKEN_DEFAULT, TOKEN_NAME };
struct Token {
    u8 Kind;
    u8 Byte1, Byte2;
    u32 Value;  // the colour, or the name record
};

// Reads the masked text that starts at the program counter of a context and
// ends at the plain byte endByte, whose length SUB_MaskedTextLength has
// found.  The colour components of 0xFF 0x02 are stored unmasked.
struct MaskedText {
    const u8* P;
    u32 N;  // bytes, the end byte included
    u32 I;
    u8 End;
    u8 Plain(u32 k) const { return P[k] ^ MessageTextMask; }
    u32 Component() {
        u8 tag = P[I++];
        if (tag == 0) return P[I++];
        u32 v = (u32)P[I] << 8 | P[I + 1];
        I += 2;
        return (u32)SUB_VarValue(v);
    }
    Token Next() {
        for (;;) {
            if (I >= N) return {TOKEN_END, 0, 0, 0};
            u8 b = Plain(I++);
            if (b == End) return {TOKEN_END, 0, 0, 0};
            if (b != 0xFF) {
                if (CP932_IsLead(b) && I < N && CP932_IsTrail(Plain(I))) return {TOKEN_DOUBLE, b, Plain(I++), 0};
                return {TOKEN_SINGLE, b, 0, 0};
            }
            u8 n = Plain(I++);
            if (n == 0x01 && End == 0x00) return {TOKEN_BREAK, 0, 0, 0};
            if (n == 0x02) {
                u32 r = Component(), g = Component(), bl = Component();
                return {TOKEN_COLOR, 0, 0, r << 16 | g << 8 | bl};
            }
            if (n == 0x03) return {TOKEN_DEFAULT, 0, 0, 0};
            if (n >= 100 && n < 100 + NAME_COUNT) return {TOKEN_NAME, 0, 0, (u32)(n - 100)};
            // Any other pair is skipped.
        }
    }
};

// Takes the masked text at the context's program counter and moves the
// counter past its end byte.  A text that does not end inside the file
// stops the machine.
bool TakeText(u32 context, u8 endByte, MaskedText* t) {
    u32* pc = context ? &ScriptPc2nd : &ScriptPc;
    u32 length = context ? ScriptLength2nd : ScriptLength;
    const u8* base = context ? ScriptBase2nd : ScriptBase;
    u32 n = ScriptFault || *pc < 2 || *pc >= length ? 0 : SUB_MaskedTextLength(base + *pc, length - *pc, endByte);
    if (n == 0) {
        SUB_ScriptFatal(context);
        return false;
    }
    *t = {base + *pc, n, 0, endByte};
    *pc += n;
    return true;
}

// ---- laying out text ------------------------------------------------------------------------

// The full-width space, and the characters that may hang in the last full
// cell of a line (punctuation, closing quotes and brackets, small kana).
bool FullSpace(u8 c1, u8 c2) { return c1 == 0x81 && c2 == 0x40; }
bool Hanging(u8 c1, u8 c2) {
    static const u8 After81[] = {0x5B, 0x60, 0x63, 0x64, 0x66, 0x68, 0x6A, 0x6C, 0x6E, 0x70, 0x72, 0x74, 0x76, 0x78, 0x7A};
    static const u8 After82[] = {0x9F, 0xA1, 0xA3, 0xA5, 0xA7, 0xC1, 0xE1, 0xE3, 0xE5, 0xEC};
    static const u8 After83[] = {0x40, 0x42, 0x44, 0x46, 0x48, 0x62, 0x83, 0x85, 0x87, 0x8E, 0x95, 0x96};
    const u8* set;
    size_t n;
    if (c1 == 0x81) {
        if (c2 >= 0x41 && c2 <= 0x4F) return true;
        set = After81;
        n = sizeof After81;
    } else if (c1 == 0x82) {
        set = After82;
        n = sizeof After82;
    } else if (c1 == 0x83) {
        set = After83;
        n = sizeof After83;
    } else {
        return false;
    }
    return memchr(set, c2, n) != nullptr;
}
bool ClosingBracket(u8 c1, u8 c2) { return c1 == 0x81 && (c2 == 0x6A || c2 == 0x76 || c2 == 0x78); }

// Each character of a name record: single(c) or pair(c1, c2).
template <typename Single, typename Pair>
void EachNameChar(const NameRecord& r, Single single, Pair pair) {
    const u8* s = (const u8*)r.Name;
    for (u32 i = 0, w; i < sizeof r.Name && s[i]; i += w) {
        w = CP932_CharBytes(s, i, sizeof r.Name);
        if (w == 2)
            pair(s[i], s[i + 1]);
        else
            single(s[i]);
    }
}

// The page being laid: records go to TextGlyphs from TextEnd on, up to the
// end of the live page.
struct PageLayout {
    u32 Limit;
    bool Full;
    u32 W;  // half cells per display line

    u32 Position() const { return TextEnd - TextStart; }
    u32 Column() const { return W ? Position() % W : 0; }
    // Lays one record of cells (1 or 2) half cells; false once the page is full.
    bool Lay(u8 kind, u8 b1, u8 b2, u32 cells) {
        if (Full || TextEnd + cells > Limit) {
            Full = true;
            return false;
        }
        for (u32 k = 0; k < cells; k++) TextGlyphs[TextEnd + k] = {kind, TextColor, b1, b2};
        TextEnd += cells;
        return true;
    }
    // A double-byte character with the line rules; fromName: part of a name
    // inserted into the text, which has no hanging set and always indents.
    void Double(u8 c1, u8 c2, bool fromName) {
        if (W < 2) {
            Full = true;
            return;
        }
        // 1. Never across the end of a line.
        if (Column() == W - 1) Lay(GLYPH_BLANK_HALF, 0, 0, 1);
        // 2. To the next line, unless it may hang in the last full cell.
        if (Column() == W - 2 && (fromName || !Hanging(c1, c2))) Lay(GLYPH_BLANK_FULL, 0, 0, 2);
        // 3. A speaker's text is indented after its first line; a full-width
        // space there is the indent itself.
        if (PageHasName && Position() > 0 && Column() == 0) {
            Lay(GLYPH_BLANK_FULL, 0, 0, 2);
            if (!fromName && FullSpace(c1, c2)) return;
        }
        // 4.
        if (FullSpace(c1, c2)) {
            Lay(GLYPH_BLANK_FULL, 0, 0, 2);
            return;
        }
        if (Lay(GLYPH_DOUBLE, c1, c2, 2) && !fromName) PageCharCount++;
        if (!fromName && ClosingBracket(c1, c2)) {
            SpeakerClosed = 1;
            DefaultTextColor = BaseTextColor;
        }
    }
    void Single(u8 c, bool fromName) {
        if (c == 0x20) {
            Lay(GLYPH_BLANK_HALF, 0, 0, 1);
        } else if (Lay(GLYPH_SINGLE, c, 0, 1) && !fromName) {
            PageCharCount++;
        }
    }
    // A line break: filler cells to the end of the line, a whole empty line
    // at its start.
    void Break() {
        u32 n = W ? W - Column() : 0;
        for (u32 k = 0; k < n && Lay(GLYPH_FILLER, 0, 0, 1); k++) {
        }
    }
    void Name(u32 record) {
        EachNameChar(
            NameTable[record], [this](u8 c) { Single(c, true); }, [this](u8 c1, u8 c2) { Double(c1, c2, true); });
    }
};

// The live page starts empty in its slot of the ring.
void StartPageText(void) { TextStart = TextEnd = (u32)PAGE_CELLS_MAX * BacklogIndex; }

void LayMessage(MaskedText* t) {
    u32 cells = (u32)MsgLinesPerPage * MsgLineCells;
    u32 limit = TextStart + (cells < PAGE_CELLS_MAX ? cells : PAGE_CELLS_MAX);
    PageLayout page = {limit < TEXT_GLYPH_COUNT ? limit : TEXT_GLYPH_COUNT, false, MsgLineCells};
    if (TextEnd < TextStart) TextEnd = TextStart;
    for (Token k = t->Next(); k.Kind != TOKEN_END; k = t->Next()) {
        switch (k.Kind) {
            case TOKEN_SINGLE:
                page.Single(k.Byte1, false);
                break;
            case TOKEN_DOUBLE:
                page.Double(k.Byte1, k.Byte2, false);
                break;
            case TOKEN_BREAK:
                page.Break();
                break;
            case TOKEN_COLOR:
                TextColor = k.Value;
                break;
            case TOKEN_DEFAULT:
                TextColor = DefaultTextColor;
                break;
            case TOKEN_NAME:
                page.Name(k.Value);
                break;
        }
    }
}

// The speaker name: one line of at most NAME_PAGE_CELLS cells, no line rules.
struct NameLayout {
    u32 Limit;
    bool Lay(u8 kind, u8 b1, u8 b2, u32 cells, u32 color) {
        if (NameEnd + cells > Limit) {
            Limit = NameEnd;  // full: nothing more fits
            return false;
        }
        for (u32 k = 0; k < cells; k++) NameGlyphs[NameEnd + k] = {kind, color, b1, b2};
        NameEnd += cells;
        return true;
    }
    void Double(u8 c1, u8 c2, u32 color) {
        if (FullSpace(c1, c2))
            Lay(GLYPH_BLANK_FULL, 0, 0, 2, color);
        else
            Lay(GLYPH_DOUBLE, c1, c2, 2, color);
    }
    void Single(u8 c, u32 color) {
        if (c == 0x20)
            Lay(GLYPH_BLANK_HALF, 0, 0, 1, color);
        else
            Lay(GLYPH_SINGLE, c, 0, 1, color);
    }
};

// The plain name text, for the speaker colours; empty when it holds more
// than a colour entry's text can.
void PlainName(MaskedText t, char* out, u32 size) {
    u32 n = 0;
    for (u32 i = 0; i < t.N; i++) {
        u8 b = t.Plain(i);
        if (b == t.End && i == t.N - 1) break;
        if (n + 1 >= size) {
            out[0] = 0;
            return;
        }
        out[n++] = (char)b;
    }
    out[n] = 0;
}

// ---- pages ------------------------------------------------------------------------------

// 1 when message m of the scene is read (a number beyond the marks is not).
u32 IsRead(u32 m) { return m < 8u * ReadFlagBytes && (ReadFlags[m >> 3] >> (m & 7)) & 1; }

// Before the page wait that follows the text: is its message read?  Skip
// mode stops before unread text.
void LookAhead(void) {
    if ((u64)ScriptPc + 4 > ScriptLength) return;
    const u8* p = ScriptBase + ScriptPc;
    u32 op = (u32)p[0] << 8 | p[1];
    if (op == 0x0003 || op == 0x0004) {
        MsgAlreadyRead = IsRead((u32)p[2] << 8 | p[3]);
        if (!MsgAlreadyRead && SkipMode && !SkipUnreadAllowed) SkipMode = 0;
    }
    // The Save and Load items as at a page wait.
    MenuAsPageWait = 1;
    SYS_UpdateSaveLoadMenu();
    MenuAsPageWait = 0;
}

// The message number of a page wait: marked read, written through.
void MarkMessageRead(void) {
    u16 m = SUB_ArgRaw16();
    if (ScriptFault) return;
    if (SUB_SetReadMark(m)) MsgAlreadyRead = 1;
}

// The common part of both page waits after the mark.
void WaitPage(void) {
    PageStartPending = 1;
    PageWait = 1;
    WaitIconLastTime = NowMs - 100;
    if (HoldSkip || SkipMode) {
        SUB_PageNext();
        NameRedraw = 0;
        PageRedraw = 0;
        WindowRedraw = 1;
        TextRedraw = 1;
    } else if (MsgNoClickWait) {
        NameRedraw = 1;
        PageRedraw = 1;
    } else {
        NameRedraw = 0;
        PageRedraw = 0;
        WindowRedraw = 1;
        TextRedraw = 1;
    }
    SYS_UpdateSaveLoadMenu();
}

// A page with text goes into the backlog and an empty one starts.
void NewPage(void) {
    if (!PageHasText || TextCellsDrawn == 0) return;
    SUB_PushPage();
    PageHasName = PageHasText = PageWait = 0;
    WaitIconSaved = 0;
    TextCellsDrawn = 0;
    WindowRedraw = TextRedraw = LayerAnimSticky = 1;
    StartPageText();
    TextColor = DefaultTextColor;
}

// Copies a choice text of the argument buffer, cut to fit on a character
// boundary.
void CopyChoice(char* out) {
    const u8* s = (const u8*)ArgStringBuffer;
    u32 n = 0;
    while (s[n]) {
        u32 w = CP932_CharBytes(s, n, ARG_STRING_SIZE);
        if (n + w > CHOICE_TEXT_SIZE - 1) break;
        n += w;
    }
    memset(out, 0, CHOICE_TEXT_SIZE);
    memcpy(out, s, n);
}

}  // namespace

void CMD_MESSAGE(void) {
    ScriptYield = 1;
    MaskedText t;
    if (ScriptContext) {
        TakeText(1, 0x00, &t);
        return;
    }
    // 1.
    if (AutoTimerRestart) {
        AutoTimerRestart = 0;
        AutoTextStart = NowMs;
    }
    if (NewPagePending) {
        NewPagePending = 0;
        NameClosePending = 1;
        TextCellsDrawn = 0;
    }
    TextClosePending = 0;
    // 2. The page's text starts anew (and so does its rasterising).
    if (PageStartPending) {
        PageStartPending = 0;
        StartPageText();
        TextCellsDrawn = 0;
        TextColor = DefaultTextColor;
        if (SpeakerClosed) {
            PageHasName = 0;
            if (MsgNoClickWait == 0) {
                NameRedraw = 0;
                WindowRedraw = 1;
                PageRedraw = 0;
                TextRedraw = 1;
            } else {
                NameRedraw = 1;
                PageRedraw = 1;
            }
        }
    }
    // 3, 4.
    if (!TakeText(0, 0x00, &t)) return;
    TextRevealTime = NowMs;
    LayMessage(&t);
    // 5.
    PageHasText = 1;
    PageWait = 0;
    if (MsgScriptShown) MsgTextWait = 1;
    DISP_TextRedrawGrid();
    PageRedraw = 1;
    // 6.
    LookAhead();
}

void CMD_NAME(void) {
    ScriptYield = 1;
    MaskedText t;
    if (ScriptContext) {
        if (TakeText(1, 0x01, &t)) SUB_ArgRaw16_2nd();
        if (!ScriptFault) CMD_MESSAGE();
        return;
    }
    // 1.
    if (NewPagePending) {
        NewPagePending = 0;
        TextCellsDrawn = 0;
    }
    NameStart = (u32)BacklogIndex * NAME_PAGE_CELLS;
    TextColor = DefaultTextColor;
    NameClosePending = 0;
    SpeakerClosed = 0;
    // 2.
    if (!TakeText(0, 0x01, &t)) return;
    // 3. The speaker's colour, unless the name is a name record.
    bool record = t.N >= 2 && t.Plain(0) == 0xFF && t.Plain(1) >= 100;
    if (!record) {
        char plain[sizeof NameColorTable[0].Text];
        PlainName(t, plain, sizeof plain);
        for (const NameColorRec& c : NameColorTable)
            if (plain[0] && strcmp(plain, c.Text) == 0) TextColor = DefaultTextColor = c.Color;
    }
    // 4.
    NameEnd = NameStart;
    NameLayout name = {NameStart + NAME_PAGE_CELLS};
    for (Token k = t.Next(); k.Kind != TOKEN_END; k = t.Next()) {
        switch (k.Kind) {
            case TOKEN_SINGLE:
                name.Single(k.Byte1, TextColor);
                break;
            case TOKEN_DOUBLE:
                name.Double(k.Byte1, k.Byte2, TextColor);
                break;
            case TOKEN_COLOR:
                TextColor = k.Value;
                break;
            case TOKEN_DEFAULT:
                TextColor = DefaultTextColor;
                break;
            case TOKEN_NAME: {
                const NameRecord& r = NameTable[k.Value];
                EachNameChar(
                    r, [&](u8 c) { name.Single(c, r.Color); }, [&](u8 c1, u8 c2) { name.Double(c1, c2, r.Color); });
                TextColor = DefaultTextColor = r.Color;
                break;
            }
            default:
                break;
        }
    }
    // 5.
    DISP_TextRedrawLine();
    SUB_ArgRaw16();
    NameCells = NameEnd - NameStart;
    NameWidth = HalfCellWidth * NameCells;
    PageHasName = 1;
    NameRedraw = 1;
    // 6.
    if (!ScriptFault) CMD_MESSAGE();
}

void CMD_PAGEWAIT(void) {
    ScriptYield = 1;
    if (ScriptContext) {
        SUB_ArgRaw16_2nd();
        return;
    }
    MarkMessageRead();
    AutoDeadline = AutoTextStart + AutoWait * PageCharCount;
    AutoTimerRestart = 1;
    WaitPage();
}

void CMD_PAGEWAITTIME(void) {
    ScriptYield = 1;
    if (ScriptContext) {
        SUB_ArgRaw16_2nd();
        SUB_ArgLong2nd();
        return;
    }
    MarkMessageRead();
    PageTimeLength = (u32)SUB_ArgLong();
    PageTimeStart = NowMs;
    PageTimeWait = 1;
    WaitPage();
}

void CMD_WAITCLICK(void) {
    ScriptYield = 1;
    if (ScriptContext)
        SysWait = 1;
    else
        MainWait = 1;
}

void CMD_NEWPAGE(void) {
    ScriptYield = 1;
    if (ScriptContext) return;
    NewPage();
}

void CMD_MSGMODE(void) {
    ScriptYield = 1;
    u8 nowait = SUB_CtxArgByte(), keep = SUB_CtxArgByte();
    if (ScriptContext) return;
    MsgNoClickWait = nowait;
    MsgKeepOnPageEnd = keep;
    if (nowait == 0) {
        WindowRedraw = TextRedraw = LayerAnimSticky = 1;
        NameRedraw = PageRedraw = 0;
    } else {
        NameRedraw = PageRedraw = LayerAnimSticky = 1;
    }
}

void CMD_SELECT(void) {
    ScriptYield = 1;
    u32 ctx = ScriptContext;
    u8 n = ctx ? SUB_ArgRaw8_2nd() : SUB_ArgRaw8();
    u8 pieces = ctx ? SUB_ArgRaw8_2nd() : SUB_ArgRaw8();
    // Every text is read, so that the program counter stays in step; only
    // ten choices are offered.
    char texts[CHOICE_MAX][CHOICE_TEXT_SIZE] = {};
    for (u32 k = 0; k < n && !ScriptFault; k++) {
        if (ctx)
            SUB_ArgString2nd();
        else
            SUB_ArgString();
        if (k < CHOICE_MAX) CopyChoice(texts[k]);
    }
    if (ctx || ScriptFault) return;
    NewPage();
    if (n == 0) return;
    ChoiceCount = n < CHOICE_MAX ? n : CHOICE_MAX;
    ChoiceBarPieces = pieces;
    memcpy(ChoiceText, texts, sizeof texts);
    DISP_SelectMake();
    ChoiceHover = ChoiceUnderCursor = ChoiceHoverPrev = ChoiceKeyHover = CHOICE_NONE;
    ChoiceActive = 1;
    if (SkipThroughChoices == 0) SkipMode = 0;
    SYS_UpdateSaveLoadMenu();
}

void CMD_AUTOCLOSEON(void) {
    ScriptYield = 1;
    if (ScriptContext) return;
    MsgAutoClose = 1;
    LayerAnimSticky = 1;
    if (NewPagePending) {
        NewPagePending = 0;
        NameClosePending = 1;
        TextClosePending = 1;
    }
}

void CMD_AUTOCLOSEOFF(void) {
    ScriptYield = 1;
    if (ScriptContext) return;
    MsgAutoClose = 0;
    LayerAnimSticky = 1;
}

void CMD_MSGWINDOWON(void) {
    if (ScriptContext || MsgScriptShown) return;
    ScriptYield = 1;
    MsgScriptShown = 1;
    if (PageHasText) {
        WindowRedraw = TextRedraw = LayerAnimSticky = 1;
        TextCellsShown = (u16)TextCellsDrawn;
    }
}

void CMD_MSGWINDOWOFF(void) {
    if (ScriptContext || !MsgScriptShown) return;
    ScriptYield = 1;
    MsgScriptShown = 0;
    if (PageHasText) WindowRedraw = TextRedraw = LayerAnimSticky = 1;
}
