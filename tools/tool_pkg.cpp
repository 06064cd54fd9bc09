// talvek-tool pkg: update files for Sorvic.
//
// An update file is 61440 bytes of prefix (zeros) followed by the package:
// title, version, picture, company, product, the two dialog texts, the
// save-data flag and the entries (name, size, data), little-endian.
//
// The description given to "build" is JSON (texts in UTF-8; files and the
// picture relative to the description's folder):
//   {
//     "title": "Demo Game", "version": "1.01",
//     "picture": "picture.png",            (optional; 320 x 240)
//     "company": "Studio Talvek", "product": "DemoGame",
//     "installed_text": "...", "not_installed_text": "...",
//     "saves_break": false,
//     "files": "files"                     (folder; its tree is written into
//   }                                       the install folder)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "tools/tool.h"
#include "updater/upd_main.h"

// Builds an update package in one byte vector, or reads one back and prints it. Build calls
// PutField, PutPicture, PutU32 and PutEntries, and each appends to the same vector, so the order
// of the calls is the layout of the file. The bool helpers report their own error and return
// false, and Build then stops before anything is written. Both commands end in UPD_CheckPackage:
// List prints what it found, Build uses only its verdict on the finished file.
extern const char TOOL_PkgUsage[];
int TOOL_PkgRun(int argc, char** argv);

// A const array at namespace scope is private to its file by default; the extern declaration above
// is what lets other files link to it.
const char TOOL_PkgUsage[] =
    "  pkg build DESC OUT   writes an update file from a JSON description\n"
    "  pkg list IN          prints an update file's fields and entries, or what is wrong with it\n";

namespace fs = std::filesystem;

// Shifts instead of copying memory, so the order does not depend on the host: 0x00012345 becomes
// 45 23 01 00.
static void PutU32(std::vector<u8>* out, u32 v) {
    for (int i = 0; i < 4; i++) out->push_back((u8)(v >> (8 * i)));
}

// A text of the description as a CP932 field of 260 bytes.
static bool PutField(std::vector<u8>* out, const nlohmann::json& desc, const char* key, bool required) {
    // Stays empty when an optional key is absent; the field is still written at full size, so what
    // follows keeps its place.
    std::string utf8;
    if (desc.contains(key)) {
        if (!desc[key].is_string()) {
            TOOL_Fail("\"%s\" must be a text", key);
            return false;
        }
        utf8 = desc[key].get<std::string>();
    } else if (required) {
        TOOL_Fail("the description has no \"%s\"", key);
        return false;
    }
    char cp[UPD_FIELD_SIZE * 2];
    int n = OS_Utf8ToCp932(utf8.c_str(), cp, sizeof cp);
    // The limit is one below the field size, so at least one zero from the resize below always
    // ends the text: 259 bytes fit, 260 are refused.
    if (n < 0 || n >= (int)UPD_FIELD_SIZE) {
        TOOL_Fail("\"%s\" is not CP932 text of at most %u bytes", key, UPD_FIELD_SIZE - 1);
        return false;
    }
    // Keeps an offset and not a pointer, because resize may move the storage.
    size_t at = out->size();
    out->resize(at + UPD_FIELD_SIZE, 0);
    memcpy(out->data() + at, cp, (size_t)n);
    return true;
}

// The picture as a packed 24-bit bottom-up bitmap.
static bool PutPicture(std::vector<u8>* out, const fs::path& png) {
    int w = 0, h = 0;
    std::vector<u32> px;
    if (!TOOL_ReadPng(png.string(), &w, &h, &px)) return false;
    if (w != 320 || h != 240) {
        TOOL_Fail("the picture must be 320 x 240 pixels (%s is %d x %d)", png.string().c_str(), w, h);
        return false;
    }
    // Bitmap rows are padded to a multiple of 4 bytes. 320 pixels take 960 bytes, which already
    // fits, so no padding arises at this width.
    u32 stride = (u32)((w * 3 + 3) & ~3);
    // Header plus pixels, 40 + 960 * 240 = 230440. The stored size does not count its own four
    // bytes.
    u32 size = 40 + stride * (u32)h;
    PutU32(out, size);
    size_t at = out->size();
    out->resize(at + size, 0);
    // Taken after the resize; the vector must not grow while p is in use.
    u8* p = out->data() + at;
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    hd.biCompression = BI_RGB;
    hd.biSizeImage = stride * (u32)h;
    memcpy(p, &hd, 40);
    for (int y = 0; y < h; y++) {
        // Turns the image upside down: y = 0 goes to the last stored row, 239, and y = 239 to the
        // one right after the header.
        u8* row = p + 40 + (size_t)stride * (size_t)(h - 1 - y);
        for (int x = 0; x < w; x++) {
            u32 c = px[(size_t)y * (size_t)w + (size_t)x];
            // A 24-bit bitmap stores blue, green, red, so blue comes from the low byte of c; the
            // top byte is dropped.
            row[x * 3 + 0] = (u8)c;
            row[x * 3 + 1] = (u8)(c >> 8);
            row[x * 3 + 2] = (u8)(c >> 16);
        }
    }
    return true;
}

// Collects and checks the whole tree first, then appends each file as name field, size and data.
// No count is written. Folders get no entry of their own, so an empty one leaves no trace.
static bool PutEntries(std::vector<u8>* out, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        TOOL_Fail("%s is not a folder", folder.string().c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Must come before the other two tests, since is_directory and is_regular_file follow
        // links and would accept one.
        if (it->is_symlink()) {
            TOOL_Fail("%s is a link; only files and folders go into a package", it->path().string().c_str());
            return false;
        }
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) {
            TOOL_Fail("%s is not a plain file", it->path().string().c_str());
            return false;
        }
        files.push_back(it->path());
    }
    // The loop ends both at the last file and on an error; only ec tells them apart, and without
    // this test a partial list would be packed.
    if (ec) {
        TOOL_Fail("cannot list %s", folder.string().c_str());
        return false;
    }
    // Directory iteration has no defined order; sorting gives the same tree the same entry order
    // each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        // The name is relative to the folder: "files/data/a.txt" under "files" gives "data/a.txt",
        // stored as "data\a.txt".
        std::string rel = fs::relative(f, folder).generic_string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        char cp[UPD_FIELD_SIZE * 2], name[UPD_FIELD_SIZE];
        int n = OS_Utf8ToCp932(rel.c_str(), cp, sizeof cp);
        // Besides the length limit, the name must come out of UPD_NormalizeName unchanged; one it
        // would alter is refused, not silently stored in another form.
        if (n < 0 || n >= (int)UPD_FIELD_SIZE || !UPD_NormalizeName(cp, name, sizeof name) || strcmp(name, cp) != 0) {
            TOOL_Fail("%s cannot be an entry name (CP932, at most %u bytes)", rel.c_str(), UPD_FIELD_SIZE - 1);
            return false;
        }
        std::vector<u8> data;
        if (!TOOL_ReadFile(f.string(), &data)) return false;
        // The size is stored in 32 bits, so a larger value would be cut by the cast below.
        if (data.size() > 0xFFFFFFFFull) {
            TOOL_FailFile(f.string(), "larger than 4 GiB");
            return false;
        }
        size_t at = out->size();
        out->resize(at + UPD_FIELD_SIZE, 0);
        memcpy(out->data() + at, cp, (size_t)n);
        PutU32(out, (u32)data.size());
        out->insert(out->end(), data.begin(), data.end());
    }
    return true;
}

struct ListedEntry {
    std::string name;
    u32 size;
};

// Callback for UPD_CheckPackage; context is the vector that List passes. A name that cannot be
// converted is kept as "?", so the entry still shows with its size.
static void KeepEntry(void* context, const char* name, u32 size, u64) {
    // One CP932 byte can grow to three in UTF-8, as half-width katakana do.
    char utf8[UPD_FIELD_SIZE * 3 + 4];
    if (OS_Cp932ToUtf8(name, utf8, sizeof utf8) < 0) strcpy(utf8, "?");
    ((std::vector<ListedEntry>*)context)->push_back(ListedEntry{utf8, size});
}

// Returns a string by value; its c_str() in a printf call stays valid until that call is done.
static std::string Display(const char* cp932) {
    char utf8[UPD_FIELD_SIZE * 3 + 4];
    if (OS_Cp932ToUtf8(cp932, utf8, sizeof utf8) < 0) return "(not CP932)";
    return utf8;
}

// Opens a native path through the layer (which takes CP932 names).
static OS_HFILE OpenNative(const std::string& path) {
    std::vector<char> cp(path.size() * 2 + 4);
    if (OS_Utf8ToCp932(path.c_str(), cp.data(), (u32)cp.size()) < 0) return nullptr;
    return OS_CreateFile(cp.data(), GENERIC_READ, OPEN_EXISTING);
}

static int List(const std::string& in) {
    if (!TOOL_CanRead(in)) return 1;
    OS_HFILE f = OpenNative(in);
    if (!f) return TOOL_Fail("cannot open %s", in.c_str());
    UPD_PackageInfo info;
    std::vector<ListedEntry> entries;
    // The result is held back until everything is printed, so a bad package still shows its fields
    // and the entries reported before the problem.
    int ok = UPD_CheckPackage(f, &info, KeepEntry, &entries);
    OS_CloseFile(f);
    printf("title: %s\n", Display(info.Title).c_str());
    printf("version: %s\n", Display(info.Version).c_str());
    // Size 0 means no picture, the same mark Build writes.
    if (info.PictureSize)
        printf("picture: %d x %d, %u bits (%u bytes)\n", info.PictureWidth, info.PictureHeight, info.PictureBits,
               info.PictureSize);
    else
        printf("picture: none\n");
    printf("company: %s\n", Display(info.Company).c_str());
    printf("product: %s\n", Display(info.Product).c_str());
    printf("installed text: %s\n", Display(info.TextInstalled).c_str());
    printf("not installed text: %s\n", Display(info.TextNotInstalled).c_str());
    printf("saves break: %s\n", info.SavesBreak ? "yes" : "no");
    printf("entries: %u (%llu bytes)\n", info.EntryCount, (unsigned long long)info.EntryBytes);
    for (const ListedEntry& e : entries) printf("  %s  %u\n", e.name.c_str(), e.size);
    if (!ok)
        return TOOL_Fail("bad package: %s (at byte %llu of the file)", info.Problem,
                         (unsigned long long)info.ProblemOffset);
    return 0;
}

static int Build(const std::string& descPath, const std::string& outPath) {
    std::vector<u8> text;
    if (!TOOL_ReadFile(descPath, &text)) return 1;
    // With exceptions turned off, bad JSON gives a discarded value, which the next line tests.
    nlohmann::json desc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (desc.is_discarded() || !desc.is_object()) return TOOL_Fail("%s is not a JSON object", descPath.c_str());
    fs::path base = fs::path(descPath).parent_path();

    // Starts with the zero prefix, so all later appends land behind UPD_PACKAGE_OFFSET.
    std::vector<u8> out(UPD_PACKAGE_OFFSET, 0);
    if (!PutField(&out, desc, "title", true) || !PutField(&out, desc, "version", false)) return 1;
    if (desc.contains("picture")) {
        if (!desc["picture"].is_string()) return TOOL_Fail("\"picture\" must be a file name");
        if (!PutPicture(&out, base / desc["picture"].get<std::string>())) return 1;
    } else {
        // The size is written even without a picture, since the company field follows directly
        // after it.
        PutU32(&out, 0);
    }
    if (!PutField(&out, desc, "company", true) || !PutField(&out, desc, "product", true) ||
        !PutField(&out, desc, "installed_text", true) || !PutField(&out, desc, "not_installed_text", true))
        return 1;
    bool savesBreak = false;
    if (desc.contains("saves_break")) {
        if (!desc["saves_break"].is_boolean()) return TOOL_Fail("\"saves_break\" must be true or false");
        savesBreak = desc["saves_break"].get<bool>();
    }
    out.push_back(savesBreak ? 1 : 0);
    if (desc.contains("files")) {
        if (!desc["files"].is_string()) return TOOL_Fail("\"files\" must be a folder name");
        if (!PutEntries(&out, base / desc["files"].get<std::string>())) return 1;
    }
    if (out.size() > 0xFFFFFFFEull) return TOOL_Fail("the update file would be larger than 4 GiB");
    if (!TOOL_WriteFile(outPath, out)) return 1;

    // Read back through the installer's own check.
    if (OS_HFILE f = OpenNative(outPath)) {
        UPD_PackageInfo info;
        // No callback is needed here, as only the verdict counts.
        int ok = UPD_CheckPackage(f, &info, nullptr, nullptr);
        // Closed before the remove below, because Windows does not normally delete a file that is
        // open.
        OS_CloseFile(f);
        if (!ok) {
            remove(outPath.c_str());
            return TOOL_Fail("the package would not be accepted: %s", info.Problem);
        }
    }
    return 0;
}

// Returns 2 when the arguments match neither form. argc includes the command word in argv[0].
int TOOL_PkgRun(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "build")) return Build(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "list")) return List(argv[2]);
    return 2;
}
