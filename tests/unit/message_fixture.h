// Helpers of the message window, page and choice tests: the program started
// headless (back buffer, layer cache, glyph device, coverage maps), a pinned
// message font, pieces of one flat colour each, masked message text built
// byte by byte, and scenes run in the scenario context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/disp.h"
#include "graphics/disp_message.h"
#include "graphics/disp_screen.h"
#include "platform/os_gdi.h"
#include "script/sub_message.h"
#include "script_fixture.h"
#include "shell/sys_msgpass.h"
#include "shell_fixture.h"

// Message and name text as the file stores it: masked bytes, the colour
// components unmasked, then the end byte.
class Text {
   public:
    Text() = default;
    explicit Text(const char* plain) { s(plain); }
    Text& s(const char* plain) {
        for (const u8* p = (const u8*)plain; *p; p++) Masked(*p);
        return *this;
    }
    Text& brk() { return Masked(0xFF).Masked(0x01); }
    Text& color(u8 r, u8 g, u8 b) {
        Masked(0xFF).Masked(0x02);
        b_.insert(b_.end(), {0, r, 0, g, 0, b});
        return *this;
    }
    // A red component from variable v.
    Text& colorVarRed(u16 v, u8 g, u8 b) {
        Masked(0xFF).Masked(0x02);
        b_.insert(b_.end(), {1, (u8)(v >> 8), (u8)v, 0, g, 0, b});
        return *this;
    }
    Text& deflt() { return Masked(0xFF).Masked(0x03); }
    Text& name(u8 record) { return Masked(0xFF).Masked((u8)(100 + record)); }
    Text& pair(u8 a, u8 b) { return Masked(a).Masked(b); }
    std::vector<u8> message() const { return Ended(0x00); }
    std::vector<u8> speaker() const { return Ended(0x01); }

   private:
    Text& Masked(u8 b) {
        b_.push_back(b ^ MessageTextMask);
        return *this;
    }
    std::vector<u8> Ended(u8 end) const {
        std::vector<u8> v = b_;
        v.push_back(end ^ MessageTextMask);
        return v;
    }
    std::vector<u8> b_;
};

// The message commands in a scene.
inline Code& Msg(Code& c, const Text& t) { return c.op(0x00).raw(t.message()); }
inline Code& Speaker(Code& c, const Text& name, const Text& t) {
    return c.op(0x01).raw(name.speaker()).op(0x00).raw(t.message());
}
inline Code& WaitPage(Code& c, u16 m) { return c.op(0x03).r16(m); }

class MessageTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        StartWithoutGameThread();
        // What the game thread may have run of the test game's scene (its
        // long wait) before it was stopped is forgotten.
        TimeWait = TimeWaitRec{};
        CurOpcode = PrevOpcode = 0;
        // A new system save file: no message is read yet.
        std::remove((Folder(SaveFolder) + "TALVEK35.SAV").c_str());
        SUB_LoadSystemSave(1);
        // The clock stands still unless a test moves it.
        HL_SetTime(100000);
        NowMs = 100000;
        // The message font, pinned (the test game names a face that does not exist).
        OS_DeleteObject(MessageFont);
        MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                    "ＭＳ ゴシック");
        WindowColor[0] = 0x10;
        WindowColor[1] = 0x20;
        WindowColor[2] = 0x40;
        WindowOpacity = 70;
        SUB_WindowColor();
        TextSpeed = 0;
        SkipUnreadAllowed = 0;
        SUB_FillOpcodeTable();
    }

    // Every piece one flat colour (opaque unless said): pieces[k] of the
    // sheet's order gets 0xFF000000 | (k + 1) << 16 | 0x0080.
    static u32 PieceColor(u32 k) { return 0xFF000000u | (k + 1) << 16 | 0x0080; }
    static void SetPiece(UiPiece& p, u32 w, u32 h, u32 argb) {
        OS_VirtualFree(p.Buffer);
        p.Size = w * h * 4;
        p.Buffer = p.Draw = (u32*)OS_VirtualAlloc(p.Size);
        for (u32 i = 0; i < w * h; i++) p.Buffer[i] = argb;
    }
    void FlatPieces() {
        UiPiece* rects[] = {&NamePlateLeft, &NamePlateMid, &NamePlateExtra, &NamePlateRight, &MsgFrame,
                            &MsgButtonA,    &MsgButtonAHot, &MsgButtonB,    &MsgButtonBHot};
        for (u32 k = 0; k < UIPIECE_COUNT; k++) SetPiece(*rects[k], UiPieceSize[k].Width, UiPieceSize[k].Height, PieceColor(k));
        SetPiece(WaitIconStrip, 8u * FontSize, FontSize, PieceColor(9));
        const ChoiceBarSizeRec &n = ChoiceBarSize[0], &h = ChoiceBarSize[1];
        SetPiece(ChoiceLeft, n.LeftWidth, n.Height, PieceColor(10));
        SetPiece(ChoiceMid, n.MidWidth, n.Height, PieceColor(11));
        SetPiece(ChoiceRight, n.RightWidth, n.Height, PieceColor(12));
        SetPiece(ChoiceHiLeft, h.LeftWidth, h.Height, PieceColor(13));
        SetPiece(ChoiceHiMid, h.MidWidth, h.Height, PieceColor(14));
        SetPiece(ChoiceHiRight, h.RightWidth, h.Height, PieceColor(15));
        SUB_WindowLayout();
    }

    // The back buffer and the layer cache filled with one colour each.
    static void Fill(u32* buffer, u32 color) {
        for (u32 i = 0; i < 640 * 480; i++) buffer[i] = color;
    }
    // Pixel x, y (top-down) of the back buffer or the layer cache.
    static u32 At(const u32* buffer, i32 x, i32 y) { return buffer[(479 - y) * 640 + x]; }
    static u32 Back(i32 x, i32 y) { return At(BackBuffer, x, y) & 0x00FFFFFF; }
    // The rectangles of the back buffer that differ from a copy.
    static std::vector<u32> Snapshot() { return std::vector<u32>(BackBuffer, BackBuffer + 640 * 480); }
    struct Box {
        i32 x0 = 640, y0 = 480, x1 = -1, y1 = -1;
        bool empty() const { return x1 < 0; }
    };
    static Box Changed(const std::vector<u32>& before) {
        Box b;
        for (i32 y = 0; y < 480; y++)
            for (i32 x = 0; x < 640; x++)
                if (At(before.data(), x, y) != At(BackBuffer, x, y)) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }

    // A folder of the program as a path of this system.
    static std::string Folder(const char* f) {
        std::string s = f;
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    }
    // A scene in the scenario context, from its first command.
    void Play(u16 scene, const Code& code) {
        char name[32];
        snprintf(name, sizeof name, "SEEN%04u.TXT", (unsigned)scene);
        WriteBytes(Folder(TxtFolder) + name, code.bytes());
        SceneNumber = scene;
        ScriptPc = 2;
        ASSERT_TRUE(SUB_LoadScene(0));
    }
    // Runs the scenario's commands until n have run or the file is done.
    void Steps(u32 n) {
        for (u32 k = 0; k < n && !ScriptFault && ScriptPc < ScriptLength; k++) SUB_StepContext(0);
        ASSERT_EQ(ScriptFault, 0u);
    }
    void RunAll() { Steps(100000); }

    // The live page's glyph records, from TextStart.
    static const GlyphRec& Cell(u32 i) { return TextGlyphs[TextStart + i]; }
    static u32 PageCells() { return TextEnd - TextStart; }
    // A byte of the system save file.
    static int SaveByte(u32 offset) {
        std::vector<u8> b = ReadBytes(Folder(SaveFolder) + "TALVEK35.SAV");
        return offset < b.size() ? b[offset] : -1;
    }
};
