// Picture and mask files: the unpacker's modes and escape coding, the checks
// that keep a decode inside its file and destination, hostile files on the
// loaders' "cannot be read" path, and the tool's round trips and refusals.
#include <sys/wait.h>

#include <functional>

#include "disp_fixture.h"
#include "png_fixture.h"

namespace {

// ---- the unpacker on hand-made data ------------------------------------------------------

struct UnpackCase {
    // The suite uses this as the test's name, so it must be unique within the list and hold only
    // letters, digits and underscores, which is what GoogleTest accepts.
    const char* name;
    u8 mode;
    // Three sizes handed to the unpacker as they stand: count is in pixels and sizes the planes,
    // raw is the byte count copied by mode 1, fill is the byte count cleared by modes 6 and 7. The
    // table sets them apart from dstBytes on purpose, so each limit can be tested alone.
    u32 count, raw, fill;
    // Both the real size of the buffer and the size the unpacker is told. In the first mode 6 case
    // it is 20 against a fill of 16, which shows that the last four bytes stay as they were.
    u32 dstBytes;
    // Row counts canvas rows, pitch and xoffset are in bytes, partWidth is in pixels. Row 20,
    // pitch 16 and xoffset 4 put the first pixel at byte 20 * 16 + 4 = 324.
    i32 row, pitch, xoffset, partWidth;  // placement of modes 0 and 2
    std::vector<u8> src;
    // The expected return value: 1 when the unpacker finished, 0 when the data ran out or the
    // destination was too small. After 0 the destination may still be partly written, so expect
    // describes that state too.
    u32 complete;
    // The expected destination, from one filled with 0xEE.
    std::function<void(std::vector<u8>&)> expect;
};
// GoogleTest finds this by argument type and prints the name; otherwise it would dump the raw
// bytes of the struct.
void PrintTo(const UnpackCase& c, std::ostream* os) { *os << c.name; }

// In modes 2 and 3 the first source byte names the escape, and after it "escape, count, value" is
// a run while other bytes stand for themselves. Planes come in the order blue, green, red and, in
// mode 3, alpha. Example: 7, 7 1 7, 8 1 2 3 4, 7 2 7 for two pixels unpacks to 7 8, 1 2, 3 4, 7 7,
// which interleaves to 7 1 3 7 and 8 2 4 7.
std::vector<UnpackCase> UnpackCases() {
    return {
        {"Mode0PutsEachPlaneIntoItsByteOfThePlacedPixels", 0, 2, 8, 480, 480, 20, 16, 4, 2, {1, 2, 3, 4, 5, 6}, 1,
         [](std::vector<u8>& d) {
             // Canvas 4 wide: pixels (1, 20) and (2, 20); the alpha bytes stay.
             u8* p = &d[20 * 16 + 4];
             // The source holds blue 1 2, then green 3 4, then red 5 6, so the first pixel gets 1,
             // 3, 5. Bytes p[3] and p[7] are not set here and must keep 0xEE.
             p[0] = 1, p[1] = 3, p[2] = 5;
             p[4] = 2, p[5] = 4, p[6] = 6;
         }},
        {"Mode0StartsTheNextCanvasRowAfterThePartWidth", 0, 4, 16, 96, 96, 1, 32, 8, 2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1,
         [](std::vector<u8>& d) {
             // Canvas 8 wide, part of 2 by 2 at x 2, row 1.
             for (u32 i = 0; i < 4; i++)
                 for (u32 c = 0; c < 3; c++) d[(1 + i / 2) * 32 + 8 + (i % 2) * 4 + c] = (u8)(1 + c * 4 + i);
         }},
        {"Mode2RunThenLiteralAndTheNextPlaneFollowsDirectly", 2, 4, 16, 16, 16, 0, 16, 0, 4,
         {0x55, 0x55, 3, 0x10, 0x20, 0x21, 0x22, 0x23, 0x24, 0x55, 4, 0x30}, 1,
         [](std::vector<u8>& d) {
             // After the escape 0x55, the run of three 0x10 and the literal 0x20 fill the blue
             // plane. The four literals from 0x21 are green, and one run of four 0x30 is red.
             const u8 blue[4] = {0x10, 0x10, 0x10, 0x20};
             for (u32 i = 0; i < 4; i++) d[i * 4] = blue[i], d[i * 4 + 1] = (u8)(0x21 + i), d[i * 4 + 2] = 0x30;
         }},
        {"ALiteralEqualToTheEscapeIsARunOfOne", 3, 2, 8, 8, 8, 0, 0, 0, 0,
         {7, 7, 1, 7, 8, 1, 2, 3, 4, 7, 2, 7}, 1,
         [](std::vector<u8>& d) { d = {7, 1, 3, 7, 8, 2, 4, 7}; }},
        {"ACountOfZeroWritesNothing", 3, 1, 4, 4, 4, 0, 0, 0, 0, {9, 9, 0, 5, 6, 1, 2, 3}, 1,
         [](std::vector<u8>& d) { d = {6, 1, 2, 3}; }},
        {"Mode3OfOnePixelTakesOneCodePerPlane", 3, 1, 4, 4, 4, 0, 0, 0, 0, {9, 10, 20, 9, 1, 30, 40}, 1,
         [](std::vector<u8>& d) { d = {10, 20, 30, 40}; }},
        {"ARunPastItsPlaneIsCutAndTheNextPlaneStartsAfterIt", 3, 2, 8, 8, 8, 0, 0, 0, 0,
         {0, 0, 5, 1, 2, 3, 4, 5, 6, 7}, 1,
         [](std::vector<u8>& d) { d = {1, 2, 4, 6, 1, 3, 5, 7}; }},
        {"Mode1CopiesTheRawBytes", 1, 2, 8, 8, 8, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1,
         [](std::vector<u8>& d) { d = {1, 2, 3, 4, 5, 6, 7, 8}; }},
        {"Mode6ZeroesTheBytesTheCallerGives", 6, 4, 16, 16, 20, 0, 0, 0, 0, {}, 1,
         [](std::vector<u8>& d) { std::fill(d.begin(), d.begin() + 16, 0); }},
        {"Mode7LikeMode6", 7, 4, 16, 16, 16, 0, 0, 0, 0, {}, 1, [](std::vector<u8>& d) { d.assign(16, 0); }},
        {"AnUnknownModeLeavesTheDestination", 9, 4, 16, 16, 16, 0, 0, 0, 0, {1, 2, 3}, 1, [](std::vector<u8>&) {}},
        {"ShortMode2DataStopAtTheirEnd", 2, 4, 16, 16, 16, 0, 16, 0, 4, {0x55, 1, 2, 3, 4, 5}, 0,
         [](std::vector<u8>& d) {
             // Five values follow the escape: four complete the blue plane and the fifth reaches
             // only the green byte of pixel 0. Everything after that keeps its fill.
             for (u32 i = 0; i < 4; i++) d[i * 4] = (u8)(1 + i);
             d[1] = 5;
         }},
        {"AnEscapeWithoutItsValueEndsTheData", 3, 1, 4, 4, 4, 0, 0, 0, 0, {9, 9, 1}, 0, [](std::vector<u8>&) {}},
        {"ShortMode0DataWriteWhatTheyHold", 0, 2, 8, 8, 8, 0, 8, 0, 2, {1, 2, 3}, 0,
         [](std::vector<u8>& d) { d[0] = 1, d[4] = 2, d[1] = 3; }},
        // Destinations too small for the parameters are left alone.
        {"APlacedPartBeyondTheDestination", 0, 4, 16, 64, 64, 4, 16, 0, 4, std::vector<u8>(12, 1), 0,
         [](std::vector<u8>&) {}},
        {"APartWiderThanItsRows", 2, 4, 16, 64, 64, 0, 8, 4, 2, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0,
         [](std::vector<u8>&) {}},
        {"RawBytesBeyondTheDestination", 1, 4, 16, 16, 12, 0, 0, 0, 0, std::vector<u8>(16, 1), 0,
         [](std::vector<u8>&) {}},
        {"Mode3PlanesBeyondTheDestination", 3, 4, 16, 16, 12, 0, 0, 0, 0, {0, 0, 16, 1}, 0, [](std::vector<u8>&) {}},
        {"AMaskIntoLessThanAMask", 5, 0, 0, 0, 1000, 0, 0, 0, 0, {0, 0, 255, 1}, 0, [](std::vector<u8>&) {}},
        {"AFillBeyondTheDestination", 6, 0, 0, 20, 16, 0, 0, 0, 0, {}, 0, [](std::vector<u8>&) {}},
    };
}

class UnpackerCases : public ::testing::TestWithParam<UnpackCase> {};

// A case passes only if the return value, every destination byte and the Busy flag are all right,
// so a correct picture with a wrong completion flag still fails.
TEST_P(UnpackerCases, WritesWhatTheCodesSay) {
    const UnpackCase& c = GetParam();
    // Exact-size buffers, so that a read or write past them is caught.
    std::vector<u8> src = c.src;
    // Both buffers start out equal and expect changes only what should be written, so a stray
    // write anywhere else shows up in the comparison.
    std::vector<u8> dst(c.dstBytes, 0xEE), want = dst;
    c.expect(want);
    UnpackParams p = {};
    p.Mode = c.mode;
    p.Src = src.data();
    p.SrcBytes = (u32)src.size();
    p.Dst = dst.data();
    p.DstBytes = c.dstBytes;
    p.Row = c.row;
    p.Pitch = c.pitch;
    p.XOffset = c.xoffset;
    p.PartWidth = c.partWidth;
    // Set beforehand so that the check at the end sees the unpacker clear it. That must happen for
    // refused and short data as well.
    p.Busy = 1;
    EXPECT_EQ(DISP_UnpackWith(&p, c.count, c.raw, c.fill), c.complete);
    EXPECT_EQ(dst, want);
    EXPECT_EQ(p.Busy, 0u);
}

INSTANTIATE_TEST_SUITE_P(Unpacker, UnpackerCases, ::testing::ValuesIn(UnpackCases()),
                         [](const ::testing::TestParamInfo<UnpackCase>& i) { return std::string(i.param.name); });

// Every pipeline's routine uses its own parameter set.
TEST(Unpacker, EachPipelineReadsItsOwnParameters) {
    // The two arrays are paired by index: routine k must work from sets[k] and no other.
    u32 (*routines[4])(u32, u32, u32) = {DISP_Unpack, DISP_UnpackLoad, DISP_Unpack2nd, DISP_UnpackSnow};
    UnpackParams* sets[4] = {&UnpackGameParams, &UnpackLoadParams, &Unpack2ndParams, &UnpackSnowParams};
    for (u32 k = 0; k < 4; k++) {
        u8 dst[4] = {1, 1, 1, 1};
        // All four sets become a mode 7 job with no buffers and zero sizes, then set k alone gets
        // the real destination. A routine that read a neighbour's set would leave dst at 1 and
        // clear the wrong Busy flag.
        for (UnpackParams* s : sets) *s = UnpackParams{7, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0};
        *sets[k] = UnpackParams{6, nullptr, dst, 0, 0, 0, 0, 1, 0, 4};
        routines[k](1, 4, 4);
        EXPECT_EQ(dst[0] | dst[1] | dst[2] | dst[3], 0) << k;
        for (u32 j = 0; j < 4; j++) EXPECT_EQ(sets[j]->Busy, j == k ? 0u : 1u) << k;
    }
}

// The mask has 640 * 480 = 307200 values. 307200 / 255 gives 1204 full runs covering 307020 of
// them, so the last run asks for 200 where 180 fit. It has to be cut there, and the byte 77 left
// over must not turn the file into an error.
TEST(Unpacker, AMaskRunPastTheEndFillsTheMaskToItsEnd) {
    std::vector<u8> data = {1};
    for (u32 k = 0; k < MASK_BYTES / 255; k++) data.insert(data.end(), {1, 255, 4});
    data.insert(data.end(), {1, 200, 9, 77});  // 180 values are left
    std::vector<u8> file = BpxFile(5, 640, 480, 0, 0, 640, 480, data);
    std::vector<u8> mask(MASK_BYTES, 0xEE);
    EXPECT_EQ(DISP_CheckMask(file.data(), (u32)file.size()), (u32)BPX_OK);
    EXPECT_EQ(DISP_DecodeMask(&UnpackGameParams, file.data(), (u32)file.size(), mask.data()), (u32)BPX_OK);
    // The last value of the full runs, just before the cut run takes over at MASK_BYTES - 180.
    EXPECT_EQ(mask[MASK_BYTES - 181], 4);
    EXPECT_EQ(mask[MASK_BYTES - 180], 9);
    EXPECT_EQ(mask[MASK_BYTES - 1], 9);
}

// ---- hostile files -------------------------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::vector<u8> file;
    // The reason expected from checking the file and, if the check lets it through, from decoding
    // it.
    u32 problem;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// This list serves both the loader test and the tool test, so a new entry has to be refused by
// both, unless its reason is BPX_MASK_BODY, which the tool test skips. In the overflow cases 65535
// * 65535 = 4294836225 still fits 32 bits, but four bytes per pixel do not. In the case above the
// canvas, y 29 plus 2 rows reaches 31 of 30.
std::vector<HostileCase> HostilePictures() {
    std::vector<u8> plain = PlainPicture(4, 3);
    return {
        {"ShorterThanTheHeader", std::vector<u8>(plain.begin(), plain.begin() + 10), BPX_SHORT_HEADER},
        // A part at x 10 of a canvas 4 wide.
        {"AStoredPartRightOfTheCanvas", BpxFile(0, 4, 30, 10, 20, 2, 1, std::vector<u8>(6, 1)), BPX_PART_OUTSIDE},
        {"APlacedPartAboveTheCanvas", BpxFile(2, 4, 30, 0, 29, 2, 2, {0, 0, 16, 1}), BPX_PART_OUTSIDE},
        {"AMaskBodyOfMode4", BpxFile(4, 640, 480, 0, 0, 640, 480, std::vector<u8>(MASK_BYTES, 1)), BPX_MASK_BODY},
        {"AMaskBodyOfMode5", FlatMask(3), BPX_MASK_BODY},
        {"ACanvasThatWouldOverflow", BpxFile(6, 65535, 65535, 0, 0, 65535, 65535), BPX_TOO_LARGE},
        {"AStoredPartThatWouldOverflow", BpxFile(1, 65535, 65535, 0, 0, 65535, 65535), BPX_TOO_LARGE},
        {"ACanvasOfAnUnknownModeThatWouldOverflow", BpxFile(9, 65535, 65535, 0, 0, 1, 1), BPX_TOO_LARGE},
    };
}

// Files the original showed: data that end early decode what is there (the
// rest of a fresh buffer stays zero), a stored part of modes 1 and 3 may lie
// partly outside its canvas (it is never placed into it), and a mode above
// 7 is a cleared canvas, whatever the slot held before.
struct LoadableCase {
    const char* name;
    std::vector<u8> file;
    bool stale;  // the slot's buffer holds an earlier picture
    // The area the slot should report. For modes 0, 2 and those above 7 it is the whole canvas
    // from 0, 0, whatever part the file names; for modes 1 and 3 it is the file's own part.
    i32 subX, subY, subW, subH;
    // 0 for modes 0 and 2, which carry no alpha plane, and 1 for the other modes listed.
    u32 hasAlpha;
    // Whole pixels as words, with alpha in the top byte and blue in the lowest. Only as many as
    // are listed here get compared.
    std::vector<u32> pixels;
};
void PrintTo(const LoadableCase& c, std::ostream* os) { *os << c.name; }

// Example: the mode 3 part above the canvas has 4 pixels and one run of 16 ones. The run is cut to
// the 4 bytes of the blue plane and the data end there, so green, red and alpha stay zero and each
// pixel reads 1.
std::vector<LoadableCase> LoadablePictures() {
    return {
        {"Mode0EndingInTheRedPlane", BpxFile(0, 2, 1, 0, 0, 2, 1, {1, 2, 3, 4, 5}), false, 0, 0, 2, 1, 0,
         {0x00050301, 0x00000402}},
        {"Mode1ShortOfHalfAPixel", BpxFile(1, 4, 4, 1, 1, 2, 1, {1, 2, 3, 4, 5, 6}), false, 1, 1, 2, 1, 1,
         {0x04030201, 0x00000605}},
        {"Mode2EndingInTheGreenPlane", BpxFile(2, 2, 2, 0, 0, 2, 2, {0, 1, 2, 3, 4, 5, 6}), false, 0, 0, 2, 2, 0,
         {0x00000501, 0x00000602, 0x00000003, 0x00000004}},
        {"Mode3EndingAtAnEscape", BpxFile(3, 1, 1, 0, 0, 1, 1, {0, 1, 2, 3, 0}), false, 0, 0, 1, 1, 1,
         {0x00030201}},
        {"Mode3WithoutData", BpxFile(3, 1, 1, 0, 0, 1, 1), false, 0, 0, 1, 1, 1, {0}},
        {"Mode3PartlyAboveTheCanvas", BpxFile(3, 4, 30, 0, 29, 2, 2, {0, 0, 16, 1}), false, 0, 29, 2, 2, 1,
         {1, 1, 1, 1}},
        {"Mode1PartlyRightOfTheCanvas", BpxFile(1, 4, 2, 3, 0, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), false, 3, 0, 2, 1, 1,
         {0x04030201, 0x08070605}},
        {"Mode8", BpxFile(8, 2, 2, 1, 1, 1, 1), true, 0, 0, 2, 2, 1, {0, 0, 0, 0}},
        {"Mode255WithData", BpxFile(255, 3, 1, 0, 0, 3, 1, {9, 9, 9}), true, 0, 0, 3, 1, 1, {0, 0, 0}},
    };
}

class LoadablePicture : public DispTest, public ::testing::WithParamInterface<LoadableCase> {};

TEST_P(LoadablePicture, LoadsWithoutAnError) {
    const LoadableCase& c = GetParam();
    // Layer 3 loads into slot 6 or 7, so both are dirtied. The 64 bytes exceed what any stale case
    // needs, and with 0xEE in them the expected zeros can only come from the load clearing the
    // buffer.
    if (c.stale)
        for (u16 slot : {6, 7}) {
            ASSERT_TRUE(DISP_GrowSlotBuffer(slot, 64));
            memset(ImageSlot[slot].Buffer, 0xEE, 64);
        }
    WritePicture("ODD", c.file);
    LoadOnGameThread(3, "ODD");
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(Quitting, 0u);
    // CurSlot is read after the load, since the load decides which of the layer's slots is used.
    const ImageSlotRec& s = ImageSlot[CurSlot];
    EXPECT_EQ(s.Present, 1u);
    EXPECT_EQ(LayerState[3].CommitPending, 1u);
    EXPECT_EQ(s.HasAlpha, c.hasAlpha);
    EXPECT_TRUE(s.SubX == c.subX && s.SubY == c.subY && s.SubW == c.subW && s.SubH == c.subH)
        << s.SubX << "," << s.SubY << " " << s.SubW << "x" << s.SubH;
    // Fatal on purpose: the next line reads through the pointer.
    ASSERT_NE(s.Pixels, nullptr);
    EXPECT_EQ(std::vector<u32>(s.Pixels, s.Pixels + c.pixels.size()), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(PictureFiles, LoadablePicture, ::testing::ValuesIn(LoadablePictures()),
                         [](const ::testing::TestParamInfo<LoadableCase>& i) { return std::string(i.param.name); });

class HostilePicture : public DispTest, public ::testing::WithParamInterface<HostileCase> {};

// The file is first judged by calling the check and the decoder directly, which gives the exact
// reason. It then goes through the real loader, which must report it and leave the slot and layer
// untouched.
TEST_P(HostilePicture, IsRefusedAndEndsTheProgram) {
    const HostileCase& c = GetParam();
    std::vector<u8> file = c.file;
    BpxPicture pic;
    u32 problem = DISP_CheckPicture(file.data(), (u32)file.size(), &pic);
    // Decoding relies on the size and placement the check filled into pic, so it runs only after
    // BPX_OK.
    if (problem == BPX_OK) {
        // The cast comes before the multiplication so that the byte size is computed in size_t and
        // cannot wrap at 32 bits.
        std::vector<u8> dst((size_t)pic.PixelCount * 4);
        problem = DISP_DecodePicture(&UnpackGameParams, file.data(), (u32)file.size(), &pic, dst.data());
    }
    EXPECT_EQ(problem, c.problem) << DISP_BpxProblemText(problem);

    WritePicture("BAD", file);
    LoadOnGameThread(3, "BAD");
    ExpectCannotRead("DISP_LoadBpx", BpxPath("BAD"));
    EXPECT_EQ(ImageSlot[7].Present, 0u);
    EXPECT_EQ(LayerState[3].CommitPending, 0u);
    EXPECT_EQ(LayerState[3].Initialised, 0u);
}

INSTANTIATE_TEST_SUITE_P(PictureFiles, HostilePicture, ::testing::ValuesIn(HostilePictures()),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// Masks are stricter than pictures: a picture whose data end early still loads, but a mask that
// lacks even its last byte is refused. The four files are a cut header, a raw and a coded body
// each one byte short, and a header with no data.
TEST_F(DispTest, HostileMasksCannotBeRead) {
    std::vector<u8> flat = FlatMask(3);
    std::vector<u8> raw = RawMask([](u32, u32) { return (u8)1; });
    const std::vector<std::vector<u8>> files = {
        std::vector<u8>(flat.begin(), flat.begin() + 15),
        std::vector<u8>(raw.begin(), raw.end() - 1),
        std::vector<u8>(flat.begin(), flat.end() - 1),
        BpxFile(5, 640, 480, 0, 0, 640, 480),
    };
    for (size_t k = 0; k < files.size(); k++) {
        SCOPED_TRACE(k);
        WriteMask("BAD", files[k]);
        // The loader takes the layer number and finds the file through that layer's MaskName, so
        // the name has to be in place before the call.
        snprintf(LayerState[2].MaskName, sizeof LayerState[2].MaskName, "BAD");
        DISP_LoadMsk(2);
        ExpectCannotRead("DISP_LoadMsk", MskPath("BAD"));
    }
}

// A name that leaves its folder is not read, whatever is there.
TEST_F(DispTest, APathOutsideItsFolderCannotBeRead) {
    // The file exists and is a valid picture, so the refusals below can come only from where it
    // lies.
    WriteBytes(dir_ / "OUTSIDE.bpx", PlainPicture(2, 2));
    const std::vector<std::string> names = {"../OUTSIDE", "SUB/../../OUTSIDE"};
    for (const std::string& n : names) {
        LoadOnGameThread(1, n);
        ExpectCannotRead("DISP_LoadBpx", BpxPath(n));
    }
    // Puts a full path straight into PathBuffer and calls the loader itself, so the refusal is
    // shown to depend on the final path and not just on how a name was turned into one.
    snprintf(PathBuffer, sizeof PathBuffer, "%s", (dir_ / "OUTSIDE.bpx").c_str());
    CurLayer = 1;
    DISP_LoadBpx();
    ExpectCannotRead("DISP_LoadBpx", dir_ / "OUTSIDE.bpx");
    // Inside the folder, subfolders are fine.
    mkdir((dir_ / "BPX/SUB").c_str(), 0755);
    WritePicture("SUB/IN", PlainPicture(2, 2));
    // The dots alone must not cause a refusal: this name steps up but ends inside the folder.
    // Layer 1 then fills slot 3.
    LoadOnGameThread(1, "SUB/../SUB/IN");
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(ImageSlot[3].Present, 1u);
}

// ---- the tool ---------------------------------------------------------------------------------

int Tool(const std::string& args, std::string* err = nullptr) {
    // The shell splits args at spaces into the tool's arguments. With err given, the error stream
    // is sent into the pipe, so the text returned holds normal output and messages together.
    std::string cmd = std::string(TALVEK_TOOL) + " " + args + " 2>" + (err ? "/dev/stdout" : "/dev/null");
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, f)) out += buf;
    // pclose returns a wait status, not the exit code, so it has to be unpacked. A tool killed by
    // a signal gives -1, which no exit code from 0 to 255 can equal.
    int rc = pclose(f);
    if (err) *err = out;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A 7 by 5 picture with runs, transparent, partly and fully opaque pixels.
Png Sample() {
    Png p{7, 5, {}};
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++) {
            u32 a = x == 0 ? 0 : x == 1 ? 0x80 : 0xFF;
            // Row 2 has a single colour, which gives the coded modes runs; the other rows change
            // at each pixel. At x 1, y 0 the factor is 37, or 0x25, giving 0x254A6F, so the three
            // channels differ and a swapped plane is noticed.
            u32 rgb = y == 2 ? 0x102030 : (u32)(x * 37 + y * 11) * 0x010203u & 0xFFFFFF;
            p.px.push_back(a << 24 | rgb);
        }
    return p;
}

class ToolRoundTrip : public DispTest {};

TEST_F(ToolRoundTrip, PicturesOfEveryModeDecodeToTheirPixels) {
    Png in = Sample();
    std::string png = dir_ / "in.png";
    SavePng(png, in);
    // The stored part: x 1, y 1 from the top, 5 by 3; in memory rows it
    // starts at row 5 - 1 - 3 = 1 from the bottom.
    for (u8 mode : {0, 1, 2, 3, 6, 7}) {
        SCOPED_TRACE(mode);
        std::string bpx = dir_ / "out.bpx", back = dir_ / "back.png";
        ASSERT_EQ(Tool("bpx encode " + png + " " + bpx + " --mode " + std::to_string(mode) + " --part 1,1,5,3"), 0);
        std::vector<u8> file = ReadBytes(bpx);
        // The fourth header byte holds the mode.
        ASSERT_EQ(file[3], mode);
        // A fresh slot per mode: a reused buffer keeps what lay outside the part.
        u16 slot = (u16)(20 + mode);
        ASSERT_EQ(DISP_TakePicture(slot, &UnpackGameParams, file.data(), (u32)file.size()), (u32)BPX_OK);
        const ImageSlotRec& s = ImageSlot[slot];
        // Modes 0 and 2 place the part into a full canvas and modes 6 and 7 clear a full canvas.
        // Modes 1 and 3 keep just the part's own 5 by 3 pixels.
        bool whole = mode == 0 || mode == 2 || mode >= 6;
        EXPECT_EQ(s.HasAlpha, mode == 0 || mode == 2 ? 0u : 1u);
        EXPECT_EQ(s.Width, 7);
        EXPECT_EQ(s.Height, 5);
        EXPECT_EQ(s.SubW, whole ? 7 : 5);
        EXPECT_EQ(s.SubH, whole ? 5 : 3);
        EXPECT_EQ(s.SubY, whole ? 0 : 1);
        // Memory row r of the canvas is PNG row 4 - r.
        for (int r = 0; r < 5; r++)
            for (int x = 0; x < 7; x++) {
                // The part is centred vertically, with one row free above and below, so the same
                // bounds 1 to 3 hold whether rows are counted from the bottom here or from the top
                // further down.
                bool inPart = x >= 1 && x < 6 && r >= 1 && r < 4;
                u32 png = in.px[(size_t)(4 - r) * 7 + x];
                // Modes 0 and 2 lose the alpha byte, so pixels from column 1 come back with 0
                // there and not 0x80; modes 1 and 3 must return it unchanged.
                u32 want = mode >= 6 || !inPart ? 0 : mode == 0 || mode == 2 ? png & 0xFFFFFF : png;
                u32 got = 0;
                if (whole) {
                    got = s.Pixels[r * 7 + x];
                } else if (inPart) {
                    // The buffer is packed to the part's width, so rows are 5 apart and start at
                    // the part's corner: x 2, r 3 is pixel 2 * 5 + 1 = 11.
                    got = s.Pixels[(r - 1) * 5 + (x - 1)];
                }
                EXPECT_EQ(got, want) << x << "," << r;
            }
        // The tool decodes with the system's unpacker: the whole canvas, a
        // part alone on a transparent canvas, the modes without alpha opaque.
        ASSERT_EQ(Tool("bpx decode " + bpx + " " + back), 0);
        Png out = LoadPng(back);
        ASSERT_EQ(out.w, 7);
        ASSERT_EQ(out.h, 5);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                bool inPart = x >= 1 && x < 6 && y >= 1 && y < 4;
                u32 png = in.px[(size_t)y * 7 + x];
                // The cleared modes are tested first because whole is true for them too, yet they
                // come out transparent. Outside the part, modes 0 and 2 give opaque black and
                // modes 1 and 3 give transparent pixels.
                u32 want = mode >= 6 ? 0 : !inPart ? (whole ? 0xFF000000u : 0) : whole ? png | 0xFF000000u : png;
                EXPECT_EQ(out.px[(size_t)y * 7 + x], want) << x << "," << y;
            }
    }
}

TEST_F(ToolRoundTrip, MasksOfBothModesDecodeToTheirValues) {
    Png in{640, 480, {}};
    // The first 100 rows are 64000 zeros, far more than one count byte can express, so mode 5
    // needs many runs. The rows below step by one and use all 256 values, so whichever escape is
    // chosen also occurs as data and must be coded as a run.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) in.px.push_back(y < 100 ? 0 : (u32)((x + y) & 0xFF));
    std::string png = dir_ / "mask.png";
    SavePng(png, in, true);
    for (u8 mode : {4, 5}) {
        SCOPED_TRACE(mode);
        std::string msk = dir_ / "out.msk", back = dir_ / "back.png";
        ASSERT_EQ(Tool("msk encode " + png + " " + msk + " --mode " + std::to_string(mode)), 0);
        std::vector<u8> file = ReadBytes(msk);
        ASSERT_EQ(file[3], mode);
        std::vector<u8> mask(MASK_BYTES);
        ASSERT_EQ(DISP_CheckMask(file.data(), (u32)file.size()), (u32)BPX_OK);
        ASSERT_EQ(DISP_DecodeMask(&UnpackGameParams, file.data(), (u32)file.size(), mask.data()), (u32)BPX_OK);
        // Memory row 0 is the bottom row of the picture.
        EXPECT_EQ(mask[0], (u8)(479 & 0xFF));
        // The top row of the picture is zero and the bottom row starts with 479 & 0xFF = 223, so a
        // decode that forgot to flip the rows fails at both ends.
        EXPECT_EQ(mask[479 * 640], 0);
        // Gathers the result in one flag, so that a broken decode gives one failure and not up to
        // 307200.
        bool same = true;
        for (int r = 0; r < 480 && same; r++)
            for (int x = 0; x < 640; x++) same &= mask[(size_t)r * 640 + x] == (u8)in.px[(size_t)(479 - r) * 640 + x];
        EXPECT_TRUE(same);
        ASSERT_EQ(Tool("bpx decode " + msk + " " + back), 0);
        Png out = LoadPng(back);
        ASSERT_EQ(out.w, 640);
        bool grey = true;
        // Each mask value becomes an opaque grey: multiplying by 0x010101 copies it into all three
        // channels, 0x7F to 0x7F7F7F.
        for (size_t i = 0; i < out.px.size() && grey; i++) grey &= out.px[i] == (0xFF000000u | (in.px[i] * 0x010101u));
        EXPECT_TRUE(grey);
    }
}

TEST_F(ToolRoundTrip, RefusesWhatTheSystemRefusesWithItsReason) {
    for (const HostileCase& c : HostilePictures()) {
        if (c.problem == BPX_MASK_BODY) continue;  // masks decode as masks
        SCOPED_TRACE(c.name);
        std::string path = dir_ / "bad.bpx";
        WriteBytes(path, c.file);
        std::string err;
        // Exit code 1 means a refused file or request, and the message must carry the same text
        // the system has for that reason. Code 2, at the end of this test, is for a command the
        // tool does not know.
        EXPECT_EQ(Tool("bpx decode " + path + " " + (dir_ / "bad.png"), &err), 1);
        EXPECT_NE(err.find(DISP_BpxProblemText(c.problem)), std::string::npos) << err;
        // A refused decode must not leave an output file behind.
        EXPECT_FALSE(Exists(dir_ / "bad.png"));
        EXPECT_EQ(Tool("bpx info " + path, &err), 1);
        EXPECT_NE(err.find(DISP_BpxProblemText(c.problem)), std::string::npos) << err;
    }
    std::string png = dir_ / "in.png";
    SavePng(png, Sample());
    std::string err;
    // x 3 plus width 5 is 8, one more than the picture's 7 columns.
    EXPECT_EQ(Tool("bpx encode " + png + " " + (dir_ / "x.bpx") + " --mode 3 --part 3,0,5,1", &err), 1);
    EXPECT_NE(err.find("outside"), std::string::npos) << err;
    // Mode 5 is a mask mode, so the picture encoder has to turn it down.
    EXPECT_EQ(Tool("bpx encode " + png + " " + (dir_ / "x.bpx") + " --mode 5"), 1);
    EXPECT_EQ(Tool("msk encode " + png + " " + (dir_ / "x.msk") + " --mode 5", &err), 1);
    EXPECT_NE(err.find("not 640x480"), std::string::npos) << err;
    // Both refused picture encodes named this file, so neither may have created it.
    EXPECT_FALSE(Exists(dir_ / "x.bpx"));
    EXPECT_EQ(Tool("bpx frobnicate"), 2);
}

}  // namespace
