// Helpers of the layer graphics tests: picture and mask files built byte by
// byte, a game folder with BPX and MSK folders, and the checks of the
// loaders' fatal path.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/disp.h"
#include "platform/os_misc.h"
#include "shell_fixture.h"

// The 16-byte header and the packed data of a picture or mask file.
inline std::vector<u8> BpxFile(u8 mode, u16 w, u16 h, u16 sx, u16 sy, u16 sw, u16 sh,
                               const std::vector<u8>& data = {}) {
    std::vector<u8> f = {'B', 'P', 'X', mode};
    for (u16 v : {w, h, sx, sy, sw, sh}) {
        f.push_back((u8)(v >> 8));
        f.push_back((u8)v);
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// A mode 4 mask whose value at memory row r, column x is value(r, x).
template <typename F>
std::vector<u8> RawMask(F value) {
    std::vector<u8> data(MASK_BYTES);
    for (u32 r = 0; r < MASK_HEIGHT; r++)
        for (u32 x = 0; x < MASK_WIDTH; x++) data[r * MASK_WIDTH + x] = value(r, x);
    return BpxFile(4, 640, 480, 0, 0, 640, 480, data);
}

// A mode 5 mask of one value: escape 0, then runs of 255.
inline std::vector<u8> FlatMask(u8 v) {
    std::vector<u8> data = {0};
    for (u32 left = MASK_BYTES; left; left -= left < 255 ? left : 255)
        data.insert(data.end(), {0, (u8)(left < 255 ? left : 255), v});
    return BpxFile(5, 640, 480, 0, 0, 640, 480, data);
}

// An opaque mode 0 picture of w by h whose pixel i has blue i, green i + 1
// and red i + 2 (low bytes).
inline std::vector<u8> PlainPicture(u16 w, u16 h) {
    u32 n = (u32)w * h;
    std::vector<u8> data(3 * n);
    for (u32 i = 0; i < n; i++) {
        data[i] = (u8)i;
        data[n + i] = (u8)(i + 1);
        data[2 * n + i] = (u8)(i + 2);
    }
    return BpxFile(0, w, h, 0, 0, w, h, data);
}

// A serial image of the layer shown in the slot: frame k is a 2 by 1 mode 3
// part of a 4 by 3 canvas, pixels 0x10 * (k + 1) and that + 1.
inline void SerialFrames(u16 layer, u16 slot, u32 frames) {
    LayerStateRec& l = LayerState[layer];
    const u32 bytes = 16 + 8;
    l.SerialBuffer = (u8*)OS_VirtualAlloc(frames * bytes);
    l.SerialAllocated = 1;
    l.SerialSize = frames * bytes;
    l.SerialBound = 1;
    l.SerialSlot = slot;
    for (u32 k = 0; k < frames; k++) {
        u8* f = l.SerialBuffer + k * bytes;
        std::vector<u8> h = BpxFile(3, 4, 3, 1, 2, 2, 1);
        memcpy(f, h.data(), 16);
        u32 px[2] = {0x10 * (k + 1), 0x10 * (k + 1) + 1};
        memcpy(f + 16, px, 8);
        l.FrameData[k] = f;
        l.FrameHeader[k] = f + 3;
        l.FramePixels[k] = f + 16;
        l.FrameBytes[k] = bytes;
    }
}

// A transition preset of the configuration.
inline void SetPreset(u8 index, u8 type, u32 duration, const char* mask = "", u8 soft = 0) {
    TransitionPresetRec& p = TransitionPreset[index];
    p.Type = type;
    p.Duration = duration;
    p.Soft = soft;
    snprintf(p.MaskName, sizeof p.MaskName, "%s", mask);
}

class DispTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        DISP_FillTables();
        snprintf(GameTitle, sizeof GameTitle, "Title");
        mkdir((dir_ / "BPX").c_str(), 0755);
        mkdir((dir_ / "MSK").c_str(), 0755);
        snprintf(BpxFolder, sizeof BpxFolder, "%s/BPX/", dir_.path.c_str());
        snprintf(MskFolder, sizeof MskFolder, "%s/MSK/", dir_.path.c_str());
    }
    void TearDown() override { DISP_ResetGlobals(); }

    std::string BpxPath(const std::string& name) { return std::string(BpxFolder) + name + ".bpx"; }
    std::string MskPath(const std::string& name) { return std::string(MskFolder) + name + ".msk"; }
    void WritePicture(const std::string& name, const std::vector<u8>& bytes) { WriteBytes(BpxPath(name), bytes); }
    void WriteMask(const std::string& name, const std::vector<u8>& bytes) { WriteBytes(MskPath(name), bytes); }

    void Preset(u8 index, u8 type, u32 duration, const char* mask = "", u8 soft = 0) {
        SetPreset(index, type, duration, mask, soft);
    }

    // The fatal path of a loader: its message with the path, the game title,
    // the quit flags, and WM_CLOSE posted to the main window.
    void ExpectCannotRead(const std::string& routine, const std::string& path) {
        auto boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "ERROR : " + routine + " : " + path + "を読み込めません｡");
        EXPECT_EQ(boxes[0].caption, "Title");
        EXPECT_TRUE(Quitting == 1 && ForcedQuit == 1 && AskBeforeQuit == 0 && PageHasName == 0 && PageHasText == 0);
        OS_MSG m;
        ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
        EXPECT_EQ(m.message, (u32)WM_CLOSE);
        EXPECT_EQ(m.hwnd, MainWnd);
        while (OS_PeekMessage(&m, PM_REMOVE)) {
        }
        Quitting = ForcedQuit = 0;
        AskBeforeQuit = 1;
    }

    // The game thread's picture load of name into layer's other page.
    void LoadOnGameThread(u16 layer, const std::string& name, u8 preset = 0) {
        CurLayer = layer;
        TransPresetIndex = preset;
        snprintf(PathBuffer, sizeof PathBuffer, "%s", BpxPath(name).c_str());
        DISP_LoadBpx();
    }

    ScratchDir dir_;
};
