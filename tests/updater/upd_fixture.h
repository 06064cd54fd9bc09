// Fixtures of the installer's tests: update files built in memory, an
// install folder with its own registry file under a temporary folder, and a
// snapshot of a folder tree for "nothing changed" checks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_registry.h"
#include "updater/upd_main.h"

namespace fs = std::filesystem;

struct TestEntry {
    std::string name;
    std::string data;
};

// A parameterised case's name from its label: letters and digits, the rest '_'.
struct UpdCaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string s = info.param.label;
        for (char& ch : s)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return s;
    }
};

inline void PutLe32(std::vector<u8>* out, u32 v) {
    for (int i = 0; i < 4; i++) out->push_back((u8)(v >> (8 * i)));
}

inline void PutText(std::vector<u8>* out, const std::string& text) {
    std::vector<u8> field(UPD_FIELD_SIZE, 0);
    memcpy(field.data(), text.data(), std::min(text.size(), (size_t)UPD_FIELD_SIZE));
    out->insert(out->end(), field.begin(), field.end());
}

// A 320 x 240 24-bit bottom-up picture: the upper half (as shown) `top`, the
// lower half `bottom` (0xRRGGBB).
inline std::vector<u8> TestPicture(u32 top, u32 bottom) {
    const u32 w = 320, h = 240, stride = w * 3;
    std::vector<u8> p(40 + stride * h, 0);
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = (i32)w;
    hd.biHeight = (i32)h;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    memcpy(p.data(), &hd, 40);
    for (u32 row = 0; row < h; row++) {  // memory rows: the first is the bottom one
        u32 c = row < h / 2 ? bottom : top;
        for (u32 x = 0; x < w; x++) {
            u8* px = p.data() + 40 + row * stride + x * 3;
            px[0] = (u8)c;
            px[1] = (u8)(c >> 8);
            px[2] = (u8)(c >> 16);
        }
    }
    return p;
}

// A DIB in one of its forms.  Masks (red, green, blue) are written for
// bit fields: after a 40-byte header, or inside a larger one.
struct DibForm {
    u16 bits;
    u32 compression = BI_RGB;
    u32 headerSize = 40;
    u32 masks[3] = {0, 0, 0};
    u32 coloursUsed = 0;
    bool topDown = false;
};

// A packed DIB of w x h pixels whose pixel at (x, y counted from the top)
// is colourAt(x, y) (0xRRGGBB).  Pictures of 8 bits or fewer take their
// colours from `palette`; 16 and 32 bits use the form's masks (5-5-5 and
// 8-8-8 without bit fields).
template <typename ColourAt>
std::vector<u8> EncodeDib(const DibForm& f, i32 w, i32 h, const std::vector<u32>& palette, ColourAt colourAt) {
    u32 masks[3] = {f.masks[0], f.masks[1], f.masks[2]};
    if (f.compression == BI_RGB && f.bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (f.compression == BI_RGB && f.bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    u32 colours = f.bits <= 8 ? (f.coloursUsed ? f.coloursUsed : 1u << f.bits) : f.coloursUsed;
    u32 stride = (u32)(((i64)w * f.bits + 31) / 32 * 4);
    u32 table = f.headerSize + (f.compression == BI_BITFIELDS && f.headerSize == 40 ? 12 : 0);
    u32 rows = table + 4 * colours;
    std::vector<u8> p(rows + (size_t)stride * h, 0);
    auto put32 = [&](u32 at, u32 v) { memcpy(p.data() + at, &v, 4); };
    put32(0, f.headerSize);
    put32(4, (u32)w);
    put32(8, (u32)(f.topDown ? -h : h));
    p[12] = 1;
    p[14] = (u8)f.bits;
    p[15] = (u8)(f.bits >> 8);
    put32(16, f.compression);
    put32(32, f.coloursUsed);
    if (f.compression == BI_BITFIELDS)
        for (int i = 0; i < 3; i++) put32(40 + 4 * i, masks[i]);
    for (u32 i = 0; i < colours && i < palette.size(); i++) put32(table + 4 * i, palette[i]);
    // A channel of 8 bits placed in a mask (its top bits).
    auto place = [](u32 c8, u32 mask) -> u32 {
        if (!mask) return 0;
        int width = __builtin_popcount(mask), shift = __builtin_ctz(mask);
        u32 v = width >= 8 ? c8 << (width - 8) : c8 >> (8 - width);
        return (v << shift) & mask;
    };
    for (i32 y = 0; y < h; y++) {
        i32 memRow = f.topDown ? y : h - 1 - y;
        u8* row = p.data() + rows + (size_t)stride * memRow;
        for (i32 x = 0; x < w; x++) {
            u32 c = colourAt(x, y);
            if (f.bits <= 8) {
                u32 index = 0;
                while (index < palette.size() && palette[index] != c) index++;
                u32 perByte = 8 / f.bits, shift = 8 - f.bits - (x % perByte) * f.bits;
                row[x / perByte] |= (u8)(index << shift);
            } else if (f.bits == 24) {
                row[x * 3] = (u8)c;
                row[x * 3 + 1] = (u8)(c >> 8);
                row[x * 3 + 2] = (u8)(c >> 16);
            } else {
                u32 v = place(c >> 16 & 0xFF, masks[0]) | place(c >> 8 & 0xFF, masks[1]) | place(c & 0xFF, masks[2]);
                memcpy(row + x * (f.bits / 8), &v, f.bits / 8);
            }
        }
    }
    return p;
}

struct TestPackage {
    std::string title = "Game", version = "1.0", company = "TestCo", product = "TestGame";
    std::string installed = "installed text", notInstalled = "not installed text";
    std::vector<u8> picture = TestPicture(0xFF0000, 0x0000FF);
    u8 savesBreak = 0;
    std::vector<TestEntry> entries;

    // The whole update file: the prefix, then the package.
    std::vector<u8> Bytes() const {
        std::vector<u8> out(UPD_PACKAGE_OFFSET, 0);
        PutText(&out, title);
        PutText(&out, version);
        PutLe32(&out, (u32)picture.size());
        out.insert(out.end(), picture.begin(), picture.end());
        PutText(&out, company);
        PutText(&out, product);
        PutText(&out, installed);
        PutText(&out, notInstalled);
        out.push_back(savesBreak);
        for (const TestEntry& e : entries) {
            PutText(&out, e.name);
            PutLe32(&out, (u32)e.data.size());
            out.insert(out.end(), e.data.begin(), e.data.end());
        }
        return out;
    }
};

class UpdTest : public ::testing::Test {
public:
    fs::path root;     // everything of the test
    fs::path games;    // parent of the install folder (backups go here)
    fs::path install;  // the installed game

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sorvic-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        games = root / "games";
        install = games / "Game";
        fs::create_directories(install);
        fs::create_directories(root / "config");
        fs::create_directories(root / "run");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        HL_Reset();
        UPD_ResetGlobals();
    }

    void TearDown() override {
        UPD_ResetGlobals();
        HL_Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string WriteUpdate(const std::vector<u8>& bytes, const char* name = "update.bin") {
        fs::path p = root / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return p.string();
    }

    // The game's registry key, with "Path" unless path is null.
    void Register(const char* path, const std::string& company = "TestCo", const std::string& product = "TestGame") {
        OS_HKEY key = 0;
        std::string sub = "Software\\" + company + "\\" + product;
        ASSERT_EQ(OS_RegCreateKeyEx(HKEY_CURRENT_USER, sub.c_str(), KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
        if (path) OS_RegSetValueEx(key, "Path", REG_SZ, path, (u32)strlen(path) + 1);
        OS_RegCloseKey(key);
    }
    void RegisterInstall() { Register(install.c_str()); }

    static void Put(const fs::path& p, const std::string& content) {
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << content;
    }
    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        if (!in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every entry under top: files with their content, folders, links.
    static std::map<std::string, std::string> Snapshot(const fs::path& top) {
        std::map<std::string, std::string> out;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
            std::string rel = it->path().lexically_relative(top).generic_string();
            if (it->is_symlink())
                out[rel] = "<link " + fs::read_symlink(it->path()).string() + ">";
            else if (it->is_directory())
                out[rel] = "<folder>";
            else
                out[rel] = Get(it->path());
        }
        return out;
    }

    // Starts the installer on an update file the way the entry point hands
    // it over, and lets the first messages (painting) through.
    int Start(const std::string& updatePath) { return StartWith("\"" + updatePath + "\""); }
    int StartWith(const std::string& commandLine) {
        int r = UPD_InitInstance(nullptr, commandLine.c_str(), SW_SHOWNORMAL);
        if (r) HL_PumpMessages();
        return r;
    }
    // Presses the run button; returns 0 when the program ended.
    int PressRun() {
        HL_Click(UpdDialog, UPD_IDC_RUN);
        return HL_PumpMessages();
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> out;
        for (const HL_MessageBoxRecord& b : HL_TakeMessageBoxes()) out.push_back(b.text);
        return out;
    }
};
