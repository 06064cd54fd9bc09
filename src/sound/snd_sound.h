// Sound: WAVE streams on twenty channels, the device and the stream threads,
// the play executors, volumes, fades and voice ducking.
//
// Each channel's stream routines are one routine taking the channel number;
// SndStreamStopTable keeps one stop entry per channel.
#pragma once

#include "platform/os_mmio.h"
#include "platform/os_sound.h"
#include "platform/os_window.h"
#include "shared/types.h"

#define SND_E_FAIL 0x80004005u

// ---- WAVE files and streams ---------------------------------------------------------------
// The RIFF header and the format chunk of an open file; *format is made
// here (malloc) and owned by the caller, null on failure.
u32 SND_WaveReadFormat(OS_HMMIO file, OS_MMCKINFO* riff, OS_WAVEFORMATEX** format);
// Opens the path and reads its format; the handle is stored only on success.
u32 SND_WaveOpen(const char* path, OS_HMMIO* file, OS_WAVEFORMATEX** format, OS_MMCKINFO* riff);
// Positions the file at the first byte of the "data" chunk.
u32 SND_WaveSeekData(OS_HMMIO file, OS_MMCKINFO* data, const OS_MMCKINFO* riff);
// Opens the channel's FilePath into its File, Format, RiffChunk and DataChunk.
u32 SND_StreamOpen(u32 channel);
// Reads up to count bytes of the data chunk and descrambles them with the
// channel's class table.
u32 SND_StreamRead(u32 channel, u32 count, u8* dest, u32* bytesRead);
// Consumes up to count bytes of the data chunk like SND_StreamRead and
// writes the format's silence instead.
u32 SND_WaveReadSilence(u32 channel, u32 count, u8* dest, u32* bytesRead);
// Fills quarter 0 to 3 of the channel's buffer (the stream thread only).
u32 SND_StreamFill(u32 channel, u32 quarter);
// Music: moves the reader DataPosition bytes on from the data start.
void SND_StreamSkipTo(u32 channel);
// Stops the channel completely (playing or not).
void SND_StreamStop(u32 channel);
// Releases the buffer of a channel whose thread has ended, and closes its file.
void SND_StreamRelease(u32 channel);
// The class of a channel: 0 effects, 1 voices, 2 music.
u32 SND_ChannelClass(u32 channel);
// The group volume of the channel's class (SeVolume, VoiceVolume, BgmVolume).
u32 SND_GroupVolume(u32 channel);

// ---- the device, the starters and the stream threads ----------------------------------------
// 1 when the device is ready; 0 after its failure message.
u32 SND_InitDirectSound(void);
// Opens the channel's file, makes its buffer and starts its thread: 1 when
// the channel plays, 0 when the open or the buffer failed.
u32 SND_StreamStart(u32 channel);
// The stream thread of a channel (the parameter is the channel number).
u32 SND_StreamThread(void* channel);
// Shutdown: every playing channel stopped with its thread, then the primary
// buffer and the device released.
void SND_Shutdown(void);
// Fills SoundExecutorTable and SndStreamStopTable.
void SND_FillTables(void);

// ---- executors ----------------------------------------------------------------------------
void SND_PlayLoop(u32 channel);
void SND_PlayLoopWait(u32 channel);
void SND_PlayOnce(u32 channel);
void SND_PlayOnceWait(u32 channel);
void SND_FadeInLoop(u32 channel);
void SND_FadeInLoopWait(u32 channel);
void SND_FadeInOnce(u32 channel);
void SND_FadeInOnceWait(u32 channel);
// After a failed start: the error box or the disc dialog.  Returns 1 when
// the request is to be tried again on the next pass (the user chose to
// check the disc), 0 when it is dropped.
u32 SND_PlayError(u32 channel);
// The scenario's sound wait: the channels' own waits, the voices' stop
// waits, the disc retries, and every pending or latched request of a
// waiting kind.
u32 SND_ScenarioSoundWait(void);
intptr_t SYS_DiscErrorDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

// ---- volumes, fades and ducking ------------------------------------------------------------
// Level 0 to 10000 to hundredths of a decibel, -10000 to 0.
i32 SND_LevelToDecibels(i32 level);
void SND_FadeOutStart(u32 channel);
void SND_FadeInStep(u32 channel);
void SND_FadeOutStep(u32 channel);
// The frame loop's sound levels: the end and start of voice ducking, then
// each channel's fade steps.
void SND_LevelStep(void);
// Minimised: every buffer silent; restored: the group volumes back.
void SND_MuteAllStreams(void);
void SND_ApplyVolumes(void);
// Channels first to end - 1 at a level: the buffers that are not starting
// silent or fading get its attenuation; with record, every channel of the
// range takes it as its target.
void SND_ApplyClassLevel(u32 first, u32 end, u32 level, int record);
// 1 while any channel fades in or out.
int SND_AnyChannelFading(void);

// ---- movies ----------------------------------------------------------------------------------
// The two players, on the UI thread under GameLock.  The start routines clear
// MovieStartRequest and return 1 when the movie plays, 0 on any failure;
// the stop routines are safe after a partial start and clear
// MovieStopRequest, MovieWait and MoviePlaying.
u32 MOV_PlayDShow(void);
void MOV_StopDShow(void);
u32 MOV_PlayMciWnd(void);
void MOV_StopMciWnd(void);
// The idle pass's movie step: end, rewind, start and stop, with the player
// the DirectX version chooses; *started is 1 while a movie it started runs.
void MOV_Poll(u32 dxVersion, u32* started);
// The MCI window's mode notification (the main window's MCIWNDM_NOTIFYMODE).
void MOV_OnNotifyMode(u32 mode);
// Shutdown: stops the movie with the player that played it.
void MOV_Shutdown(void);
// The MCI zoom in percent that shows a movie of this width 640 pixels wide.
u32 MOV_MciZoom(i32 width);
