// Helpers of the configuration, folder and system save tests: temporary
// folders, whole files, and a writer of engine configuration images that
// follows the stored layout on its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "test_temp.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"

// Resets the engine's globals, prepares folders and files for a test, and turns a DatFields value
// into the bytes of a configuration image. A test changes the DatFields defaults it cares about,
// BuildDat writes the fields in order through DatBytes, and WriteBytes can put the result on disk.
// RegistryFile works through the process environment, so it must stay alive while the code under
// test looks the registry up.
inline void ResetAllState() {
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    SND_ResetGlobals();
}

// A temporary folder, removed with everything in it.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        path = TEST_MakeTempDir("talvek-test");
    }
    // The object owns the folder, so a copy would remove the same path when it dies; pass it by
    // reference.
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Points the registry at a file of the temporary folder for one test.
struct RegistryFile {
    // Destroyed after the destructor body has run, so the environment no longer names the folder
    // when it is removed.
    ScratchDir dir;
    std::string old;
    // Tells a variable that was unset from one set to an empty string, which old alone cannot.
    bool had;
    RegistryFile() {
        const char* o = getenv("XDG_CONFIG_HOME");
        had = o != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (o) old = o;
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        // Write needs this folder, as ofstream creates a file but no missing parent folders.
        mkdir((dir / "talvek").c_str(), 0755);
    }
    ~RegistryFile() {
        if (had)
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Each call replaces the whole file, header included, so text must hold every key the test
    // needs at once.
    void Write(const std::string& text) {
        std::ofstream out(dir / "talvek/registry.reg", std::ios::trunc);
        out << "Windows Registry Editor Version 5.00\n\n" << text;
    }
};

inline void WriteBytes(const std::string& path, const std::vector<u8>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)data.data(), (std::streamsize)data.size());
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<u8> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for folders as well as files; a link counts only if its target exists.
inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A user-interface sheet that start-up accepts: a fully clear 640x480
// picture (mode 6, which stores no pixels).
inline std::vector<u8> BlankSheet() { return {'B', 'P', 'X', 6, 2, 128, 1, 224, 0, 0, 0, 0, 2, 128, 1, 224}; }

// The message of a missing install key, for the game title.
inline std::string InstallMessage(const char* title) {
    std::string t = "このパソコンでは";
    t += title;
    t += "を実行できません｡\n\n"
         "正しい方法でインストールしていないか､インストールに失敗している恐れがあります｡\n"
         "マニュアルをよく見て､再インストールしてみてください｡";
    return t;
}

// Copies a CP932 string into a fixed field.
template <size_t N>
void SetField(char (&dst)[N], const char* src) {
    // At most N - 1 bytes are copied, so the last one stays 0: with N = 4, "ABCDE" becomes "ABC".
    // The cut counts bytes and can split a two-byte character.
    memset(dst, 0, N);
    strncpy(dst, src, N - 1);
}

// ---- engine configuration images ----------------------------------------------------

struct DatPreset {
    u8 type = 2;
    // Reaches the image only when type is 4.
    std::string mask;
    u32 duration = 500;
    u8 soft = 0;
};

struct DatSnow {
    std::string sprite[3] = {"S0", "S1", "S2"};
    u16 layer[3] = {1, 2, 3}, density[3] = {10, 20, 30};
    u16 fall[6] = {1, 2, 3, 4, 5, 6}, sway[6] = {7, 8, 9, 10, 11, 12};  // min, max per group
    u8 reverse[3] = {0, 0, 0};
    u16 degrees[3] = {90, 90, 90};
    u16 interval[3] = {30, 40, 50};
};

// Every field of the file, in file order; the defaults make a valid file.
struct DatFields {
    std::string tag = "DAT";
    u8 reserved3 = 7;
    std::string gameTitle = "GAME", shortTitle = "SHORT", productKey = "KEY";
    u8 reserved6 = 1;
    u16 reserved7 = 0x0203;
    u8 skipUnread = 1, skipChoices = 0, startupMode = 2, textSpeed = 40, autoSpeed = 60;
    u8 windowColor[3] = {0x10, 0x20, 0x30};
    u8 opacity = 70;
    std::string fontFace = "FACE";
    u8 lines = 3, chars = 26, font = 20;
    u8 rate44k = 1, hasVoice = 0, ducking = 1;
    u16 readFlagBytes = 100, titleScene = 5;
    std::string titleOverlay = "BLACK";
    u8 titleTransition = 2;
    u16 noTitle[10] = {1, 2, 3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::string savePrefix = "SAVE";
    u8 thumbnail = 3;
    u16 saveScene = 9001, loadScene = 9002;
    u16 geometry[100];
    std::string hoverSe = "HOVER", clickSe = "CLICK";
    // BuildDat indexes these and the two colour lists from 0 to 51 unchecked, so a test may change
    // entries but must not shorten them.
    std::vector<std::string> names, colorTexts;
    std::vector<u32> nameColors, colorColors;
    // Written entry by entry with no count in the image, so another size shifts everything behind
    // it; the same holds for snow.
    std::vector<DatPreset> presets = std::vector<DatPreset>(100);
    u8 hasSnowOption = 1, snowAnimation = 1;
    std::vector<DatSnow> snow = std::vector<DatSnow>(100);
    std::vector<std::string> bgmNames;
    std::vector<u32> bgmLoops;
    // Extra bytes after the last field, for an image longer than its layout.
    std::vector<u8> trailing;

    DatFields() {
        // A plausible message window: every derived value fits.
        static const u16 g[100] = {64,  326, 54,  322, 26,  0,   16,  24,  56,  40,  320, 16,  176, 24,  56,
                                   56,  320, 176, 186, 24,  56,  186, 202, 24,  56,  60,  376, 40,  364, 560,
                                   92,  0,   580, 60,  180, 30,  352, 40,  600, 354, 362, 0,   40,  456, 560,
                                   6,   0,   24,  184, 208, 24,  48,  184, 208, 548, 440, 548, 572, 440, 464,
                                   48,  72,  184, 208, 72,  96,  184, 208, 576, 440, 576, 600, 440, 464, 0,
                                   16,  16,  32,  32,  48,  212, 244, 4,   44,  216, 240, 218, 0,   18,  18,
                                   34,  34,  52,  248, 284, 4,   48,  252, 280, 256};
        memcpy(geometry, g, sizeof g);
        for (int i = 0; i < 52; i++) {
            names.push_back("N" + std::to_string(i));
            // The factor stays at or below 52, so no channel carries into the next: the last
            // colour is 0x34689C.
            nameColors.push_back(0x010203u * (u32)(i + 1));
            colorTexts.push_back("C" + std::to_string(i));
            colorColors.push_back(0x00FF0000u | (u32)i);
        }
        for (int i = 0; i < 100; i++) {
            bgmNames.push_back("BGM" + std::to_string(i));
            // From entry 66 on the value exceeds 16 bits (66000), so the upper half of the stored
            // number matters too.
            bgmLoops.push_back(1000u * (u32)i);
        }
    }
};

struct DatBytes {
    std::vector<u8> b;
    // Keeps only the low byte; the wider writers rely on this and shift without masking.
    void U8(u32 v) { b.push_back((u8)v); }
    void BE16(u32 v) {
        U8(v >> 8);
        U8(v);
    }
    // High half first: 500 is stored as 00 00 01 F4.
    void BE32(u32 v) {
        BE16(v >> 16);
        BE16(v);
    }
    // An empty string still takes one byte, its end byte.
    void Str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // Red first, with the top byte dropped: 0x00FF0005 is stored as FF 00 05.
    void RGB(u32 c) {
        U8(c >> 16);
        U8(c >> 8);
        U8(c);
    }
};

// The image holds no offsets or table sizes, so the order of these calls is the layout: moving
// one, or changing its width, displaces every later field.
inline std::vector<u8> BuildDat(const DatFields& s) {
    DatBytes o;
    // The tag goes in without an end byte, unlike the strings written by Str.
    o.b.insert(o.b.end(), s.tag.begin(), s.tag.end());
    o.U8(s.reserved3);
    o.Str(s.gameTitle);
    o.Str(s.shortTitle);
    o.Str(s.productKey);
    o.U8(s.reserved6);
    o.BE16(s.reserved7);
    o.U8(s.skipUnread);
    o.U8(s.skipChoices);
    o.U8(s.startupMode);
    o.U8(s.textSpeed);
    o.U8(s.autoSpeed);
    for (u8 c : s.windowColor) o.U8(c);
    o.U8(s.opacity);
    o.Str(s.fontFace);
    o.U8(s.lines);
    o.U8(s.chars);
    o.U8(s.font);
    o.U8(s.rate44k);
    o.U8(s.hasVoice);
    o.U8(s.ducking);
    o.BE16(s.readFlagBytes);
    o.BE16(s.titleScene);
    o.Str(s.titleOverlay);
    o.U8(s.titleTransition);
    for (u16 v : s.noTitle) o.BE16(v);
    o.Str(s.savePrefix);
    o.U8(s.thumbnail);
    o.BE16(s.saveScene);
    o.BE16(s.loadScene);
    for (u16 v : s.geometry) o.BE16(v);
    o.Str(s.hoverSe);
    o.Str(s.clickSe);
    for (int i = 0; i < 52; i++) {
        o.Str(s.names[i]);
        o.RGB(s.nameColors[i]);
    }
    for (int i = 0; i < 52; i++) {
        o.Str(s.colorTexts[i]);
        o.RGB(s.colorColors[i]);
    }
    for (const DatPreset& p : s.presets) {
        o.U8(p.type);
        // Other types go straight from the type byte to the duration, so a default preset takes 6
        // bytes: 1 + 4 + 1.
        if (p.type == 4) o.Str(p.mask);
        o.BE32(p.duration);
        o.U8(p.soft);
    }
    o.U8(s.hasSnowOption);
    o.U8(s.snowAnimation);
    for (const DatSnow& p : s.snow) {
        for (const std::string& n : p.sprite) o.Str(n);
        for (u16 v : p.layer) o.BE16(v);
        for (u16 v : p.density) o.BE16(v);
        for (u16 v : p.fall) o.BE16(v);
        for (u16 v : p.sway) o.BE16(v);
        // These two arrays alternate group by group, 3 bytes each, while the arrays around them
        // are written whole.
        for (int g = 0; g < 3; g++) {
            o.U8(p.reverse[g]);
            o.BE16(p.degrees[g]);
        }
        for (u16 v : p.interval) o.BE16(v);
    }
    for (int i = 0; i < 100; i++) {
        o.Str(s.bgmNames[i]);
        o.BE32(s.bgmLoops[i]);
    }
    o.b.insert(o.b.end(), s.trailing.begin(), s.trailing.end());
    return o.b;
}

// The configuration failure message, as the system shows it (test_config.cpp).
void ExpectConfigMessage(const std::vector<HL_MessageBoxRecord>& boxes);
