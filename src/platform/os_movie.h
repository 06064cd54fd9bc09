// Movies, as the system once played them through a DirectShow filter graph
// with a video window and through the MCI window class.
//
// A movie window is a child window of the game's window that shows the
// frames of one movie file; what happens inside it is the layer's (the real
// back end decodes with GStreamer, sound through GStreamer's own audio sink;
// the headless one plays a movie on the test clock).  Mouse and key messages
// over it go to its parent, as a video window's message drain does.
//
// A movie ends when it has played to its end, or when it fails while
// playing: an error counts as the end, so nothing waits for a broken movie.
// With MCIWNDF_NOTIFYMODE in its style the window also posts
// MCIWNDM_NOTIFYMODE (wParam: the movie window, lParam: MCI_MODE_STOP) to
// its parent when the movie ends.
#pragma once

#include "platform/os_window.h"

// MCI window styles (the low word of the window style).
#define MCIWNDF_NOPLAYBAR 0x0002u
#define MCIWNDF_NOMENU 0x0008u
#define MCIWNDF_NOTIFYMODE 0x0100u
#define MCIWNDF_NOERRORDLG 0x4000u

// The MCI modes the notification reports.
#define MCI_MODE_STOP 0x020Du
#define MCI_MODE_PLAY 0x020Eu

// A hidden or shown (WS_VISIBLE) movie window of parent with no file; 0 on
// failure.  OS_DestroyWindow closes its movie.
OS_HWND OS_MovieCreate(OS_HWND parent, u32 style);
// Opens a movie file (a path as the system builds it); 1 when it can be
// played.  Any movie opened before in the window is closed first.  Only a
// regular file opens, and the open gives up after 3 seconds.
int OS_MovieOpen(OS_HWND movie, const char* path);
// The movie's frame: (0, 0, width, height).
int OS_MovieSourceRect(OS_HWND movie, OS_RECT* rect);
// Shows the movie at percent of its size, at the window's position.
int OS_MovieSetZoom(OS_HWND movie, u32 percent);
// Plays from ms after the start; stop pauses where it is.
int OS_MoviePlayFrom(OS_HWND movie, u32 ms);
int OS_MovieStop(OS_HWND movie);
// 1 once the movie has ended or failed since it was last played; never waits.
int OS_MovieEnded(OS_HWND movie);
// Closes the file; the window stays.
int OS_MovieClose(OS_HWND movie);
