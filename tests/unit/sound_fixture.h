// Sound tests: a clean process (the shell fixture's reset), the sound
// folders in a temporary game folder, the headless audio device open, and
// WAVE files built byte by byte and scrambled as the game stores them.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "test_temp.h"
#include "sound/snd_globals.h"
#include "sound/snd_scramble.h"
#include "sound/snd_sound.h"

// How the chunks of a test WAVE file lie.
enum WaveLayout {
    WAVE_PLAIN,         // fmt, data
    WAVE_DATA_FIRST,    // data, fmt
    WAVE_LIST_BETWEEN,  // fmt, LIST, data
    WAVE_ODD_CHUNK,     // fmt, an odd-sized chunk with its pad byte, data
};

struct WaveSpec {
    u16 tag = WAVE_FORMAT_PCM;
    u16 channels = 1;
    u32 rate = 100;
    u16 bits = 16;
    bool extensible = false;  // tag 0xFFFE with the PCM sub-format
};

inline void PutLe(std::vector<u8>* v, u32 x, int bytes) {
    for (int i = 0; i < bytes; i++) v->push_back((u8)(x >> (8 * i)));
}

inline void PutChunk(std::vector<u8>* v, const char* id, const std::vector<u8>& body, u32 sizeField) {
    v->insert(v->end(), id, id + 4);
    PutLe(v, sizeField, 4);
    v->insert(v->end(), body.begin(), body.end());
    if (body.size() & 1) v->push_back(0);
}

inline std::vector<u8> FormatChunk(const WaveSpec& s) {
    std::vector<u8> f;
    u32 align = s.channels * s.bits / 8;
    PutLe(&f, s.extensible ? WAVE_FORMAT_EXTENSIBLE : s.tag, 2);
    PutLe(&f, s.channels, 2);
    PutLe(&f, s.rate, 4);
    PutLe(&f, s.rate * align, 4);
    PutLe(&f, align, 2);
    PutLe(&f, s.bits, 2);
    if (s.extensible) {
        PutLe(&f, 22, 2);
        PutLe(&f, s.bits, 2);              // valid bits
        PutLe(&f, s.channels == 1 ? 4 : 3, 4);  // channel mask
        static const u8 Guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                    0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.insert(f.end(), Guid, Guid + 16);
    } else if (s.tag != WAVE_FORMAT_PCM) {
        PutLe(&f, 0, 2);
    }
    return f;
}

// A RIFF WAVE file whose data chunk holds the plain bytes scrambled with the
// class's table.  dataSizeField: what the data chunk's size says (default
// the real size).
inline std::vector<u8> WaveFile(const WaveSpec& s, std::vector<u8> plain, u32 cls, WaveLayout layout = WAVE_PLAIN,
                                i64 dataSizeField = -1) {
    u32 realSize = (u32)plain.size();
    SND_Scramble(cls, 0, plain.data(), (u32)plain.size());
    std::vector<u8> body;
    PutLe(&body, OS_FOURCC('W', 'A', 'V', 'E'), 4);
    std::vector<u8> fmt = FormatChunk(s);
    u32 dataField = dataSizeField < 0 ? realSize : (u32)dataSizeField;
    auto data = [&] { PutChunk(&body, "data", plain, dataField); };
    switch (layout) {
        case WAVE_PLAIN:
            PutChunk(&body, "fmt ", fmt, (u32)fmt.size());
            data();
            break;
        case WAVE_DATA_FIRST:
            data();
            PutChunk(&body, "fmt ", fmt, (u32)fmt.size());
            break;
        case WAVE_LIST_BETWEEN: {
            PutChunk(&body, "fmt ", fmt, (u32)fmt.size());
            std::vector<u8> list = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'd', 'e', 'm', 'o'};
            PutChunk(&body, "LIST", list, (u32)list.size());
            data();
            break;
        }
        case WAVE_ODD_CHUNK: {
            PutChunk(&body, "fmt ", fmt, (u32)fmt.size());
            std::vector<u8> odd = {1, 2, 3, 4, 5};
            PutChunk(&body, "junk", odd, (u32)odd.size());
            data();
            break;
        }
    }
    // A data chunk that says more than it holds is the file's last.
    std::vector<u8> out = {'R', 'I', 'F', 'F'};
    PutLe(&out, (u32)body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// n bytes of a pattern that does not repeat within 256 bytes.
inline std::vector<u8> Pattern(u32 n, u32 seed = 1) {
    std::vector<u8> v(n);
    u32 x = seed * 2654435761u;
    for (u32 i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        v[i] = (u8)(x >> 16);
    }
    return v;
}

class SoundTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetEverything();
        dir_ = TEST_MakeTempDir("talvek-sound");
        ASSERT_FALSE(dir_.empty());
        for (const char* sub : {"QSN", "KOE", "BGM"}) mkdir((dir_ + "/" + sub).c_str(), 0755);
        snprintf(QsnFolder, sizeof QsnFolder, "%s/QSN\\", dir_.c_str());
        snprintf(VoiceFolder, sizeof VoiceFolder, "%s/KOE\\", dir_.c_str());
        snprintf(BgmFolder, sizeof BgmFolder, "%s/BGM\\", dir_.c_str());
        snprintf(GameTitle, sizeof GameTitle, "GAME");
        snprintf(ShortTitle, sizeof ShortTitle, "SHORT");
        SampleRate44k = 1;
        ASSERT_EQ(SND_InitDirectSound(), 1u);
        SND_FillTables();
        HL_TakeLog();
    }
    void TearDown() override {
        HL_SetSleepWaitsForClock(0);
        SND_Shutdown();
        SND_ResetGlobals();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // The folder and extension of a channel's class.
    std::string FolderOf(u32 k) const { return dir_ + (k < 10 ? "/QSN/" : k < 18 ? "/KOE/" : "/BGM/"); }
    static const char* ExtOf(u32 k) { return k < 10 ? "QSN" : k < 18 ? "KOE" : "BGM"; }
    // Writes a sound file for channel k under NAME and points the channel at it.
    void UseFile(u32 k, const std::string& name, const std::vector<u8>& bytes) {
        WriteFile(FolderOf(k) + name + "." + ExtOf(k), bytes);
        PointAt(k, name);
    }
    void PointAt(u32 k, const std::string& name) {
        const char* folder = k < 10 ? QsnFolder : k < 18 ? VoiceFolder : BgmFolder;
        std::string path = std::string(folder) + name + "." + ExtOf(k);
        ASSERT_LT(path.size(), sizeof SndChannels[k].FilePath);
        memcpy(SndChannels[k].FilePath, path.c_str(), path.size() + 1);
    }
    static void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    // Opens channel k's file and gives it its buffer as the starter does,
    // without a thread: the test fills the quarters itself.
    void OpenForFills(u32 k) {
        SndChannel& c = SndChannels[k];
        ASSERT_EQ(SND_StreamOpen(k), 0u);
        c.QuarterBytes = (u32)c.Format->nBlockAlign * c.Format->nSamplesPerSec;
        c.Quarter2Start = 2 * c.QuarterBytes;
        c.Quarter3Start = 3 * c.QuarterBytes;
        c.BufferBytes = 4 * c.QuarterBytes;
        if (k >= SND_BGM_FIRST) {
            BgmLoopStateRec& m = BgmLoopState[k - SND_BGM_FIRST];
            m.LoopStartBytes = c.Format->nBlockAlign * m.LoopStartFrames;
        }
        OS_DSBUFFERDESC d = {20, 0x180E8, c.BufferBytes, 0, c.Format};
        ASSERT_EQ(OS_DSoundCreateBuffer(DirectSoundObj, &d, &c.Buffer), DS_OK);
        c.ScrambleIndex = 0;
    }
    std::vector<u8> Quarter(u32 k, u32 q) {
        const SndChannel& c = SndChannels[k];
        std::vector<u8> all = HL_SoundBufferBytes(c.Buffer);
        return std::vector<u8>(all.begin() + q * c.QuarterBytes, all.begin() + (q + 1) * c.QuarterBytes);
    }

    // Sets a channel's path as it stands.
    static void SetPath(u32 k, const std::string& path) {
        ASSERT_LT(path.size(), sizeof SndChannels[k].FilePath);
        memcpy(SndChannels[k].FilePath, path.c_str(), path.size() + 1);
    }

    std::string dir_;
};

// The mean absolute sample of stereo frames from..to.
inline double Loudness(const std::vector<i16>& out, size_t from, size_t to) {
    double s = 0;
    size_t n = 0;
    for (size_t i = 2 * from; i < 2 * to && i < out.size(); i++, n++) s += std::abs((int)out[i]);
    return n ? s / (double)n : 0;
}
