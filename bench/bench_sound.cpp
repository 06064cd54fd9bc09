// Mixing twenty playing streams for one second of audio, in device buffers
// of 1024 frames as the audio callback asks for them: the layer's mixer
// beside SDL's own SDL_MixAudioFormat mixing the same twenty 16-bit stereo
// streams at the same rate and volume.  The counter "cpu_per_audio_second"
// is the processor time of one second of audio, i.e. the share of one core
// that mixing takes while twenty streams play.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_sound.h"

#ifdef TALVEK_BENCH_SDL
#include <SDL.h>
#endif

namespace {

const u32 kRate = 44100, kStreams = 20, kChunk = 1024, kBufferFrames = 4 * kRate;

// Four seconds of a different pattern for each stream.
std::vector<i16> StreamSamples(u32 s, u32 channels) {
    std::vector<i16> v(kBufferFrames * channels);
    u32 x = 12345 + s * 7919;
    for (i16& e : v) {
        x = x * 1103515245u + 12345u;
        e = (i16)((x >> 16) & 0x3FFF) - 0x2000;
    }
    return v;
}

void Counter(benchmark::State& state) {
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The layer's mixer: twenty buffers at -6 dB (so the gain is applied).
void MixLayer(benchmark::State& state, u32 rate, u32 channels) {
    HL_Reset();
    OS_HDSOUND dev = nullptr;
    OS_DirectSoundCreate(&dev);
    std::vector<OS_HDSBUFFER> buffers;
    for (u32 s = 0; s < kStreams; s++) {
        OS_WAVEFORMATEX f = {WAVE_FORMAT_PCM, (u16)channels, rate, rate * 2 * channels, (u16)(2 * channels), 16, 0};
        u32 bytes = 4 * rate * 2 * channels;
        OS_DSBUFFERDESC d = {20, 0x180E8, bytes, 0, &f};
        OS_HDSBUFFER b = nullptr;
        OS_DSoundCreateBuffer(dev, &d, &b);
        std::vector<i16> samples = StreamSamples(s, channels);
        void *p1, *p2;
        u32 n1, n2;
        OS_DSBufferLock(b, 0, bytes, &p1, &n1, &p2, &n2);
        memcpy(p1, samples.data(), n1);
        OS_DSBufferUnlock(b, p1, n1, p2, n2);
        OS_DSBufferSetVolume(b, -602);
        OS_DSBufferPlay(b, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<i16> out(2 * kChunk);
    for (auto _ : state) {
        for (u32 done = 0; done < kRate; done += kChunk) {
            u32 n = kRate - done < kChunk ? kRate - done : kChunk;
            HL_SoundMix(out.data(), n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    Counter(state);
    HL_Reset();
}

void BM_LayerMixer20Streams(benchmark::State& state) { MixLayer(state, kRate, 2); }
BENCHMARK(BM_LayerMixer20Streams)->Unit(benchmark::kMillisecond);

// For information: the same with 22050 Hz mono streams, resampled.
void BM_LayerMixer20StreamsResampled(benchmark::State& state) { MixLayer(state, 22050, 1); }
BENCHMARK(BM_LayerMixer20StreamsResampled)->Unit(benchmark::kMillisecond);

#ifdef TALVEK_BENCH_SDL
// The reference: SDL's mixer over the same twenty streams, volume 64 of 128.
void BM_SdlMixAudioFormat20Streams(benchmark::State& state) {
    std::vector<std::vector<i16>> streams;
    for (u32 s = 0; s < kStreams; s++) streams.push_back(StreamSamples(s, 2));
    std::vector<i16> out(2 * kChunk);
    u32 pos = 0;
    for (auto _ : state) {
        for (u32 done = 0; done < kRate; done += kChunk) {
            u32 n = kRate - done < kChunk ? kRate - done : kChunk;
            memset(out.data(), 0, n * 4);
            for (u32 s = 0; s < kStreams; s++) {
                u32 first = kBufferFrames - pos < n ? kBufferFrames - pos : n;
                SDL_MixAudioFormat((Uint8*)out.data(), (const Uint8*)(streams[s].data() + 2 * pos), AUDIO_S16SYS,
                                   first * 4, SDL_MIX_MAXVOLUME / 2);
                if (first < n)
                    SDL_MixAudioFormat((Uint8*)(out.data() + 2 * first), (const Uint8*)streams[s].data(), AUDIO_S16SYS,
                                       (n - first) * 4, SDL_MIX_MAXVOLUME / 2);
            }
            pos = (pos + n) % kBufferFrames;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Counter(state);
}
BENCHMARK(BM_SdlMixAudioFormat20Streams)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
