// A small fixture for script machine tests: a temporary TXT folder, scenario
// files built byte by byte, and a runner that steps a context the way the
// frame loop does (fetch, then the handler) until its file is done.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "script/sub_condition.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "test_temp.h"

// Scenario bytes: the two header bytes, then what the test appends.
class Code {
   public:
    Code() : b_{0, 0} {}
    Code& op(u16 v) { return r16(v); }
    Code& r8(u8 v) {
        b_.push_back(v);
        return *this;
    }
    Code& r16(u16 v) { return r8((u8)(v >> 8)).r8((u8)v); }
    Code& r32(u32 v) { return r16((u16)(v >> 16)).r16((u16)v); }
    // Tagged operands.
    Code& imm8(u8 v) { return r8(0).r8(v); }
    Code& imm16(u16 v) { return r8(0).r16(v); }
    Code& imm32(u32 v) { return r8(0).r32(v); }
    Code& var(u16 v, u8 tag = 1) { return r8(tag).r16(v); }
    Code& str(const char* s) {
        while (*s) b_.push_back((u8)*s++);
        return r8(0);
    }
    Code& raw(const std::vector<u8>& bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A 4-byte offset filled in with the label's place.
    Code& to(const std::string& label) {
        fix_.push_back({(u32)b_.size(), label});
        return r32(0);
    }
    Code& label(const std::string& name) {
        labels_[name] = (u32)b_.size();
        return *this;
    }
    // Opcode 0x40 with its tokens: {kind, value} pairs, then the end byte.
    Code& cond(const std::vector<std::pair<u8, i32>>& tokens, const std::string& falseLabel) {
        op(0x40).r16((u16)(tokens.size() * COND_TOKEN_SIZE + 1)).to(falseLabel);
        for (auto& t : tokens) r8(t.first).r32((u32)t.second);
        return r8(COND_END);
    }
    // Common commands.
    Code& setvar(u16 v) { return op(0x10).r16(v); }
    Code& movi(i32 k) { return op(0x12).r32((u32)k); }
    Code& addi(i32 k) { return op(0x14).r32((u32)k); }
    Code& jump(const std::string& l) { return op(0x30).to(l); }
    Code& call(const std::string& l) { return op(0x31).to(l); }
    Code& ret() { return op(0x32); }
    u32 here() const { return (u32)b_.size(); }
    u32 at(const std::string& l) const { return labels_.at(l); }
    std::vector<u8> bytes() const {
        std::vector<u8> out = b_;
        for (auto& f : fix_) {
            u32 v = labels_.at(f.second);
            for (int k = 0; k < 4; k++) out[f.first + k] = (u8)(v >> (24 - 8 * k));
        }
        return out;
    }

   private:
    std::vector<u8> b_;
    std::vector<std::pair<u32, std::string>> fix_;
    std::map<std::string, u32> labels_;
};

// Condition tokens.
inline std::pair<u8, i32> TOpen() { return {COND_OPEN, 0}; }
inline std::pair<u8, i32> TClose() { return {COND_CLOSE, 0}; }
inline std::pair<u8, i32> TVar(i32 v) { return {COND_VAR, v}; }
inline std::pair<u8, i32> TConst(i32 v) { return {COND_CONST, v}; }
inline std::pair<u8, i32> TOp(u8 kind) { return {kind, 0}; }

class ScriptTest : public ::testing::Test {
   protected:
    void SetUp() override {
        HL_Reset();
        SYS_ResetGlobals();
        SUB_ResetGlobals();
        dir_ = TEST_MakeTempDir("talvek-script");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(system(("mkdir -p '" + dir_ + "/TXT' '" + dir_ + "/SAV'").c_str()), 0);
        snprintf(TxtFolder, sizeof TxtFolder, "%s/TXT/", dir_.c_str());
        snprintf(SaveFolder, sizeof SaveFolder, "%s/SAV/", dir_.c_str());
        snprintf(GameTitle, sizeof GameTitle, "Title");
        MakeSystemSave();
        SUB_FillOpcodeTable();
    }
    void TearDown() override {
        SUB_ResetGlobals();
        if (!dir_.empty()) (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A clean machine again, in the same folder.
    void Restart() {
        SUB_ResetGlobals();
        SUB_FillOpcodeTable();
        HL_Reset();
        Quitting = ForcedQuit = 0;
        AskBeforeQuit = 1;
        MakeSystemSave();
    }

    // The system save file: every persistent variable holds 0x5A5A5A5A, and
    // the read marks of scene s are MarkByte(s) (scenes below 100).
    static const u32 MarkBytes = 4;
    static u8 MarkByte(u32 scene) { return (u8)(0x10 + scene); }
    void MakeSystemSave() {
        ReadFlagBytes = MarkBytes;
        saveImage_.assign(SUB_SystemSaveSize(), 0);
        memcpy(saveImage_.data(), "SAV", 3);
        memset(&saveImage_[SYSSAVE_VARS_OFFSET], 0x5A, 40000);
        for (u32 s = 0; s < 100; s++) memset(&saveImage_[SYSSAVE_MARKS_OFFSET + s * MarkBytes], MarkByte(s), MarkBytes);
        FILE* f = fopen((dir_ + "/SAV/TALVEK35.SAV").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(saveImage_.data(), 1, saveImage_.size(), f);
        fclose(f);
    }
    std::vector<u8> SaveFile() const {
        std::vector<u8> b(saveImage_.size() + 1);
        FILE* f = fopen((dir_ + "/SAV/TALVEK35.SAV").c_str(), "rb");
        if (!f) return {};
        b.resize(fread(b.data(), 1, b.size(), f));
        fclose(f);
        return b;
    }
    // The persistent variables whose stored value changed: number -> value.
    std::map<u32, i32> WrittenVars() const {
        std::vector<u8> now = SaveFile();
        std::map<u32, i32> out;
        if (now.size() != saveImage_.size()) return {{0, 0}};  // the file itself changed
        for (u32 k = 10000; k < 20000; k++) {
            u32 at = SYSSAVE_VARS_OFFSET + 4 * (k - 10000);
            if (memcmp(&now[at], &saveImage_[at], 4) != 0)
                out[k] = (i32)((u32)now[at] << 24 | (u32)now[at + 1] << 16 | (u32)now[at + 2] << 8 | now[at + 3]);
        }
        return out;
    }

    std::string ScenePath(u16 scene) const {
        char name[32];
        snprintf(name, sizeof name, "SEEN%04u.TXT", (unsigned)scene);
        return dir_ + "/TXT/" + name;
    }
    void WriteScene(u16 scene, const std::vector<u8>& bytes) {
        FILE* f = fopen(ScenePath(scene).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    void WriteScene(u16 scene, const Code& code) { WriteScene(scene, code.bytes()); }
    // The start-up form: scene, program counter 2, the loader until it is done.
    void Load(u32 context, u16 scene) {
        if (context) {
            SceneNumber2nd = scene;
            ScriptPc2nd = 2;
        } else {
            SceneNumber = scene;
            ScriptPc = 2;
        }
        SUB_LoadScene(context);
    }
    u32& Pc(u32 context) { return context ? ScriptPc2nd : ScriptPc; }
    u32 Length(u32 context) { return context ? ScriptLength2nd : ScriptLength; }
    // Steps the context until its counter reaches the end of its file, the
    // machine stops or a quit is requested.  Returns the commands run.
    u32 Run(u32 context, u32 maxSteps = 1000000) {
        u32 n = 0;
        while (n < maxSteps && !ScriptFault && Quitting == 0 && Pc(context) != Length(context)) {
            if (!SUB_StepContext(context)) break;
            n++;
        }
        return n;
    }
    // One step, whatever the counter says.
    u32 Step(u32 context) { return SUB_StepContext(context); }

    // The broken-file message of a context's current file.
    static std::string BrokenText(u32 context);
    // Exactly one broken-file stop happened, for this context.
    void ExpectStopped(u32 context) {
        auto boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, BrokenText(context));
        EXPECT_EQ(boxes[0].caption, "Title");
        EXPECT_EQ(ScriptFault, 1u);
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0) << "no forced quit";
        OS_MSG m;
        ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
        EXPECT_EQ(m.message, WM_CLOSE);
    }

    std::string dir_;
    std::vector<u8> saveImage_;
};
