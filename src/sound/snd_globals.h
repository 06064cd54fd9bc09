// Global state of sound and movie: declared here, defined once in
// snd_globals.cpp with its initial values (see shared/globals.h).
// SND_ResetGlobals puts every value back to its initial one (tests use it).
#pragma once

#include "platform/os_thread.h"
#include "shared/globals.h"

#define SND_CHANNEL_COUNT 20
#define SND_VOICE_FIRST 10
#define SND_VOICE_LAST 17
#define SND_BGM_FIRST 18

// The kinds of play request a channel takes, in the order the idle pass
// latches and runs them.
enum SndRequestKind {
    SND_REQ_PLAY_LOOP,
    SND_REQ_PLAY_LOOP_WAIT,
    SND_REQ_PLAY_ONCE,
    SND_REQ_PLAY_ONCE_WAIT,
    SND_REQ_STOP,
    SND_REQ_FADE_IN_LOOP,
    SND_REQ_FADE_IN_LOOP_WAIT,
    SND_REQ_FADE_IN_ONCE,
    SND_REQ_FADE_OUT,
    SND_REQ_KIND_COUNT
};

// One streamed sound channel.  Request[k] is set by the commands,
// Latched[k] by the idle pass (only while Busy is 0), and both Latched and
// Busy are cleared by the executor of the kind.
struct SndChannel {
    u32 Request[SND_REQ_KIND_COUNT];
    OS_AtomicFlag Latched[SND_REQ_KIND_COUNT];
    u32 Busy;
    u32 ScriptWait;  // the script waits for the end of the sound
    u32 StopWait;    // the script waits for a voice to stop
    u32 FadingIn, FadingOut;
    void* Buffer;    // the playing stream's buffer, when one exists
};

// The disc retry state of the music and voice channels.
struct BgmLoopStateRec {
    u32 DiscRetry;
};
struct VoiceDiscStateRec {
    u32 DiscRetry;
};

#define SND_GLOBALS_CHANNELS(G, A)               \
    A(SndChannel, SndChannels, SND_CHANNEL_COUNT) \
    A(BgmLoopStateRec, BgmLoopState, 2)          \
    A(VoiceDiscStateRec, VoiceDiscState, 8)      \
    G(OS_AtomicFlag, DuckRequest, 0)             \
    G(u32, VoiceDuckActive, 0)

#define SND_GLOBALS_MOVIE(G, A) \
    G(u32, MovieWait, 0)        \
    G(u32, MoviePlaying, 0)

SND_GLOBALS_CHANNELS(TALVEK_DECLARE_G, TALVEK_DECLARE_A)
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
#define SND_GLOBALS_MIXER(G, A)                    \
    G(MixerVolumeControl, MasterMixerControl, {})  \
    G(MixerVolumeControl, WaveMixerControl, {})    \
    G(u32, MasterVolumeAvailable, 0)               \
    G(u32, WaveVolumeAvailable, 0)                 \
    G(MixerReading, MasterVolumeAtStart, {})       \
    G(MixerReading, WaveVolumeAtStart, {})         \
    G(MixerReading, MasterVolumeCurrent, {})       \
    G(MixerReading, WaveVolumeCurrent, {})         \
    G(u32, MasterVolumeLevel, 0)                   \
    G(u32, WaveVolumeLevel, 0)                     \
    G(u32, MixerHandle, 0)

SND_GLOBALS_MIXER(TALVEK_DECLARE_G, TALVEK_DECLARE_A)

void SND_ResetGlobals(void);
