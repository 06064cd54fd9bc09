// The save slot and loading tests: the program started headless with a
// known back buffer, a fixed local time, a save screen that saves into
// slot 1, and helpers for slot files, scenes and the frame loop.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "message_fixture.h"
#include "script/sub_save.h"

inline const OS_SYSTEMTIME When = {2024, 12, 2, 31, 23, 58, 59, 0};

class Slots : public MessageTest {
   protected:
    void SetUp() override {
        MessageTest::SetUp();
        FlatPieces();
        HL_SetLocalTime(&When);
        // No slot is saved yet.
        for (const std::string& name : SaveFolderFiles())
            if (name.rfind("SAVE", 0) == 0) std::remove((Folder(SaveFolder) + name).c_str());
        // The save screen saves into slot 1 and ends.
        Scene(9001, Code().op(0xc1).imm16(1).op(0x05));
        // A back buffer whose every pixel differs in each channel.
        for (u32 row = 0; row < 480; row++)
            for (u32 x = 0; x < 640; x++)
                BackBuffer[row * 640 + x] = 0x80000000u | (x & 0xFF) << 16 | ((row * 3) & 0xFF) << 8 | ((x + row) & 0xFF);
    }
    void TearDown() override { HL_SetLocalTime(nullptr); }

    static void Kind(u8 code) {
        ThumbnailCode = code;
        SUB_ThumbnailSize(SUB_ThumbnailKind(code), &ThumbnailWidth, &ThumbnailHeight);
        ThumbnailBytes = ThumbnailWidth * ThumbnailHeight * 4;
    }
    void Scene(u16 scene, const Code& c) {
        char name[32];
        snprintf(name, sizeof name, "SEEN%04u.TXT", (unsigned)scene);
        WriteBytes(Folder(TxtFolder) + name, c.bytes());
    }
    static std::string SlotFile(u16 slot) {
        char name[32];
        snprintf(name, sizeof name, "SAVE%04u.SAV", (unsigned)slot);
        return Folder(SaveFolder) + name;
    }
    // The save screen entered and run to its end.
    static void SaveScreen() {
        SUB_SaveSceneEnter();
        for (int k = 0; k < 1000 && SysSceneActive && !Quitting; k++) SUB_StepContext(1);
    }
    // The frame loop until the condition holds (false after 10 s of game time).
    template <typename F>
    static bool Frames(F done) {
        u32 until = NowMs + 10000;
        while (!done()) {
            if ((i32)(NowMs - until) > 0 || Quitting) return false;
            SYS_GameFrame();
        }
        return true;
    }
    static u32 SnapshotResumePc() {
        const u8* p = SaveSnapshot + SnapshotStampOffset + SLOT_STAMP_BYTES + 2;
        return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
    }
    // The files of the save folder.
    static std::vector<std::string> SaveFolderFiles() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Folder(SaveFolder))) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};
