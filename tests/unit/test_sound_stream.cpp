// WAVE streams: what the fills put into a channel's ring buffer, for the
// sample sizes and chunk layouts of real files, loops, the music loop point,
// the end of the data, and the files that must not open.
#include "sound_fixture.h"

namespace {

std::vector<u8> Concat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Copies the bytes from "from" up to from + n. The range must lie inside v, as nothing clips it.
std::vector<u8> Slice(const std::vector<u8>& v, size_t from, size_t n) {
    return std::vector<u8>(v.begin() + (long)from, v.begin() + (long)(from + n));
}

// ---- sample sizes and layouts -------------------------------------------------------------

struct FileCase {
    const char* name;
    WaveSpec spec;
    WaveLayout layout;
};

// The rate of 100 Hz keeps a quarter of the ring small: one second of sound, 100 bytes for 8-bit
// mono and 100 * 2 * 3 = 600 for 24-bit stereo.
const FileCase Files[] = {
    {"pcm8_mono", {WAVE_FORMAT_PCM, 1, 100, 8, false}, WAVE_PLAIN},
    {"pcm16_stereo", {WAVE_FORMAT_PCM, 2, 100, 16, false}, WAVE_PLAIN},
    {"pcm24_stereo", {WAVE_FORMAT_PCM, 2, 100, 24, false}, WAVE_PLAIN},
    {"data_before_format", {WAVE_FORMAT_PCM, 1, 100, 16, false}, WAVE_DATA_FIRST},
    {"list_between", {WAVE_FORMAT_PCM, 1, 100, 16, false}, WAVE_LIST_BETWEEN},
    {"odd_chunk_with_pad_byte", {WAVE_FORMAT_PCM, 1, 100, 16, false}, WAVE_ODD_CHUNK},
    {"extensible", {WAVE_FORMAT_PCM, 2, 100, 16, true}, WAVE_PLAIN},
};

class StreamFiles : public SoundTest, public ::testing::WithParamInterface<FileCase> {};

// One and a half quarters of data, played once on a voice channel: the first
// quarter is the data, the second its rest and then silence, later ones silence.
TEST_P(StreamFiles, FillsGiveThePlainSamplesThenSilence) {
    const FileCase& fc = GetParam();
    const u32 k = 12;
    u32 quarter = fc.spec.rate * fc.spec.channels * fc.spec.bits / 8;
    std::vector<u8> plain = Pattern(quarter + quarter / 2);
    UseFile(k, "V", WaveFile(fc.spec, plain, SND_SCRAMBLE_VOICES, fc.layout));
    OpenForFills(k);
    SndChannel& c = SndChannels[k];
    ASSERT_EQ(c.QuarterBytes, quarter);
    if (fc.spec.extensible) {
        // The extensible format adds 22 bytes to the 18-byte header. Its sub-format comes after 2
        // bytes of valid bits and 4 of channel mask, so at offset 24; a first byte of 1 means PCM.
        EXPECT_EQ(c.Format->cbSize, 22u) << "the extra format bytes are kept";
        EXPECT_EQ(((const u8*)c.Format)[18 + 6], 0x01) << "the sub-format follows";
    }
    c.Loop = 0;
    // The four fills cover the ring once. The data ends in the middle of the second, and the later
    // ones must still succeed and write silence over their quarters.
    for (u32 q = 0; q < 4; q++) ASSERT_EQ(SND_StreamFill(k, q), DS_OK);
    // 8-bit samples are unsigned, so their silence is 0x80; the wider sizes are signed and rest at
    // 0.
    u8 silence = fc.spec.bits == 8 ? 0x80 : 0;
    EXPECT_EQ(Quarter(k, 0), Slice(plain, 0, quarter));
    EXPECT_EQ(Quarter(k, 1), Concat({Slice(plain, quarter, quarter / 2), std::vector<u8>(quarter / 2, silence)}));
    EXPECT_EQ(Quarter(k, 2), std::vector<u8>(quarter, silence));
    EXPECT_EQ(Quarter(k, 3), std::vector<u8>(quarter, silence));
    EXPECT_EQ(c.EndedRegion1, 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, StreamFiles, ::testing::ValuesIn(Files),
                         [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// ---- loops ----------------------------------------------------------------------------------

using Streams = SoundTest;

TEST_F(Streams, ALoopShorterThanAQuarterRepeatsWholeCopiesInsideIt) {
    const u32 k = 3;
    std::vector<u8> plain = Pattern(70);  // 35 frames of 16-bit mono at 100 Hz: a quarter is 200 bytes
    UseFile(k, "LOOP", WaveFile(WaveSpec{}, plain, SND_SCRAMBLE_EFFECTS));
    OpenForFills(k);
    SndChannels[k].Loop = 1;
    // The first quarter takes two whole copies (140 bytes) and 60 bytes of a third. The second
    // fill must go on from byte 60 and not start the data again.
    SND_StreamFill(k, 0);
    SND_StreamFill(k, 1);
    std::vector<u8> expected;
    while (expected.size() < 400) expected.insert(expected.end(), plain.begin(), plain.end());
    expected.resize(400);
    EXPECT_EQ(Concat({Quarter(k, 0), Quarter(k, 1)}), expected);
    EXPECT_EQ(SndChannels[k].EndedRegion1, 0u);
    // 400 bytes are five copies of 70 and 50 bytes more, so the next fill would read from byte 50.
    EXPECT_EQ(SndChannels[k].DataPosition, 400u % 70u);
}

// Loop points count frames, and a frame is 2 bytes here, so 7 frames restart at byte 14. A point
// at or past the end of the 30 frames leaves nothing to repeat and restarts at 0.
struct LoopPointCase {
    const char* name;
    u32 loopFrames;
    u32 restartByte;  // where each repeat starts in the data
};

class MusicLoopPoint : public SoundTest, public ::testing::WithParamInterface<LoopPointCase> {};

// 60 bytes of music (30 frames) loop within a 200-byte quarter from their
// loop point, descrambled from the table index of the loop point.
TEST_P(MusicLoopPoint, RepeatsStartAtTheLoopPoint) {
    const u32 k = 19;
    std::vector<u8> plain = Pattern(60, 7);
    // Music channels 18 and 19 use entries 0 and 1. The loop point is set before the stream is
    // opened and filled.
    BgmLoopState[1].LoopStartFrames = GetParam().loopFrames;
    UseFile(k, "M", WaveFile(WaveSpec{}, plain, SND_SCRAMBLE_MUSIC));
    OpenForFills(k);
    SndChannels[k].Loop = 1;
    SND_StreamFill(k, 0);
    // The first pass plays all 60 bytes; only the repeats start at r. For r = 14 each repeat is 46
    // bytes: 60 + 3 * 46 = 198, and the last 2 bytes of the quarter begin a fourth.
    u32 r = GetParam().restartByte;
    std::vector<u8> expected = plain;
    while (expected.size() < 200) expected.insert(expected.end(), plain.begin() + r, plain.end());
    expected.resize(200);
    EXPECT_EQ(Quarter(k, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicLoopPoint,
                         ::testing::Values(LoopPointCase{"loop_point_0", 0, 0}, LoopPointCase{"loop_point_7", 7, 14},
                                           LoopPointCase{"loop_point_at_the_end", 30, 0},
                                           LoopPointCase{"loop_point_past_the_end", 1000, 0}),
                         [](const ::testing::TestParamInfo<LoopPointCase>& i) { return std::string(i.param.name); });

TEST_F(Streams, AMusicLoopPointPastTheTableDescramblesFromItsOwnIndex) {
    // A loop point of 200 frames (400 bytes) takes table entry 400 mod 256.
    const u32 k = 18;
    std::vector<u8> plain = Pattern(500, 3);
    BgmLoopState[0].LoopStartFrames = 200;
    UseFile(k, "M", WaveFile(WaveSpec{}, plain, SND_SCRAMBLE_MUSIC));
    OpenForFills(k);
    SndChannels[k].Loop = 1;
    // The four 200-byte fills take the 500 bytes once and then the last 100 bytes three times, 800
    // in all. 400 mod 256 is 144, so a repeat that began at table entry 0 would come out as wrong
    // bytes.
    for (u32 q = 0; q < 4; q++) SND_StreamFill(k, q);
    std::vector<u8> expected = plain;
    while (expected.size() < 800) expected.insert(expected.end(), plain.begin() + 400, plain.end());
    expected.resize(800);
    EXPECT_EQ(HL_SoundBufferBytes(SndChannels[k].Buffer), expected);
}

TEST_F(Streams, ADataChunkOfNoBytesFillsSilenceAndEndsEvenWhenLooping) {
    const u32 k = 0;
    UseFile(k, "EMPTY", WaveFile(WaveSpec{WAVE_FORMAT_PCM, 1, 100, 8, false}, {}, SND_SCRAMBLE_EFFECTS));
    OpenForFills(k);
    // Looping over no data could never fill a quarter, so the fill must give up instead of
    // rewinding again and again.
    SndChannels[k].Loop = 1;
    ASSERT_EQ(SND_StreamFill(k, 0), DS_OK);
    EXPECT_EQ(Quarter(k, 0), std::vector<u8>(100, 0x80));
    EXPECT_EQ(SndChannels[k].EndedRegion1, 1u);
}

TEST_F(Streams, AFileShorterThanItsDataChunkEndsWhereItsBytesEnd) {
    const u32 k = 1;
    std::vector<u8> plain = Pattern(50);
    // The data chunk claims 5000 bytes while the file holds only 50 of them.
    UseFile(k, "SHORT", WaveFile(WaveSpec{}, plain, SND_SCRAMBLE_EFFECTS, WAVE_PLAIN, 5000));
    OpenForFills(k);
    SndChannels[k].Loop = 1;
    SND_StreamFill(k, 0);
    // The read past the end fails; the fill rewinds as at a normal end.
    std::vector<u8> q0 = Quarter(k, 0);
    EXPECT_EQ(Slice(q0, 0, 8), Slice(plain, 0, 8));
    // The channel loops, so running out of bytes sends it back to the start and does not mark the
    // sound as ended.
    EXPECT_EQ(SndChannels[k].EndedRegion1, 0u);
}

// ---- files that do not open -------------------------------------------------------------------

struct BadFileCase {
    const char* name;
    std::vector<u8> bytes;
};

// Works on its own copy and overwrites the four bytes at "at". In the plain layout the RIFF tag is
// at 0, WAVE at 8, the format chunk at 12 and, after its 8-byte header and 16 bytes, the data
// chunk at 36.
std::vector<u8> Retagged(std::vector<u8> v, size_t at, const char* id) {
    memcpy(&v[at], id, 4);
    return v;
}

class StreamOpenFails : public SoundTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(StreamOpenFails, TheOpenFailsAndNoFileStaysOpen) {
    UseFile(4, "BAD", GetParam().bytes);
    EXPECT_EQ(SND_StreamOpen(4), SND_E_FAIL);
    EXPECT_EQ(SndChannels[4].File, nullptr);
}

std::vector<u8> Good() { return WaveFile(WaveSpec{}, Pattern(20), SND_SCRAMBLE_EFFECTS); }
std::vector<u8> ShortFormat() {
    std::vector<u8> v = Good();
    // Byte 16 is the low byte of the format chunk's size. 14 is less than the 16 bytes that a PCM
    // format takes.
    v[16] = 14;  // the fmt chunk says 14 bytes
    return v;
}

// Each case starts from a good file and spoils one thing, except the empty one. The last is cut at
// byte 30, inside the format chunk that runs from 20 to 36.
INSTANTIATE_TEST_SUITE_P(
    Bad, StreamOpenFails,
    ::testing::Values(BadFileCase{"empty", {}}, BadFileCase{"not_riff", Retagged(Good(), 0, "RIFX")},
                      BadFileCase{"not_wave", Retagged(Good(), 8, "AVI ")},
                      BadFileCase{"no_format", Retagged(Good(), 12, "fmx ")},
                      BadFileCase{"format_of_14_bytes", ShortFormat()},
                      BadFileCase{"no_data", Retagged(Good(), 36, "dada")},
                      BadFileCase{"cut_in_the_header", Slice(Good(), 0, 30)}),
    [](const ::testing::TestParamInfo<BadFileCase>& i) { return std::string(i.param.name); });

TEST_F(Streams, NamesOutsideTheClassFolderDoNotOpen) {
    // The file exists one folder up; a script name cannot reach it.
    WriteFile(dir_ + "/OUT.QSN", Good());
    // The file one folder up has good content, so only its path can make the open fail. Both kinds
    // of slash and an absolute path are tried after the folder name.
    for (const char* path : {"..\\OUT", "../OUT", "/etc/passwd"}) {
        SetPath(2, std::string(QsnFolder) + path + ".QSN");
        EXPECT_EQ(SND_StreamOpen(2), SND_E_FAIL) << path;
    }
    SetPath(2, dir_ + "/OUT.QSN");
    EXPECT_EQ(SND_StreamOpen(2), SND_E_FAIL) << "a path outside the effects folder";
}

TEST_F(Streams, StoppingAStoppedChannelOnlyClearsItsFlags) {
    SndChannel& c = SndChannels[6];
    // The channel has no buffer, so the stop has nothing to halt, yet it must still clear every
    // playing flag and the volume. The checks below add them up, and a sum of 0 means that each is
    // 0.
    c.ScriptWait = c.FadingIn = c.FadingOut = c.EndedRegion1 = 1;
    c.CurrentVolume = 500;
    c.StopRequest = 1;
    SND_StreamStop(6);
    EXPECT_EQ(c.ScriptWait + c.FadingIn + c.FadingOut + c.EndedRegion1 + c.CurrentVolume, 0u);
    EXPECT_EQ(c.StopRequest, 1u) << "the request flags are the caller's";
    EXPECT_EQ(HL_SoundBufferCount(), 0u);
}

}  // namespace
