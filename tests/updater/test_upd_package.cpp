// The package check: entry names, the picture header, and hostile packages
// refused as a whole before anything is touched.
#include <unistd.h>

#include "updater/upd_fixture.h"

namespace {

// Checks the package reader from the inside out: single entry names, then picture headers, then
// whole update files. The package tests start from one valid package, damage its bytes at offsets
// computed from the format, and expect UPD_CheckPackage to refuse it. Most also run the installer
// on the same bytes and compare a snapshot of the games folder from before and after, since a
// refusal has to come before the first write.
const char ReadFailed[] = "アップデートデータの読み出しに失敗しました";

struct NameCase {
    const char* name;
    const char* normal;  // null: refused
};

// Names fold part by part: in ".\a\..\b" the dot is dropped and ".." removes "a", leaving "b". In
// "a\..\..\x" the second ".." has nothing left to remove, so the name is refused, and so is
// "a\..", which folds to nothing. The literal "a\x01" "b" is split because the compiler would
// otherwise read b as another hex digit.
const NameCase NameCases[] = {
    {"TALVEK35.EXE", "TALVEK35.EXE"},
    {"TXT\\SEEN0001.TXT", "TXT\\SEEN0001.TXT"},
    {"TXT/SEEN0001.TXT", "TXT\\SEEN0001.TXT"},
    {"a\\\\b", "a\\b"},
    {".\\a\\..\\b", "b"},
    {"BPX\\画像.bpx", "BPX\\画像.bpx"},
    {"表\\x", "表\\x"},  // 0x955C: its trail byte is '\', not a separator
    {"", nullptr},
    {"..\\x", nullptr},
    {"a\\..\\..\\x", nullptr},
    {"\\x", nullptr},
    {"/x", nullptr},
    {"C:x", nullptr},
    {"c:\\x", nullptr},
    {"a:b", nullptr},
    {"a\\", nullptr},
    {"a\\..", nullptr},
    {".", nullptr},
    {"a\x01" "b", nullptr},
    {"a\x81", nullptr},      // a lead byte without its trail byte
    {"a\xFD" "b", nullptr},  // not CP932
};

TEST(UpdNames, Normalize) {
    for (const NameCase& c : NameCases) {
        char out[UPD_FIELD_SIZE];
        int ok = UPD_NormalizeName(c.name, out, sizeof out);
        if (c.normal) {
            EXPECT_EQ(ok, 1) << c.name;
            EXPECT_STREQ(out, c.normal) << c.name;
        } else {
            EXPECT_EQ(ok, 0) << c.name;
        }
    }
}

// Rows are padded to four bytes: 4 pixels of 24 bits are 96 bits, so 12 bytes, and 9 pixels of 1
// bit take 4. The product is formed in 64 bits so that it cannot overflow. A negative height means
// top-down rows, so its absolute value sizes the buffer. No colour table is written, which the
// 8-bit refusal case relies on.
std::vector<u8> Bitmap(i32 w, i32 h, u16 bits, u32 extra = 0) {
    u32 stride = (u32)(((i64)w * bits + 31) / 32 * 4);
    std::vector<u8> p(40 + stride * (u32)(h < 0 ? -h : h) + extra, 0);
    OS_BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = bits;
    memcpy(p.data(), &hd, 40);
    return p;
}

// Every form the picture's drawing takes is accepted; a picture whose
// header, masks, colour table or rows do not fit its bytes is refused.
TEST(UpdPicture, Check) {
    auto plain = [](i32, i32) { return 0u; };
    const std::vector<u32> two = {0, 0xFFFFFF};
    struct Case {
        const char* label;
        std::vector<u8> bytes;
        bool accepted;
    };
    std::vector<u8> truncated = Bitmap(320, 240, 24);
    truncated.pop_back();
    // The picture is 40 + 2 x 12 = 64 bytes, and biSize, its first field, is made to claim 65.
    std::vector<u8> bigHeader = Bitmap(4, 2, 24);
    u32 big = (u32)bigHeader.size() + 1;
    memcpy(bigHeader.data(), &big, 4);
    std::vector<u8> noMasks = EncodeDib({16, BI_BITFIELDS, 40, {0xF800, 0x07E0, 0x001F}}, 4, 2, {}, plain);
    // The three masks take bytes 40 to 51, so only the first one is left.
    noMasks.resize(44);
    std::vector<Case> cases = {
        {"24 bits", Bitmap(320, 240, 24), true},
        {"top-down 32 bits", Bitmap(4, -3, 32), true},
        {"1 bit", EncodeDib({1}, 9, 2, two, plain), true},
        {"4 bits", EncodeDib({4}, 3, 2, two, plain), true},
        {"8 bits, 2 colours", EncodeDib({8, BI_RGB, 40, {}, 2}, 3, 2, two, plain), true},
        {"16 bits", EncodeDib({16}, 3, 2, {}, plain), true},
        {"16 bits, 5-6-5", EncodeDib({16, BI_BITFIELDS, 40, {0xF800, 0x07E0, 0x001F}}, 3, 2, {}, plain), true},
        {"32 bits, fields in a larger header",
         EncodeDib({32, BI_BITFIELDS, 124, {0xFF000000, 0xFF0000, 0xFF00}}, 3, 2, {}, plain), true},
        {"last row cut", truncated, false},
        {"8 bits without its colour table", Bitmap(4, 2, 8), false},
        {"8 bits, 257 colours", EncodeDib({8, BI_RGB, 40, {}, 257}, 4, 2, {}, plain), false},
        {"2 bits", Bitmap(4, 2, 2), false},
        {"header bigger than the picture", bigHeader, false},
        {"compressed", EncodeDib({8, 1}, 4, 2, two, plain), false},
        {"bit fields of 24 bits", EncodeDib({24, BI_BITFIELDS}, 4, 2, {}, plain), false},
        {"a mask of two runs", EncodeDib({16, BI_BITFIELDS, 40, {0x7C01, 0x03E0, 0x001E}}, 4, 2, {}, plain), false},
        {"a mask wider than the pixel", EncodeDib({16, BI_BITFIELDS, 40, {0x1F0000, 0x7E0, 0x1F}}, 4, 2, {}, plain),
         false},
        {"masks past the end", noMasks, false},
        {"header too small for its masks", EncodeDib({16, BI_BITFIELDS, 44}, 4, 2, {}, plain), false},
        {"no width", Bitmap(0, 2, 24), false},
    };
    EXPECT_EQ(UPD_CheckPicture(nullptr, 0), nullptr);  // no picture
    for (const Case& c : cases) {
        const char* problem = UPD_CheckPicture(c.bytes.data(), (u32)c.bytes.size());
        // A null result means accepted; otherwise it is the text of the problem.
        EXPECT_EQ(problem == nullptr, c.accepted) << c.label << ": " << (problem ? problem : "accepted");
    }
    std::vector<u8> p = Bitmap(4, 2, 24);
    // The buffer holds the whole picture, so only the size argument can tell the check that the
    // 40-byte header is one byte short.
    EXPECT_NE(UPD_CheckPicture(p.data(), 39), nullptr);
}

// The members are public because the lambdas in BadFields reach them through a plain UpdHostile
// pointer, which protected access would not allow.
class UpdHostile : public UpdTest {
public:
    TestPackage pkg;
    void SetUp() override {
        UpdTest::SetUp();
        pkg.picture = Bitmap(8, 2, 24);
        pkg.entries = {{"TALVEK35.EXE", "new exe"}, {"TXT\\SEEN0002.TXT", "scene 2"}};
        Put(install / "TALVEK35.EXE", "old exe");
        Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
        Put(install / "install.log", std::string(4, '\0'));
        Put(games / "TestGame_old(1.0)" / "OLD.DAT", "earlier");
        RegisterInstall();
    }
    // Offsets of the fields in the update file.
    u32 PictureSizeAt() const { return UPD_PACKAGE_OFFSET + 520; }
    // The size field takes 4 bytes and the picture follows it. The 8 x 2 picture is 88 bytes, so
    // this field starts 612 bytes into the package, the flag at 1652 and the entries at 1653.
    u32 CompanyAt() const { return PictureSizeAt() + 4 + (u32)pkg.picture.size(); }
    u32 FlagAt() const { return CompanyAt() + 4 * UPD_FIELD_SIZE; }
    u32 EntriesAt() const { return FlagAt() + 1; }

    int Check(const std::vector<u8>& bytes, UPD_PackageInfo* info) {
        std::string path = WriteUpdate(bytes);
        OS_HFILE f = OS_CreateFile(path.c_str(), GENERIC_READ, OPEN_EXISTING);
        EXPECT_NE(f, nullptr);
        int ok = UPD_CheckPackage(f, info, nullptr, nullptr);
        OS_CloseFile(f);
        return ok;
    }

    // The installer refuses the file: the read failure, no window left, and
    // nothing under the games folder changed even when run is tried.
    void ExpectRefused(const std::vector<u8>& bytes, const char* label) {
        SCOPED_TRACE(label);
        UPD_ResetGlobals();
        HL_Reset();
        auto before = Snapshot(games);
        // If the save-data question did appear, this answer would let the run go ahead, so a
        // missed refusal would show up as changed files instead of a quiet decline.
        HL_PushMessageBoxAnswer(IDYES);
        EXPECT_EQ(Start(WriteUpdate(bytes)), 1);
        EXPECT_FALSE(OS_IsWindow(UpdMainWnd));
        UPD_InstallRun(UpdDialog);
        std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ReadFailed);
        EXPECT_EQ(boxes[0].caption, "Talvek_Update");
        EXPECT_EQ(boxes[0].type, (u32)(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(Snapshot(games), before);
    }
};

// Proves the undamaged package passes, so the refusals in the other tests come from the damage
// they do.
TEST_F(UpdHostile, SoundPackageIsAccepted) {
    UPD_PackageInfo info;
    std::vector<std::string> names;
    std::string path = WriteUpdate(pkg.Bytes());
    OS_HFILE f = OS_CreateFile(path.c_str(), GENERIC_READ, OPEN_EXISTING);
    ASSERT_EQ(UPD_CheckPackage(
                  f, &info,
                  [](void* ctx, const char* name, u32, u64) { ((std::vector<std::string>*)ctx)->push_back(name); },
                  &names),
              1);
    OS_CloseFile(f);
    EXPECT_EQ(info.Problem, nullptr);
    EXPECT_STREQ(info.Title, "Game");
    EXPECT_EQ(info.EntryCount, 2u);
    EXPECT_EQ(info.PictureWidth, 8);
    EXPECT_EQ(names, (std::vector<std::string>{"TALVEK35.EXE", "TXT\\SEEN0002.TXT"}));
}

// Cut at every byte: refused everywhere except where an entry ends (the
// format cannot tell those from a shorter package).
TEST_F(UpdHostile, TruncatedAnywhere) {
    std::vector<u8> bytes = pkg.Bytes();
    // Both entries take 260 + 4 + 7 = 271 bytes, so the boundaries are the start of the entries,
    // 271 bytes on, and the end of the file. The assertion below ties these offsets to the real
    // package size.
    std::vector<u32> boundaries = {EntriesAt()};
    for (const TestEntry& e : pkg.entries)
        boundaries.push_back(boundaries.back() + UPD_FIELD_SIZE + 4 + (u32)e.data.size());
    ASSERT_EQ(boundaries.back(), bytes.size());
    std::string path = WriteUpdate(bytes);
    OS_HFILE f = OS_CreateFile(path.c_str(), GENERIC_READ, OPEN_EXISTING);
    // Counts down from one byte less than the full size to 0, so the file only ever shrinks and
    // needs no rewriting. The same open handle serves every pass, so the check must not depend on
    // where the last one left the file position.
    for (u32 cut = (u32)bytes.size(); cut-- > 0;) {
        ASSERT_EQ(truncate(path.c_str(), cut), 0);
        UPD_PackageInfo info;
        bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(UPD_CheckPackage(f, &info, nullptr, nullptr), boundary ? 1 : 0) << "cut at " << cut;
        if (!boundary) {
            EXPECT_NE(info.Problem, nullptr);
        }
    }
    OS_CloseFile(f);
    // The whole installer at a few of those places.
    for (u32 cut : {0u, UPD_PACKAGE_OFFSET + 100, PictureSizeAt() + 2, CompanyAt() + 7, FlagAt(), EntriesAt() + 259,
                    EntriesAt() + 262, (u32)bytes.size() - 1})
        ExpectRefused(std::vector<u8>(bytes.begin(), bytes.begin() + cut), ("cut at " + std::to_string(cut)).c_str());
}

TEST_F(UpdHostile, BadFields) {
    struct Case {
        const char* label;
        // A plain function pointer cannot capture the fixture, so it is passed in for its offsets.
        void (*make)(UpdHostile* t, std::vector<u8>* b);
    };
    const Case cases[] = {
        {"title without terminator", [](UpdHostile*, std::vector<u8>* b) { memset(b->data() + UPD_PACKAGE_OFFSET, 'x', 260); }},
        {"product without terminator",
         [](UpdHostile* t, std::vector<u8>* b) { memset(b->data() + t->CompanyAt() + 260, 'x', 260); }},
        {"text without terminator",
         [](UpdHostile* t, std::vector<u8>* b) { memset(b->data() + t->CompanyAt() + 780, 'x', 260); }},
        {"name without terminator",
         [](UpdHostile* t, std::vector<u8>* b) { memset(b->data() + t->EntriesAt(), 'x', 260); }},
        {"product with a separator",
         [](UpdHostile* t, std::vector<u8>* b) { memcpy(b->data() + t->CompanyAt() + 260, "..\\x", 5); }},
        {"version with a separator",
         [](UpdHostile*, std::vector<u8>* b) { memcpy(b->data() + UPD_PACKAGE_OFFSET + 260, "1/2", 4); }},
        {"picture size past the end",
         [](UpdHostile* t, std::vector<u8>* b) {
             u32 v = (u32)b->size();
             memcpy(b->data() + t->PictureSizeAt(), &v, 4);
         }},
        {"picture header bigger than its size",
         [](UpdHostile* t, std::vector<u8>* b) {
             u32 v = (u32)t->pkg.picture.size() + 1;
             memcpy(b->data() + t->PictureSizeAt() + 4, &v, 4);
         }},
        {"entry size past the end",
         [](UpdHostile* t, std::vector<u8>* b) {
             // Added to an offset in 32 bits this would wrap to a small number and seem to fit:
             // 0xFFFFFFF0 + 0x20 gives 0x10.
             u32 v = 0xFFFFFFF0u;
             memcpy(b->data() + t->EntriesAt() + 260, &v, 4);
         }},
        {"entry size one too big",
         [](UpdHostile* t, std::vector<u8>* b) {
             // The extra byte swallows the first letter of the next name, so the next entry is
             // read one byte late. Its size is then taken from 00 00 00 and the "s" of "scene 2",
             // which makes 0x73000000, far past the end.
             u32 v = 8;  // "new exe" is 7 bytes
             memcpy(b->data() + t->EntriesAt() + 260, &v, 4);
         }},
        {"bytes after the last entry", [](UpdHostile*, std::vector<u8>* b) { b->push_back(0); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = pkg.Bytes();
        c.make(this, &bytes);
        UPD_PackageInfo info;
        EXPECT_EQ(Check(bytes, &info), 0) << c.label;
        ExpectRefused(bytes, c.label);
    }
}

TEST_F(UpdHostile, NamesOutsideTheInstallFolder) {
    for (const char* name : {"..\\OUTSIDE.DAT", "TXT\\..\\..\\OUTSIDE.DAT", "\\tmp\\OUTSIDE.DAT", "/tmp/OUTSIDE.DAT",
                             "C:\\OUTSIDE.DAT", "C:OUTSIDE.DAT", "TXT\\", "", "a\tb"}) {
        TestPackage bad = pkg;
        bad.entries.push_back({name, "x"});  // after good entries: nothing may be written before the check
        ExpectRefused(bad.Bytes(), name);
        // One ".." from the install folder leads into the games folder, which the snapshot covers;
        // this looks one level further up.
        EXPECT_FALSE(fs::exists(root / "OUTSIDE.DAT"));
    }
}

}  // namespace
