// Global state of sound and movie: declared here, defined once in
// snd_globals.cpp with its initial values (see shared/globals.h).
// SND_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "platform/os_mmio.h"
#include "platform/os_sound.h"
#include "platform/os_thread.h"
#include "shared/globals.h"

#define SND_CHANNEL_COUNT 20
#define SND_EFFECT_COUNT 10
#define SND_VOICE_FIRST 10
#define SND_VOICE_LAST 17
#define SND_VOICE_COUNT 8
#define SND_BGM_FIRST 18
#define SND_BGM_COUNT 2
#define SND_PATH_SIZE 260

// The kinds of request a channel takes, in the order the idle pass latches
// and runs them.  FADE_IN_ONCE_WAIT fades in, plays once and keeps the
// scenario waiting, like its siblings.
enum SndRequestKind {
    SND_REQ_PLAY_LOOP,
    SND_REQ_PLAY_LOOP_WAIT,
    SND_REQ_PLAY_ONCE,
    SND_REQ_PLAY_ONCE_WAIT,
    SND_REQ_STOP,
    SND_REQ_FADE_IN_LOOP,
    SND_REQ_FADE_IN_LOOP_WAIT,
    SND_REQ_FADE_IN_ONCE,
    SND_REQ_FADE_IN_ONCE_WAIT,
    SND_REQ_FADE_OUT,
    SND_REQ_KIND_COUNT
};

// One streamed sound channel: 0 to 9 effects, 10 to 17 voices, 18 and 19
// music.  A request flag is set by the commands, its latched flag by the
// idle pass (only while Busy is 0); the executor of the kind clears the
// latched flag and Busy.
struct SndChannel {
    u32 Busy;
    u32 StopWait;  // voices: a page advance stopped the voice; the scenario waits for the stop
    u32 PlayLoopRequest;
    OS_AtomicFlag PlayLoopLatched;
    u32 PlayLoopWaitRequest;
    OS_AtomicFlag PlayLoopWaitLatched;
    u32 PlayOnceRequest;
    OS_AtomicFlag PlayOnceLatched;
    u32 PlayOnceWaitRequest;
    OS_AtomicFlag PlayOnceWaitLatched;
    u32 StopRequest;
    OS_AtomicFlag StopLatched;
    u32 FadeInLoopRequest;
    OS_AtomicFlag FadeInLoopLatched;
    u32 FadeInLoopWaitRequest;
    OS_AtomicFlag FadeInLoopWaitLatched;
    u32 FadeInOnceRequest;
    OS_AtomicFlag FadeInOnceLatched;
    u32 FadeInOnceWaitRequest;
    OS_AtomicFlag FadeInOnceWaitLatched;
    u32 FadeOutRequest;
    OS_AtomicFlag FadeOutLatched;
    u32 Loop;        // 1: the data rewinds at its end (music: to the loop point)
    u32 ScriptWait;  // the scenario waits until the channel stops
    u32 StartSilent; // the starter makes the buffer at silence (a fade-in follows)
    u32 FadingIn, FadingOut;
    u32 FadeStart;       // NowMs at the start of the fade
    u32 FadeDuration;    // ms
    u32 FadeTimeRequest; // ms, written by the requester
    char FilePath[SND_PATH_SIZE];
    u32 CurrentVolume;   // linear level 0 to 10000 last recorded
    u32 TargetVolume;    // fade-in target and fade-out range
    u32 FadeOffset;      // group volume minus CurrentVolume at the start of a fade-out
    OS_WAVEFORMATEX* Format;  // of the open file, owned by the channel
    OS_HMMIO File;
    OS_MMCKINFO DataChunk;    // its size counts the bytes not yet consumed
    OS_MMCKINFO RiffChunk;
    OS_HTHREAD Thread;
    OS_AtomicFlag ThreadQuit;  // the stream thread ends after its current pass
    u32 EndedRegion1, EndedRegion2;  // the data ended in the first or second part of a locked area
    u32 ThreadId;
    u32 DataPosition;  // bytes of the data consumed since the data start
    OS_HDSBUFFER Buffer;  // the four-second streaming buffer; null while stopped
    u8 NextQuarter;
    u32 QuarterBytes;  // one second of audio
    u32 Quarter2Start, Quarter3Start;
    u32 BufferBytes;
    u8 ScrambleIndex;
};

// The request and latched flag of each kind.
struct SndRequestKindRec {
    u32 SndChannel::*Request;
    OS_AtomicFlag SndChannel::*Latched;
};
extern const SndRequestKindRec SndRequestKinds[SND_REQ_KIND_COUNT];

// The music channels' loop point and cued start, and their disc retry.
struct BgmLoopStateRec {
    u32 LoopStartFrames;  // loop point in sample frames
    u32 LoopStartBytes;   // LoopStartFrames * nBlockAlign, set when the file is open
    OS_AtomicFlag CueMode;  // silence until StartCueRequest
    u32 StartCueRequest;
    u32 StartCueLatched;  // the stream thread's copy
    u32 OpenPending;      // the starter is opening (stays 1 when the open failed)
    u32 DiscRetry;        // the user chose to check the disc; the scenario waits
};
// The voice channels' disc retry.
struct VoiceDiscStateRec {
    u32 OpenPending;
    u32 DiscRetry;
};

#define SND_GLOBALS_CHANNELS(G, A)               \
    A(SndChannel, SndChannels, SND_CHANNEL_COUNT) \
    A(BgmLoopStateRec, BgmLoopState, SND_BGM_COUNT) \
    A(VoiceDiscStateRec, VoiceDiscState, SND_VOICE_COUNT)

// The device, its primary buffer and the description every starter fills.
#define SND_GLOBALS_DEVICE(G, A)               \
    G(OS_HDSOUND, DirectSoundObj, nullptr)     \
    G(OS_HDSBUFFER, PrimaryBuffer, nullptr)    \
    G(OS_DSBUFFERDESC, SndBufferDesc, {})

// Voice ducking: the frame loop lowers music and effects while a voice speaks;
// VoicePending: a voice was asked for and has not started yet (auto mode waits).
#define SND_GLOBALS_DUCKING(G, A)        \
    G(OS_AtomicFlag, DuckRequest, 0)     \
    G(u32, VoiceDuckActive, 0)           \
    G(u32, VoiceFinished, 0)             \
    G(u16, DuckedSeVolume, 0)            \
    G(u16, DuckedBgmVolume, 0)           \
    G(u32, VoicePending, 0)

// The movie requests that the movie commands write, and the player's state:
// MovieMethod is 1 (the video window) or 2 (the MCI window) after the first
// movie that started; MovieVideoWindow stands for the filter graph and its
// video window.
#define MOVIE_PATH_SIZE 400
#define SND_GLOBALS_MOVIE(G, A)                 \
    A(char, MovieFilePath, MOVIE_PATH_SIZE)     \
    G(u32, MovieStartRequest, 0)                \
    G(u32, MovieStopRequest, 0)                 \
    G(u32, MovieLoop, 0)                        \
    G(u32, MovieNoClickStop, 0)                 \
    G(u32, MovieWait, 0)                        \
    G(u32, MoviePlaying, 0)                     \
    G(u8, MovieMethod, 0)                       \
    G(u32, MovieReplayRequest, 0)               \
    G(OS_HWND, MovieVideoWindow, 0)             \
    G(OS_HWND, MciWndHandle, 0)                 \
    G(OS_RECT, MciSourceRect, {})

SND_GLOBALS_CHANNELS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SND_GLOBALS_DEVICE(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SND_GLOBALS_DUCKING(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
SND_GLOBALS_MOVIE(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// The system mixer's master (speakers) and WAVE output volumes.
#define MIXER_MAX_CHANNELS 16
struct MixerVolumeControl {
    u32 ControlId;
    u32 Channels;  // at most 16
    u32 Minimum, Maximum;
    u32 BalanceRef[MIXER_MAX_CHANNELS];  // the last channel values whose largest was not 0
    u32 BalanceMax;                      // the largest of BalanceRef
};
// Channel values of one reading and their largest value.
struct MixerReading {
    u32 Values[MIXER_MAX_CHANNELS];
    u32 Largest;
};
// The levels start at full scale: a system save file made where a control
// is missing stores that, never a 0 that would silence the control on a
// machine that has it.
#define SND_GLOBALS_MIXER(G, A)                    \
    G(MixerVolumeControl, MasterMixerControl, {})  \
    G(MixerVolumeControl, WaveMixerControl, {})    \
    G(u32, MasterVolumeAvailable, 0)               \
    G(u32, WaveVolumeAvailable, 0)                 \
    G(MixerReading, MasterVolumeAtStart, {})       \
    G(MixerReading, WaveVolumeAtStart, {})         \
    G(MixerReading, MasterVolumeCurrent, {})       \
    G(MixerReading, WaveVolumeCurrent, {})         \
    G(u32, MasterVolumeLevel, 65535)               \
    G(u32, WaveVolumeLevel, 65535)                 \
    G(u32, MixerHandle, 0)

SND_GLOBALS_MIXER(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

// Puts every value back to its initial one.  Channel formats still
// allocated are freed; files, buffers and threads must have been stopped.
void SND_ResetGlobals(void);
