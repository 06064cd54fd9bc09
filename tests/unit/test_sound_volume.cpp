// Volumes: the level to decibel table, fades stepped by the frame loop at
// given times, voice ducking and its release, mute and restore, and the
// system mixer's set.
#include <algorithm>

#include "platform/os_mixer.h"
#include "sound/snd_mixer.h"
#include "sound_fixture.h"

namespace {

// Results are in hundredths of a decibel and fit 2000 * log10(percent / 100), with the level first
// cut to a whole percent and the result cut towards zero. 9999 counts as 99 percent: -8.7 becomes
// -8. 99 counts as 0 percent, so it gets the floor of -10000, as do negative levels.
TEST(SoundDecibels, TheLevelTable) {
    const struct {
        i32 level, db;
    } cases[] = {{10000, 0},    {9999, -8},     {7500, -249},   {5000, -602},  {1000, -2000},
                 {100, -4000},  {99, -10000},   {0, -10000},    {-1, -10000},  {-20000, -10000}};
    for (auto c : cases) EXPECT_EQ(SND_LevelToDecibels(c.level), c.db) << c.level;
}

class Volumes : public SoundTest {
   protected:
    // Channel k with a buffer (no file, no thread) at the given level.
    OS_HDSBUFFER GiveBuffer(u32 k, u32 current) {
        // 16-bit mono at 100 samples a second, so the 800 bytes below hold four seconds.
        OS_WAVEFORMATEX f = {1, 1, 100, 200, 2, 16, 0};
        OS_DSBUFFERDESC d = {20, 0x180E8, 800, 0, &f};
        EXPECT_EQ(OS_DSoundCreateBuffer(DirectSoundObj, &d, &SndChannels[k].Buffer), DS_OK);
        // This sets the recorded level alone. The new buffer itself stays at 0 dB until a step or
        // a volume call writes to it, and some tests use that to spot an untouched channel.
        SndChannels[k].CurrentVolume = current;
        return SndChannels[k].Buffer;
    }
    void TearDown() override {
        for (SndChannel& c : SndChannels)
            if (c.Buffer && !c.Thread) {
                OS_DSBufferRelease(c.Buffer);
                // Cleared before the base TearDown runs, so that it finds no pointer to a released
                // buffer.
                c.Buffer = nullptr;
            }
        SoundTest::TearDown();
    }
    static i32 Vol(u32 k) { return HL_SoundBufferVolume(SndChannels[k].Buffer); }
};

// The level is TargetVolume * elapsed / FadeDuration: at 1500 that is 8000 * 500 / 2000 = 2000,
// and at 2999 it is 7996. FadingIn drops at the step that reaches the full duration.
TEST_F(Volumes, AFadeInRisesLinearlyToTheGroupVolume) {
    SeVolume = 8000;
    GiveBuffer(2, 0);
    SndChannel& c = SndChannels[2];
    c.FadingIn = 1;
    c.FadeStart = 1000;
    c.FadeDuration = 2000;
    c.TargetVolume = 8000;
    const struct {
        u32 now, current, fading;
    } steps[] = {{1000, 0, 1},  // not after its start: nothing
                 {1500, 2000, 1}, {2000, 4000, 1}, {2999, 7996, 1}, {3000, 8000, 0}};
    for (auto s : steps) {
        NowMs = s.now;
        SND_LevelStep();
        EXPECT_EQ(c.CurrentVolume, s.current) << s.now;
        // The step at 1000 writes nothing, so the buffer is still at its creation level and would
        // not match a CurrentVolume of 0.
        if (s.now > 1000) {
            EXPECT_EQ(Vol(2), SND_LevelToDecibels((i32)s.current)) << s.now;
        }
        EXPECT_EQ(c.FadingIn, s.fading) << s.now;
    }
}

TEST_F(Volumes, AFadeOutFallsFromWhereTheChannelIsAndThenAsksForTheStop) {
    BgmVolume = 10000;
    GiveBuffer(18, 6000);  // a fade-in had reached 6000
    SndChannels[18].FadingIn = 1;
    SndChannels[18].FadeOutLatched = 1;
    SndChannels[18].Busy = 1;
    SndChannels[18].FadeTimeRequest = 1000;
    NowMs = 500;
    SND_FadeOutStart(18);
    SndChannel& c = SndChannels[18];
    EXPECT_EQ(c.FadingIn, 0u);
    EXPECT_EQ(c.FadingOut, 1u);
    // The fade is computed from the full group volume, and the offset is what the channel lacked
    // of it: 10000 - 6000 = 4000. Subtracting it at each step avoids a jump up to 10000 when the
    // fade-out starts.
    EXPECT_EQ(c.FadeOffset, 4000u);
    EXPECT_EQ(c.TargetVolume, 10000u);
    EXPECT_EQ((u32)c.FadeOutLatched + c.Busy, 0u);
    NowMs = 700;  // 2000 of 10000 gone: 6000 - 2000
    SND_LevelStep();
    EXPECT_EQ(Vol(18), SND_LevelToDecibels(4000));
    // During a fade-out CurrentVolume is not the audible level: it reads 10000 while the buffer
    // plays at 4000.
    EXPECT_EQ(c.CurrentVolume, 10000u);
    NowMs = 1100;  // silent before the end, by the same offset
    SND_LevelStep();
    EXPECT_EQ(Vol(18), -10000);
    // Silence does not end the fade. The stop is asked for when the whole 1000 ms from 500 have
    // passed.
    EXPECT_EQ(c.StopRequest, 0u);
    NowMs = 1500;
    SND_LevelStep();
    EXPECT_EQ(c.StopRequest, 1u);
}

TEST_F(Volumes, AFadeOutOfAStoppedChannelOnlyClearsItsLatch) {
    SndChannels[4].FadeOutLatched = 1;
    SndChannels[4].Busy = 1;
    // Channel 4 has no buffer, so there is nothing to fade and FadingOut must stay 0.
    SND_FadeOutStart(4);
    EXPECT_EQ((u32)SndChannels[4].FadeOutLatched + SndChannels[4].Busy + SndChannels[4].FadingOut, 0u);
}

TEST_F(Volumes, AFadeOfNoLengthEndsAtItsFirstStep) {
    GiveBuffer(1, 0);
    GiveBuffer(3, 10000);
    SndChannels[1].FadingIn = 1;
    SndChannels[1].TargetVolume = 10000;
    SndChannels[3].FadingOut = 1;
    SndChannels[3].TargetVolume = 10000;
    // Neither channel was given a FadeDuration. A zero length cannot be used as a divisor, so the
    // step has to go straight to the end of the fade.
    NowMs = 10;
    SND_LevelStep();
    EXPECT_EQ(SndChannels[1].FadingIn, 0u);
    EXPECT_EQ(Vol(1), 0);
    EXPECT_EQ(SndChannels[3].StopRequest, 1u);
}

TEST_F(Volumes, WhileMinimisedAFadeInAdvancesSilentlyAndAFadeOutWaits) {
    GiveBuffer(0, 0);
    GiveBuffer(5, 10000);
    SND_MuteAllStreams();
    Minimized = 1;
    SndChannel &in = SndChannels[0], &out = SndChannels[5];
    in.FadingIn = out.FadingOut = 1;
    in.FadeDuration = out.FadeDuration = 100;
    in.TargetVolume = out.TargetVolume = 10000;
    NowMs = 50;
    SND_LevelStep();
    EXPECT_EQ(in.CurrentVolume, 5000u);
    EXPECT_EQ(Vol(0), -10000);
    // Past the end of both 100 ms fades: the fade-in completes unheard, while the fade-out holds
    // back its StopRequest until the window is restored.
    NowMs = 200;
    SND_LevelStep();
    EXPECT_EQ(Vol(5), -10000);
    EXPECT_EQ(out.StopRequest, 0u);
    Minimized = 0;
    SND_ApplyVolumes();
    EXPECT_EQ(Vol(0), 0) << "the fade-in ended at its step while minimised";
    EXPECT_EQ(Vol(5), -10000) << "a fading channel keeps its fade's level";
    SND_LevelStep();
    EXPECT_EQ(out.StopRequest, 1u) << "the fade-out ends at the first step after the restore";
}

TEST_F(Volumes, AVoiceLowersEffectsAndMusicToThreeQuartersUntilItEnds) {
    SeVolume = 9999;
    BgmVolume = 10000;
    for (u32 k : {0u, 7u, 12u, 19u}) GiveBuffer(k, 0);
    SndChannels[7].FadingIn = 1;  // a fading channel keeps its volume
    // The latest possible start keeps this fade from beginning, so the steps leave the channel's
    // buffer alone.
    SndChannels[7].FadeStart = 0xFFFFFFFF;
    DuckRequest = 1;
    SND_LevelStep();
    // The division comes first: 9999 / 4 = 2499, times 3 is 7497. Multiplying first would give
    // 7499.
    EXPECT_EQ(DuckedSeVolume, 7497u);
    EXPECT_EQ(DuckedBgmVolume, 7500u);
    EXPECT_EQ(VoiceDuckActive, 1u);
    EXPECT_EQ((u32)DuckRequest, 0u);
    EXPECT_EQ(Vol(0), SND_LevelToDecibels(7497));
    EXPECT_EQ(Vol(19), SND_LevelToDecibels(7500));
    EXPECT_EQ(Vol(7), 0);
    EXPECT_EQ(Vol(12), 0) << "voices are never lowered";
    // Targets change for all ten effect channels, including those without a buffer and the fading
    // channel 7, whose buffer is left as it was.
    for (u32 k = 0; k < 10; k++) EXPECT_EQ(SndChannels[k].TargetVolume, 7497u) << k;
    EXPECT_EQ(SndChannels[18].TargetVolume, 7500u);
    VoiceFinished = 1;
    SND_LevelStep();
    EXPECT_EQ(Vol(0), SND_LevelToDecibels(9999));
    EXPECT_EQ(Vol(19), 0);
    EXPECT_EQ(SndChannels[3].TargetVolume, 9999u);
    EXPECT_EQ(VoiceDuckActive + VoiceFinished, 0u);
}

// A set that cannot read the control's values first writes nothing: the
// balance it would keep is unknown (the channels may have moved since).
TEST_F(Volumes, AMixerSetThatCannotReadTheControlWritesNothing) {
    struct Case {
        const char* what;
        u32 type;
        void (*init)(void);
        void (*get)(void);
        void (*set)(void);
        u32* level;
    };
    const Case cases[] = {
        {"master", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, SND_MixerInitMaster, SND_MixerGetMaster, SND_MixerSetMaster,
         &MasterVolumeLevel},
        {"WAVE", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, SND_MixerInitWave, SND_MixerGetWave, SND_MixerSetWave,
         &WaveVolumeLevel},
    };
    for (const Case& c : cases) {
        HL_SetMixerLine(c.type, {60000, 30000});
        c.init();
        c.get();  // the balance of this reading is remembered
        // The channels move from 2:1 to 1:4 after the reading. A set relying on the remembered
        // balance would write 40000 and 20000.
        HL_SetMixerLine(c.type, {10000, 40000});
        HL_SetMixerReadFails(c.type, 1);
        // Empties the log, so the counts below cover just the set that follows.
        HL_TakeLog();
        *c.level = 40000;
        c.set();
        EXPECT_EQ(HL_MixerLineValues(c.type), (std::vector<u32>{10000, 40000})) << c.what;
        std::vector<std::string> log = HL_TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "MixerOpen"), std::count(log.begin(), log.end(), "MixerClose"))
            << c.what << ": the mixer is closed again";
        HL_SetMixerReadFails(c.type, 0);
        c.set();
        // Once reading works, the larger channel gets the level and the other keeps its share:
        // 40000 * 10000 / 40000 = 10000. The values match the old ones because the fresh balance
        // was used.
        EXPECT_EQ(HL_MixerLineValues(c.type), (std::vector<u32>{10000, 40000})) << c.what << ": 40000 over 1:4";
    }
}

}  // namespace
