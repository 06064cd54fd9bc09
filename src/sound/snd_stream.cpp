// The audio device at start-up, the channel starters, the stream thread of
// each playing channel, the stop table and the release at shutdown.
#include <cstdint>
#include <cstdlib>

#include "platform/os_dialog.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

u32 SND_InitDirectSound(void) {
    if (OS_DirectSoundCreate(&DirectSoundObj) == DS_OK &&
        OS_DSoundSetCooperativeLevel(DirectSoundObj, MainWnd, DSSCL_PRIORITY) == DS_OK) {
        SndBufferDesc = OS_DSBUFFERDESC{20, DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCSOFTWARE, 0, 0, nullptr};
        OS_DSoundCreateBuffer(DirectSoundObj, &SndBufferDesc, &PrimaryBuffer);
        // Start-up goes on without a primary buffer; only one that exists
        // gets its format.
        if (PrimaryBuffer) {
            OS_WAVEFORMATEX f = {};
            f.wFormatTag = WAVE_FORMAT_PCM;
            f.nChannels = 2;
            f.wBitsPerSample = 16;
            f.nBlockAlign = 4;
            f.nSamplesPerSec = SampleRate44k ? 44100 : 22050;
            f.nAvgBytesPerSec = SampleRate44k ? 176400 : 88200;
            OS_DSBufferSetFormat(PrimaryBuffer, &f);
        }
        for (SndChannel& c : SndChannels) {
            c.ScriptWait = 0;
            c.CurrentVolume = 0;
        }
        return 1;
    }
    if (DirectSoundObj) OS_DSoundRelease(DirectSoundObj);
    DirectSoundObj = nullptr;
    OS_MessageBox(0,
                  "ＤｉｒｅｃｔＳｏｕｎｄの初期化に失敗しました｡\n\n"
                  "お使いのパソコンのサウンド機能が正常に動作していません｡\n"
                  "正常に動作させるための方法は、\n"
                  "お使いのパソコンまたはサウンドカードのメーカー様にお問い合わせ下さい｡",
                  "ERROR - TALVEK35.BPX", MB_OK);
    return 0;
}

u32 SND_StreamStart(u32 channel) {
    SndChannel& c = SndChannels[channel];
    u32* openPending = nullptr;
    u32* discRetry = nullptr;
    if (channel >= SND_BGM_FIRST) {
        openPending = &BgmLoopState[channel - SND_BGM_FIRST].OpenPending;
        discRetry = &BgmLoopState[channel - SND_BGM_FIRST].DiscRetry;
    } else if (channel >= SND_VOICE_FIRST) {
        openPending = &VoiceDiscState[channel - SND_VOICE_FIRST].OpenPending;
        discRetry = &VoiceDiscState[channel - SND_VOICE_FIRST].DiscRetry;
    }
    // 1, 2: the open flag stays 1 when the open fails, which tells the
    // error handler to ask for the disc.
    if (openPending) *openPending = 1;
    if (SND_StreamOpen(channel) != 0) return 0;
    if (openPending) {
        OS_EnterCriticalSection(&GameLock);
        *discRetry = 0;
        OS_LeaveCriticalSection(&GameLock);
        *openPending = 0;
    }

    // 4, 5. Quarters of one second.
    const OS_WAVEFORMATEX* f = c.Format;
    c.QuarterBytes = (u32)f->nBlockAlign * f->nSamplesPerSec;
    c.Quarter2Start = 2 * c.QuarterBytes;
    c.Quarter3Start = 3 * c.QuarterBytes;
    c.BufferBytes = 4 * c.QuarterBytes;
    if (channel >= SND_BGM_FIRST) {
        BgmLoopStateRec& m = BgmLoopState[channel - SND_BGM_FIRST];
        u64 bytes = (u64)f->nBlockAlign * m.LoopStartFrames;
        m.LoopStartBytes = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)bytes;
    }

    // 6. The buffer; a file without one is closed again.
    SndBufferDesc = OS_DSBUFFERDESC{20, 0x180E8, c.BufferBytes, 0, c.Format};
    OS_HDSBUFFER b = nullptr;
    if (OS_DSoundCreateBuffer(DirectSoundObj, &SndBufferDesc, &b) != DS_OK || !b) {
        OS_mmioClose(c.File);
        c.File = nullptr;
        return 0;
    }

    // 7. Silent for a fade-in, else at the group volume.
    OS_EnterCriticalSection(&GameLock);
    if (c.StartSilent) {
        OS_DSBufferSetVolume(b, DSBVOLUME_MIN);
        c.StartSilent = 0;
    } else {
        u32 g = SND_GroupVolume(channel);
        OS_DSBufferSetVolume(b, SND_LevelToDecibels((i32)g));
        c.CurrentVolume = g;
    }
    c.Buffer = b;
    OS_LeaveCriticalSection(&GameLock);

    // 8. The stream thread; without it nothing would end the channel, so
    // the start fails.
    c.ThreadQuit = 0;
    c.Thread = OS_CreateThread(SND_StreamThread, (void*)(uintptr_t)channel, &c.ThreadId);
    if (!c.Thread) {
        SND_StreamRelease(channel);
        return 0;
    }

    // 9.
    if (channel >= SND_VOICE_FIRST && channel <= SND_VOICE_LAST) {
        OS_EnterCriticalSection(&GameLock);
        VoicePending = 0;
        OS_LeaveCriticalSection(&GameLock);
    }
    return 1;
}

// GameLock for the stream thread: tried again every millisecond, given up
// when the channel is being stopped (its stopper may hold the lock while it
// waits for this thread).
static int LockUnlessQuit(const SndChannel& c) {
    while (!OS_TryEnterCriticalSection(&GameLock)) {
        if (c.ThreadQuit) return 0;
        OS_Sleep(1);
    }
    return 1;
}

static u32 QuarterOf(const SndChannel& c, u32 w) {
    if (w < c.QuarterBytes) return 0;
    if (w < c.Quarter2Start) return 1;
    if (w < c.Quarter3Start) return 2;
    return 3;
}

u32 SND_StreamThread(void* parameter) {
    const u32 k = (u32)(uintptr_t)parameter;
    SndChannel& c = SndChannels[k];
    BgmLoopStateRec* music = k >= SND_BGM_FIRST ? &BgmLoopState[k - SND_BGM_FIRST] : nullptr;
    const OS_HDSBUFFER b = c.Buffer;

    // 1.
    c.ScrambleIndex = 0;
    SND_StreamFill(k, 0);
    OS_DSBufferPlay(b, DSBPLAY_LOOPING);
    c.NextQuarter = 1;

    u32 endSeen = 0, posted = 0;
    u8 fills = 0;
    while (!c.ThreadQuit) {
        // 2.
        OS_Sleep(10);
        if (c.ThreadQuit) break;
        if (posted) continue;

        // Music: the cued start.
        if (music) {
            if (music->CueMode) {
                if (!LockUnlessQuit(c)) break;
                music->StartCueLatched = music->StartCueRequest;
                music->StartCueRequest = 0;
                OS_LeaveCriticalSection(&GameLock);
            }
            if (music->StartCueLatched) {
                // From the data start, with no end seen yet.
                endSeen = 0;
                fills = 0;
                OS_DSBufferStop(b);
                c.ScrambleIndex = 0;
                SND_StreamFill(k, 0);
                OS_DSBufferSetCurrentPosition(b, 0);
                OS_DSBufferPlay(b, DSBPLAY_LOOPING);
                c.NextQuarter = 1;
                if (music->StartCueLatched) continue;
            }
        }

        // 3, 4.
        u32 play = 0, write = 0;
        OS_DSBufferGetCurrentPosition(b, &play, &write);
        if (QuarterOf(c, write) == c.NextQuarter) continue;
        if (fills == 5) {
            if (!LockUnlessQuit(c)) break;
            c.StopRequest = 1;
            if (k >= SND_VOICE_FIRST && k <= SND_VOICE_LAST) VoiceFinished = 1;
            OS_LeaveCriticalSection(&GameLock);
            posted = 1;
            continue;
        }
        if (fills == 4) OS_DSBufferSetVolume(b, DSBVOLUME_MIN);
        SND_StreamFill(k, c.NextQuarter);
        if (c.EndedRegion1 || c.EndedRegion2) endSeen = 1;
        if (endSeen) fills++;
        c.NextQuarter = (u8)((c.NextQuarter + 1) % 4);
    }
    return 1;
}

void SND_Shutdown(void) {
    // Every channel that plays: its buffer stopped, its thread ended, its
    // buffer released.
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
        SndChannel& c = SndChannels[k];
        if (!c.Buffer) continue;
        OS_DSBufferStop(c.Buffer);
        c.ThreadQuit = 1;
        if (c.Thread) {
            OS_WaitForThread(c.Thread, OS_INFINITE);
            OS_CloseThread(c.Thread);
            c.Thread = nullptr;
        }
        SND_StreamRelease(k);
    }
    if (PrimaryBuffer) OS_DSBufferRelease(PrimaryBuffer);
    PrimaryBuffer = nullptr;
    if (DirectSoundObj) OS_DSoundRelease(DirectSoundObj);
    DirectSoundObj = nullptr;
}

// One stop routine per channel for the table.
template <u32 K>
static void StopChannel(void) {
    SND_StreamStop(K);
}

template <u32... K>
static void FillStops(SYS_StreamStop* table, std::integer_sequence<u32, K...>) {
    ((table[K] = StopChannel<K>), ...);
}

void SND_FillTables(void) {
    SoundExecutorTable[SND_REQ_PLAY_LOOP] = SND_PlayLoop;
    SoundExecutorTable[SND_REQ_PLAY_LOOP_WAIT] = SND_PlayLoopWait;
    SoundExecutorTable[SND_REQ_PLAY_ONCE] = SND_PlayOnce;
    SoundExecutorTable[SND_REQ_PLAY_ONCE_WAIT] = SND_PlayOnceWait;
    SoundExecutorTable[SND_REQ_FADE_IN_LOOP] = SND_FadeInLoop;
    SoundExecutorTable[SND_REQ_FADE_IN_LOOP_WAIT] = SND_FadeInLoopWait;
    SoundExecutorTable[SND_REQ_FADE_IN_ONCE] = SND_FadeInOnce;
    SoundExecutorTable[SND_REQ_FADE_IN_ONCE_WAIT] = SND_FadeInOnceWait;
    SoundExecutorTable[SND_REQ_FADE_OUT] = SND_FadeOutStart;
    FillStops(SndStreamStopTable, std::make_integer_sequence<u32, SND_CHANNEL_COUNT>{});
}
