// The real audio device: SDL audio, 16-bit stereo, the layer's mixer in its
// callback.  A device buffer of at most 1024 frames (about 23 ms at 44100
// Hz) lets a sound start without a noticeable delay.
#include <SDL.h>

#include <cstdio>

#include "platform/common/os_sound_internal.h"

namespace {

SDL_AudioDeviceID Device = 0;

void Callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OSI_SoundMixLocked((i16*)stream, (u32)len / 4);
}

}  // namespace

int OSB_SoundOpen(u32 rate, u32* latencyFrames) {
    if (Device) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "talvek35: no audio: %s\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = (int)rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = rate > 24000 ? 1024 : 512;
    want.callback = Callback;
    // SDL converts to what the hardware takes; the mixer works at the rate asked.
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!Device) {
        fprintf(stderr, "talvek35: cannot open the audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    if (latencyFrames) *latencyFrames = have.samples;
    SDL_PauseAudioDevice(Device, 0);
    return 1;
}

void OSB_SoundClose(void) {
    if (!Device) return;
    SDL_CloseAudioDevice(Device);
    Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void OSB_SoundSync(void) {}
