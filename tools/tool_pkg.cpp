// talvek-tool pkg: update files for Sorvic.
//
// An update file is 61440 bytes of prefix (zeros) followed by the package:
// title, version, picture, company, product, the two dialog texts, the
// save-data flag and the entries (name, size, data), little-endian.  The
// description that "build" takes is shown by "pkg build --help".
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "tools/tool.h"
#include "updater/upd_main.h"

// A const object at namespace scope is private to its file in C++, so these extern declarations
// are what let other files link to the two texts.
extern const char TOOL_PkgUsage[];
extern const char TOOL_PkgBuildHelp[];
int TOOL_PkgRun(int argc, char** argv);

const char TOOL_PkgUsage[] =
    "  pkg build DESC OUT   writes an update file from a JSON description\n"
    "  pkg list IN          prints an update file's fields and entries, or what is wrong with it\n";

const char TOOL_PkgBuildHelp[] =
    "The description is a JSON object (texts in UTF-8, each at most 259 bytes in CP932; the\n"
    "picture and the files folder relative to the description's folder):\n"
    "  {\n"
    "    \"title\": \"Demo Game\",             the window caption (required)\n"
    "    \"version\": \"1.01\",                shown after the title; part of the backup folder's name\n"
    "    \"picture\": \"picture.png\",         a 320 x 240 PNG shown in the dialog\n"
    "    \"company\": \"Studio Talvek\",       the registry key word (required)\n"
    "    \"product\": \"DemoGame\",            the registry subkey word and backup folder (required)\n"
    "    \"installed_text\": \"...\",          the dialog text when the game is installed (required)\n"
    "    \"not_installed_text\": \"...\",      the dialog text when it is not (required)\n"
    "    \"saves_break\": false,              true: the update makes existing saves unusable\n"
    "    \"files\": \"files\"                  a folder whose tree is written into the install folder\n"
    "  }\n"
    "Any other member is refused.  Names in the files folder must not hold '\\', and no two\n"
    "names in one folder may differ only in case (the install would put both in one place).\n";

// The description being built, for the messages.
static std::string DescPath;

// Prints "talvek-tool: PATH: what" and returns false.
static bool Refuse(const std::string& path, const std::string& what) {
    TOOL_FailFile(path, what.c_str());
    return false;
}
// The false it returns lets a helper fail in one statement; Build negates it, so "return
// !DescFail(...)" gives exit status 1.
static bool DescFail(const std::string& what) { return Refuse(DescPath, what); }

namespace fs = std::filesystem;

// Lowest byte first, whatever the host's order: 230440 (0x00038428) is appended as 28 84 03 00.
static void PutU32(std::vector<u8>* out, u32 v) {
    for (int i = 0; i < 4; i++) out->push_back((u8)(v >> (8 * i)));
}

// A text of the description as a CP932 field of 260 bytes.
static bool PutField(std::vector<u8>* out, const nlohmann::json& desc, const char* key, bool required) {
    // A missing optional text stays empty and still goes through the conversion below, so the
    // field keeps its full width and later fields keep their places.
    std::string utf8;
    if (desc.contains(key)) {
        if (!desc[key].is_string()) return DescFail(std::string("\"") + key + "\" must be a text");
        utf8 = desc[key].get<std::string>();
    } else if (required) {
        return DescFail(std::string("no \"") + key + "\"");
    }
    // Twice the field size, so a text somewhat too long can still be converted and then refused by
    // its length.
    char cp[UPD_FIELD_SIZE * 2];
    int n = OS_Utf8ToCp932(utf8.c_str(), cp, sizeof cp);
    // n leaves out the closing zero: 259 bytes fit with one zero after them, 260 would leave no
    // room for it.
    if (n < 0 || n >= (int)UPD_FIELD_SIZE)
        return DescFail(std::string("\"") + key + "\" is not CP932 text of at most " +
                        std::to_string(UPD_FIELD_SIZE - 1) + " bytes");
    size_t at = out->size();
    // The zero fill both ends the text and pads the field. The data pointer is fetched after the
    // resize because growing the vector may move its bytes.
    out->resize(at + UPD_FIELD_SIZE, 0);
    memcpy(out->data() + at, cp, (size_t)n);
    return true;
}

// The picture as a packed 24-bit bottom-up bitmap.
static bool PutPicture(std::vector<u8>* out, const fs::path& png) {
    int w = 0, h = 0;
    std::vector<u32> px;
    if (!TOOL_ReadPng(png.string(), TOOL_PngLimit{320, 240, 320 * 240}, &w, &h, &px)) return false;
    // Both sides must match exactly, so a picture smaller than the limit passed above is refused
    // here.
    if (w != 320 || h != 240) {
        TOOL_Fail("%s: the picture must be 320 x 240 pixels (it is %d x %d)", png.string().c_str(), w, h);
        return false;
    }
    // Bitmap rows are padded to a multiple of 4 bytes. For 320 pixels, 960 + 3 = 963 rounds down
    // to 960, so no padding is added.
    u32 stride = (u32)((w * 3 + 3) & ~3);
    // The size written ahead of the bitmap counts header and pixels: 40 + 960 * 240 = 230440.
    u32 size = 40 + stride * (u32)h;
    PutU32(out, size);
    size_t at = out->size();
    out->resize(at + size, 0);
    // Valid only while out does not grow; nothing is appended until the pixels are in place.
    u8* p = out->data() + at;
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    // A positive height marks the rows as stored bottom-up, which the row order below has to
    // match.
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    hd.biCompression = BI_RGB;
    hd.biSizeImage = stride * (u32)h;
    memcpy(p, &hd, 40);
    for (int y = 0; y < h; y++) {
        // The picture's top row goes last: y = 0 lands at 40 + 960 * 239 = 229480 from the start
        // of the bitmap.
        u8* row = p + 40 + (size_t)stride * (size_t)(h - 1 - y);
        for (int x = 0; x < w; x++) {
            // A 24-bit bitmap stores blue, green, red. The pixel 0xFF102030 becomes 30 20 10, and
            // its top byte is dropped.
            u32 c = px[(size_t)y * (size_t)w + (size_t)x];
            row[x * 3 + 0] = (u8)c;
            row[x * 3 + 1] = (u8)(c >> 8);
            row[x * 3 + 2] = (u8)(c >> 16);
        }
    }
    return true;
}

// The files below folder, in the package's order (each folder's entries
// sorted by name), with their entry names (UTF-8, '\\' between folders).
// Names the installer would not keep apart are refused: a '\\' in a name
// (the installer's separator) and two names of one folder that differ only
// in case (the install folder's lookup ignores case).
static bool ListFiles(const fs::path& folder, const std::string& prefix,
                      std::vector<std::pair<fs::path, std::string>>* files) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // An error while stepping also ends the loop, so ec is tested afterwards; otherwise a folder
    // read only in part would pass as complete.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return Refuse(folder.string(), ec.message());
    // Directory order is unspecified; sorting makes the same tree give the same package. The
    // comparison goes by bytes, so "B.txt" comes before "a.txt".
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename() < b.path().filename();
    });
    for (size_t i = 0; i < entries.size(); i++) {
        const fs::directory_entry& e = entries[i];
        const std::string path = e.path().string(), name = e.path().filename().string();
        if (name.find('\\') != std::string::npos)
            return Refuse(path, "a name holding '\\' would be a path in the package");
        // Comparing with the earlier entries covers each pair once. This runs before the type is
        // looked at, so a folder "Data" and a file "data" clash too.
        for (size_t k = 0; k < i; k++) {
            const std::string other = entries[k].path().filename().string();
            if (other.size() == name.size() && OS_SameNameAnyCase(other.c_str(), name.c_str()))
                return Refuse(path,
                              "differs from " + other + " only in case; the install would put both in one place");
        }
        // The top level has no prefix, so its names get no leading separator; a.ogg in the folder
        // bgm becomes bgm\a.ogg.
        const std::string rel = prefix.empty() ? name : prefix + "\\" + name;
        // Links must be tested first, because is_directory and is_regular_file follow them: a link
        // to a parent folder would otherwise be walked again and again.
        if (e.is_symlink(ec)) return Refuse(path, "a link; only files and folders go into a package");
        if (e.is_directory(ec)) {
            // A folder adds nothing of its own to the list, only the files below it, so an empty
            // folder leaves no trace in the package.
            if (!ListFiles(e.path(), rel, files)) return false;
        } else if (e.is_regular_file(ec)) {
            files->push_back({e.path(), rel});
        } else {
            return Refuse(path, "not a plain file");
        }
    }
    return true;
}

static bool PutEntries(std::vector<u8>* out, const fs::path& folder) {
    std::error_code ec;
    // This test follows links, so the top folder may itself be one; the refusal of links in
    // ListFiles applies to what lies below it.
    if (!fs::is_directory(folder, ec)) return Refuse(folder.string(), "not a folder");
    std::vector<std::pair<fs::path, std::string>> files;
    if (!ListFiles(folder, "", &files)) return false;
    for (const auto& [f, rel] : files) {
        char cp[UPD_FIELD_SIZE * 2], name[UPD_FIELD_SIZE];
        int n = OS_Utf8ToCp932(rel.c_str(), cp, sizeof cp);
        // The name must survive UPD_NormalizeName unchanged, so that what is stored is exactly
        // what was listed. The tests run in this order because name is compared only once it has
        // been filled.
        if (n < 0 || n >= (int)UPD_FIELD_SIZE || !UPD_NormalizeName(cp, name, sizeof name) || strcmp(name, cp) != 0) {
            TOOL_Fail("%s: %s cannot be an entry name (CP932, at most %u bytes)", f.string().c_str(), rel.c_str(),
                      UPD_FIELD_SIZE - 1);
            return false;
        }
        std::vector<u8> data;
        if (!TOOL_ReadFile(f.string(), &data)) return false;
        // The entry's size field has 32 bits; a larger value would be cut off in the cast below.
        if (data.size() > 0xFFFFFFFFull) {
            TOOL_FailFile(f.string(), "larger than 4 GiB");
            return false;
        }
        // An entry takes 260 + 4 bytes plus its data, so a 10-byte file adds 274. Entries follow
        // one another with no count or end mark written.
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

// Callback that List hands to UPD_CheckPackage; context is List's vector. Each name is kept as its
// own UTF-8 copy for printing later, and one that cannot be converted shows as "?".
static void KeepEntry(void* context, const char* name, u32 size, u64) {
    // One CP932 byte can become three in UTF-8 (half-width katakana do), hence three times the
    // field size.
    char utf8[UPD_FIELD_SIZE * 3 + 4];
    if (OS_Cp932ToUtf8(name, utf8, sizeof utf8) < 0) strcpy(utf8, "?");
    ((std::vector<ListedEntry>*)context)->push_back(ListedEntry{utf8, size});
}

static std::string Display(const char* cp932) {
    char utf8[UPD_FIELD_SIZE * 3 + 4];
    if (OS_Cp932ToUtf8(cp932, utf8, sizeof utf8) < 0) return "(not CP932)";
    return utf8;
}

static int List(const std::string& in) {
    OS_HFILE f = OS_FileFromDescriptor(TOOL_OpenRegular(in), in.c_str());
    if (!f) return 1;  // the helper has said why
    UPD_PackageInfo info;
    std::vector<ListedEntry> entries;
    // The result is held back until the end: fields and entries are printed even for a bad
    // package, and the problem comes after them.
    int ok = UPD_CheckPackage(f, &info, KeepEntry, &entries);
    OS_CloseFile(f);
    printf("title: %s\n", Display(info.Title).c_str());
    printf("version: %s\n", Display(info.Version).c_str());
    // Size 0 stands for no picture, which is what Build writes when the description names none.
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
        return TOOL_Fail("%s: bad package: %s (at byte %llu of the file)", in.c_str(), info.Problem,
                         (unsigned long long)info.ProblemOffset);
    return 0;
}

// The installer's own check of the whole package, run on the bytes before
// anything is written (through an anonymous file in memory).
static bool CheckBeforeWriting(const std::vector<u8>& bytes, const std::string& outPath) {
    int fd = memfd_create("talvek-package", MFD_CLOEXEC);
    bool written = fd >= 0;
    // write may take only part of the bytes, so the loop goes on from done. An interrupted call is
    // repeated; any other error, or a write of nothing, ends it as a failure.
    for (size_t done = 0; written && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += (size_t)n;
    }
    if (!written) {
        // Saved first, since close may change errno before the message is made.
        int e = errno;
        if (fd >= 0) close(fd);
        return Refuse(outPath, std::string("the package cannot be checked: ") + strerror(e));
    }
    // From here the descriptor is released through f; only the failure path above closes it
    // directly.
    OS_HFILE f = OS_FileFromDescriptor(fd, "package");
    UPD_PackageInfo info;
    int ok = UPD_CheckPackage(f, &info, nullptr, nullptr);
    OS_CloseFile(f);
    // Reported against the description rather than the output, because the description is where
    // the content came from.
    if (!ok) return DescFail(std::string("the package would not be accepted: ") + info.Problem);
    return true;
}

// TOOL_UnknownKey gets no count, so the null ends the list. A member newly read by Build must be
// added here as well, or descriptions using it are refused.
static const char* const DescKeys[] = {"title",          "version",            "picture",     "company", "product",
                                       "installed_text", "not_installed_text", "saves_break", "files",   nullptr};

static int Build(const std::string& descPath, const std::string& outPath) {
    // Set before anything else, because DescFail and PutField's messages name this path.
    DescPath = descPath;
    std::vector<u8> text;
    if (!TOOL_ReadFile(descPath, &text)) return 1;
    nlohmann::json desc;
    if (!TOOL_ParseJsonObject(descPath, text, &desc)) return 1;
    // A misspelt optional member would otherwise be passed over silently and its default used.
    if (const std::string* key = TOOL_UnknownKey(desc, DescKeys))
        return TOOL_Fail("%s: unknown member \"%s\"", descPath.c_str(), key->c_str());
    // Empty for a bare file name, so the paths joined to it are then relative to the current
    // folder. An absolute path in the description replaces the base altogether.
    fs::path base = fs::path(descPath).parent_path();

    // Starting with the prefix makes offsets in out equal offsets in the file. The calls below fix
    // the layout and must keep their order: title at 61440, version at 61700, picture size at
    // 61960.
    std::vector<u8> out(UPD_PACKAGE_OFFSET, 0);
    if (!PutField(&out, desc, "title", true) || !PutField(&out, desc, "version", false)) return 1;
    if (desc.contains("picture")) {
        if (!desc["picture"].is_string()) return !DescFail("\"picture\" must be a file name");
        if (!PutPicture(&out, base / desc["picture"].get<std::string>())) return 1;
    } else {
        // The size is written even without a picture; company then starts at 61964 and the
        // save-data flag lies at 63004.
        PutU32(&out, 0);
    }
    if (!PutField(&out, desc, "company", true) || !PutField(&out, desc, "product", true) ||
        !PutField(&out, desc, "installed_text", true) || !PutField(&out, desc, "not_installed_text", true))
        return 1;
    bool savesBreak = false;
    if (desc.contains("saves_break")) {
        if (!desc["saves_break"].is_boolean()) return !DescFail("\"saves_break\" must be true or false");
        savesBreak = desc["saves_break"].get<bool>();
    }
    out.push_back(savesBreak ? 1 : 0);
    if (desc.contains("files")) {
        if (!desc["files"].is_string()) return !DescFail("\"files\" must be a folder name");
        if (!PutEntries(&out, base / desc["files"].get<std::string>())) return 1;
    }
    // Bounds the whole file, prefix included; the limit in PutEntries covers just one entry at a
    // time.
    if (out.size() > 0xFFFFFFFEull) return !DescFail("the update file would be larger than 4 GiB");
    // Checked whole before the output is touched; written through a
    // temporary file, so a failure leaves an existing output as it was.
    if (!CheckBeforeWriting(out, outPath)) return 1;
    return TOOL_WriteFile(outPath, out) ? 0 : 1;  // the helper has said why
}

// argv[0] is the word before "build" or "list", so it counts in argc. Arguments fitting neither
// form give 2 with nothing printed here, apart from the 1 of a failed build.
int TOOL_PkgRun(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "build")) return Build(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "list")) return List(argv[2]);
    return 2;
}
