// Sound files from arbitrary bytes: the WAVE reader (RIFF header, format,
// data chunk) over a file in memory, then a few fills of a channel's ring
// buffer as its stream thread makes them, with loops, a music loop point
// and the cued start.  The first three bytes choose how the channel plays:
//
//   byte 0: bits 0-1 the class (0 effects, 1 voices, 2 and 3 music),
//           bit 2 Loop, bit 3 cued at the start, bit 4 the cued start
//           taken at the third fill;
//   bytes 1-2: the music loop point in sample frames (little-endian).
//
// The rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/headless/os_headless.h"
#include "platform/os_mmio.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

// Formats of more than this many bytes a second are read but not filled
// (the fill is the same for every size; large ones only slow the search).
#define FUZZ_MAX_QUARTER (1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 24)) return 0;
    const u8 flags = data[0];
    const u32 loopFrames = (u32)data[1] | (u32)data[2] << 8;
    const u8* file = data + 3;
    const u32 fileSize = (u32)(size - 3);
    static const u32 Channels[4] = {0, SND_VOICE_FIRST, SND_BGM_FIRST, SND_BGM_FIRST + 1};
    const u32 k = Channels[flags & 3];

    HL_Reset();
    SND_ResetGlobals();
    if (SND_InitDirectSound() != 1) abort();
    SndChannel& c = SndChannels[k];

    // The reader as the starter uses it.
    OS_HMMIO h = OS_mmioOpenMemory(file, fileSize);
    if (!h) return 0;
    if (SND_WaveReadFormat(h, &c.RiffChunk, &c.Format) != 0) {
        if (c.Format) __builtin_trap();  // a failed read leaves no format
        OS_mmioClose(h);
        SND_ResetGlobals();
        return 0;
    }
    c.File = h;
    if (SND_WaveSeekData(c.File, &c.DataChunk, &c.RiffChunk) != 0) {
        SND_StreamRelease(k);
        SND_Shutdown();
        SND_ResetGlobals();
        return 0;
    }
    const u32 dataSize = c.DataChunk.cksize;

    // The buffer as the starter makes it.
    const OS_WAVEFORMATEX* f = c.Format;
    c.QuarterBytes = (u32)f->nBlockAlign * f->nSamplesPerSec;
    c.Quarter2Start = 2 * c.QuarterBytes;
    c.Quarter3Start = 3 * c.QuarterBytes;
    c.BufferBytes = 4 * c.QuarterBytes;
    BgmLoopStateRec* music = k >= SND_BGM_FIRST ? &BgmLoopState[k - SND_BGM_FIRST] : nullptr;
    if (music) {
        music->LoopStartFrames = loopFrames;
        u64 bytes = (u64)f->nBlockAlign * loopFrames;
        music->LoopStartBytes = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)bytes;
        music->CueMode = (flags >> 3) & 1;
    }
    c.Loop = (flags >> 2) & 1;
    OS_DSBUFFERDESC desc = {20, 0x180E8, c.BufferBytes, 0, c.Format};
    if ((u64)f->nBlockAlign * f->nSamplesPerSec <= FUZZ_MAX_QUARTER &&
        OS_DSoundCreateBuffer(DirectSoundObj, &desc, &c.Buffer) == DS_OK && c.Buffer) {
        c.ScrambleIndex = 0;
        for (u32 n = 0; n < 6; n++) {
            if (music && n == 3 && (flags & 0x10)) music->StartCueLatched = 1;
            SND_StreamFill(k, n % 4);
            // The reader never has more left than its data chunk holds, nor
            // a position past it.
            if (c.DataChunk.cksize > dataSize || c.DataPosition > dataSize) __builtin_trap();
        }
    }
    SND_StreamRelease(k);  // the buffer, if any, and the file
    SND_Shutdown();
    SND_ResetGlobals();
    return 0;
}
