// Sound and movie commands.
#include "script/sub_sound.h"

#include <cstdio>

#include "platform/os_file.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "script/sub_operand.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"

namespace {

// A fade time below 0 is no fade (read as unsigned it would last 49 days).
u32 FadeTime(i32 ms) { return ms < 0 ? 0 : (u32)ms; }

// "%s%s.EXT" with bounds: a path that does not fit is left empty, which
// fails to open like a missing file.
void SetPath(SndChannel& c, const char* folder, const char* name, const char* ext) {
    int n = snprintf(c.FilePath, sizeof c.FilePath, "%s%s.%s", folder, name, ext);
    // snprintf returns the length the whole path would have had, so a result equal to the buffer
    // size is already a cut path: in 8 bytes only 7 characters and the end mark fit.
    if (n < 0 || (size_t)n >= sizeof c.FilePath) c.FilePath[0] = 0;
}

// An effect: name, channel, and for the fade-ins the time.
void Effect(u32 SndChannel::*request, bool fade) {
    // All operands are read before any check can return. Leaving one unread would make the next
    // fetch start in the middle of this command.
    SUB_CtxArgString();
    u8 i = SUB_CtxArgIndex();
    i32 ms = fade ? SUB_CtxArgLong() : 0;
    // Toggled ahead of the range check, so a refused channel affects ScriptYield just as an
    // accepted one does.
    SUB_ToggleYield();
    if (i >= SND_EFFECT_COUNT) return;
    SndChannel& c = SndChannels[i];
    if (fade) c.FadeTimeRequest = FadeTime(ms);
    SetPath(c, QsnFolder, ArgStringBuffer, "QSN");
    // Raised last, once the path and the fade time it goes with are in place.
    c.*request = 1;
}

void Voice(u32 SndChannel::*request) {
    SUB_CtxArgString();
    u8 i = SUB_CtxArgIndex();
    SUB_ToggleYield();
    // Voices are not played while skipping.
    if (HoldSkip || SkipMode || i >= SND_VOICE_COUNT) return;
    // The script counts voices from 0; the check above keeps the sum inside the voice channels.
    SndChannel& c = SndChannels[SND_VOICE_FIRST + i];
    SetPath(c, VoiceFolder, ArgStringBuffer, "KOE");
    c.*request = 1;
    // Written on every voice, so a 1 from an earlier voice does not survive when ducking is off,
    // already requested or a finished voice is still flagged.
    VoiceStarted = (VoiceDucking && DuckRequest == 0 && VoiceFinished == 0) ? 1 : 0;
    VoicePending = 1;
}

// Music: entry, channel, and for the fade-ins the time.
void Music(u32 SndChannel::*request, bool fade, u32 cue) {
    // The script gives only a row of BgmTable; file name and loop start come from that row, so
    // both numbers are checked before either table is touched.
    u8 e = SUB_CtxArgByte();
    u8 i = SUB_CtxArgIndex();
    i32 ms = fade ? SUB_CtxArgLong() : 0;
    SUB_ToggleYield();
    if (i >= SND_BGM_COUNT || e >= BGM_ENTRY_COUNT) return;
    SndChannel& c = SndChannels[SND_BGM_FIRST + i];
    BgmLoopStateRec& m = BgmLoopState[i];
    if (fade) c.FadeTimeRequest = FadeTime(ms);
    m.LoopStartFrames = BgmTable[e].LoopStart;
    // Drops a start cue raised before this command, so CMD_BGMSTART counts only when it comes
    // after the music command.
    m.StartCueRequest = 0;
    m.CueMode = cue;
    SetPath(c, BgmFolder, BgmTable[e].Name, "BGM");
    c.*request = 1;
}

// Does no range check: callers pass a channel of SndChannels, not a number within a group. A time
// of -5 becomes 0, 300 stays 300. The field is shared with the fade-ins, so the later command's
// time replaces the earlier one.
void FadeOut(u32 channel, i32 ms) {
    SndChannels[channel].FadeTimeRequest = FadeTime(ms);
    SndChannels[channel].FadeOutRequest = 1;
}

// Movies: the path, and the three ways a movie plays.  The movie player
// serves the requests in the idle pass.
void Movie(u32 loop, u32 wait, u32 noClickStop) {
    SUB_CtxArgString();
    int n = snprintf(MovieFilePath, sizeof MovieFilePath, "%s%s", MovFolder, ArgStringBuffer);
    // The script's name brings its own extension, and it is tested without the folder. A name that
    // fails the test empties the path just as an overlong one does.
    if (n < 0 || (size_t)n >= sizeof MovieFilePath || !OS_IsSafeRelativeName(ArgStringBuffer)) MovieFilePath[0] = 0;
    MovieStartRequest = 1;
    MovieNoClickStop = noClickStop;
    MovieLoop = loop;
    MovieWait = wait;
}

}  // namespace

// These eight differ only in the flag raised and in whether a time is read. The second argument
// must match the command's operands, or the program counter ends up in the wrong place.
void CMD_SELOOP(void) { Effect(&SndChannel::PlayLoopRequest, false); }
void CMD_SELOOPWAIT(void) { Effect(&SndChannel::PlayLoopWaitRequest, false); }
void CMD_SE(void) { Effect(&SndChannel::PlayOnceRequest, false); }
void CMD_SEWAIT(void) { Effect(&SndChannel::PlayOnceWaitRequest, false); }
void CMD_SELOOPFADE(void) { Effect(&SndChannel::FadeInLoopRequest, true); }
void CMD_SELOOPWAITFADE(void) { Effect(&SndChannel::FadeInLoopWaitRequest, true); }
void CMD_SEFADE(void) { Effect(&SndChannel::FadeInOnceRequest, true); }
void CMD_SEWAITFADE(void) { Effect(&SndChannel::FadeInOnceWaitRequest, true); }

void CMD_SESTOP(void) {
    u8 i = SUB_CtxArgIndex();
    SUB_ToggleYield();
    if (i < SND_EFFECT_COUNT) SndChannels[i].StopRequest = 1;
}

void CMD_SESTOPALL(void) {
    SUB_ToggleYield();
    // Channels 8 and 9 keep playing.
    for (u32 k = 0; k < 8; k++) SndChannels[k].StopRequest = 1;
}

void CMD_SEFADEOUT(void) {
    u8 i = SUB_CtxArgIndex();
    i32 ms = SUB_CtxArgLong();
    SUB_ToggleYield();
    if (i < SND_EFFECT_COUNT) FadeOut(i, ms);
}

void CMD_SEFADEOUTALL(void) {
    i32 ms = SUB_CtxArgLong();
    SUB_ToggleYield();
    // Runs over all effect channels, unlike CMD_SESTOPALL, which ends at channel 7.
    for (u32 k = 0; k < SND_EFFECT_COUNT; k++) FadeOut(k, ms);
}

void CMD_KOE(void) { Voice(&SndChannel::PlayOnceRequest); }
void CMD_KOEWAIT(void) { Voice(&SndChannel::PlayOnceWaitRequest); }

void CMD_BGMLOOP(void) { Music(&SndChannel::PlayLoopRequest, false, 0); }
void CMD_BGMLOOPWAIT(void) { Music(&SndChannel::PlayLoopWaitRequest, false, 0); }
void CMD_BGM(void) { Music(&SndChannel::PlayOnceRequest, false, 0); }
void CMD_BGMLOOPFADE(void) { Music(&SndChannel::FadeInLoopRequest, true, 0); }
void CMD_BGMLOOPWAITFADE(void) { Music(&SndChannel::FadeInLoopWaitRequest, true, 0); }
void CMD_BGMFADE(void) { Music(&SndChannel::FadeInOnceRequest, true, 0); }
// The only music command that sets CueMode to 1; the others set it back to 0.
void CMD_BGMCUE(void) { Music(&SndChannel::PlayOnceRequest, false, 1); }

void CMD_BGMSTOP(void) {
    u8 i = SUB_CtxArgIndex();
    SUB_ToggleYield();
    if (i < SND_BGM_COUNT) SndChannels[SND_BGM_FIRST + i].StopRequest = 1;
}

void CMD_BGMSTOPALL(void) {
    SUB_ToggleYield();
    // Relies on the music channels being the last ones in SndChannels.
    for (u32 k = SND_BGM_FIRST; k < SND_CHANNEL_COUNT; k++) SndChannels[k].StopRequest = 1;
}

void CMD_BGMFADEOUT(void) {
    u8 i = SUB_CtxArgIndex();
    i32 ms = SUB_CtxArgLong();
    SUB_ToggleYield();
    if (i < SND_BGM_COUNT) FadeOut(SND_BGM_FIRST + i, ms);
}

void CMD_BGMFADEOUTALL(void) {
    i32 ms = SUB_CtxArgLong();
    SUB_ToggleYield();
    for (u32 k = SND_BGM_FIRST; k < SND_CHANNEL_COUNT; k++) FadeOut(k, ms);
}

void CMD_BGMSTART(void) {
    u8 i = SUB_CtxArgIndex();
    SUB_ToggleYield();
    // BgmLoopState is indexed from 0, without the SND_BGM_FIRST offset that SndChannels needs.
    if (i < SND_BGM_COUNT) BgmLoopState[i].StartCueRequest = 1;
}

void CMD_BGMSTARTALL(void) {
    SUB_ToggleYield();
    for (BgmLoopStateRec& m : BgmLoopState) m.StartCueRequest = 1;
}

void CMD_MOVIELOOP(void) { Movie(1, 0, 0); }
void CMD_MOVIEWAIT(void) { Movie(0, 1, 1); }
void CMD_MOVIE(void) { Movie(0, 0, 0); }

void CMD_MOVIESTOP(void) {
    // With no movie playing nothing is raised, so no stop request is left over for a later movie.
    if (MoviePlaying) MovieStopRequest = 1;
}
