// The audio device, its streaming buffers and the software mixer that plays
// them.  The back end opens the device and either calls the mixer from its
// audio callback (real) or on its clock (headless).
#include <cmath>
#include <cstring>
#include <new>

#include "platform/common/os_internal.h"
#include "platform/common/os_sound_internal.h"

// Keeps a list of secondary buffers and mixes the playing ones into 16-bit stereo for the back
// end. A caller opens the device, creates a buffer, fills it through Lock and Unlock, then plays
// it; the mixer reads the data and advances the cursors. Calls that change what is heard first
// sync the back end, so that audio already due is mixed from the old state. Opening and closing
// the back end happens outside the lock, which is why those calls work in separate locked steps.
std::mutex OSI_SoundLock;

#define MAX_BUFFER_BYTES (64u << 20)
#define MIX_CHUNK 1024u

struct OS_DSoundRec {
    int open;
};

// One playing source. Secondary buffers are heap records linked through next, while the primary
// buffer is a static record that is never put in the list, so the calls that go through Find
// reject it.
struct OS_DSBufferRec {
    OS_DSBufferRec* next;
    int primary;
    // Format
    u32 rate, channels, bytesPerSample, blockAlign;
    int isFloat;
    // Bytes
    u32 bytes, frames;
    u8* data;
    // It only grows, and both parts handed out by Lock lie in it back to back, the second directly
    // after the first.
    std::vector<u8> lockArea;  // what Lock hands out; copied in at Unlock
    int locked;
    // The range given out by Lock, in bytes. Unlock uses it to work out again where the range
    // wrapped.
    u32 lockOffset, lockBytes;
    // Play state
    int playing, looping;
    u32 frame;  // next frame the mixer reads: the write cursor
    u32 frac;   // position between frame and frame + 1 (32-bit fraction)
    // Limits the reported lag, so that a buffer just started does not show a play cursor behind
    // its starting point.
    u32 playedFrames;  // frames taken since the last Play (the play cursor lags by at most this)
    u32 stopPlay;      // the play cursor where it froze
    i32 volume;
    i32 gain;  // 65536 * 10^(volume/2000)
};

namespace {

OS_DSoundRec Device;
OS_DSBufferRec Primary;  // the one primary buffer of the device
OS_DSBufferRec* Buffers = nullptr;  // secondary buffers
u32 DeviceRate = 44100;
u32 LatencyFrames = 1024;

// Turns hundredths of a decibel into a 16.16 factor: 0 gives 65536, -2000 gives 6554, and the
// minimum gives exact silence. The factor never exceeds 65536, so a 16-bit sample times the gain
// fits in 32 bits.
i32 GainOf(i32 volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    if (volume >= 0) return 65536;
    return (i32)lround(65536.0 * pow(10.0, volume / 2000.0));
}

u16 Le16(const u8* p) { return (u16)(p[0] | p[1] << 8); }

// The plain tag of a format (the sub-format of the extensible one), 0 when
// it is not one the mixer plays.
u32 PlainTag(const OS_WAVEFORMATEX* f) {
    if (f->wFormatTag == WAVE_FORMAT_PCM || f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return f->wFormatTag;
    // The 22 extra bytes are 2 for the valid bits, 4 that are skipped here and 16 for the GUID,
    // which is why the GUID is read at ext + 6.
    if (f->wFormatTag != WAVE_FORMAT_EXTENSIBLE || f->cbSize < 22) return 0;
    static const u8 Base[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const u8* ext = (const u8*)f + sizeof(OS_WAVEFORMATEX);
    u16 valid = Le16(ext);
    const u8* guid = ext + 6;
    // The first two GUID bytes carry the tag; the other 14 must equal Base, or the sub-format is
    // not a plain tag.
    if (memcmp(guid + 2, Base, sizeof Base) != 0) return 0;
    u32 tag = Le16(guid);
    if (valid == 0 || valid > f->wBitsPerSample) return 0;
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT ? tag : 0;
}

// Checks that the fields agree with each other as well as their ranges: 2 channels of 16 bits at
// 44100 need a block of 4 and 176400 bytes a second. Passing it guarantees a block size above
// zero, which later divisions rely on.
bool FormatOk(const OS_WAVEFORMATEX* f) {
    if (!f) return false;
    u32 tag = PlainTag(f);
    if (!tag) return false;
    u32 bits = f->wBitsPerSample;
    if (tag == WAVE_FORMAT_PCM && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits != 32) return false;
    if (f->nChannels < 1 || f->nChannels > 8) return false;
    if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 200000) return false;
    if (f->nBlockAlign != f->nChannels * bits / 8) return false;
    return f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

// One sample of a frame as a 16-bit value (wider samples keep their top bits).
inline i32 SampleAt(const OS_DSBufferRec* b, const u8* p) {
    switch (b->bytesPerSample) {
        // 8-bit samples are unsigned with their middle at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        case 1: return ((i32)p[0] - 128) << 8;
        case 2: return (i16)(p[0] | p[1] << 8);
        case 3: return (i16)(p[1] | p[2] << 8);
        default: {
            if (b->isFloat) {
                float f;
                memcpy(&f, p, 4);
                // NaN fails to equal itself and becomes silence. It and the clamps below come
                // before the cast because converting an out-of-range float to an integer is
                // undefined.
                if (!(f == f)) return 0;
                float v = f * 32768.0f;
                if (v > 32767.0f) v = 32767.0f;
                if (v < -32768.0f) v = -32768.0f;
                return (i32)v;
            }
            return (i16)(p[2] | p[3] << 8);
        }
    }
}

// Mono goes to both sides; channels after the second are not heard.
inline void FrameLR(const OS_DSBufferRec* b, u32 frame, i32* l, i32* r) {
    const u8* p = b->data + (size_t)frame * b->blockAlign;
    *l = SampleAt(b, p);
    *r = b->channels > 1 ? SampleAt(b, p + b->bytesPerSample) : *l;
}

// Frames the buffer plays before it reaches its end, from frame on, in n
// output frames; stops a one-shot buffer at its end.
void Advance(OS_DSBufferRec* b, u64 step, u32 n) {
    u64 pos = ((u64)b->frame << 32 | b->frac) + step * n;
    u64 whole = pos >> 32;
    if (whole >= b->frames) {
        if (b->looping) {
            whole %= b->frames;
        } else {
            b->playing = 0;
            whole = 0;
            pos = 0;
        }
    }
    b->frame = (u32)whole;
    b->frac = (u32)pos;
    u32 took = (u32)((step * n) >> 32);
    // A sum smaller than before has wrapped, so the count is held at its maximum; a wrapped small
    // count would shrink the lag in PlayCursor.
    b->playedFrames = b->playedFrames + took < b->playedFrames ? 0xFFFFFFFFu : b->playedFrames + took;
}

// The fast path: 16-bit stereo at the device rate.
void MixSame16(OS_DSBufferRec* b, i32* acc, u32 n) {
    const i32 g = b->gain;
    u32 done = 0;
    // Each pass runs to the end of the request or of the buffer, whichever is nearer. With 100
    // frames left in a looping 300-frame buffer and n = 250, it mixes 100, wraps to frame 0 and
    // mixes 150.
    while (done < n && b->playing) {
        u32 avail = b->frames - b->frame;
        u32 k = n - done < avail ? n - done : avail;
        const i16* s = (const i16*)(b->data + (size_t)b->frame * 4);
        i32* a = acc + 2 * done;
        if (g == 65536) {
            for (u32 i = 0; i < 2 * k; i++) a[i] += s[i];
        } else if (g) {
            // At gain 0 neither branch adds anything, but the cursor below still moves.
            for (u32 i = 0; i < 2 * k; i++) a[i] += (s[i] * g) >> 16;
        }
        done += k;
        b->frame += k;
        b->playedFrames += k;
        if (b->frame >= b->frames) {
            b->frame = 0;
            if (!b->looping) b->playing = 0;
        }
    }
}

// Every other format and rate: linear interpolation between frames.
void MixGeneral(OS_DSBufferRec* b, i32* acc, u32 n, u64 step) {
    if (b->gain == 0) {
        Advance(b, step, n);
        return;
    }
    const i32 g = b->gain;
    u64 pos = (u64)b->frame << 32 | b->frac;
    const u64 end = (u64)b->frames << 32;
    for (u32 i = 0; i < n; i++) {
        u32 f0 = (u32)(pos >> 32);
        u32 f1 = f0 + 1;
        // The last frame has no successor: a loop blends towards its first frame, and a one-shot
        // repeats the last one instead of reading past the data.
        if (f1 >= b->frames) f1 = b->looping ? 0 : f0;
        i32 l0, r0, l1, r1;
        FrameLR(b, f0, &l0, &r0);
        FrameLR(b, f1, &l1, &r1);
        i32 t = (i32)((u32)pos >> 16);  // 0 to 65535
        // With l0 = 100, l1 = 200 and t = 32768 the result is 150. The difference of two 16-bit
        // samples times t can exceed 32 bits, hence the i64.
        i32 l = l0 + (i32)(((i64)(l1 - l0) * t) >> 16);
        i32 r = r0 + (i32)(((i64)(r1 - r0) * t) >> 16);
        acc[2 * i] += (l * g) >> 16;
        acc[2 * i + 1] += (r * g) >> 16;
        pos += step;
        if (pos >= end) {
            if (!b->looping) {
                b->playing = 0;
                pos = 0;
                // The rest of the accumulator is left alone, so this buffer is silent from here
                // on. Position 0 makes the next Play start at the beginning.
                break;
            }
            pos -= end;
        }
    }
    u32 took = (u32)((step * n) >> 32);
    b->playedFrames = b->playedFrames + took < b->playedFrames ? 0xFFFFFFFFu : b->playedFrames + took;
    b->frame = (u32)(pos >> 32);
    b->frac = (u32)pos;
}

// Compares pointers without following them, so a handle that is not in the list gives null. Needs
// OSI_SoundLock held, as the list may change otherwise.
OS_DSBufferRec* Find(OS_HDSBUFFER h) {
    for (OS_DSBufferRec* b = Buffers; b; b = b->next)
        if (b == h) return b;
    return nullptr;
}

// The play cursor: a device buffer behind the write cursor while playing.
u32 PlayCursor(const OS_DSBufferRec* b) {
    if (!b->playing) return b->stopPlay;
    // Converts the latency from device frames to buffer frames: 1024 at a device rate of 44100 is
    // 512 for a 22050 buffer.
    u64 lag = (u64)LatencyFrames * b->rate / (DeviceRate ? DeviceRate : 1);
    if (lag > b->playedFrames) lag = b->playedFrames;
    if (lag >= b->frames) lag = b->frames - 1;
    // Adding the length first keeps the unsigned subtraction from going below zero: frame 100 of
    // 1000 with a lag of 512 gives 588.
    u32 f = (u32)((b->frame + b->frames - lag) % b->frames);
    return f * b->blockAlign;
}

}  // namespace

void OSI_SoundMixLocked(i16* out, u32 frames) {
    // Static storage is shared by all calls, so the lock must be held. Sums are kept in 32 bits
    // and clamped only after every buffer is added, so loud sources can still cancel each other
    // out.
    static i32 acc[2 * MIX_CHUNK];
    while (frames) {
        // A request of 2500 frames is mixed as 1024, 1024 and 452.
        u32 n = frames < MIX_CHUNK ? frames : MIX_CHUNK;
        memset(acc, 0, sizeof(i32) * 2 * n);
        for (OS_DSBufferRec* b = Buffers; b; b = b->next) {
            if (!b->playing) continue;
            if (b->rate == DeviceRate && b->bytesPerSample == 2 && b->channels == 2 && !b->isFloat) {
                MixSame16(b, acc, n);
            } else {
                // Buffer frames per output frame in 32.32 fixed point: 22050 on a 44100 device
                // gives 0x80000000, half a frame.
                u64 step = ((u64)b->rate << 32) / DeviceRate;
                MixGeneral(b, acc, n, step);
            }
        }
        for (u32 i = 0; i < 2 * n; i++) {
            i32 v = acc[i];
            out[i] = (i16)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        out += 2 * n;
        frames -= n;
    }
}

u32 OSI_SoundDeviceRate(void) { return DeviceRate; }

int OSI_SoundAnyPlaying(void) {
    for (OS_DSBufferRec* b = Buffers; b; b = b->next)
        if (b->playing) return 1;
    return 0;
}

void OSI_SoundReset(void) {
    int wasOpen;
    {
        std::lock_guard<std::mutex> g(OSI_SoundLock);
        while (Buffers) {
            OS_DSBufferRec* b = Buffers;
            Buffers = b->next;
            delete[] b->data;
            delete b;
        }
        // Remembered under the lock and acted on after it is released, since the close may have to
        // wait for a callback that wants the same lock.
        wasOpen = Device.open;
        Device.open = 0;
        DeviceRate = 44100;
    }
    if (wasOpen) OSB_SoundClose();
}

int OSI_SoundBufferState(OS_HDSBUFFER h, std::vector<u8>* bytes, i32* volume, int* playing) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OSB_SoundSync();
    OS_DSBufferRec* b = Find(h);
    if (!b) return 0;
    if (bytes) bytes->assign(b->data, b->data + b->bytes);
    if (volume) *volume = b->volume;
    if (playing) *playing = b->playing;
    return 1;
}

u32 OSI_SoundBufferCount(void) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    u32 n = 0;
    for (OS_DSBufferRec* b = Buffers; b; b = b->next) n++;
    return n;
}

// ---- the device -------------------------------------------------------------------------

u32 OS_DirectSoundCreate(OS_HDSOUND* device) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    {
        std::lock_guard<std::mutex> g(OSI_SoundLock);
        if (Device.open) return DSERR_INVALIDCALL;
    }
    u32 latency = 1024;
    if (!OSB_SoundOpen(44100, &latency)) {
        OSI_Log("DirectSoundCreate failed");
        return DSERR_NODRIVER;
    }
    // The rate, latency and open flag are published only once the back end has opened, so a failed
    // open leaves them as they were.
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    DeviceRate = 44100;
    LatencyFrames = latency;
    Device.open = 1;
    *device = &Device;
    OSI_Log("DirectSoundCreate");
    return DS_OK;
}

u32 OS_DSoundSetCooperativeLevel(OS_HDSOUND device, OS_HWND, u32 level) {
    if (device != &Device || !Device.open) return DSERR_INVALIDPARAM;
    return level == DSSCL_NORMAL || level == DSSCL_PRIORITY ? DS_OK : DSERR_INVALIDPARAM;
}

int OS_DSoundFormatSupported(const OS_WAVEFORMATEX* format) { return FormatOk(format) ? 1 : 0; }

u32 OS_DSoundCreateBuffer(OS_HDSOUND device, const OS_DSBUFFERDESC* desc, OS_HDSBUFFER* buffer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (device != &Device || !desc) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    if (!Device.open) return DSERR_INVALIDCALL;
    OS_DSBufferRec* b = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer takes neither size nor format here; its format is set through
        // OS_DSBufferSetFormat.
        if (desc->dwBufferBytes || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        Primary.primary = 1;
        *buffer = &Primary;
        return DS_OK;
    }
    const OS_WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!FormatOk(f)) return DSERR_BADFORMAT;
    // Whole blocks only, so that frames times blockAlign covers the data exactly. FormatOk ran
    // first, which rules out a division by zero.
    if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > MAX_BUFFER_BYTES || desc->dwBufferBytes % f->nBlockAlign)
        return DSERR_INVALIDPARAM;
    b = new (std::nothrow) OS_DSBufferRec();
    if (!b) return DSERR_OUTOFMEMORY;
    b->data = new (std::nothrow) u8[desc->dwBufferBytes]();
    if (!b->data) {
        delete b;
        return DSERR_OUTOFMEMORY;
    }
    b->rate = f->nSamplesPerSec;
    b->channels = f->nChannels;
    b->bytesPerSample = f->wBitsPerSample / 8;
    b->blockAlign = f->nBlockAlign;
    b->isFloat = PlainTag(f) == WAVE_FORMAT_IEEE_FLOAT;
    b->bytes = desc->dwBufferBytes;
    b->frames = b->bytes / b->blockAlign;
    // The record starts zeroed, and volume 0 means full volume, so the gain has to be set to match
    // it.
    b->gain = 65536;
    OSB_SoundSync();
    b->next = Buffers;
    Buffers = b;
    *buffer = b;
    OSI_Log("SoundBufferCreate(%u)", b->bytes);
    return DS_OK;
}

// Closes the device but leaves secondary buffers in the list; they are freed by their own release
// or by OSI_SoundReset.
u32 OS_DSoundRelease(OS_HDSOUND device) {
    if (device != &Device) return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> g(OSI_SoundLock);
        if (!Device.open) return DSERR_INVALIDCALL;
        Device.open = 0;
    }
    OSB_SoundClose();
    OSI_Log("DirectSoundRelease");
    return DS_OK;
}

// ---- buffers -------------------------------------------------------------------------------

u32 OS_DSBufferSetFormat(OS_HDSBUFFER h, const OS_WAVEFORMATEX* f) {
    if (!h || !h->primary || !f) return DSERR_INVALIDPARAM;
    if (f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels != 2 || f->wBitsPerSample != 16 || !FormatOk(f))
        return DSERR_BADFORMAT;
    u32 old;
    {
        std::lock_guard<std::mutex> g(OSI_SoundLock);
        if (!Device.open) return DSERR_INVALIDCALL;
        OSB_SoundSync();
        old = DeviceRate;
        // An unchanged rate returns before the close, so playback is not interrupted.
        if (old == f->nSamplesPerSec) return DS_OK;
    }
    OSB_SoundClose();
    u32 latency = 1024, rate = f->nSamplesPerSec;
    u32 result = DS_OK;
    if (!OSB_SoundOpen(rate, &latency)) {
        result = DSERR_GENERIC;
        rate = old;
        if (!OSB_SoundOpen(rate, &latency)) {
            std::lock_guard<std::mutex> g(OSI_SoundLock);
            Device.open = 0;
            return DSERR_NODRIVER;
        }
    }
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    DeviceRate = rate;
    LatencyFrames = latency;
    OSI_Log("SoundSetFormat(%u)", rate);
    return result;
}

u32 OS_DSBufferLock(OS_HDSBUFFER h, u32 offset, u32 bytes, void** part1, u32* bytes1, void** part2, u32* bytes2) {
    if (part1) *part1 = nullptr;
    if (part2) *part2 = nullptr;
    if (bytes1) *bytes1 = 0;
    if (bytes2) *bytes2 = 0;
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b || !part1 || !bytes1 || b->locked || offset >= b->bytes || bytes == 0 || bytes > b->bytes)
        return DSERR_INVALIDPARAM;
    // Splits a range that crosses the buffer end: offset 800 and 300 bytes in a 1000-byte buffer
    // give 200 bytes at the end and 100 at the start.
    u32 first = b->bytes - offset;
    if (first > bytes) first = bytes;
    u32 second = bytes - first;
    if (second && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    if (b->lockArea.size() < bytes) b->lockArea.resize(bytes);
    // The current contents are copied out first, so bytes the caller leaves untouched go back
    // unchanged at Unlock.
    memcpy(b->lockArea.data(), b->data + offset, first);
    if (second) memcpy(b->lockArea.data() + first, b->data, second);
    b->locked = 1;
    b->lockOffset = offset;
    b->lockBytes = bytes;
    *part1 = b->lockArea.data();
    *bytes1 = first;
    if (second) {
        *part2 = b->lockArea.data() + first;
        *bytes2 = second;
    }
    return DS_OK;
}

u32 OS_DSBufferUnlock(OS_HDSBUFFER h, void* part1, u32 bytes1, void* part2, u32 bytes2) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b || !b->locked || part1 != b->lockArea.data() || bytes1 + bytes2 > b->lockBytes) return DSERR_INVALIDPARAM;
    (void)part2;
    // The mixer has to read the old bytes for time already passed before they are overwritten.
    OSB_SoundSync();
    u32 first = b->bytes - b->lockOffset;
    if (first > b->lockBytes) first = b->lockBytes;
    // Clipped to the part before the wrap, so this copy stops at the buffer end; the second part
    // goes to the start.
    if (bytes1 > first) bytes1 = first;
    memcpy(b->data + b->lockOffset, b->lockArea.data(), bytes1);
    if (bytes2) memcpy(b->data, b->lockArea.data() + first, bytes2);
    b->locked = 0;
    return DS_OK;
}

u32 OS_DSBufferPlay(OS_HDSBUFFER h, u32 flags) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b) return DSERR_INVALIDPARAM;
    OSB_SoundSync();
    // Playing a buffer that already plays keeps its count and cursor and changes only the loop
    // flag. A stopped buffer resumes from its current frame.
    if (!b->playing) b->playedFrames = 0;
    b->playing = 1;
    b->looping = (flags & DSBPLAY_LOOPING) ? 1 : 0;
    return DS_OK;
}

u32 OS_DSBufferStop(OS_HDSBUFFER h) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b) return DSERR_INVALIDPARAM;
    OSB_SoundSync();
    // Must come before playing is cleared, because PlayCursor returns the old stopPlay for a
    // stopped buffer.
    if (b->playing) b->stopPlay = PlayCursor(b);
    b->playing = 0;
    return DS_OK;
}

u32 OS_DSBufferSetCurrentPosition(OS_HDSBUFFER h, u32 position) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b || position >= b->bytes) return DSERR_INVALIDPARAM;
    OSB_SoundSync();
    // Rounds down to a whole frame: position 10 with 4-byte blocks becomes frame 2, and the cursor
    // then reads 8.
    b->frame = position / b->blockAlign;
    b->frac = 0;
    // With no frames played the lag is zero, so the play cursor shows the new position at once.
    b->playedFrames = 0;
    b->stopPlay = b->frame * b->blockAlign;
    return DS_OK;
}

u32 OS_DSBufferGetCurrentPosition(OS_HDSBUFFER h, u32* play, u32* write) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b) return DSERR_INVALIDPARAM;
    OSB_SoundSync();
    u32 w = b->frame * b->blockAlign;
    if (play) *play = PlayCursor(b);
    // A stopped buffer reports the same frozen position for both cursors.
    if (write) *write = b->playing ? w : b->stopPlay;
    return DS_OK;
}

u32 OS_DSBufferSetVolume(OS_HDSBUFFER h, i32 volume) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b) return DSERR_INVALIDPARAM;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // Time already passed is mixed at the old gain before the new one applies.
    OSB_SoundSync();
    b->volume = volume;
    b->gain = GainOf(volume);
    return DS_OK;
}

u32 OS_DSBufferGetVolume(OS_HDSBUFFER h, i32* volume) {
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OS_DSBufferRec* b = Find(h);
    if (!b || !volume) return DSERR_INVALIDPARAM;
    *volume = b->volume;
    return DS_OK;
}

u32 OS_DSBufferRelease(OS_HDSBUFFER h) {
    if (!h) return DSERR_INVALIDPARAM;
    // The primary record is static, so there is nothing to free.
    if (h->primary) return DS_OK;
    std::lock_guard<std::mutex> g(OSI_SoundLock);
    OSB_SoundSync();
    // Walking the links by address lets the head be unlinked in the same way as any other buffer.
    // The lock keeps the mixer from reading the record while it is removed and freed.
    for (OS_DSBufferRec** p = &Buffers; *p; p = &(*p)->next)
        if (*p == h) {
            *p = h->next;
            delete[] h->data;
            delete h;
            OSI_Log("SoundBufferRelease");
            return DS_OK;
        }
    return DSERR_INVALIDPARAM;
}
