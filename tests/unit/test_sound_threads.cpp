// The stream threads on the test clock: when a one-shot stream is muted and
// posts its stop, that a looping one never does, the cued music start, and a
// stop made under GameLock while the thread tries to post its end.  (This
// file is also built with ThreadSanitizer.)
#include <atomic>
#include <thread>

#include "sound_fixture.h"

namespace {

class StreamThreads : public SoundTest {
   protected:
    // Steps the clock ms by ms until done() or the limit; each step waits
    // until the stream thread has finished its pass.
    template <class F>
    u32 StepUntil(u32 limitMs, F done, u32 stepMs = 1) {
        for (u32 t = stepMs; t <= limitMs; t += stepMs) {
            HL_AdvanceTime(stepMs);
            HL_WaitForSleepers(1);
            if (done()) return t;
        }
        return 0;
    }
    // Stereo 16-bit at the device rate, so output frames are the file's frames.
    static WaveSpec DeviceRate() { return WaveSpec{WAVE_FORMAT_PCM, 2, 44100, 16, false}; }
};

TEST_F(StreamThreads, AHalfSecondOneShotIsMutedAtTwoSecondsAndPostsItsStopAtThree) {
    HL_SetSleepWaitsForClock(1);
    UseFile(0, "HALF", WaveFile(DeviceRate(), Pattern(22050 * 4), SND_SCRAMBLE_EFFECTS));
    SndChannel& c = SndChannels[0];
    c.PlayOnceWaitLatched = 1;
    c.Busy = 1;
    SND_PlayOnceWait(0);
    ASSERT_NE(c.Buffer, nullptr);
    EXPECT_EQ(c.ScriptWait, 1u);
    EXPECT_EQ(c.Busy, 0u);
    HL_WaitForSleepers(1);
    OS_HDSBUFFER b = c.Buffer;
    u32 mutedAt = 0;
    u32 stoppedAt = StepUntil(4000, [&] {
        if (!mutedAt && HL_SoundBufferVolume(b) == DSBVOLUME_MIN) mutedAt = OS_timeGetTime();
        return c.StopRequest != 0;
    });
    EXPECT_EQ(mutedAt, 2000u);
    EXPECT_EQ(stoppedAt, 3000u);
    // The scenario waits until the idle pass has served the stop.
    EXPECT_EQ(c.ScriptWait, 1u);
    HL_SetSleepWaitsForClock(0);
    SYS_IdlePass();
    EXPECT_EQ(c.ScriptWait, 0u);
    EXPECT_EQ(c.Buffer, nullptr);
    EXPECT_EQ(HL_SoundBufferCount(), 0u);
}

TEST_F(StreamThreads, AVoiceThatEndsAsksForTheDuckingToEnd) {
    HL_SetSleepWaitsForClock(1);
    UseFile(10, "V", WaveFile(DeviceRate(), Pattern(4410 * 4), SND_SCRAMBLE_VOICES));
    VoiceInstalled = 1;
    SND_PlayOnce(10);
    HL_WaitForSleepers(1);
    EXPECT_NE(StepUntil(4000, [] { return SndChannels[10].StopRequest != 0; }, 10), 0u);
    EXPECT_EQ(VoiceFinished, 1u);
}

TEST_F(StreamThreads, ALoopingStreamPlaysOnAndNeverPostsItsStop) {
    HL_SetSleepWaitsForClock(1);
    std::vector<u8> plain = Pattern(22050 * 4);
    UseFile(5, "LOOP", WaveFile(DeviceRate(), plain, SND_SCRAMBLE_EFFECTS));
    SND_PlayLoop(5);
    HL_WaitForSleepers(1);
    HL_TakeSoundOutput();
    EXPECT_EQ(StepUntil(10000, [] { return SndChannels[5].StopRequest != 0; }, 10), 0u);
    std::vector<i16> out = HL_TakeSoundOutput();
    ASSERT_EQ(out.size(), 2u * 441000);
    // Twenty copies of the half second, one after another.
    std::vector<i16> one(plain.size() / 2);
    memcpy(one.data(), plain.data(), plain.size());
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], one[i % one.size()]) << "sample " << i;
}

// Two seconds of music, shorter than the buffer its silence has filled.
TEST_F(StreamThreads, CuedMusicIsSilentUntilItsStartThenPlaysFromItsDataStart) {
    HL_SetSleepWaitsForClock(1);
    std::vector<u8> plain = Pattern(44100 * 4 * 2);
    UseFile(18, "CUE", WaveFile(DeviceRate(), plain, SND_SCRAMBLE_MUSIC));
    BgmLoopState[0].CueMode = 1;
    SND_PlayOnce(18);
    HL_WaitForSleepers(1);
    HL_TakeSoundOutput();
    StepUntil(500, [] { return false; }, 10);
    std::vector<i16> out = HL_TakeSoundOutput();
    EXPECT_EQ(Loudness(out, 0, out.size() / 2), 0.0) << "silent while cued";
    OS_EnterCriticalSection(&GameLock);
    BgmLoopState[0].StartCueRequest = 1;
    OS_LeaveCriticalSection(&GameLock);
    StepUntil(500, [] { return false; }, 10);
    out = HL_TakeSoundOutput();
    // The pass 10 ms later restarts the buffer from the data start.
    ASSERT_EQ(out.size(), 2u * 22050);
    for (size_t i = 0; i < 2 * 441; i++) ASSERT_EQ(out[i], 0) << i;
    std::vector<i16> data(plain.size() / 2);
    memcpy(data.data(), plain.data(), plain.size());
    for (size_t i = 2 * 441; i < out.size(); i++) ASSERT_EQ(out[i], data[i - 2 * 441]) << i;
    EXPECT_EQ((u32)BgmLoopState[0].CueMode, 0u);
    EXPECT_EQ(BgmLoopState[0].StartCueRequest, 0u);
    // It plays once and then ends like any one-shot stream.
    EXPECT_EQ(StepUntil(1500, [] { return SndChannels[18].StopRequest != 0; }, 10), 0u);
    EXPECT_NE(StepUntil(4000, [] { return SndChannels[18].StopRequest != 0; }, 10), 0u);
}

// A piece of a second and a half, cued and started eight seconds later:
// its silence has not used it up, and it plays whole from its data start.
TEST_F(StreamThreads, CuedMusicStartedLongAfterItsCuePlaysWhole) {
    HL_SetSleepWaitsForClock(1);
    std::vector<u8> plain = Pattern(44100 * 4 * 3 / 2);
    UseFile(19, "LATE", WaveFile(DeviceRate(), plain, SND_SCRAMBLE_MUSIC));
    BgmLoopState[1].CueMode = 1;
    SND_PlayOnce(19);
    HL_WaitForSleepers(1);
    EXPECT_EQ(StepUntil(8000, [] { return SndChannels[19].StopRequest != 0; }, 10), 0u)
        << "a cued stream ended before its start";
    ASSERT_NE(SndChannels[19].Buffer, nullptr);
    HL_TakeSoundOutput();
    OS_EnterCriticalSection(&GameLock);
    BgmLoopState[1].StartCueRequest = 1;
    OS_LeaveCriticalSection(&GameLock);
    StepUntil(2000, [] { return false; }, 10);
    std::vector<i16> out = HL_TakeSoundOutput();
    ASSERT_EQ(out.size(), 2u * 88200);
    std::vector<i16> data(plain.size() / 2);
    memcpy(data.data(), plain.data(), plain.size());
    for (size_t i = 0; i < data.size(); i++) ASSERT_EQ(out[2 * 441 + i], data[i]) << i;
    EXPECT_NE(StepUntil(4000, [] { return SndChannels[19].StopRequest != 0; }, 10), 0u) << "then it ends";
}

// The stream thread posts its end under GameLock; here the stopper holds
// GameLock while the thread is trying to post, and the stop still ends.
TEST_F(StreamThreads, AStopUnderGameLockWhileTheThreadPostsItsEndFinishes) {
    UseFile(0, "SHORT", WaveFile(DeviceRate(), Pattern(441 * 4), SND_SCRAMBLE_EFFECTS));
    // The clock moves on by itself, 5 ms every real millisecond.
    HL_SetSleepWaitsForClock(1);
    std::atomic<int> ticking{1};
    std::thread ticker([&] {
        while (ticking) {
            HL_AdvanceTime(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    OS_EnterCriticalSection(&GameLock);
    u32 t0 = OS_timeGetTime();
    SND_PlayOnce(0);
    ASSERT_NE(SndChannels[0].Buffer, nullptr);
    // Its stop is due three seconds in; by four it is waiting for the lock.
    while (OS_timeGetTime() - t0 < 4000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SndStreamStopTable[0]();
    EXPECT_EQ(SndChannels[0].Buffer, nullptr);
    EXPECT_EQ(SndChannels[0].Thread, nullptr);
    EXPECT_EQ(SndChannels[0].StopRequest, 0u) << "a thread told to quit does not post";
    OS_LeaveCriticalSection(&GameLock);
    ticking = 0;
    ticker.join();
    EXPECT_EQ(HL_SoundBufferCount(), 0u);
}

TEST_F(StreamThreads, StopsFromTheUiAndGameThreadsWhileStreamsRunLeaveNothingBehind) {
    HL_SetRealTime(1);
    for (u32 k : {1u, 11u, 19u}) UseFile(k, "S", WaveFile(DeviceRate(), Pattern(882 * 4, k), SND_ChannelClass(k)));
    VoiceInstalled = 1;
    for (int round = 0; round < 20; round++) {
        SND_PlayLoop(1);
        SND_PlayOnce(11);
        SND_PlayLoop(19);
        std::thread game([] {
            OS_EnterCriticalSection(&GameLock);
            SND_LevelStep();
            SndStreamStopTable[19]();
            OS_LeaveCriticalSection(&GameLock);
        });
        SndStreamStopTable[1]();
        game.join();
        SndStreamStopTable[11]();
    }
    EXPECT_EQ(HL_SoundBufferCount(), 0u);
}

}  // namespace
