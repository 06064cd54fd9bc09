// talvek-tool wav: the game's sound files (.QSN effects, .KOE voices, .BGM
// music) are RIFF WAVE files whose data bytes are scrambled with the table
// of their class.  scramble makes one from a plain WAVE file; unscramble
// gives the plain file back.  Everything but the data bytes is kept as it
// is.  The file is read with the runtime's own WAVE routines, and only a
// format the runtime plays is scrambled.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os_mmio.h"
#include "platform/os_sound.h"
#include "sound/snd_scramble.h"
#include "sound/snd_sound.h"
#include "tools/tool.h"

extern const char TOOL_WavUsage[];
const char TOOL_WavUsage[] =
    "  wav scramble --kind qsn|koe|bgm IN.wav OUT     a game sound file from a plain WAVE file\n"
    "  wav unscramble --kind qsn|koe|bgm IN OUT.wav   the plain WAVE file of a game sound file\n";

namespace {

// A wrong call: the tool's main prints the kind's usage.
int Usage(void) { return 2; }

int KindOf(const char* s) {
    if (!strcmp(s, "qsn")) return SND_SCRAMBLE_EFFECTS;
    if (!strcmp(s, "koe")) return SND_SCRAMBLE_VOICES;
    if (!strcmp(s, "bgm")) return SND_SCRAMBLE_MUSIC;
    return -1;
}

int Run(const char* in, const char* out, int cls, bool scramble) {
    std::vector<u8> file;
    if (!TOOL_ReadFile(in, &file)) return 1;  // the helper has said why
    OS_HMMIO h = OS_mmioOpenMemory(file.data(), (u32)file.size());
    if (!h) return TOOL_FailFile(in, "cannot be read as a RIFF file");
    OS_MMCKINFO riff = {}, data = {};
    OS_WAVEFORMATEX* format = nullptr;
    if (SND_WaveReadFormat(h, &riff, &format) != 0) {
        OS_mmioClose(h);
        return TOOL_Fail("%s: not a RIFF WAVE file with a format chunk of at least 16 bytes", in);
    }
    bool playable = OS_DSoundFormatSupported(format) != 0;
    u32 tag = format->wFormatTag, channels = format->nChannels, rate = format->nSamplesPerSec,
        bits = format->wBitsPerSample;
    free(format);
    u32 seek = SND_WaveSeekData(h, &data, &riff);
    OS_mmioClose(h);
    if (seek != 0) return TOOL_Fail("%s: no data chunk", in);
    if ((u64)data.dwDataOffset + data.cksize > file.size())
        return TOOL_Fail("%s: the data chunk says %u bytes, the file holds %zu after its start", in, data.cksize,
                         file.size() - data.dwDataOffset);
    if (scramble && !playable)
        return TOOL_Fail("%s: format tag %u, %u channels, %u Hz, %u bits is not a format the runtime plays", in, tag,
                         channels, rate, bits);
    SND_Scramble((u32)cls, 0, file.data() + data.dwDataOffset, data.cksize);
    return TOOL_WriteFile(out, file) ? 0 : 1;  // the helper has said why
}

}  // namespace

int TOOL_WavRun(int argc, char** argv) {
    if (argc != 6 || strcmp(argv[2], "--kind") || (strcmp(argv[1], "scramble") && strcmp(argv[1], "unscramble")))
        return Usage();
    int cls = KindOf(argv[3]);
    if (cls < 0) return Usage();
    return Run(argv[4], argv[5], cls, !strcmp(argv[1], "scramble"));
}
