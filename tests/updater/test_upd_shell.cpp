// The installer's shell: the command line, the two mutexes, the window and
// dialog, painting, closing, and the folder-tree routines.
#include <unistd.h>

#include <algorithm>

#include "platform/os_misc.h"
#include "updater/upd_fixture.h"

namespace {

const char ReadFailed[] = "アップデートデータの読み出しに失敗しました";

// rfind with position 0 tests the start of the entry only, so this is a prefix match:
// "CreateWindow" also finds a longer entry that begins with it, but not one that holds it further
// in.
bool Logged(const std::vector<std::string>& log, const std::string& prefix) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

class UpdShell : public UpdTest {};

// No update file, or one not between double quotes: the read failure, and the
// program ends by itself.
TEST_F(UpdShell, NoPackageShowsTheReadFailure) {
    // A good update file is on disk for the whole loop. The second command line names it without
    // quotes, so that failure can come only from the missing quotes. The last one is a quoted path
    // whose final name has 300 bytes, more than the 255 that common Linux file systems allow for
    // one name.
    std::string path = WriteUpdate(TestPackage().Bytes());
    std::string longName(300, 'a');
    for (std::string commandLine : {std::string(""), path, "\"" + root.string() + "/missing.bin\"",
                                    "\"" + root.string() + "/" + longName + "\""}) {
        SCOPED_TRACE(commandLine);
        // Both resets come before each run, so that the single box counted below belongs to this
        // command line and not to the one before.
        UPD_ResetGlobals();
        HL_Reset();
        EXPECT_EQ(UPD_WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL), 0);
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ReadFailed);
        EXPECT_EQ(boxes[0].caption, "Talvek_Update");
        EXPECT_EQ(boxes[0].type, (u32)(MB_OK | MB_ICONWARNING));
        EXPECT_FALSE(OS_IsWindow(UpdMainWnd));
    }
}

// An update file whose path is much longer than the old 260 bytes opens.
TEST_F(UpdShell, LongPathsOpen) {
    // The longest length stays under 4096, the limit Linux sets on a path handed to a system call;
    // a larger value here would fail in the system and not test the installer.
    for (size_t length : {295u, 1000u, 4000u}) {
        SCOPED_TRACE(length);
        UPD_ResetGlobals();
        HL_Reset();
        // Each step adds 61 bytes, a slash and 60 letters, and the loop stops while there is still
        // room for a file name. With a root of 25 bytes and a length of 295 the folder grows to
        // 86, 147, 208 and 269, then stops because 269 + 72 is not below 295.
        fs::path folder = root;
        while (folder.string().size() + 1 + 60 + 11 < length) folder /= std::string(60, 'd');
        // The file name takes what is left after one more slash: 295 - 269 - 1 = 25 letters in the
        // example. The loop bound keeps it between 11 and 71 letters once a folder was added, well
        // within the limit for one name.
        std::string file = std::string(length - folder.string().size() - 1, 'u');
        fs::create_directories(folder);
        std::string path = WriteUpdate(TestPackage().Bytes(), (folder / file).lexically_relative(root).c_str());
        // Guards the arithmetic above: if the path came out shorter, the case would pass without
        // having tried the length it is for.
        ASSERT_EQ(path.size(), length);
        EXPECT_EQ(Start(path), 1);
        EXPECT_TRUE(OS_IsWindow(UpdMainWnd));
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        EXPECT_EQ(HL_WindowText(UpdMainWnd), "Game  Ver.1.0");
    }
}

// Each name is held alone in its own pass, so either mutex by itself must be enough to stop the
// second instance.
TEST_F(UpdShell, SecondInstanceEndsAtOnce) {
    std::string path = WriteUpdate(TestPackage().Bytes());
    for (const char* held : {"Talvek_Update", "Talvek_UpdateCreate"}) {
        SCOPED_TRACE(held);
        UPD_ResetGlobals();
        HL_Reset();
        OS_HMUTEX other = OS_CreateMutex(held);
        // Success here means that the name was free. ERROR_ALREADY_EXISTS would mean that an
        // earlier run still held it, and the pass would prove nothing about this handle.
        ASSERT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
        // Empties the log, so that what is taken after UPD_WinMain holds the entries of that call
        // alone.
        HL_TakeLog();
        std::string commandLine = "\"" + path + "\"";
        EXPECT_EQ(UPD_WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL), 0);
        std::vector<std::string> log = HL_TakeLog();
        EXPECT_FALSE(Logged(log, "CreateWindow")) << held;
        EXPECT_FALSE(Logged(log, "MessageBox")) << held;
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
        // Must come before the next pass: with the first name still held, the second name would
        // not be tested alone, and the start after the loop would be refused.
        OS_CloseMutex(other);
    }
    // Once neither is held the installer starts.
    UPD_ResetGlobals();
    HL_Reset();
    EXPECT_EQ(Start(path), 1);
    EXPECT_TRUE(OS_IsWindow(UpdMainWnd));
    // ... and while it runs it holds "Talvek_Update".
    OS_HMUTEX second = OS_CreateMutex("Talvek_Update");
    // Creating a mutex under a name in use still gives a handle and reports the clash only through
    // the last error, so the error is read before any other call and the handle is closed
    // afterwards.
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_ALREADY_EXISTS);
    OS_CloseMutex(second);
}

TEST_F(UpdShell, WindowDialogAndPicture) {
    RegisterInstall();
    TestPackage pkg;
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    ASSERT_NE(UpdDialog, 0u);
    EXPECT_EQ(HL_WindowText(UpdMainWnd), "Game  Ver.1.0");
    EXPECT_TRUE(HL_IsVisible(UpdMainWnd));
    // Showing the window sets WS_VISIBLE in its style, so the bit is masked out before the
    // comparison with the creation style.
    EXPECT_EQ(OS_GetWindowLong(UpdMainWnd, GWL_STYLE) & ~WS_VISIBLE, (intptr_t)UPD_MAIN_STYLE);
    EXPECT_EQ(OS_GetMenu(UpdMainWnd), 0u);  // the class names a menu that does not exist
    EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_RUN)), "実行");
    EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_CANCEL)), "キャンセル");
    EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_TEXT)), "installed text");
    EXPECT_TRUE(HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_RUN)));

    // The main window's client area is the dialog, the window centred on the screen.
    OS_RECT client, dlg, outer;
    // A client rectangle starts at 0, 0, so its right and bottom are already the width and height.
    // The two window rectangles are in screen coordinates and need the subtraction.
    OS_GetClientRect(UpdMainWnd, &client);
    OS_GetWindowRect(UpdDialog, &dlg);
    OS_GetWindowRect(UpdMainWnd, &outer);
    EXPECT_EQ(client.right, dlg.right - dlg.left);
    EXPECT_EQ(client.bottom, dlg.bottom - dlg.top);
    i32 w = outer.right - outer.left, h = outer.bottom - outer.top;
    EXPECT_EQ(outer.left, (OS_GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(outer.top, (OS_GetSystemMetrics(SM_CYSCREEN) - h) / 2);

    // The picture at (client width - 320) / 2, 10, its first shown row at the top.
    EXPECT_EQ(UpdPictureDest.left, (client.right - 320) / 2);
    EXPECT_EQ(UpdPictureDest.top, 10);
    i32 iw = 0, ih = 0;
    // The pixels lie row by row, iw to a row, with the top row first. The mask in the lambda drops
    // the top byte and leaves 0xRRGGBB.
    std::vector<u32> image = HL_WindowImage(UpdDialog, &iw, &ih);
    ASSERT_EQ(iw, client.right);
    auto at = [&](i32 x, i32 y) { return image[(size_t)y * iw + x] & 0xFFFFFF; };
    i32 x0 = UpdPictureDest.left;
    // The picture fills rows 10 to 249: red in the upper half, blue in the lower. The last two
    // probes lie just outside it, on the row below and in the column to the left, and catch a
    // picture drawn too large or shifted.
    EXPECT_EQ(at(x0 + 1, 11), 0xFF0000u);
    EXPECT_EQ(at(x0 + 318, 10 + 118), 0xFF0000u);
    EXPECT_EQ(at(x0 + 1, 10 + 121), 0x0000FFu);
    EXPECT_EQ(at(x0 + 318, 10 + 239), 0x0000FFu);
    EXPECT_NE(at(x0 + 1, 10 + 240), 0x0000FFu);
    EXPECT_NE(at(x0 - 1, 11), 0xFF0000u);
}

// The picture in each form its drawing takes: four quadrants of pure
// colours, which every form holds exactly, come out at the places shown.
struct PictureForm {
    const char* label;
    DibForm form;
};

// GoogleTest finds this by the argument's type and prints the label for a failing case; without it
// the raw bytes of the struct would be shown.
void PrintTo(const PictureForm& f, std::ostream* os) { *os << f.label; }

// Members left out take the defaults of DibForm. The five colours of the 8-bit form are the four
// quadrants plus the unused index 0. In the last form red sits in the highest byte: pure red is
// stored as 0xFF000000, which drawing that ignored the masks would show as black.
const PictureForm PictureForms[] = {
    {"1 bit", {1}},
    {"4 bits", {4}},
    {"8 bits, 5 colours", {8, BI_RGB, 40, {}, 5}},
    {"16 bits", {16}},
    {"16 bits, 5-6-5", {16, BI_BITFIELDS, 40, {0xF800, 0x07E0, 0x001F}}},
    {"16 bits, fields in a larger header", {16, BI_BITFIELDS, 124, {0xF800, 0x07E0, 0x001F}}},
    {"24 bits", {24}},
    {"24 bits, top-down", {24, BI_RGB, 40, {}, 0, true}},
    {"32 bits", {32}},
    {"32 bits, fields", {32, BI_BITFIELDS, 40, {0xFF000000, 0x00FF0000, 0x0000FF00}}},
};

class UpdPictureForms : public UpdTest, public ::testing::WithParamInterface<PictureForm> {};

TEST_P(UpdPictureForms, Drawn) {
    const DibForm& f = GetParam().form;
    // Top-left, top-right, bottom-left, bottom-right; one bit has two colours.
    std::vector<u32> q = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    // With two colours the quadrants repeat across the diagonal, so neighbours still differ and a
    // picture mirrored in one direction is still noticed.
    if (f.bits == 1) q = {0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000};
    std::vector<u32> palette = f.bits == 1 ? std::vector<u32>{q[0], q[1]} : q;
    // The extra entry moves the quadrant colours to indices 1 to 4, so an index or palette read
    // one place off gives a wrong colour. One bit has no room for a third entry.
    if (f.bits > 1 && f.bits <= 8) palette.insert(palette.begin(), 0x123456);  // index 0 is not used
    TestPackage pkg;
    // The row picks the pair and the column the member: (200, 50) gives 0 * 2 + 1, the top-right
    // colour, and (10, 130) gives 1 * 2 + 0, the bottom-left.
    pkg.picture = EncodeDib(f, 320, 240, palette, [&](i32 x, i32 y) { return q[(y >= 120) * 2 + (x >= 160)]; });
    // Checked first, so that a form the installer does not accept stops here instead of showing up
    // as wrong pixels.
    ASSERT_EQ(UPD_CheckPicture(pkg.picture.data(), (u32)pkg.picture.size()), nullptr);
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    i32 iw = 0, ih = 0;
    std::vector<u32> image = HL_WindowImage(UpdDialog, &iw, &ih);
    ASSERT_GT(iw, 0);
    auto at = [&](i32 x, i32 y) { return image[(size_t)y * iw + x] & 0xFFFFFF; };
    i32 x0 = UpdPictureDest.left, y0 = UpdPictureDest.top;
    // The probes sit against the inner borders, columns 159 and 160 and rows 119 and 120, and
    // reach the last pixel at 319, 239. A shift by one pixel, a flip or a scaled picture therefore
    // changes at least one of them.
    EXPECT_EQ(at(x0 + 1, y0 + 1), q[0]);
    EXPECT_EQ(at(x0 + 159, y0 + 119), q[0]);
    EXPECT_EQ(at(x0 + 160, y0 + 1), q[1]);
    EXPECT_EQ(at(x0 + 318, y0 + 118), q[1]);
    EXPECT_EQ(at(x0 + 3, y0 + 120), q[2]);
    EXPECT_EQ(at(x0 + 159, y0 + 239), q[2]);
    EXPECT_EQ(at(x0 + 161, y0 + 121), q[3]);
    EXPECT_EQ(at(x0 + 319, y0 + 239), q[3]);
}

INSTANTIATE_TEST_SUITE_P(Forms, UpdPictureForms, ::testing::ValuesIn(PictureForms), UpdCaseName());

TEST_F(UpdShell, CancelAndCloseEndTheProgram) {
    std::string path = WriteUpdate(TestPackage().Bytes());
    EXPECT_EQ(Start(path), 1);
    HL_Click(UpdDialog, UPD_IDC_CANCEL);
    EXPECT_EQ(HL_PumpMessages(), 0);
    EXPECT_FALSE(OS_IsWindow(UpdMainWnd));
    // Read before the next UPD_ResetGlobals, so that the null pointers are the work of the closing
    // itself.
    EXPECT_EQ(UpdPicture.Header, nullptr);
    EXPECT_EQ(UpdPackageFile, nullptr);

    UPD_ResetGlobals();
    HL_Reset();
    EXPECT_EQ(Start(path), 1);
    HL_CloseBox(UpdMainWnd);
    EXPECT_EQ(HL_PumpMessages(), 0);
    EXPECT_FALSE(OS_IsWindow(UpdMainWnd));
    EXPECT_EQ(UpdPackageFile, nullptr);
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
}

// ---- folder trees --------------------------------------------------------------------

class UpdTrees : public UpdTest {
protected:
    // The source has files at three depths and two links, one to a folder at its top and one to a
    // file inside "sub". Both lead to "outside", so a routine that follows a link shows up as a
    // change there or as extra names in the copy.
    fs::path src, outside;
    void SetUp() override {
        UpdTest::SetUp();
        src = root / "src";
        outside = root / "outside";
        Put(src / "a.txt", "a");
        Put(src / "sub" / "b.txt", "b");
        Put(src / "sub" / "deeper" / "c.txt", "c");
        Put(outside / "keep.txt", "keep");
        fs::create_symlink(outside, src / "folderlink");
        fs::create_symlink(outside / "keep.txt", src / "sub" / "filelink");
    }
};

TEST_F(UpdTrees, CopyKeepsTheSourceAndNeverEntersLinks) {
    auto before = Snapshot(src);
    // The last argument decides what happens to the source: 1 keeps it, 0 deletes what was copied.
    // The result is 1 although both links are left out of the copy.
    EXPECT_EQ(UPD_CopyTree(src.c_str(), (root / "dst").c_str(), "", 1), 1);
    EXPECT_EQ(Snapshot(src), before);
    auto copied = Snapshot(root / "dst");
    EXPECT_EQ(copied, (std::map<std::string, std::string>{{"a.txt", "a"},
                                                           {"sub", "<folder>"},
                                                           {"sub/b.txt", "b"},
                                                           {"sub/deeper", "<folder>"},
                                                           {"sub/deeper/c.txt", "c"}}));
    EXPECT_EQ(Snapshot(outside), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
}

TEST_F(UpdTrees, MoveDeletesOnlyWhatWasCopied) {
    // Also returns 1 when links stay behind, so a caller cannot tell from the result that the
    // source is gone.
    EXPECT_EQ(UPD_CopyTree(src.c_str(), (root / "dst").c_str(), "", 0), 1);
    EXPECT_EQ(Get(root / "dst" / "sub" / "deeper" / "c.txt"), "c");
    // The links could not be copied as files, so they and their folders stay;
    // the emptied folder went.
    EXPECT_EQ(Snapshot(src), (std::map<std::string, std::string>{
                                 {"folderlink", "<link " + outside.string() + ">"},
                                 {"sub", "<folder>"},
                                 {"sub/filelink", "<link " + (outside / "keep.txt").string() + ">"}}));
    EXPECT_EQ(Get(outside / "keep.txt"), "keep");

    // With the links gone nothing holds the source back. It now has the empty folder "sub" left by
    // the first move and the new chain x/y, and both must go before the source folder itself can.
    fs::remove(src / "folderlink");
    fs::remove(src / "sub" / "filelink");
    Put(src / "x" / "y" / "z.txt", "z");
    EXPECT_EQ(UPD_CopyTree(src.c_str(), (root / "dst2").c_str(), "", 0), 1);
    EXPECT_FALSE(fs::exists(src));  // emptied folders removed from the deepest up
    EXPECT_EQ(Get(root / "dst2" / "x" / "y" / "z.txt"), "z");
}

// A walk whose root is a link to a folder does not start.
TEST_F(UpdTrees, ALinkedRootIsNotWalked) {
    auto before = Snapshot(outside);
    std::string linked = (src / "folderlink").string();
    EXPECT_EQ(UPD_DeleteTree(linked.c_str(), ""), 0);
    // Asked for as a move, the harsher case: walking through the link would delete the files in
    // "outside". The destination must not even be created.
    EXPECT_EQ(UPD_CopyTree(linked.c_str(), (root / "dst").c_str(), "", 0), 0);
    // Here the link is not the first path but the part below it, which has to be checked as well.
    EXPECT_EQ(UPD_DeleteTree(src.c_str(), "folderlink"), 0);
    EXPECT_EQ(Snapshot(outside), before);
    EXPECT_FALSE(fs::exists(root / "dst"));
    EXPECT_TRUE(fs::is_symlink(src / "folderlink"));
}

TEST_F(UpdTrees, DeleteRemovesLinksNotWhatTheyPointAt) {
    // Unlike the move, which leaves links in place, the delete removes them as entries of their
    // own, and so the whole source can go.
    EXPECT_EQ(UPD_DeleteTree(src.c_str(), ""), 1);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(Snapshot(outside), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
    EXPECT_EQ(UPD_DeleteTree(src.c_str(), ""), 0);  // nothing to list
    EXPECT_EQ(UPD_CopyTree(src.c_str(), (root / "dst").c_str(), "", 1), 0);
}

}  // namespace
