// WAVE files and the per-channel streams: open, read and descramble, fill a
// quarter of the channel's ring buffer (rewinding at the end of the data, or
// at the music loop point), skip, stop.
#include <cstdlib>
#include <cstring>

#include "platform/os_file.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"
#include "sound/snd_scramble.h"
#include "sound/snd_sound.h"

#define FOURCC_WAVE OS_FOURCC('W', 'A', 'V', 'E')
#define FOURCC_FMT OS_FOURCC('f', 'm', 't', ' ')
#define FOURCC_DATA OS_FOURCC('d', 'a', 't', 'a')

u32 SND_ChannelClass(u32 channel) {
    if (channel < SND_VOICE_FIRST) return SND_SCRAMBLE_EFFECTS;
    if (channel < SND_BGM_FIRST) return SND_SCRAMBLE_VOICES;
    return SND_SCRAMBLE_MUSIC;
}

u32 SND_GroupVolume(u32 channel) {
    switch (SND_ChannelClass(channel)) {
        case SND_SCRAMBLE_EFFECTS: return SeVolume;
        case SND_SCRAMBLE_VOICES: return VoiceVolume;
        default: return BgmVolume;
    }
}

u32 SND_WaveReadFormat(OS_HMMIO file, OS_MMCKINFO* riff, OS_WAVEFORMATEX** format) {
    *format = nullptr;
    if (OS_mmioDescend(file, riff, nullptr, 0) != OS_MMIO_NOERROR || riff->ckid != FOURCC_RIFF ||
        riff->fccType != FOURCC_WAVE)
        return SND_E_FAIL;
    OS_MMCKINFO fmt = {};
    fmt.ckid = FOURCC_FMT;
    if (OS_mmioDescend(file, &fmt, riff, MMIO_FINDCHUNK) != OS_MMIO_NOERROR || fmt.cksize < 16) return SND_E_FAIL;
    u8 head[16];
    if (OS_mmioRead(file, head, 16) != 16) return SND_E_FAIL;
    u16 tag = (u16)(head[0] | head[1] << 8);
    OS_WAVEFORMATEX* f;
    if (tag == WAVE_FORMAT_PCM) {
        f = (OS_WAVEFORMATEX*)malloc(sizeof(OS_WAVEFORMATEX));
        if (!f) return SND_E_FAIL;
        memcpy(f, head, 16);
        f->cbSize = 0;
    } else {
        // The extra bytes are read only as far as the chunk holds them.
        u16 count = 0;
        if (fmt.cksize >= 18) {
            u8 c[2];
            if (OS_mmioRead(file, c, 2) != 2) return SND_E_FAIL;
            count = (u16)(c[0] | c[1] << 8);
            if (count > fmt.cksize - 18) count = (u16)(fmt.cksize - 18);
        }
        f = (OS_WAVEFORMATEX*)malloc(sizeof(OS_WAVEFORMATEX) + count);
        if (!f) return SND_E_FAIL;
        memcpy(f, head, 16);
        f->cbSize = count;
        if (count && OS_mmioRead(file, (u8*)f + sizeof(OS_WAVEFORMATEX), count) != count) {
            free(f);
            return SND_E_FAIL;
        }
    }
    if (OS_mmioAscend(file, &fmt) != OS_MMIO_NOERROR) {
        free(f);
        return SND_E_FAIL;
    }
    *format = f;
    return 0;
}

u32 SND_WaveOpen(const char* path, OS_HMMIO* file, OS_WAVEFORMATEX** format, OS_MMCKINFO* riff) {
    OS_HMMIO h = OS_mmioOpen(path);
    if (!h) return SND_E_FAIL;
    if (SND_WaveReadFormat(h, riff, format) != 0) {
        OS_mmioClose(h);
        return SND_E_FAIL;
    }
    *file = h;
    return 0;
}

u32 SND_WaveSeekData(OS_HMMIO file, OS_MMCKINFO* data, const OS_MMCKINFO* riff) {
    if (OS_mmioSeek(file, (i32)(riff->dwDataOffset + 4), SEEK_SET_MMIO) < 0) return SND_E_FAIL;
    data->ckid = FOURCC_DATA;
    if (OS_mmioDescend(file, data, riff, MMIO_FINDCHUNK) != OS_MMIO_NOERROR) return SND_E_FAIL;
    return 0;
}

// The channel's file must lie in its class's folder under a name that
// stays inside it (names come from scripts and the configuration).
static int PathAllowed(u32 channel, const char* path) {
    const char* folder = channel < SND_VOICE_FIRST ? QsnFolder : channel < SND_BGM_FIRST ? VoiceFolder : BgmFolder;
    size_t n = strlen(folder);
    return n && strncmp(path, folder, n) == 0 && path[n] && OS_IsSafeRelativeName(path + n);
}

u32 SND_StreamOpen(u32 channel) {
    SndChannel& c = SndChannels[channel];
    free(c.Format);
    c.Format = nullptr;
    if (!PathAllowed(channel, c.FilePath)) return SND_E_FAIL;
    OS_HMMIO file = nullptr;
    if (SND_WaveOpen(c.FilePath, &file, &c.Format, &c.RiffChunk) != 0) return SND_E_FAIL;
    c.File = file;
    if (SND_WaveSeekData(c.File, &c.DataChunk, &c.RiffChunk) != 0) {
        // Without data nothing plays: the file is not kept open.
        OS_mmioClose(c.File);
        c.File = nullptr;
        return SND_E_FAIL;
    }
    return 0;
}

// Takes up to count bytes of the data chunk through the library's buffer;
// table null writes silence instead.  A file that ends inside its data
// chunk gives the bytes it had.
static u32 TakeData(SndChannel& c, u32 count, u8* dest, u32* bytesRead, const u8* table, u8 silence) {
    *bytesRead = 0;
    OS_MMIOINFO info;
    if (OS_mmioGetInfo(c.File, &info) != OS_MMIO_NOERROR) return SND_E_FAIL;
    u32 n = count < c.DataChunk.cksize ? count : c.DataChunk.cksize;
    c.DataChunk.cksize -= n;
    u32 i = 0;
    while (i < n) {
        if (info.pchNext == info.pchEndRead) {
            if (OS_mmioAdvance(c.File, &info, MMIO_READ) != OS_MMIO_NOERROR || info.pchNext == info.pchEndRead) {
                // The file ends before its data chunk says: what was read
                // plays, and the data ends here.
                c.DataChunk.cksize = 0;
                *bytesRead = i;
                return SND_E_FAIL;
            }
        }
        u32 k = (u32)(info.pchEndRead - info.pchNext);
        if (k > n - i) k = n - i;
        if (table) {
            u8 s = c.ScrambleIndex;
            for (u32 j = 0; j < k; j++) dest[i + j] = (u8)(table[(u8)(s + j)] ^ info.pchNext[j]);
            c.ScrambleIndex = (u8)(s + k);
        } else {
            memset(dest + i, silence, k);
        }
        info.pchNext += k;
        i += k;
    }
    if (OS_mmioSetInfo(c.File, &info) != OS_MMIO_NOERROR) return SND_E_FAIL;
    *bytesRead = n;
    return 0;
}

static u8 SilenceOf(const SndChannel& c) { return c.Format && c.Format->wBitsPerSample == 8 ? 0x80 : 0; }

u32 SND_StreamRead(u32 channel, u32 count, u8* dest, u32* bytesRead) {
    SndChannel& c = SndChannels[channel];
    return TakeData(c, count, dest, bytesRead, SndScrambleTable[SND_ChannelClass(channel)], 0);
}

u32 SND_WaveReadSilence(u32 channel, u32 count, u8* dest, u32* bytesRead) {
    SndChannel& c = SndChannels[channel];
    return TakeData(c, count, dest, bytesRead, nullptr, SilenceOf(c));
}

void SND_StreamSkipTo(u32 channel) {
    SndChannel& c = SndChannels[channel];
    u32 skip = c.DataPosition;
    if (skip > c.DataChunk.cksize) skip = c.DataChunk.cksize;
    c.DataChunk.cksize -= skip;
    OS_mmioSeek(c.File, (i32)skip, SEEK_CUR_MMIO);
    c.ScrambleIndex = (u8)(c.DataPosition & 0xFF);
}

// The end of the data: back to the start (music: to its loop point).
static void Rewind(u32 channel) {
    SndChannel& c = SndChannels[channel];
    SND_WaveSeekData(c.File, &c.DataChunk, &c.RiffChunk);
    c.DataPosition = 0;
    c.ScrambleIndex = 0;
    if (channel >= SND_BGM_FIRST) {
        // A loop point at or past the end of the data loops from the start.
        u32 loop = BgmLoopState[channel - SND_BGM_FIRST].LoopStartBytes;
        if (loop < c.DataChunk.cksize) {
            c.DataPosition = loop;
            SND_StreamSkipTo(channel);
        }
    }
}

u32 SND_StreamFill(u32 channel, u32 quarter) {
    SndChannel& c = SndChannels[channel];
    BgmLoopStateRec* music = channel >= SND_BGM_FIRST ? &BgmLoopState[channel - SND_BGM_FIRST] : nullptr;
    if (music && music->CueMode && music->StartCueLatched) {
        music->CueMode = 0;
        music->StartCueLatched = 0;
        // The music starts afresh, with no end met.
        c.EndedRegion1 = 0;
        c.EndedRegion2 = 0;
        SND_WaveSeekData(c.File, &c.DataChunk, &c.RiffChunk);
        c.DataPosition = 0;
        SND_StreamSkipTo(channel);
    }
    void* part[2] = {nullptr, nullptr};
    u32 size[2] = {0, 0};
    u32 r = OS_DSBufferLock(c.Buffer, quarter * c.QuarterBytes, c.QuarterBytes, &part[0], &size[0], &part[1], &size[1]);
    if (r != DS_OK) return r;
    u32* ended[2] = {&c.EndedRegion1, &c.EndedRegion2};
    const u8 silence = SilenceOf(c);
    for (int p = 0; p < 2; p++) {
        u8* dest = (u8*)part[p];
        // A cued channel waits in silence with its data untouched, so its
        // stream never ends before its start, however late that comes.
        if (music && music->CueMode) {
            if (dest) memset(dest, silence, size[p]);
            continue;
        }
        u32 pos = 0;
        int rewound = 0;
        while (pos < size[p]) {
            u32 ask = size[p] - pos, got = 0;
            if (*ended[p])
                SND_WaveReadSilence(channel, ask, dest + pos, &got);
            else
                SND_StreamRead(channel, ask, dest + pos, &got);
            if (got < ask) {
                if (got == 0 && rewound) {
                    // Nothing to read even from the start: silence, and the
                    // stream ends whether it loops or not.
                    memset(dest + pos, silence, ask);
                    *ended[p] = 1;
                    break;
                }
                Rewind(channel);
                if (c.Loop == 0) *ended[p] = 1;
                rewound = 1;
            } else {
                c.DataPosition += got;
                rewound = 0;
            }
            pos += got;
        }
    }
    return OS_DSBufferUnlock(c.Buffer, part[0], size[0], part[1], size[1]);
}

void SND_StreamRelease(u32 channel) {
    SndChannel& c = SndChannels[channel];
    OS_HDSBUFFER b = c.Buffer;
    // Under GameLock: the frame loop tests Buffer and sets its volume.
    OS_EnterCriticalSection(&GameLock);
    c.Buffer = nullptr;
    OS_LeaveCriticalSection(&GameLock);
    if (b) OS_DSBufferRelease(b);
    OS_mmioClose(c.File);
    c.File = nullptr;
}

// The whole stop runs under GameLock, so a stop from the game thread (a
// load, the title) and a start or stop from the UI thread never meet on the
// same channel.  The thread leaves at the end of its pass; while it tries to
// post its end under GameLock it watches ThreadQuit, so the wait for it holds
// although the lock is held.
void SND_StreamStop(u32 channel) {
    SndChannel& c = SndChannels[channel];
    OS_EnterCriticalSection(&GameLock);
    c.FadingIn = 0;
    c.FadingOut = 0;
    if (c.Buffer) {
        OS_HDSBUFFER b = c.Buffer;
        OS_DSBufferSetVolume(b, DSBVOLUME_MIN);
        OS_DSBufferStop(b);
        c.ThreadQuit = 1;
        if (c.Thread) {
            OS_WaitForThread(c.Thread, OS_INFINITE);
            OS_CloseThread(c.Thread);
            c.Thread = nullptr;
        }
        OS_DSBufferSetCurrentPosition(b, 0);
        SND_StreamRelease(channel);
    }
    c.ScriptWait = 0;
    c.CurrentVolume = 0;
    c.DataPosition = 0;
    c.EndedRegion1 = 0;
    c.EndedRegion2 = 0;
    c.ThreadQuit = 0;
    OS_LeaveCriticalSection(&GameLock);
}
