// Glyphs and the layout of message text: the reduction of a glyph into
// coverage counts, the coverage bytes of the maps, the line rules, the
// escapes, the limits of a page and of a name, and the typewriter.
#include <string>

#include "message_fixture.h"

namespace {

using MessageText = MessageTest;

// ---- the rasteriser --------------------------------------------------------------------

// A synthetic glyph bitmap for each font size: output pixel (r, x) covers
// source rows 2r, 2r + 1 and columns 2x, 2x + 1 of the bottom-up rows; the
// padding of each row is inked and must not count.
class GlyphCounts : public MessageTest, public ::testing::WithParamInterface<u32> {};

TEST_P(GlyphCounts, EachOutputPixelCountsItsFourSourceBits) {
    const u32 f = GetParam(), stride = (2 * f + 31) / 32 * 4;
    FontSize = (u8)f;
    HalfCellWidth = (u8)(f / 2);
    std::vector<u8> bits(stride * 2 * f, 0);
    auto set = [&](u32 row, u32 col) { bits[row * stride + col / 8] |= (u8)(0x80 >> (col % 8)); };
    // Ink order of the four bits of a pair of pairs.
    const u32 order[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
    auto want = [](u32 r, u32 x) { return (r * 3 + x) % 5; };
    for (u32 r = 0; r < f; r++)
        for (u32 x = 0; x < f; x++)
            for (u32 k = 0; k < want(r, x); k++) set(2 * r + order[k][0], 2 * x + order[k][1]);
    for (u32 row = 0; row < 2 * f; row++)
        for (u32 col = 2 * f; col < stride * 8; col++) set(row, col);

    DISP_GlyphCounts(bits.data(), stride, f);
    for (u32 r = 0; r < f; r++)
        for (u32 x = 0; x < f; x++) ASSERT_EQ(GlyphCoverage[r * f + x], want(r, x)) << "double " << r << "," << x;
    // The single form: half as wide, rows of half a cell.
    const u32 h = f / 2;
    DISP_GlyphCounts(bits.data(), stride, h);
    for (u32 r = 0; r < f; r++)
        for (u32 x = 0; x < h; x++) ASSERT_EQ(GlyphCoverage[r * h + x], want(r, x)) << "single " << r << "," << x;
}

INSTANTIATE_TEST_SUITE_P(FontSizes, GlyphCounts, ::testing::Values(16u, 20u, 26u),
                         [](const ::testing::TestParamInfo<u32>& i) { return "Size" + std::to_string(i.param); });

// The text map holds 64 * count - 1 for each count of the glyph (0 for 0),
// in the block of its line, at the byte column of its cell.
TEST_F(MessageText, TheTextMapHoldsCoverageBytesOfTheCounts) {
    Code c;
    Msg(c, Text("ab■"));
    Play(100, c);
    Steps(1);
    ASSERT_EQ(TextCellsDrawn, 4u);
    DISP_SelectGlyphDevice();
    GlyphChar[0] = 0x81;
    GlyphChar[1] = 0xA1;
    SUB_GlyphDouble();
    const u32 f = FontSize, rowBytes = TextCoverageRowBytes;
    const u8* block = TextCoverage + (MsgLinesPerPage - 1) * f * rowBytes;  // line 0
    u32 full = 0;
    for (u32 r = 0; r < f; r++)
        for (u32 x = 0; x < f; x++) {
            u32 count = GlyphCoverage[r * f + x];
            ASSERT_LE(count, 4u);
            ASSERT_EQ(block[r * rowBytes + 2 * HalfCellWidth + x], count ? 64 * count - 1 : 0) << r << "," << x;
            full += count == 4;
        }
    EXPECT_GT(full, f * f / 3) << "the square is much ink";
    // The two single-byte cells before it hold ink of their own.
    u32 ink = 0;
    for (u32 r = 0; r < f; r++)
        for (u32 x = 0; x < 2 * HalfCellWidth; x++) ink += block[r * rowBytes + x] != 0;
    EXPECT_GT(ink, 0u);
}

// ---- the line rules ------------------------------------------------------------------------

struct LineCase {
    const char* label;
    bool speaker;   // the page has a speaker name
    u32 before;     // half-width letters before the character
    const char* ch; // the character (CP932)
    std::vector<std::pair<u32, u8>> cells;  // position, kind
};

class LineRules : public MessageTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRules, LayTheCharacterWhereTheLineAllows) {
    const LineCase& k = GetParam();
    ASSERT_EQ(MsgLineCells, 54) << "26 characters a line";
    std::string text(k.before, 'a');
    text += k.ch;
    text += "b";
    Code c;
    if (k.speaker)
        Speaker(c, Text("ユウ"), Text(text.c_str()));
    else
        Msg(c, Text(text.c_str()));
    Play(100, c);
    Steps(1);
    for (auto [at, kind] : k.cells) EXPECT_EQ(Cell(at).Kind, kind) << "cell " << at;
}

const LineCase LineCases[] = {
    {"StraddlingHalfCellFirst", false, 53, "あ", {{53, GLYPH_BLANK_HALF}, {54, GLYPH_DOUBLE}, {56, GLYPH_SINGLE}}},
    {"LastFullCellPushedOn", false, 52, "あ", {{52, GLYPH_BLANK_FULL}, {54, GLYPH_DOUBLE}, {56, GLYPH_SINGLE}}},
    {"CommaHangs", false, 52, "、", {{52, GLYPH_DOUBLE}, {54, GLYPH_SINGLE}}},
    {"ClosingCornerHangs", false, 52, "」", {{52, GLYPH_DOUBLE}, {54, GLYPH_SINGLE}}},
    {"SmallKanaHangs", false, 52, "ぁ", {{52, GLYPH_DOUBLE}, {54, GLYPH_SINGLE}}},
    {"NoIndentWithoutSpeaker", false, 54, "あ", {{54, GLYPH_DOUBLE}, {56, GLYPH_SINGLE}}},
    {"SpeakerIndentsTheNextLine", true, 54, "あ", {{54, GLYPH_BLANK_FULL}, {56, GLYPH_DOUBLE}, {58, GLYPH_SINGLE}}},
    {"SpaceIsTheIndent", true, 54, "　", {{54, GLYPH_BLANK_FULL}, {56, GLYPH_SINGLE}}},
    {"StraddleThenIndent", true, 53, "あ", {{53, GLYPH_BLANK_HALF}, {54, GLYPH_BLANK_FULL}, {56, GLYPH_DOUBLE}}},
    {"ThirdLineToo", true, 108, "あ", {{108, GLYPH_BLANK_FULL}, {110, GLYPH_DOUBLE}}},
    {"MidLineNothing", true, 20, "あ", {{20, GLYPH_DOUBLE}, {22, GLYPH_SINGLE}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, LineRules, ::testing::ValuesIn(LineCases),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return i.param.label; });

// A name inserted into the text follows the rules without a hanging set and
// indents before a full-width space too; it counts no characters.
TEST_F(MessageText, InsertedNamesHangNothingAndAlwaysIndent) {
    SetField(NameTable[3].Name, "、　");
    Code c;
    Speaker(c, Text("ユウ"), Text(std::string(52, 'a').c_str()).name(3));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(Cell(52).Kind, GLYPH_BLANK_FULL);
    EXPECT_EQ(Cell(54).Kind, GLYPH_BLANK_FULL) << "the indent";
    EXPECT_EQ(Cell(56).Kind, GLYPH_DOUBLE);
    EXPECT_EQ(Cell(56).Byte2, 0x41);
    EXPECT_EQ(Cell(58).Kind, GLYPH_BLANK_FULL) << "the space";
    EXPECT_EQ(PageCells(), 60u);
    EXPECT_EQ(PageCharCount, 52);
}

// ---- escapes ------------------------------------------------------------------------------

TEST_F(MessageText, ColoursBreaksAndNamesInText) {
    DefaultTextColor = 0x00A0A0A0;
    PageStartPending = 1;
    IntVars[20000] = 0x1FF;
    SetField(NameTable[2].Name, "ミナ");
    Code c;
    Msg(c, Text("a").color(0x12, 0x34, 0x80).s("b").colorVarRed(20000, 1, 2).s("c").deflt().s("d").brk().s("e")
               .name(2).s("f"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(Cell(0).Color, 0x00A0A0A0u) << "a page starts in the default colour";
    EXPECT_EQ(Cell(1).Color, 0x00123480u);
    EXPECT_EQ(Cell(2).Color, 0x01FF0102u) << "a variable component is ORed in whole";
    EXPECT_EQ(Cell(3).Color, 0x00A0A0A0u);
    // The break fills the line; the next text starts line 2.
    for (u32 i = 4; i < 54; i++) ASSERT_EQ(Cell(i).Kind, GLYPH_FILLER) << i;
    EXPECT_EQ(Cell(54).Byte1, 'e');
    EXPECT_EQ(Cell(55).Kind, GLYPH_DOUBLE);
    EXPECT_EQ(Cell(55).Byte1, 0x83);
    EXPECT_EQ(Cell(59).Byte1, 'f');
    EXPECT_EQ(PageCharCount, 6) << "the inserted name counts no characters";
}

TEST_F(MessageText, ABreakAtTheStartOfALineLaysAnEmptyLine) {
    Code c;
    Msg(c, Text(std::string(54, 'a').c_str()).brk().s("b"));
    Play(100, c);
    Steps(1);
    for (u32 i = 54; i < 108; i++) ASSERT_EQ(Cell(i).Kind, GLYPH_FILLER) << i;
    EXPECT_EQ(Cell(108).Byte1, 'b');
}

TEST_F(MessageText, AClosingBracketEndsTheSpeakersColour) {
    Code c;
    Msg(c, Text("「あ").color(1, 2, 3).s("」い"));
    DefaultTextColor = 0x00ABCDEF;
    Play(100, c);
    Steps(1);
    EXPECT_EQ(SpeakerClosed, 1u);
    EXPECT_EQ(DefaultTextColor, BaseTextColor);
    EXPECT_EQ(TextColor, 0x00010203u) << "the colour in use stays";
    EXPECT_EQ(Cell(6).Color, 0x00010203u);
}

TEST_F(MessageText, UnknownPairsAndNamesBeyondTheTableAreSkipped) {
    Code c;
    Msg(c, Text("a").pair(0xFF, 50).s("b").pair(0xFF, 152).s("c").pair(0xFF, 0xFE).s("d"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(PageCells(), 4u);
    EXPECT_EQ(Cell(3).Byte1, 'd');
    EXPECT_EQ(ScriptPc, ScriptLength);
}

// ---- names -------------------------------------------------------------------------------

TEST_F(MessageText, SpeakerNamesTakeTheirColourFromTheLastEqualEntry) {
    SetField(NameColorTable[4].Text, "ユウ");
    NameColorTable[4].Color = 0x00111111;
    SetField(NameColorTable[9].Text, "ユウ");
    NameColorTable[9].Color = 0x00222222;
    Code c;
    Speaker(c, Text("ユウ"), Text("「あ"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(NameCells, 4u);
    EXPECT_EQ(NameWidth, 4u * HalfCellWidth);
    EXPECT_EQ(NameGlyphs[NameStart].Color, 0x00222222u);
    EXPECT_EQ(DefaultTextColor, 0x00222222u);
    EXPECT_EQ(Cell(2).Color, 0x00222222u) << "the speaker's text in the speaker's colour";
    EXPECT_EQ(PageHasName, 1u);
    EXPECT_EQ(ScriptPc, ScriptLength) << "the name's message ran with it";
}

// An empty speaker name matches no colour entry, not even the unused ones
// (whose texts are empty): the default colour stays.
TEST_F(MessageText, AnEmptySpeakerNameKeepsTheDefaultColour) {
    DefaultTextColor = 0x00ABCDEF;
    for (NameColorRec& r : NameColorTable) r = NameColorRec{};
    NameColorTable[5].Color = 0x00010101;
    Code c;
    Speaker(c, Text(""), Text("a"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(NameCells, 0u);
    EXPECT_EQ(DefaultTextColor, 0x00ABCDEFu);
    EXPECT_EQ(Cell(0).Color, 0x00ABCDEFu);
}

TEST_F(MessageText, ANameRecordColoursItsCells) {
    SetField(NameTable[1].Name, "アキラ");
    NameTable[1].Color = 0x00FFD0A0;
    SetField(NameColorTable[0].Text, "アキラ");  // never compared for a record
    NameColorTable[0].Color = 0x00010101;
    Code c;
    Speaker(c, Text().name(1), Text("「はい」"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(NameCells, 6u);
    for (u32 i = 0; i < 6; i++) EXPECT_EQ(NameGlyphs[NameStart + i].Color, 0x00FFD0A0u);
    EXPECT_EQ(Cell(0).Color, 0x00FFD0A0u);
    EXPECT_EQ(DefaultTextColor, BaseTextColor) << "the closing bracket";
}

// ---- limits ---------------------------------------------------------------------------------

// Text beyond the last display line and a name beyond 40 cells are
// dropped; the program counter goes past the whole text all the same.
TEST_F(MessageText, PagesAndNamesAreCutAtTheirSize) {
    std::string longText, longName;
    for (int i = 0; i < 300; i++) longText += "あ";
    for (int i = 0; i < 60; i++) longName += "ウ";
    // Sentinels just past the live page's lines, the live slot and the name.
    const u32 lineCells = (u32)MsgLinesPerPage * MsgLineCells;
    TextGlyphs[lineCells] = {0x77, 0, 0, 0};
    TextGlyphs[PAGE_CELLS_MAX] = {0x77, 0, 0, 0};
    NameGlyphs[NAME_PAGE_CELLS] = {0x77, 0, 0, 0};
    Code c;
    Speaker(c, Text(longName.c_str()), Text(longText.c_str()));
    Msg(c, Text("more"));
    Play(100, c);
    Steps(2);
    EXPECT_EQ(ScriptPc, ScriptLength);
    EXPECT_LE(PageCells(), lineCells);
    EXPECT_GE(PageCells(), lineCells - 2);
    EXPECT_EQ(TextGlyphs[lineCells].Kind, 0x77);
    EXPECT_EQ(TextGlyphs[PAGE_CELLS_MAX].Kind, 0x77);
    EXPECT_EQ(NameCells, (u32)NAME_PAGE_CELLS);
    EXPECT_EQ(NameGlyphs[NAME_PAGE_CELLS].Kind, 0x77);
    EXPECT_LE(TextCellsDrawn, lineCells);
}

// A page of three full lines keeps the end of its last line (each line of
// 26 characters takes 54 half cells, more than a third of 2LC = 156), with
// or without a speaker's indents, and a step back into the backlog after
// the next full page shows it whole.
struct FullPageCase {
    const char* label;
    bool speaker;
    const char* first;   // the character the first page repeats
    const char* second;  // and the second
    u32 chars;           // characters a page holds
    u32 lastCell;        // the cell of its last character
};

class FullPages : public MessageTest, public ::testing::WithParamInterface<FullPageCase> {};

TEST_P(FullPages, KeepTheirLastLineAndComeBackWhole) {
    const FullPageCase& k = GetParam();
    ASSERT_EQ(MsgLinesPerPage, 3);
    ASSERT_EQ(MsgLineCells, 54);
    auto page = [&](Code& c, const char* ch, u16 m) {
        std::string text;
        for (int i = 0; i < 200; i++) text += ch;
        if (k.speaker)
            Speaker(c, Text("ユウ"), Text(text.c_str()));
        else
            Msg(c, Text(text.c_str()));
        WaitPage(c, m);
    };
    Code c;
    page(c, k.first, 1);
    page(c, k.second, 2);
    c.op(0x08).imm32(600000);
    Play(100, c);
    // What one page holds: every character of it, the last where it belongs.
    auto check = [&](const char* ch, const char* which) {
        u32 chars = 0, last = 0;
        for (u32 i = 0; i < PageCells(); i++)
            if (Cell(i).Kind == GLYPH_DOUBLE || Cell(i).Kind == GLYPH_SINGLE) {
                EXPECT_EQ(Cell(i).Byte1, (u8)ch[0]) << which << " cell " << i;
                chars++;
                last = i;
                if (Cell(i).Kind == GLYPH_DOUBLE) i++;
            }
        EXPECT_EQ(chars, k.chars) << which;
        EXPECT_EQ(last, k.lastCell) << which;
        EXPECT_EQ(TextCellsDrawn, PageCells()) << which << ": rasterised whole";
    };
    Steps(2);
    check(k.first, "first page");
    EXPECT_EQ(PageCharCount, k.chars);
    SUB_PageNext();
    Steps(2);
    check(k.second, "second page");
    SUB_BacklogBack();
    ASSERT_EQ(BacklogActive, 1u);
    check(k.first, "the first page in the backlog");
}

const FullPageCase FullPageCases[] = {
    {"FullWidth", false, "あ", "い", 78, 158},
    {"FullWidthSpeaker", true, "あ", "い", 76, 158},
    {"HalfWidth", false, "a", "b", 162, 161},
    {"HalfWidthSpeaker", true, "a", "b", 162, 161},
};
INSTANTIATE_TEST_SUITE_P(Cases, FullPages, ::testing::ValuesIn(FullPageCases),
                         [](const ::testing::TestParamInfo<FullPageCase>& i) { return i.param.label; });

// A text that does not end inside the file stops the machine.
TEST_F(MessageText, AnUnendedTextIsABrokenFile) {
    Code c;
    c.op(0x00).raw(Text("abc").message());
    std::vector<u8> b = c.bytes();
    b.pop_back();  // no end byte
    WriteBytes(Folder(TxtFolder) + "SEEN0100.TXT", b);
    SceneNumber = 100;
    ScriptPc = 2;
    SUB_LoadScene(0);
    SUB_StepContext(0);
    EXPECT_EQ(ScriptFault, 1u);
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 1u);
}

// ---- the typewriter ---------------------------------------------------------------------------

TEST_F(MessageText, SpeedZeroShowsThePageAtOnce) {
    TextSpeed = 0;
    Code c;
    Msg(c, Text("あいうa"));
    Play(100, c);
    Steps(1);
    EXPECT_EQ(MsgTextWait, 1u);
    EXPECT_EQ(DISP_DrawMessageText(), 0u);
    EXPECT_EQ(TextCellsShown, 7);
    EXPECT_EQ(MsgTextWait, 0u);
}

// Speed 100: one step when more than 100 ms have passed; a full-width and a
// half-width character take a step each, a run of fillers one step.
TEST_F(MessageText, SpeedHundredRevealsAStepPerHundredMilliseconds) {
    TextSpeed = 100;
    Code c;
    Msg(c, Text("あa").brk().s("b"));
    Play(100, c);
    Steps(1);
    const u32 t0 = NowMs;
    struct Step {
        u32 at;
        u32 shown, result;
    };
    const Step steps[] = {{100, 0, 1}, {101, 2, 1}, {150, 2, 1}, {202, 3, 1}, {303, 54, 1}, {404, 55, 1}, {405, 55, 0}};
    for (const Step& s : steps) {
        NowMs = t0 + s.at;
        EXPECT_EQ(DISP_DrawMessageText(), s.result) << s.at;
        EXPECT_EQ(TextCellsShown, s.shown) << s.at;
        EXPECT_EQ(MsgTextWait, s.shown == 55 ? 0u : 1u) << s.at;
    }
}

// Skipping shows the page whole only when its message is read or skipping
// unread text is allowed.
TEST_F(MessageText, SkippingShowsOnlyReadTextAtOnce) {
    TextSpeed = 100;
    Code c;
    Msg(c, Text("あいう"));
    Play(100, c);
    Steps(1);
    SkipMode = 1;
    NowMs += 1;
    EXPECT_EQ(DISP_DrawMessageText(), 1u);
    EXPECT_EQ(TextCellsShown, 0);
    MsgAlreadyRead = 1;
    EXPECT_EQ(DISP_DrawMessageText(), 0u);
    EXPECT_EQ(TextCellsShown, 6);
}

}  // namespace
