// talvek-tool pkg: an update file built from a description installs, and
// the listing names what is wrong with a bad one.
#include <png.h>
#include <stdio.h>
#include <sys/wait.h>

#include "updater/upd_fixture.h"

namespace {

// Runs the tool as a child process, judges it by exit code and printed text, then hands the
// package it built to the installer running inside the test. The first test takes one description
// through build, list, install and a listing of the shortened file. The second feeds bad
// descriptions to build and expects exit code 1 and no output file, then accepts a minimal one.
// Both work in the temporary folder that the base fixture sets up.
const char Done[] = "アップデート完了しました。";

// Runs a command; returns its exit code and what it printed.
int RunCommand(const std::string& command, std::string* output) {
    // The redirection joins the error stream to the output, so a failed check can show the tool's
    // own message.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    output->clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    // pclose gives a wait status rather than the exit code, hence the macros. A child ended by a
    // signal gives -1, which no exit code of 0 to 255 can equal.
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names on disk and JSON texts are UTF-8; this file's literals are CP932.
std::string Utf8(const char* cp932) {
    char out[512];
    EXPECT_GE(OS_Cp932ToUtf8(cp932, out, sizeof out), 0);
    return out;
}

class UpdTool : public UpdTest {
protected:
    // The exit code comes back as text to compare with "0" or "1". The arguments go through a
    // shell unquoted, so paths in them must hold no spaces.
    std::string Tool(const std::string& args, std::string* output) {
        int rc = RunCommand(std::string(TALVEK_TOOL) + " pkg " + args, output);
        return std::to_string(rc);
    }
    // Green over yellow: two different halves let the install test notice a picture stored upside
    // down. On a little-endian machine 0xFF00FF00 lies in memory as 00 FF 00 FF, which is the B,
    // G, R, A order named in the format.
    void WritePng(const fs::path& path, u32 w, u32 h) {
        std::vector<u32> px((size_t)w * h);
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++) px[(size_t)y * w + x] = y < h / 2 ? 0xFF00FF00u : 0xFFFFFF00u;
        png_image img;
        memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = w;
        img.height = h;
        img.format = PNG_FORMAT_BGRA;
        ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr));
    }
};

TEST_F(UpdTool, BuildListInstall) {
    fs::path desc = root / "desc";
    // Three files in different places, one with a Japanese name, account for the "entries: 3"
    // expected from the listing.
    Put(desc / "files" / "TXT" / "SEEN0002.TXT", "scene 2");
    Put(desc / "files" / "BPX" / Utf8("画像.bpx"), "picture");
    Put(desc / "files" / "TALVEK35.EXE", "new exe");
    WritePng(desc / "title.png", 320, 240);
    Put(desc / "update.json", "{\"title\": \"" + Utf8("テスト") +
                                  "\", \"version\": \"1.5\", \"picture\": \"title.png\", \"company\": \"TestCo\","
                                  " \"product\": \"TestGame\", \"installed_text\": \"" +
                                  Utf8("更新します") + "\", \"not_installed_text\": \"" + Utf8("ありません") +
                                  "\", \"saves_break\": true, \"files\": \"files\"}");
    std::string out;
    std::string update = (root / "update.bin").string();
    ASSERT_EQ(Tool("build " + (desc / "update.json").string() + " " + update, &out), "0") << out;

    ASSERT_EQ(Tool("list " + update, &out), "0") << out;
    EXPECT_NE(out.find("version: 1.5"), std::string::npos) << out;
    EXPECT_NE(out.find("picture: 320 x 240, 24 bits"), std::string::npos) << out;
    EXPECT_NE(out.find("saves break: yes"), std::string::npos) << out;
    EXPECT_NE(out.find("entries: 3"), std::string::npos) << out;
    // The 7 is the size in bytes of "scene 2".
    EXPECT_NE(out.find("TXT\\SEEN0002.TXT  7"), std::string::npos) << out;

    // The old content makes the later comparison prove that an existing file was replaced.
    Put(install / "TALVEK35.EXE", "old exe");
    fs::create_directories(install / "TXT");  // the package writes into existing folders only
    fs::create_directories(install / "BPX");
    // The registry entry has to exist before Start; the window is then expected to show
    // installed_text, not not_installed_text.
    RegisterInstall();
    ASSERT_EQ(Start(update), 1);
    EXPECT_EQ(HL_WindowText(UpdMainWnd), "テスト  Ver.1.5");
    EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_TEXT)), "更新します");
    i32 iw = 0, ih = 0;
    std::vector<u32> image = HL_WindowImage(UpdDialog, &iw, &ih);
    // Row 240 is read below, so the image must be higher than that before it is indexed.
    ASSERT_GT(ih, 250);
    // The mask drops the top byte and leaves 0xRRGGBB. Row 20 must show the green half and row 240
    // the yellow one.
    EXPECT_EQ(image[(size_t)20 * iw + UpdPictureDest.left + 5] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image[(size_t)240 * iw + UpdPictureDest.left + 5] & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(PressRun(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    EXPECT_EQ(Get(install / "TALVEK35.EXE"), "new exe");
    EXPECT_EQ(Get(install / "TXT" / "SEEN0002.TXT"), "scene 2");
    EXPECT_EQ(Get(install / "BPX" / Utf8("画像.bpx")), "picture");

    // A cut file: the listing says where it goes wrong.
    fs::resize_file(update, fs::file_size(update) - 3);
    // Each of the three contents is 7 bytes long, so cutting 3 bytes lands inside the last entry's
    // data whichever file was packed last.
    EXPECT_EQ(Tool("list " + update, &out), "1");
    EXPECT_NE(out.find("bad package: an entry's data runs past the end of the file"), std::string::npos) << out;
}

TEST_F(UpdTool, BuildRefusesWhatTheInstallerWouldRefuse) {
    fs::path desc = root / "desc";
    Put(desc / "files" / "a.txt", "a");
    WritePng(desc / "small.png", 32, 24);
    std::string out;
    // The texts shared by the cases, without braces or product, so that a case can add its own
    // product and one defect.
    const char* base = "\"title\": \"t\", \"company\": \"c\", \"installed_text\": \"i\", \"not_installed_text\": \"n\"";
    struct Case {
        const char* label;
        std::string json;
    } cases[] = {
        {"picture size", std::string("{") + base + ", \"product\": \"p\", \"picture\": \"small.png\"}"},
        {"product", std::string("{") + base + ", \"product\": \"a/b\", \"files\": \"files\"}"},
        {"missing text", "{\"title\": \"t\", \"company\": \"c\", \"product\": \"p\"}"},
        {"too long", std::string("{") + base + ", \"product\": \"" + std::string(300, 'p') + "\"}"},
    };
    for (const Case& c : cases) {
        Put(desc / "d.json", c.json);
        EXPECT_EQ(Tool("build " + (desc / "d.json").string() + " " + (root / "o.bin").string(), &out), "1")
            << c.label << ": " << out;
        // The cases share one output path, so a file left behind by a refused build would show up
        // here.
        EXPECT_FALSE(fs::exists(root / "o.bin")) << c.label;
    }
    // Without picture and files it is still a package.
    Put(desc / "d.json", std::string("{") + base + ", \"product\": \"p\"}");
    EXPECT_EQ(Tool("build " + (desc / "d.json").string() + " " + (root / "o.bin").string(), &out), "0") << out;
    EXPECT_EQ(Tool("list " + (root / "o.bin").string(), &out), "0") << out;
    EXPECT_NE(out.find("picture: none"), std::string::npos) << out;
}

// A build whose package the installer would refuse leaves an earlier output
// as it was: the package is checked before anything is written, and written
// through a temporary file.
TEST_F(UpdTool, AFailedBuildLeavesTheOldOutputAsItWas) {
    fs::path desc = root / "desc";
    Put(desc / "files" / "a.txt", "a");
    const std::string base =
        "\"title\": \"t\", \"company\": \"c\", \"product\": \"p\", \"installed_text\": \"i\", "
        "\"not_installed_text\": \"n\", \"files\": \"files\"";
    const std::string update = (root / "update.bin").string();
    std::string out;
    Put(desc / "d.json", "{" + base + "}");
    ASSERT_EQ(Tool("build " + (desc / "d.json").string() + " " + update, &out), "0") << out;
    const std::string good = Get(update);
    // A version that cannot be part of the backup folder's name.
    Put(desc / "d.json", "{" + base + ", \"version\": \"1:0\"}");
    EXPECT_EQ(Tool("build " + (desc / "d.json").string() + " " + update, &out), "1");
    EXPECT_NE(out.find("the version cannot be part of a folder name"), std::string::npos) << out;
    EXPECT_EQ(Get(update), good);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(root)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
}

// Names that the install would not keep apart are refused with the name: a
// '\\' in a Linux name (the installer's separator, so a path), and two names
// of one folder that differ only in case (the install folder's lookup
// ignores case: one would overwrite the other, or two folders merge).
TEST_F(UpdTool, NamesTheInstallCannotKeepApartAreRefused) {
    struct Case {
        std::vector<std::string> files;  // below the files folder
        const char* named;               // in the message
    } cases[] = {
        {{"TXT/SEEN\\0001.TXT"}, "SEEN\\0001.TXT: a name holding '\\'"},
        {{"TXT/seen0001.txt", "TXT/SEEN0001.TXT"}, "differs from SEEN0001.TXT only in case"},
        {{"bpx/a.bpx", "BPX/b.bpx"}, "differs from BPX only in case"},
        {{"Data", "DATA/x"}, "differs from DATA only in case"},
    };
    const std::string json =
        "{\"title\": \"t\", \"company\": \"c\", \"product\": \"p\", \"installed_text\": \"i\", "
        "\"not_installed_text\": \"n\", \"files\": \"files\"}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        fs::path desc = root / "desc";
        fs::remove_all(desc);
        for (const std::string& f : c.files) Put(desc / "files" / f, f);
        Put(desc / "d.json", json);
        std::string out;
        EXPECT_EQ(Tool("build " + (desc / "d.json").string() + " " + (root / "o.bin").string(), &out), "1") << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_EQ(out.find("talvek-tool: " + (desc / "files").string()), 0u) << out;
        EXPECT_FALSE(fs::exists(root / "o.bin"));
    }
}

}  // namespace
