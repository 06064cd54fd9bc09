// The play executors the idle pass runs for latched requests, the play
// error handler, and the DISCERROR dialog that asks for the game disc.
#include <cstdio>

#include "platform/os_dialog.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

namespace {

struct ExecutorKind {
    OS_AtomicFlag SndChannel::*Latched;
    u32 StartSilent, Loop, ScriptWait, FadeIn;
};

const ExecutorKind PlayLoop = {&SndChannel::PlayLoopLatched, 0, 1, 0, 0};
const ExecutorKind PlayLoopWait = {&SndChannel::PlayLoopWaitLatched, 0, 1, 1, 0};
const ExecutorKind PlayOnce = {&SndChannel::PlayOnceLatched, 0, 0, 0, 0};
const ExecutorKind PlayOnceWait = {&SndChannel::PlayOnceWaitLatched, 0, 0, 1, 0};
const ExecutorKind FadeInLoop = {&SndChannel::FadeInLoopLatched, 1, 1, 0, 1};
const ExecutorKind FadeInLoopWait = {&SndChannel::FadeInLoopWaitLatched, 1, 1, 1, 1};
const ExecutorKind FadeInOnce = {&SndChannel::FadeInOnceLatched, 1, 0, 0, 1};
const ExecutorKind FadeInOnceWait = {&SndChannel::FadeInOnceWaitLatched, 1, 0, 1, 1};

void Execute(u32 k, const ExecutorKind& kind) {
    SndChannel& c = SndChannels[k];
    // 1.  The stop, the start and the flags of a started channel run under
    // GameLock as one, so that a stop from the game thread comes before or
    // after them, never in between.  Loop is set before the start, since the
    // thread's first fill already reads it.
    OS_EnterCriticalSection(&GameLock);
    SndStreamStopTable[k]();
    c.StartSilent = kind.StartSilent;
    c.Loop = kind.Loop;

    // 2, 3.
    if (SND_StreamStart(k)) {
        c.ScriptWait = kind.ScriptWait;
        c.FadingOut = 0;
        c.FadingIn = 0;
        if (kind.FadeIn) {
            c.FadingIn = 1;
            c.FadeStart = NowMs;
            c.FadeDuration = c.FadeTimeRequest;
            c.TargetVolume = SND_GroupVolume(k);
        }
        c.*kind.Latched = 0;
        c.Busy = 0;
        OS_LeaveCriticalSection(&GameLock);
        return;
    }
    OS_LeaveCriticalSection(&GameLock);
    // 4. Only a disc retry keeps the request latched for the next pass.
    if (SND_PlayError(k)) return;
    OS_EnterCriticalSection(&GameLock);
    c.StartSilent = 0;
    c.ScriptWait = 0;
    c.*kind.Latched = 0;
    c.Busy = 0;
    if (k >= SND_VOICE_FIRST && k <= SND_VOICE_LAST) {
        // A dropped voice ends as a voice that has played: auto mode no
        // longer waits for it, and music and effects come back up (a duck
        // asked for in this pass is not served at all).
        VoicePending = 0;
        DuckRequest = 0;
        VoiceFinished = 1;
    }
    OS_LeaveCriticalSection(&GameLock);
}

void ErrorBox(u32 k) {
    char text[SND_PATH_SIZE + 80];
    snprintf(text, sizeof text, "Error : DirectSound : %sの演奏に失敗しました｡", SndChannels[k].FilePath);
    OS_MessageBox(0, text, GameTitle, MB_OK);
}

// The disc dialog: 1 when the user chose to check the disc.
u32 AskForDisc(u32* openPending, u32* discRetry) {
    FocusChangeExpected = 1;
    DialogOpen = 1;
    intptr_t r = OS_DialogBoxParam("DISCERROR", MainWnd, SYS_DiscErrorDlgProc, 0);
    FocusChangeExpected = 0;
    DialogOpen = 0;
    if (r == 1) {
        *openPending = 0;
        OS_EnterCriticalSection(&GameLock);
        *discRetry = 1;
        LastInputTime = NowMs;
        OS_LeaveCriticalSection(&GameLock);
        return 1;
    }
    // Quit, or the dialog failed: the program ends without the question.
    Quitting = 1;
    AskBeforeQuit = 0;
    ForcedQuit = 1;
    OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

void SND_PlayLoop(u32 k) { Execute(k, PlayLoop); }
void SND_PlayLoopWait(u32 k) { Execute(k, PlayLoopWait); }
void SND_PlayOnce(u32 k) { Execute(k, PlayOnce); }
void SND_PlayOnceWait(u32 k) { Execute(k, PlayOnceWait); }
void SND_FadeInLoop(u32 k) { Execute(k, FadeInLoop); }
void SND_FadeInLoopWait(u32 k) { Execute(k, FadeInLoopWait); }
void SND_FadeInOnce(u32 k) { Execute(k, FadeInOnce); }
void SND_FadeInOnceWait(u32 k) { Execute(k, FadeInOnceWait); }

u32 SND_PlayError(u32 k) {
    // 1. The pointer shows for the box or the dialog.
    OS_EnterCriticalSection(&GameLock);
    if (CursorShown == 0) {
        OS_ShowCursor(TRUE);
        CursorShown = 1;
    }
    OS_LeaveCriticalSection(&GameLock);

    // 2. Effects.
    if (k < SND_VOICE_FIRST) {
        ErrorBox(k);
        SndStreamStopTable[k]();
        return 0;
    }
    // 3. Voices: from the disc, a missing file asks for the disc.
    if (k < SND_BGM_FIRST) {
        VoiceDiscStateRec& v = VoiceDiscState[k - SND_VOICE_FIRST];
        SndStreamStopTable[k]();
        if (VoiceInstalled || v.OpenPending == 0) {
            ErrorBox(k);
            return 0;
        }
        return AskForDisc(&v.OpenPending, &v.DiscRetry);
    }
    // 4. Music: both music channels pause (their buffers stay; under
    // GameLock, since the game thread may stop them).
    OS_EnterCriticalSection(&GameLock);
    for (u32 m = SND_BGM_FIRST; m < SND_CHANNEL_COUNT; m++)
        if (SndChannels[m].Buffer) OS_DSBufferStop(SndChannels[m].Buffer);
    OS_LeaveCriticalSection(&GameLock);
    BgmLoopStateRec& s = BgmLoopState[k - SND_BGM_FIRST];
    if (s.OpenPending == 0) {
        ErrorBox(k);
        return 0;
    }
    return AskForDisc(&s.OpenPending, &s.DiscRetry);
}

// The scenario's sound wait.  A request of a waiting kind waits from its
// command on, while it is pending or latched, so the command after it
// never runs before the executor has set the channel's own wait.
u32 SND_ScenarioSoundWait(void) {
    static const u32 WaitKinds[] = {SND_REQ_PLAY_LOOP_WAIT, SND_REQ_PLAY_ONCE_WAIT, SND_REQ_FADE_IN_LOOP_WAIT,
                                    SND_REQ_FADE_IN_ONCE_WAIT};
    u32 w = BgmLoopState[0].DiscRetry | BgmLoopState[1].DiscRetry;
    for (const VoiceDiscStateRec& v : VoiceDiscState) w |= v.DiscRetry;
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
        const SndChannel& c = SndChannels[k];
        w |= c.ScriptWait;
        if (k >= SND_VOICE_FIRST && k <= SND_VOICE_LAST) w |= c.StopWait;
        for (u32 kind : WaitKinds) w |= c.*SndRequestKinds[kind].Request | (u32)(c.*SndRequestKinds[kind].Latched);
    }
    return w;
}

// ---- the DISCERROR dialog ---------------------------------------------------------------

#define DISC_TITLE 70
#define DISC_TEXT 71
#define DISC_GROUP 72
#define DISC_NOTE 73
#define DISC_CHECK 74
#define DISC_QUIT 75

static intptr_t EndDisc(OS_HWND dlg, intptr_t result) {
    SYS_UnsubclassControl(dlg, DISC_CHECK);
    SYS_UnsubclassControl(dlg, DISC_QUIT);
    FocusMainRequest = 1;
    OS_EndDialog(dlg, result);
    return 1;
}

intptr_t SYS_DiscErrorDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            static const struct {
                int id;
                i32 x, y, w, h;
            } Places[] = {
                {DISC_TITLE, 8, 8, 294, 12},   {DISC_TEXT, 11, 28, 292, 36},    {DISC_GROUP, 8, 60, 294, 75},
                {DISC_NOTE, 18, 78, 276, 48},  {DISC_CHECK, 8, 144, 140, 24},   {DISC_QUIT, 162, 144, 140, 24},
            };
            for (const auto& p : Places) {
                OS_HWND c = OS_GetDlgItem(dlg, p.id);
                OS_SendMessage(c, WM_SETFONT, (OS_WPARAM)(p.id == DISC_TITLE ? DialogFontBold : DialogFont), TRUE);
                OS_MoveWindow(c, p.x, p.y, p.w, p.h, FALSE);
            }
            char caption[300];
            snprintf(caption, sizeof caption, "%s - ディスクエラー", ShortTitle);
            OS_SetWindowText(dlg, caption);
            i32 w = 310 + FrameCx2, h = 175 + CaptionCy + FrameCy2;
            // Halves rounded toward minus infinity.
            i32 x = (640 - w) >> 1, y = (480 - h) >> 1;
            if (FullScreen == 0) {
                x += FrameCx + WindowX;
                y += CaptionMenuCy + FrameCy + WindowY;
            }
            OS_MoveWindow(dlg, x, y, w, h, FALSE);
            SYS_SubclassControl(dlg, DISC_CHECK, SYS_CursorSubclassProc);
            SYS_SubclassControl(dlg, DISC_QUIT, SYS_CursorSubclassProc);
            OS_SetCursor(GameCursor);
            OS_SetFocus(OS_GetDlgItem(dlg, DISC_CHECK));
            return 1;
        }
        case WM_SETCURSOR: OS_SetCursor(GameCursor); return 1;
        case WM_COMMAND:
            switch (OS_LOWORD(wParam)) {
                case IDOK:
                case DISC_CHECK: return EndDisc(dlg, 1);
                case IDCANCEL:
                case DISC_QUIT: return EndDisc(dlg, 2);
                default: return 1;
            }
        default: return 0;
    }
}
