// The layer's audio device and streaming buffers (headless): what the mixer
// plays on the test clock, the cursors, the volume, the formats it takes.
#include "sound_fixture.h"

namespace {

// Every test starts from a reset platform layer and its own device. The ASSERT in SetUp keeps a
// test body from running with a null dev_. Time moves only when a test advances the clock, so the
// sample counts below are exact.
class Device : public ::testing::Test {
   protected:
    void SetUp() override {
        HL_Reset();
        ASSERT_EQ(OS_DirectSoundCreate(&dev_), DS_OK);
    }
    void TearDown() override { HL_Reset(); }

    // Byte rate and block align are derived from the other arguments, so each format made here is
    // consistent: 44100 Hz, 2 channels, 16 bits gives 176400 bytes a second and 4 bytes a frame.
    // The description points at the local f, which lives only until Make returns. A failed create
    // marks the test failed but still returns b.
    OS_HDSBUFFER Make(u32 rate, u16 channels, u16 bits, u32 bytes, u16 tag = WAVE_FORMAT_PCM) {
        OS_WAVEFORMATEX f = {tag, channels, rate, rate * channels * bits / 8, (u16)(channels * bits / 8), bits, 0};
        OS_DSBUFFERDESC d = {20, 0x180E8, bytes, 0, &f};
        OS_HDSBUFFER b = nullptr;
        EXPECT_EQ(OS_DSoundCreateBuffer(dev_, &d, &b), DS_OK);
        return b;
    }
    static void Write(OS_HDSBUFFER b, u32 offset, const std::vector<u8>& bytes) {
        void *p1, *p2;
        u32 n1, n2;
        // The lock may hand back two pieces when the range runs past the end of the ring. The
        // second piece takes the bytes that follow the first n1, and p2 is not touched when n2 is
        // 0.
        ASSERT_EQ(OS_DSBufferLock(b, offset, (u32)bytes.size(), &p1, &n1, &p2, &n2), DS_OK);
        memcpy(p1, bytes.data(), n1);
        if (n2) memcpy(p2, bytes.data() + n1, n2);
        ASSERT_EQ(OS_DSBufferUnlock(b, p1, n1, p2, n2), DS_OK);
    }
    static std::vector<i16> Samples(const std::vector<u8>& bytes) {
        std::vector<i16> s(bytes.size() / 2);
        memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }

    OS_HDSOUND dev_ = nullptr;
};

TEST_F(Device, SixteenBitStereoAtTheDeviceRateAndFullVolumeComesOutSampleForSample) {
    std::vector<u8> data = Pattern(44100 * 4);
    OS_HDSBUFFER b = Make(44100, 2, 16, (u32)data.size());
    Write(b, 0, data);
    // Empties what the mixer has produced so far, so that the first sample taken later is the
    // first one of the buffer.
    HL_TakeSoundOutput();
    ASSERT_EQ(OS_DSBufferPlay(b, DSBPLAY_LOOPING), DS_OK);
    HL_AdvanceTime(500);
    std::vector<i16> out = HL_TakeSoundOutput();
    std::vector<i16> in = Samples(data);
    // 500 ms at 44100 Hz is 22050 frames of two samples. The buffer holds a full second, so the
    // comparison never reaches the loop point.
    ASSERT_EQ(out.size(), 2u * 22050);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
}

TEST_F(Device, MinusSixHundredTwoIsHalfTheAmplitude) {
    std::vector<u8> data = Pattern(44100 * 4);
    OS_HDSBUFFER b = Make(44100, 2, 16, (u32)data.size());
    Write(b, 0, data);
    // Volume is in hundredths of a decibel: -602 is -6.02 dB, and 10^(-6.02/20) is about 0.5.
    ASSERT_EQ(OS_DSBufferSetVolume(b, -602), DS_OK);
    HL_TakeSoundOutput();
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    HL_AdvanceTime(100);
    std::vector<i16> out = HL_TakeSoundOutput(), in = Samples(data);
    ASSERT_EQ(out.size(), 2u * 4410);
    int worst = 0;
    // Doubling the output before subtracting keeps the check in whole numbers. An error of one
    // step in out counts as 2 here, so the limit of 3 leaves room for rounding only.
    for (size_t i = 0; i < out.size(); i++) worst = std::max(worst, std::abs(2 * out[i] - in[i]));
    EXPECT_LE(worst, 3) << "within rounding of half";
    ASSERT_EQ(OS_DSBufferSetVolume(b, -10000), DS_OK);
    HL_AdvanceTime(100);
    out = HL_TakeSoundOutput();
    EXPECT_EQ(Loudness(out, 0, out.size() / 2), 0.0) << "-10000 is silence";
}

TEST_F(Device, CursorsAdvanceAtTheBuffersByteRateAndFreezeWhenStopped) {
    // 22050 Hz mono 16-bit: 44100 bytes a second, resampled to the device.
    OS_HDSBUFFER b = Make(22050, 1, 16, 4 * 44100);
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    HL_AdvanceTime(250);
    u32 play = 0, write = 0;
    ASSERT_EQ(OS_DSBufferGetCurrentPosition(b, &play, &write), DS_OK);
    // 250 ms at 44100 bytes a second is 11025 bytes. The tolerance of 2 is one 16-bit mono frame.
    EXPECT_NEAR((double)write, 11025.0, 2.0);
    EXPECT_LE(play, write);
    ASSERT_EQ(OS_DSBufferStop(b), DS_OK);
    u32 play2 = 0, write2 = 0;
    HL_AdvanceTime(300);
    OS_DSBufferGetCurrentPosition(b, &play2, &write2);
    EXPECT_EQ(write2, write);
    EXPECT_EQ(play2, play);
    // It goes on from there.
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    HL_AdvanceTime(100);
    OS_DSBufferGetCurrentPosition(b, &play2, &write2);
    EXPECT_NEAR((double)write2, 11025.0 + 4410.0, 2.0);
    // A looping buffer wraps at its end.
    HL_AdvanceTime(4000);
    // 4000 ms is 176400 bytes, exactly the size of the buffer, so one full turn brings the write
    // cursor back to the position checked before.
    OS_DSBufferGetCurrentPosition(b, &play2, &write2);
    EXPECT_NEAR((double)write2, 11025.0 + 4410.0, 2.0);
}

TEST_F(Device, AResampledBufferKeepsItsLevel) {
    // A constant 11025 Hz 8-bit mono signal at the 44100 Hz device.
    OS_HDSBUFFER b = Make(11025, 1, 8, 11025);
    // 8-bit samples are unsigned around 0x80, so 0xC0 is 0x40 above the middle and becomes 0x4000
    // in 16 bits. With a constant input, interpolating between neighbours must not change the
    // value.
    Write(b, 0, std::vector<u8>(11025, 0xC0));
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    HL_TakeSoundOutput();
    HL_AdvanceTime(200);
    std::vector<i16> out = HL_TakeSoundOutput();
    ASSERT_FALSE(out.empty());
    for (i16 s : out) ASSERT_EQ(s, 0x40 << 8);
}

TEST_F(Device, BuffersOfEveryPlayerAddUp) {
    // Both buffers last 100 ms (4410 frames), one stereo and one mono, so the 50 ms taken below
    // lie inside the first turn of each. Samples are little-endian, which is why the loops set the
    // odd, high bytes.
    OS_HDSBUFFER a = Make(44100, 2, 16, 4 * 4410), b = Make(44100, 1, 16, 2 * 4410);
    std::vector<u8> one(4 * 4410), two(2 * 4410);
    for (size_t i = 0; i < one.size(); i += 2) one[i + 1] = 0x10;  // 0x1000
    for (size_t i = 0; i < two.size(); i += 2) two[i + 1] = 0x08;  // 0x0800
    Write(a, 0, one);
    Write(b, 0, two);
    OS_DSBufferPlay(a, DSBPLAY_LOOPING);
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    HL_TakeSoundOutput();
    HL_AdvanceTime(50);
    // 0x1000 + 0x0800 = 0x1800 in both output channels, so the mono buffer must reach left and
    // right at its full level.
    for (i16 s : HL_TakeSoundOutput()) ASSERT_EQ(s, 0x1800);
}

TEST_F(Device, TheFormatsAndSizesItRefuses) {
    // The rows keep to valid values apart from the point they name. For example, 2 channels of 16
    // bits need a block align of 4, not 2, and 4098 bytes do not divide by 4.
    struct Case {
        const char* what;
        OS_WAVEFORMATEX f;
        u32 bytes;
    } cases[] = {
        {"ADPCM", {2, 1, 22050, 11025, 256, 4, 0}, 4096},
        {"12 bits", {1, 1, 22050, 44100, 2, 12, 0}, 4096},
        {"no channels", {1, 0, 22050, 0, 0, 16, 0}, 4096},
        {"50 Hz", {1, 1, 50, 100, 2, 16, 0}, 4096},
        {"block align off", {1, 2, 22050, 88200, 2, 16, 0}, 4096},
        {"byte rate off", {1, 1, 22050, 1000, 2, 16, 0}, 4096},
        {"size not whole frames", {1, 2, 22050, 88200, 4, 16, 0}, 4098},
        {"empty", {1, 2, 22050, 88200, 4, 16, 0}, 0},
    };
    for (const Case& c : cases) {
        OS_DSBUFFERDESC d = {20, 0x180E8, c.bytes, 0, &c.f};
        OS_HDSBUFFER b = nullptr;
        EXPECT_NE(OS_DSoundCreateBuffer(dev_, &d, &b), DS_OK) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
    }
    // 48000 frames of 2 channels and 4 bytes give 384000 bytes a second and a block align of 8.
    // Only the support query is asked here; no buffer is made.
    OS_WAVEFORMATEX ok = {3, 2, 48000, 384000, 8, 32, 0};
    EXPECT_EQ(OS_DSoundFormatSupported(&ok), 1) << "32-bit float";
}

TEST_F(Device, ThePrimaryFormatSetsTheDeviceRate) {
    // The primary buffer is described with size 0 and no format. Its format is given afterwards
    // through SetFormat, and that is what changes the device rate.
    OS_DSBUFFERDESC d = {20, DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCSOFTWARE, 0, 0, nullptr};
    OS_HDSBUFFER primary = nullptr;
    ASSERT_EQ(OS_DSoundCreateBuffer(dev_, &d, &primary), DS_OK);
    OS_WAVEFORMATEX f = {1, 2, 22050, 88200, 4, 16, 0};
    ASSERT_EQ(OS_DSBufferSetFormat(primary, &f), DS_OK);
    EXPECT_EQ(HL_SoundDeviceRate(), 22050u);
    HL_TakeSoundOutput();
    HL_AdvanceTime(1000);
    EXPECT_EQ(HL_TakeSoundOutput().size(), 2u * 22050);
    OS_DSBufferRelease(primary);
}

TEST(DeviceMissing, WithoutADeviceTheCreateFails) {
    // A plain TEST, because the fixture's SetUp insists on a working device. The reset at the end
    // keeps the missing device from reaching later tests.
    HL_Reset();
    HL_SetSoundDevice(0);
    OS_HDSOUND dev = nullptr;
    EXPECT_NE(OS_DirectSoundCreate(&dev), DS_OK);
    EXPECT_EQ(dev, nullptr);
    HL_Reset();
}

}  // namespace
