// The play executors, the play errors, the DISCERROR dialog and its retry,
// and the device at start-up.
#include "sound_fixture.h"

namespace {

// Ten seconds of 16-bit mono at 100 Hz: long enough never to end here.
std::vector<u8> LongSound(u32 cls) { return WaveFile(WaveSpec{}, Pattern(2000), cls); }

// One request kind and the channel state its executor must leave. The kind indexes both
// SndRequestKinds and SoundExecutorTable.
struct KindCase {
    const char* name;
    u32 kind;
    u32 loop, scriptWait, fadeIn;
};

// The eight rows are the combinations of loop or once, with or without a script wait, and with or
// without a fade-in.
const KindCase Kinds[] = {
    {"play_loop", SND_REQ_PLAY_LOOP, 1, 0, 0},
    {"play_loop_wait", SND_REQ_PLAY_LOOP_WAIT, 1, 1, 0},
    {"play_once", SND_REQ_PLAY_ONCE, 0, 0, 0},
    {"play_once_wait", SND_REQ_PLAY_ONCE_WAIT, 0, 1, 0},
    {"fade_in_loop", SND_REQ_FADE_IN_LOOP, 1, 0, 1},
    {"fade_in_loop_wait", SND_REQ_FADE_IN_LOOP_WAIT, 1, 1, 1},
    {"fade_in_once", SND_REQ_FADE_IN_ONCE, 0, 0, 1},
    {"fade_in_once_wait", SND_REQ_FADE_IN_ONCE_WAIT, 0, 1, 1},
};

class Executors : public SoundTest, public ::testing::WithParamInterface<KindCase> {};

// The executor is called directly, without the idle pass, so the test first sets the latch and
// Busy itself and then checks that the executor clears both.
TEST_P(Executors, StartTheChannelAndRecordHowItPlays) {
    const KindCase& kc = GetParam();
    HL_SetSleepWaitsForClock(1);  // the stream thread stays at its first pass
    SeVolume = 5000;
    NowMs = 1234;
    const u32 k = 6;
    UseFile(k, "E", LongSound(SND_SCRAMBLE_EFFECTS));
    SndChannel& c = SndChannels[k];
    // Each kind has its own latch field, reached through the member pointer in its SndRequestKinds
    // entry.
    c.*SndRequestKinds[kc.kind].Latched = 1;
    c.Busy = 1;
    c.FadeTimeRequest = 700;
    // A fade-out left over from earlier must not go on into the new sound, so the start has to
    // clear this flag.
    c.FadingOut = 1;
    SoundExecutorTable[kc.kind](k);
    ASSERT_NE(c.Buffer, nullptr);
    EXPECT_EQ(c.Loop, kc.loop);
    EXPECT_EQ(c.ScriptWait, kc.scriptWait);
    EXPECT_EQ(c.FadingIn, kc.fadeIn);
    EXPECT_EQ(c.FadingOut, 0u);
    EXPECT_EQ((u32)(c.*SndRequestKinds[kc.kind].Latched), 0u);
    EXPECT_EQ(c.Busy, 0u);
    EXPECT_EQ(c.StartSilent, 0u);
    // Once the stream thread is asleep its first pass is over, so the volume and play state read
    // below no longer change under the test.
    HL_WaitForSleepers(1);
    if (kc.fadeIn) {
        EXPECT_EQ(c.FadeStart, 1234u);
        EXPECT_EQ(c.FadeDuration, 700u);
        EXPECT_EQ(c.TargetVolume, 5000u);
        EXPECT_EQ(HL_SoundBufferVolume(c.Buffer), -10000) << "a fade-in starts silent";
        EXPECT_EQ(c.CurrentVolume, 0u);
    } else {
        // 5000 is half of the full 10000, and 20 * log10(0.5) is -6.02 dB, or -602 in
        // DirectSound's hundredths of a decibel.
        EXPECT_EQ(HL_SoundBufferVolume(c.Buffer), -602);
        EXPECT_EQ(c.CurrentVolume, 5000u);
    }
    EXPECT_EQ(HL_SoundBufferPlaying(c.Buffer), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Executors, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// Adds the window metrics, fonts and cursor for the disc dialog to the sound fixture. The metrics
// are small fixed numbers, so that the layout test can spell out the dialog's expected position
// term by term.
class PlayErrors : public SoundTest {
   protected:
    void SetUp() override {
        SoundTest::SetUp();
        FrameCx = FrameCy = 1;
        FrameCx2 = FrameCy2 = 2;
        CaptionCy = 20;
        CaptionMenuCy = 40;
        WindowX = 100;
        WindowY = 50;
        DialogFont = OS_CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "F");
        DialogFontBold = OS_CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "F");
        GameCursor = OS_LoadCursor(IDC_ARROW);
    }
    // Taking the log also empties it, so the result counts the dialogs opened since the previous
    // call, and a test can tell one idle pass from the next.
    static int DiscDialogs() {
        int n = 0;
        for (const std::string& e : HL_TakeLog()) n += e == "DialogBox(DISCERROR)";
        return n;
    }
};

TEST_F(PlayErrors, AMissingEffectShowsItsErrorOnceAndTheRequestIsDropped) {
    PointAt(3, "NONE");
    SndChannels[3].PlayOnceWaitRequest = 1;
    CursorShown = 0;
    SYS_IdlePass();
    // The second pass would show a second box if the failed request were still latched.
    SYS_IdlePass();
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error : DirectSound : " + std::string(SndChannels[3].FilePath) + "の演奏に失敗しました｡");
    EXPECT_EQ(boxes[0].caption, "GAME");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(CursorShown, 1u);
    EXPECT_EQ((u32)SndChannels[3].PlayOnceWaitLatched + SndChannels[3].Busy + SndChannels[3].ScriptWait, 0u);
    EXPECT_EQ(SYS_ScenarioBusy(), 0) << "the scenario does not wait for a sound that failed";
}

TEST_F(PlayErrors, AMissingVoiceFromTheDiscAsksForTheDiscUntilItIsThere) {
    VoiceInstalled = 0;
    // Voice channels start at 10, so channel 12 has its disc state in VoiceDiscState[2].
    const u32 k = 12;
    PointAt(k, "0042");
    SndChannels[k].PlayOnceWaitRequest = 1;
    NowMs = 777;
    // The user checks without the disc, then inserts it and checks again.
    HL_PushModalClick(74);
    // Modal actions are used up in order, one for each dialog. This one serves the second dialog:
    // it writes the file while the dialog is open, so the retry after that finds it.
    HL_PushModalAction([&](OS_HWND dlg) {
        WriteFile(FolderOf(k) + "0042.KOE", LongSound(SND_SCRAMBLE_VOICES));
        HL_Click(dlg, 74);
    });
    // The first pass fails and keeps the request, the second retries and fails again, and the
    // third finds the file and plays it without a dialog.
    SYS_IdlePass();
    EXPECT_EQ(DiscDialogs(), 1);
    EXPECT_EQ(VoiceDiscState[2].DiscRetry, 1u);
    EXPECT_EQ(VoiceDiscState[2].OpenPending, 0u);
    EXPECT_EQ(LastInputTime, 777u);
    EXPECT_EQ((u32)SndChannels[k].PlayOnceWaitLatched, 1u) << "kept for the retry";
    EXPECT_NE(SYS_ScenarioBusy(), 0) << "the scenario waits for the disc";
    EXPECT_EQ(FocusChangeExpected + DialogOpen, 0u);
    SYS_IdlePass();
    EXPECT_EQ(DiscDialogs(), 1) << "still missing: the dialog again";
    SYS_IdlePass();
    EXPECT_EQ(DiscDialogs(), 0);
    EXPECT_NE(SndChannels[k].Buffer, nullptr);
    EXPECT_EQ(VoiceDiscState[2].DiscRetry, 0u);
    EXPECT_EQ(SndChannels[k].Busy, 0u);
    // During the retries the scenario was held by the kept request; from here on the playing voice
    // holds it.
    EXPECT_EQ(SndChannels[k].ScriptWait, 1u) << "now it waits for the voice itself";
    EXPECT_TRUE(HL_TakeMessageBoxes().empty());
}

TEST_F(PlayErrors, QuittingFromTheDiscDialogEndsTheProgramWithoutTheQuestion) {
    PointAt(18, "GONE");
    SndChannels[18].PlayLoopRequest = 1;
    HL_PushModalClick(75);
    SYS_IdlePass();
    // Both flags must be 1 to make the sum 2: the program is quitting, and by force.
    EXPECT_EQ(Quitting + ForcedQuit, 2u);
    EXPECT_EQ(AskBeforeQuit, 0u);
    OS_MSG m;
    // The dialog does not close the program itself; it posts WM_CLOSE, which is taken off the
    // queue here before the next pass.
    ASSERT_TRUE(OS_PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
    SYS_IdlePass();
    // The count covers both passes, so a single dialog means that the second pass did not retry
    // the music.
    EXPECT_EQ(DiscDialogs(), 1) << "not asked again while the program ends";
}

TEST_F(PlayErrors, VoicesOnTheHardDiscAndFilesThatOpenButDoNotPlayShowTheErrorBox) {
    VoiceInstalled = 1;
    PointAt(10, "NONE");
    SndChannels[10].PlayOnceRequest = 1;
    SYS_IdlePass();
    // With the voices on the disc again, a missing file would bring up the disc dialog. The next
    // file is there and opens, so its failure has to show the plain error box instead.
    VoiceInstalled = 0;
    // 4-bit ADPCM opens, but no buffer takes it.
    std::vector<u8> adpcm = WaveFile(WaveSpec{2, 1, 22050, 4, false}, Pattern(100), SND_SCRAMBLE_VOICES);
    UseFile(11, "ADPCM", adpcm);
    SndChannels[11].PlayOnceRequest = 1;
    SYS_IdlePass();
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 2u);
    EXPECT_EQ(DiscDialogs(), 0);
    EXPECT_EQ(SndChannels[11].File, nullptr) << "the file is closed again";
}

TEST_F(PlayErrors, AMusicChannelThatFailsPausesTheOtherOne) {
    HL_SetSleepWaitsForClock(1);
    UseFile(19, "PLAYING", LongSound(SND_SCRAMBLE_MUSIC));
    SND_PlayLoop(19);
    HL_WaitForSleepers(1);
    ASSERT_EQ(HL_SoundBufferPlaying(SndChannels[19].Buffer), 1);
    PointAt(18, "GONE");
    // The click is queued first because SND_PlayLoop opens the dialog and does not return until it
    // is answered.
    HL_PushModalClick(74);
    SND_PlayLoop(18);
    // The other channel is paused and not released: its buffer must still exist while it no longer
    // plays.
    ASSERT_NE(SndChannels[19].Buffer, nullptr);
    EXPECT_EQ(HL_SoundBufferPlaying(SndChannels[19].Buffer), 0);
    EXPECT_EQ(BgmLoopState[0].DiscRetry, 1u);
}

TEST_F(PlayErrors, TheDiscDialogIsLaidOutOverTheGamePicture) {
    PointAt(13, "GONE");
    // These checks need the live dialog, so they are queued here and run while SND_PlayOnce below
    // is waiting inside it.
    HL_PushModalAction([](OS_HWND dlg) {
        EXPECT_EQ(HL_WindowText(dlg), "SHORT - ディスクエラー");
        // 312 by 197 outside; centred on the picture below the caption and menu.
        OS_RECT r = HL_WindowRect(dlg);
        // Centring a 312 wide dialog on the 640 wide picture gives (640 - 312) / 2 = 164; the
        // frame adds 1 and the window position 100. Vertically (480 - 197) / 2 is 141, to which
        // the caption with menu, the frame and the window position are added.
        EXPECT_EQ(r.left, 164 + 1 + 100);
        EXPECT_EQ(r.top, 141 + 40 + 1 + 50);
        EXPECT_EQ(r.right - r.left, 312);
        EXPECT_EQ(r.bottom - r.top, 197);
        // Positions are relative to the dialog's client area. It is 312 - 2 = 310 wide, so the
        // buttons, from 8 to 148 and from 162 to 302, leave a margin of 8 on both sides.
        const struct {
            int id;
            OS_RECT rc;
        } places[] = {{70, {8, 8, 302, 20}},      {71, {11, 28, 303, 64}},   {72, {8, 60, 302, 135}},
                      {73, {18, 78, 294, 126}},   {74, {8, 144, 148, 168}},  {75, {162, 144, 302, 168}}};
        for (auto p : places) {
            OS_HWND c = HL_Control(dlg, p.id);
            OS_RECT cr = HL_ChildRect(c);
            EXPECT_TRUE(cr.left == p.rc.left && cr.top == p.rc.top && cr.right == p.rc.right && cr.bottom == p.rc.bottom)
                << p.id;
            EXPECT_EQ(HL_WindowFont(c), p.id == 70 ? DialogFontBold : DialogFont) << p.id;
        }
        // The focus has to start on the check button, since the Enter key below relies on it to
        // close the dialog.
        EXPECT_EQ(OS_GetFocus(), HL_Control(dlg, 74));
        EXPECT_EQ(OS_GetWindowLong(HL_Control(dlg, 74), GWL_WNDPROC), (intptr_t)SYS_CursorSubclassProc);
        EXPECT_EQ(OS_GetWindowLong(HL_Control(dlg, 75), GWL_WNDPROC), (intptr_t)SYS_CursorSubclassProc);
        // Enter presses "check".
        HL_KeyPress(VK_RETURN);
    });
    SND_PlayOnce(13);
    EXPECT_EQ(VoiceDiscState[3].DiscRetry, 1u);
    EXPECT_EQ(FocusMainRequest, 1u);
}

using DeviceStart = SoundTest;

TEST_F(DeviceStart, WithoutADeviceTheStartShowsItsMessageAndFails) {
    // The fixture has already opened a device, so it is shut down before the start is tried again
    // without one.
    SND_Shutdown();
    HL_SetSoundDevice(0);
    EXPECT_EQ(SND_InitDirectSound(), 0u);
    auto boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR - TALVEK35.BPX");
    EXPECT_EQ(boxes[0].text,
              "ＤｉｒｅｃｔＳｏｕｎｄの初期化に失敗しました｡\n\nお使いのパソコンのサウンド機能が正常に動作していません｡\n"
              "正常に動作させるための方法は、\nお使いのパソコンまたはサウンドカードのメーカー様にお問い合わせ下さい｡");
    EXPECT_EQ(DirectSoundObj, nullptr);
}

TEST_F(DeviceStart, TheSampleRateSettingChoosesTheDeviceRate) {
    for (u32 setting : {0u, 1u}) {
        // The rate is chosen when DirectSound is initialised, so a changed setting needs a
        // shutdown and a new start to take effect.
        SND_Shutdown();
        SampleRate44k = setting;
        ASSERT_EQ(SND_InitDirectSound(), 1u);
        EXPECT_EQ(HL_SoundDeviceRate(), setting ? 44100u : 22050u);
    }
}

// Uses no sound fixture, because SYS_StartUp has to meet the missing device itself.
TEST(DeviceStartUp, StartUpEndsWhenTheDeviceFails) {
    ResetEverything();
    HL_SetSoundDevice(0);
    UseTestGame();
    EXPECT_EQ(SYS_StartUp(nullptr, SW_SHOWNORMAL), STARTUP_FAILED);
    EXPECT_FALSE(OS_IsWindow(MainWnd));
    // The device failure shows its own message, and start-up must not add a second one.
    EXPECT_EQ(HL_TakeMessageBoxes().size(), 1u);
    HL_Reset();
}

// A voice whose request is dropped after its error box leaves nothing
// behind: auto mode does not wait for it, and the duck its command asked
// for in the same pass never lowers the music.
struct DroppedVoiceCase {
    const char* name;
    u32 kind;
    bool opens;  // the file opens and only its buffer fails
};

const DroppedVoiceCase DroppedVoices[] = {
    {"missing_once", SND_REQ_PLAY_ONCE, false},
    {"missing_once_wait", SND_REQ_PLAY_ONCE_WAIT, false},
    {"no_buffer_once", SND_REQ_PLAY_ONCE, true},
};

class DroppedVoice : public PlayErrors, public ::testing::WithParamInterface<DroppedVoiceCase> {};

TEST_P(DroppedVoice, EndsAsAFinishedVoiceDoes) {
    const DroppedVoiceCase& dc = GetParam();
    // With the voices installed, a missing file gets the error box and its request is dropped;
    // from the disc it would be kept for a retry, and waiting would then be right.
    VoiceInstalled = 1;
    VoiceDucking = 1;
    SeVolume = 10000;
    BgmVolume = 8000;
    const u32 k = 14;
    // The two branches fail at different points: the ADPCM file opens but gets no buffer, while
    // NONE fails at the open.
    if (dc.opens)
        UseFile(k, "ADPCM", WaveFile(WaveSpec{2, 1, 22050, 4, false}, Pattern(100), SND_SCRAMBLE_VOICES));
    else
        PointAt(k, "NONE");
    // What the voice command leaves for the idle pass.
    SndChannels[k].*SndRequestKinds[dc.kind].Request = 1;
    // These flags are set before the sound is tried, so the failure path has to undo them; no
    // stream ever runs that could report the voice's end.
    VoiceStarted = 1;
    VoicePending = 1;
    SYS_IdlePass();
    ASSERT_EQ(HL_TakeMessageBoxes().size(), 1u);
    // The level steps are where a duck would reach the channel targets. Afterwards music must
    // still aim at BgmVolume, 8000, and effects at SeVolume, 10000.
    SND_LevelStep();
    SND_LevelStep();
    EXPECT_EQ(VoicePending, 0u) << "auto mode would wait for it for ever";
    EXPECT_EQ(VoiceDuckActive, 0u);
    EXPECT_EQ(SndChannels[18].TargetVolume, 8000u) << "the music stays lowered";
    EXPECT_EQ(SndChannels[0].TargetVolume, 10000u);
    EXPECT_EQ(SYS_ScenarioBusy(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedVoice, ::testing::ValuesIn(DroppedVoices),
                         [](const ::testing::TestParamInfo<DroppedVoiceCase>& i) { return std::string(i.param.name); });

}  // namespace
