// Movie playback: the video-window player (the filter graph's window) and
// the MCI window player, and the idle pass's polling of both.  The movie is
// a child window of the main window; the platform layer decodes it.
#include <cstring>

#include "platform/os_movie.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

// The file name the filter graph takes: at most 260 characters.
#define MOVIE_RENDER_PATH_MAX 260

// Stops and destroys the video window's movie; the requests and the wait
// are left alone.
static void EndDShow(void) {
    if (MoviePlaying) {
        MoviePlaying = 0;
        OS_MovieStop(MovieVideoWindow);
        if (FullScreen) FocusChangeExpected = 1;
        OS_ShowWindow(MovieVideoWindow, SW_HIDE);
    }
    if (MovieVideoWindow) {
        OS_DestroyWindow(MovieVideoWindow);
        MovieVideoWindow = 0;
    }
    if (FullScreen) FocusChangeExpected = 0;
}

u32 MOV_PlayDShow(void) {
    MovieStartRequest = 0;
    // A movie that still plays goes first: its window would otherwise stay
    // over the game with nothing left to remove it.
    EndDShow();
    // The graph, with its video window owned by the main window; mouse and
    // key messages over the video go to the main window.
    MovieVideoWindow = OS_MovieCreate(MainWnd, WS_CHILD | WS_CLIPSIBLINGS);
    if (!MovieVideoWindow) return 0;
    if (strnlen(MovieFilePath, sizeof MovieFilePath) >= MOVIE_RENDER_PATH_MAX || MovieFilePath[0] == 0) return 0;
    if (!OS_MovieOpen(MovieVideoWindow, MovieFilePath)) return 0;
    // The video is stretched over the whole game area.
    OS_MoveWindow(MovieVideoWindow, 0, 0, 640, 480, 1);
    OS_ShowWindow(MovieVideoWindow, SW_SHOW);
    if (!OS_MoviePlayFrom(MovieVideoWindow, 0)) return 0;
    MoviePlaying = 1;
    if (MovieMethod == 0) MovieMethod = 1;
    return 1;
}

void MOV_StopDShow(void) {
    EndDShow();
    MovieStopRequest = 0;
    MovieWait = 0;
}

u32 MOV_MciZoom(i32 width) {
    // A frame without width plays unzoomed.
    if (width <= 0 || width == 640) return 100;
    if (width > 640) return 100 / (u32)(width / 640);
    return (u32)(640 / width) * 100;
}

// Hides, stops, closes and destroys the MCI window's movie; the requests
// and the wait are left alone.
static void EndMciWnd(void) {
    MoviePlaying = 0;
    if (!MciWndHandle) return;
    OS_ShowWindow(MciWndHandle, SW_HIDE);
    if (FullScreen) FocusChangeExpected = 1;
    OS_MovieStop(MciWndHandle);
    OS_MovieClose(MciWndHandle);
    OS_DestroyWindow(MciWndHandle);
    MciWndHandle = 0;
    if (FullScreen) FocusChangeExpected = 0;
}

u32 MOV_PlayMciWnd(void) {
    MovieStartRequest = 0;
    // A movie that still plays goes first (see MOV_PlayDShow).
    EndMciWnd();
    MciWndHandle = OS_MovieCreate(MainWnd, 0x5800410Au);
    if (!MciWndHandle) return 0;
    if (MovieFilePath[0] == 0 || !OS_MovieOpen(MciWndHandle, MovieFilePath)) return 0;
    if (!OS_MovieSourceRect(MciWndHandle, &MciSourceRect)) return 0;
    OS_MovieSetZoom(MciWndHandle, MOV_MciZoom(MciSourceRect.right));
    if (!OS_MoviePlayFrom(MciWndHandle, 0)) return 0;
    MoviePlaying = 1;
    if (MovieMethod == 0) MovieMethod = 2;
    return 1;
}

void MOV_StopMciWnd(void) {
    MovieStopRequest = 0;
    MovieWait = 0;
    EndMciWnd();
}

void MOV_Poll(u32 dx, u32* started) {
    if (dx > 0x700 && MovieMethod < 2) {
        bool failed = false;
        if (MoviePlaying && MovieMethod == 1 && OS_MovieEnded(MovieVideoWindow)) {
            // A looping movie goes back to its start and keeps running.
            if (MovieLoop)
                OS_MoviePlayFrom(MovieVideoWindow, 0);
            else
                MovieStopRequest = 1;
        }
        if (MovieStartRequest) {
            if (MOV_PlayDShow()) {
                *started = 1;
            } else {
                MovieStopRequest = 1;
                MOV_StopDShow();
                *started = 0;
                failed = true;
            }
        }
        if (!failed && MovieStopRequest) {
            MOV_StopDShow();
            *started = 0;
        }
    }
    if (dx < 0x800 || MovieMethod != 1) {
        if (MovieReplayRequest) {
            MovieReplayRequest = 0;
            if (MoviePlaying) OS_SendMessage(MciWndHandle, MCIWNDM_PLAYFROM, 0, 0);
        }
        if (MovieStartRequest) {
            if (MOV_PlayMciWnd())
                *started = 1;
            else
                MovieStopRequest = 1;
        }
        if (MovieStopRequest) {
            MOV_StopMciWnd();
            *started = 0;
        }
    }
}

void MOV_OnNotifyMode(u32 mode) {
    if (!MoviePlaying || MovieMethod != 2 || mode != MCI_MODE_STOP) return;
    if (MovieLoop)
        MovieReplayRequest = 1;
    else
        MovieStopRequest = 1;
}

void MOV_Shutdown(void) {
    if (MovieMethod == 1)
        MOV_StopDShow();
    else if (MovieMethod == 2)
        MOV_StopMciWnd();
}
