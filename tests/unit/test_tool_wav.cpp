// talvek-tool wav: a scrambled file plays the plain samples in the runtime,
// unscrambling gives the plain file back, and what the runtime cannot play is
// refused.
#include "sound_fixture.h"
#include "tool_run.h"

namespace {

// A plain WAVE file: the fixture's builder scrambles, so scramble back.
std::vector<u8> PlainWave(const WaveSpec& s, const std::vector<u8>& samples) {
    // Scrambling twice gives the original bytes back. The second pass starts at size minus sample
    // count, so it relies on the samples being the last thing in the file.
    std::vector<u8> f = WaveFile(s, samples, SND_SCRAMBLE_EFFECTS);
    SND_Scramble(SND_SCRAMBLE_EFFECTS, 0, f.data() + f.size() - samples.size(), (u32)samples.size());
    return f;
}

std::vector<u8> ReadAll(const std::string& path) {
    std::vector<u8> v;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, so a missing output shows up as a size or
    // content mismatch.
    if (!f) return v;
    u8 buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

using WavTool = SoundTest;

TEST_F(WavTool, AScrambledVoicePlaysThePlainSamplesAndUnscramblesBack) {
    std::vector<u8> samples = Pattern(400);  // two quarters of 16-bit mono at 100 Hz
    std::string plain = dir_ + "/plain.wav";
    WriteFile(plain, PlainWave(WaveSpec{}, samples));
    std::string out;
    ASSERT_EQ(RunTalvekTool("wav scramble --kind koe '" + plain + "' '" + dir_ + "/KOE/0001.KOE'", &out), 0) << out;
    std::vector<u8> game = ReadAll(dir_ + "/KOE/0001.KOE");
    // Stops the test on a wrong size, since the next check steps back 400 bytes from the end.
    ASSERT_EQ(game.size(), ReadAll(plain).size());
    EXPECT_NE(std::vector<u8>(game.end() - 400, game.end()), samples) << "the data is scrambled";
    // The channel must be pointed at the file and opened before the fills; each fill then supplies
    // one quarter of 200 bytes, and the two joined must equal the 400 plain bytes.
    PointAt(10, "0001");
    OpenForFills(10);
    SND_StreamFill(10, 0);
    SND_StreamFill(10, 1);
    std::vector<u8> played = Quarter(10, 0), q1 = Quarter(10, 1);
    played.insert(played.end(), q1.begin(), q1.end());
    EXPECT_EQ(played, samples);
    ASSERT_EQ(RunTalvekTool("wav unscramble --kind koe '" + dir_ + "/KOE/0001.KOE' '" + dir_ + "/back.wav'", &out), 0)
        << out;
    EXPECT_EQ(ReadAll(dir_ + "/back.wav"), ReadAll(plain));
}

TEST_F(WavTool, FilesTheRuntimeCannotPlayAreRefused) {
    std::vector<u8> cut = PlainWave(WaveSpec{}, Pattern(100));
    // Shortens the file but leaves its header as it was, so the data chunk still claims 100 bytes.
    cut.resize(60);
    const struct {
        const char* name;
        std::vector<u8> bytes;
        const char* says;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a RIFF WAVE file"},
        {"adpcm", PlainWave(WaveSpec{2, 1, 22050, 4, false}, Pattern(10)), "not a format the runtime plays"},
        {"short", cut, "the data chunk says 100 bytes"},
    };
    for (const auto& c : cases) {
        std::string in = dir_ + "/" + c.name + ".wav", out;
        WriteFile(in, c.bytes);
        EXPECT_EQ(RunTalvekTool("wav scramble --kind qsn '" + in + "' '" + dir_ + "/x.QSN'", &out), 1) << c.name;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
    }
    std::string out;
    // Exit code 2 with the usage text marks a wrong command line, as opposed to 1 for an input
    // file that is refused.
    EXPECT_EQ(RunTalvekTool("wav scramble --kind mp3 a b", &out), 2);
    EXPECT_NE(out.find("wav scramble --kind qsn|koe|bgm"), std::string::npos) << out;
}

}  // namespace
