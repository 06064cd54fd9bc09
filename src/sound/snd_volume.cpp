// Volumes: level to attenuation, fades stepped by the frame loop, voice
// ducking, and the mute and restore around a minimised window.
#include <cmath>

#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

i32 SND_LevelToDecibels(i32 level) {
    i32 p = level / 100;
    if (p <= 0) return DSBVOLUME_MIN;
    double a = 20.0 * log10(p * 0.01) * 100.0;
    if (a < -10000.0) a = -10000.0;
    if (a > 0.0) a = 0.0;
    return (i32)a;
}

static int Muted(void) { return Minimized || MinimizedFromFullScreen; }

void SND_FadeOutStart(u32 k) {
    SndChannel& c = SndChannels[k];
    OS_EnterCriticalSection(&GameLock);
    if (c.Buffer) {
        u32 g = SND_GroupVolume(k);
        c.TargetVolume = g;
        c.FadeOffset = g - c.CurrentVolume;
        c.FadingIn = 0;
        c.FadingOut = 1;
        c.FadeStart = NowMs;
        c.FadeDuration = c.FadeTimeRequest;
    }
    // A stopped channel ignores the fade-out.
    c.FadeOutLatched = 0;
    c.Busy = 0;
    OS_LeaveCriticalSection(&GameLock);
}

// The level the fade has reached, or TargetVolume once it has run its
// length (a fade of length 0 ends at its first step).
static u32 FadeLevel(const SndChannel& c) {
    if (c.FadeDuration == 0) return c.TargetVolume;
    return (NowMs - c.FadeStart) * c.TargetVolume / c.FadeDuration;
}

void SND_FadeInStep(u32 k) {
    SndChannel& c = SndChannels[k];
    if (!(c.FadeStart < NowMs)) return;
    u32 v = FadeLevel(c);
    if (v < c.TargetVolume) {
        if (!Muted() && c.Buffer) OS_DSBufferSetVolume(c.Buffer, SND_LevelToDecibels((i32)v));
        c.CurrentVolume = v;
        return;
    }
    c.FadingIn = 0;
    u32 g = SND_GroupVolume(k);
    if (!Muted()) {
        if (c.Buffer) OS_DSBufferSetVolume(c.Buffer, SND_LevelToDecibels((i32)g));
        c.CurrentVolume = g;
    }
}

void SND_FadeOutStep(u32 k) {
    SndChannel& c = SndChannels[k];
    if (!(c.FadeStart < NowMs)) return;
    u32 v = FadeLevel(c);
    if (v < c.TargetVolume) {
        u32 g = SND_GroupVolume(k);
        i32 level = (i32)g - (i32)c.FadeOffset - (i32)v;
        c.CurrentVolume = g;
        if (!Muted() && c.Buffer) OS_DSBufferSetVolume(c.Buffer, SND_LevelToDecibels(level));
        return;
    }
    // The idle pass stops the channel; while minimised the fade waits.
    if (!Muted()) c.StopRequest = 1;
}

// Effects and music at the given levels: the volume of each buffer that is
// not starting silent or fading, the target of every channel.
static void SetGroupLevels(u32 se, u32 bgm) {
    SND_ApplyClassLevel(0, SND_VOICE_FIRST, se, 1);
    SND_ApplyClassLevel(SND_BGM_FIRST, SND_CHANNEL_COUNT, bgm, 1);
}

void SND_LevelStep(void) {
    // 1. The voice has ended: effects and music back up.
    if (VoiceFinished) {
        SetGroupLevels(SeVolume, BgmVolume);
        VoiceFinished = 0;
        VoiceDuckActive = 0;
    }
    // 2. A voice starts: effects and music to three quarters.
    if (DuckRequest) {
        DuckedSeVolume = (u16)((SeVolume >> 2) * 3);
        DuckedBgmVolume = (u16)((BgmVolume >> 2) * 3);
        SetGroupLevels(DuckedSeVolume, DuckedBgmVolume);
        DuckRequest = 0;
        VoiceDuckActive = 1;
    }
    // 3.
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
        if (SndChannels[k].FadingIn) SND_FadeInStep(k);
        if (SndChannels[k].FadingOut) SND_FadeOutStep(k);
    }
}

// Both run on the UI thread and read what the game thread changes, so they
// hold GameLock (it is re-entered when the caller holds it).
void SND_MuteAllStreams(void) {
    OS_EnterCriticalSection(&GameLock);
    for (SndChannel& c : SndChannels)
        if (c.Buffer) OS_DSBufferSetVolume(c.Buffer, DSBVOLUME_MIN);
    OS_LeaveCriticalSection(&GameLock);
}

void SND_ApplyVolumes(void) {
    OS_EnterCriticalSection(&GameLock);
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
        SndChannel& c = SndChannels[k];
        if (c.Buffer && !c.StartSilent && !c.FadingIn && !c.FadingOut)
            OS_DSBufferSetVolume(c.Buffer, SND_LevelToDecibels((i32)SND_GroupVolume(k)));
    }
    OS_LeaveCriticalSection(&GameLock);
}

void SND_ApplyClassLevel(u32 first, u32 end, u32 level, int record) {
    for (u32 k = first; k < end && k < SND_CHANNEL_COUNT; k++) {
        SndChannel& c = SndChannels[k];
        if (c.Buffer && !c.StartSilent && !c.FadingIn && !c.FadingOut)
            OS_DSBufferSetVolume(c.Buffer, SND_LevelToDecibels((i32)level));
        if (record) c.TargetVolume = level;
    }
}

int SND_AnyChannelFading(void) {
    for (const SndChannel& c : SndChannels)
        if (c.FadingIn || c.FadingOut) return 1;
    return 0;
}
