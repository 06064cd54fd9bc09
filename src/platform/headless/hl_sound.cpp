// The headless audio device: it plays on the test clock, and keeps what it
// mixed for the tests to compare.
#include <algorithm>
#include <vector>

#include "platform/common/os_internal.h"
#include "platform/common/os_sound_internal.h"
#include "platform/headless/os_headless.h"

namespace {

// Under OSI_SoundLock.
int Present = 1;
int Open = 0;
u32 Rate = 44100;
u32 BaseTime = 0;   // clock at the open (or at the last clock jump back)
u64 MixedFrames = 0;
std::vector<i16> Output;
// About a minute and a half of stereo output at 44100 Hz.
const size_t OutputCap = (size_t)2 * (1u << 22);

}  // namespace

int OSB_SoundOpen(u32 rate, u32* latencyFrames) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    if (!Present) return 0;
    Open = 1;
    Rate = rate;
    BaseTime = OSB_Time();
    MixedFrames = 0;
    if (latencyFrames) *latencyFrames = 0;
    return 1;
}

void OSB_SoundClose(void) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    Open = 0;
}

void OSB_SoundSync(void) {
    if (!Open) return;
    u32 now = OSB_Time();
    if ((i32)(now - BaseTime) < 0) {
        BaseTime = now;
        MixedFrames = 0;
        return;
    }
    u64 due = (u64)(now - BaseTime) * Rate / 1000;
    if (due <= MixedFrames) return;
    u64 n = due - MixedFrames;
    MixedFrames = due;
    // What is kept stops at OutputCap (a clock that sleeps move on can run
    // far ahead of the test).
    auto room = [] { return Output.size() < OutputCap ? OutputCap - Output.size() : (size_t)0; };
    if (!OSI_SoundAnyPlaying()) {
        // Silence, without running the mixer over it.
        size_t r = room();
        Output.insert(Output.end(), (size_t)(2 * n < r ? 2 * n : r), (i16)0);
        return;
    }
    static i16 chunk[2 * 4096];
    while (n) {
        u32 k = n < 4096 ? (u32)n : 4096;
        OSI_SoundMixLocked(chunk, k);
        size_t keep = std::min((size_t)2 * k, room());
        Output.insert(Output.end(), chunk, chunk + keep);
        n -= k;
    }
}

void HL_ResetSound(void) {
    OSI_SoundReset();
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    Present = 1;
    Open = 0;
    Output.clear();
    MixedFrames = 0;
}

void HL_SetSoundDevice(int present) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    Present = present ? 1 : 0;
}

std::vector<i16> HL_TakeSoundOutput(void) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OSB_SoundSync();
    std::vector<i16> out;
    out.swap(Output);
    return out;
}

u32 HL_SoundDeviceRate(void) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    return Open ? OSI_SoundDeviceRate() : 0;
}

void HL_SoundMix(i16* out, u32 frames) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OSI_SoundMixLocked(out, frames);
}

std::vector<u8> HL_SoundBufferBytes(OS_HDSBUFFER buffer) {
    std::vector<u8> bytes;
    OSI_SoundBufferState(buffer, &bytes, nullptr, nullptr);
    return bytes;
}

i32 HL_SoundBufferVolume(OS_HDSBUFFER buffer) {
    i32 v = 0;
    OSI_SoundBufferState(buffer, nullptr, &v, nullptr);
    return v;
}

int HL_SoundBufferPlaying(OS_HDSBUFFER buffer) {
    int p = 0;
    OSI_SoundBufferState(buffer, nullptr, nullptr, &p);
    return p;
}

u32 HL_SoundBufferCount(void) { return OSI_SoundBufferCount(); }
