// Controls of the headless back end, for tests and tools.
//
// No window and no device: presentations land in a readable front image,
// message boxes are answered from a queue and recorded, the clock is stepped
// by hand, display modes and probe answers can be set, and the user's actions
// (clicks, keys, typing, drags, the close box, window-manager actions) are
// injected by control id.  Every call that the call log records can be read
// back for assertions about order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/os_dialog.h"
#include "platform/os_misc.h"
#include "platform/os_sound.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"

// Forgets every window, menu, GDI object, cursor, queued message, answer and
// log entry; the clock goes back to 0; settings return to their defaults
// (Windows 6.1, DirectX 0x801, one 640x480x32 mode and a 32-bit desktop).
void HL_Reset(void);

// ---- clock and sleep ------------------------------------------------------------
void HL_SetTime(u32 ms);
void HL_AdvanceTime(u32 ms);
// The local time OS_GetLocalTime reports from now on; null: the machine's
// own (the default).
void HL_SetLocalTime(const OS_SYSTEMTIME* t);
// When on (the default), OS_Sleep(n) advances the clock by n ms and returns
// at once.  When off, it waits n real milliseconds and leaves the clock alone.
void HL_SetSleepAdvancesClock(int on);
// Real time: the clock is the time since the process started and OS_Sleep
// really waits (benchmarks and threaded tests).  Off again with 0.
void HL_SetRealTime(int on);
// Every OS_Sleep duration since the last call, in order (all threads).
std::vector<u32> HL_TakeSleeps(void);
// When on, OS_Sleep(n) waits until the test has moved the clock n ms on
// (threads that poll on the clock, stepped by the test).  Off again with 0.
void HL_SetSleepWaitsForClock(int on);
// Waits until at least n threads sleep in such a sleep and none of them is
// due to wake at the present clock: every thread has finished its pass.
void HL_WaitForSleepers(int n);

// ---- message boxes ----------------------------------------------------------------
struct HL_MessageBoxRecord {
    std::string text, caption;  // CP932, as the program passed them
    u32 type;
    u32 threadId;  // OS_GetCurrentThreadId of the caller
};
// Answers are taken in order; with the queue empty an OK box answers IDOK, a
// Yes/No box IDNO and an OK/Cancel box IDCANCEL.
void HL_PushMessageBoxAnswer(int answer);
std::vector<HL_MessageBoxRecord> HL_TakeMessageBoxes(void);
// When set, every message box is also printed to stderr (tools).
void HL_SetMessageBoxEcho(int on);

// ---- probes and display ---------------------------------------------------------------
void HL_SetOsVersion(u32 major, u32 minor);
void HL_SetDxVersion(u32 version);
void HL_SetDisplayModes(const std::vector<OS_DEVMODE>& modes, u32 desktopBits);
int HL_IsFullScreen(void);

// ---- the system mixer ------------------------------------------------------------------
// Gives mixer device 0 a line of the component type (os_mixer.h) with one
// volume control; without any line the mixer does not exist (the default).
void HL_SetMixerLine(u32 componentType, const std::vector<u32>& values, u32 minimum = 0, u32 maximum = 65535);
// The line's current channel values (empty without the line).
std::vector<u32> HL_MixerLineValues(u32 componentType);
// While set, reading the line's control values fails (writing still works).
void HL_SetMixerReadFails(u32 componentType, int fails);

// ---- the audio device -------------------------------------------------------------------
// Without a device (0) OS_DirectSoundCreate fails; there is one by default.
void HL_SetSoundDevice(int present);
// What the device played since the last call: 16-bit stereo frames at
// HL_SoundDeviceRate, mixed up to the present clock.  At most about 95 s
// are kept.
std::vector<i16> HL_TakeSoundOutput(void);
// The device's rate (0 while it is not open).
u32 HL_SoundDeviceRate(void);
// Runs the mixer for frames of output as the real device's callback does,
// outside the clock (benchmarks).
void HL_SoundMix(i16* out, u32 frames);
// A buffer's bytes, volume and whether it plays.
std::vector<u8> HL_SoundBufferBytes(OS_HDSBUFFER buffer);
i32 HL_SoundBufferVolume(OS_HDSBUFFER buffer);
int HL_SoundBufferPlaying(OS_HDSBUFFER buffer);
// Secondary buffers that exist.
u32 HL_SoundBufferCount(void);

// ---- modal dialogs --------------------------------------------------------------------
// What the user does in the next modal dialog (OS_DialogBoxParam): each
// action is run once, in order, when its dialog's loop finds no message;
// a loop without a queued action closes its dialog with the close box.
void HL_PushModalAction(std::function<void(OS_HWND dlg)> action);
// Shorthand: press the control.
void HL_PushModalClick(int controlId);

// ---- the front image ---------------------------------------------------------------------
// What the last presentations left in the program's real window: top-down
// 0xAARRGGBB rows of the client area (empty before the first presentation).
const std::vector<u32>& HL_FrontImage(i32* width, i32* height);
u32 HL_FrontPixel(i32 x, i32 y);
// What a window's own painting (OS_StretchDIBits in WM_PAINT) left in its
// client-area image: a copy of its top-down 0xAARRGGBB rows.
std::vector<u32> HL_WindowImage(OS_HWND wnd, i32* width, i32* height);
// Presentations so far (each OS_BitBlt into a window DC counts one).
u32 HL_PresentCount(void);

// ---- the user's actions ----------------------------------------------------------------
// Each posts what the window system would; the program's message loop (or the
// test, with HL_PumpMessages) then dispatches it.
void HL_Click(OS_HWND dlg, int controlId);  // push buttons, check boxes, radio buttons
// A press on a control: it takes the keyboard focus once the message loop
// dispatches the press (dlg 0: controlId is the control's window).
void HL_PressControl(OS_HWND dlg, int controlId);
// Replaces the edit's text as typing does (dlg 0: controlId is the edit's window).
void HL_TypeText(OS_HWND dlg, int controlId, const char* cp932);
void HL_DragTrackbar(OS_HWND dlg, int controlId, i32 pos);
void HL_Select(OS_HWND dlg, int controlId, i32 index);  // combo or tab
void HL_Key(int vk, int down);  // to the window with the focus
void HL_KeyPress(int vk);       // down, then up
void HL_MouseMove(OS_HWND top, i32 clientX, i32 clientY);
void HL_MouseButton(OS_HWND top, u32 msg, i32 clientX, i32 clientY);
void HL_MouseWheel(OS_HWND top, i32 clientX, i32 clientY, i32 notches);
void HL_MenuCommand(OS_HWND wnd, u32 id);
void HL_CloseBox(OS_HWND wnd);
void HL_WindowState(OS_HWND top, u32 sizeType);  // SIZE_MINIMIZED, SIZE_RESTORED, SIZE_MAXIMIZED
void HL_FocusLost(OS_HWND top);
void HL_FocusGained(OS_HWND top);

// The item position of wnd's menu bar that the keyboard highlights; -1 when
// the bar does not have the keyboard.
int HL_MenuKeyItem(OS_HWND wnd);

// Dispatches queued messages the way a message loop does (offering them to
// the given dialogs first) until the queue is empty or WM_QUIT comes.
// Returns 0 when WM_QUIT was taken, else 1.
int HL_PumpMessages(const std::vector<OS_HWND>& dialogs = {});

// ---- reading the model ----------------------------------------------------------------------
// The window of a dialog's control by id (0 when none).
OS_HWND HL_Control(OS_HWND dlg, int controlId);
// The first dialog made from the template, 0 when none is open.
OS_HWND HL_FindDialog(const char* templateName);
std::string HL_WindowText(OS_HWND wnd);
int HL_IsVisible(OS_HWND wnd);
int HL_IsEnabled(OS_HWND wnd);
OS_RECT HL_WindowRect(OS_HWND wnd);  // as OS_GetWindowRect
OS_RECT HL_ChildRect(OS_HWND wnd);   // controls: the rectangle in the parent's client area
OS_HFONT HL_WindowFont(OS_HWND wnd);
// Where the layer puts a control's text, as the real back end draws it, with
// the advances of the control's font: a static's lines (UTF-8) and the top of
// each in the control; the step between them; a group box's caption's left
// edge in the box (and its width).  And a trackbar's tick positions in its
// range.
std::vector<std::string> HL_StaticLines(OS_HWND ctrl, std::vector<i32>* tops = nullptr);
i32 HL_ControlTextHeight(OS_HWND ctrl);
float HL_GroupCaptionLeft(OS_HWND ctrl, float* captionWidth = nullptr);
std::vector<i32> HL_TrackbarTicks(OS_HWND ctrl);
// The font's face (CP932), height and weight.
int HL_FontInfo(OS_HFONT font, std::string* face, i32* height, i32* weight);
int HL_ImeOpen(OS_HWND wnd);
// Rectangles taken out of a window DC's clip by OS_ExcludeClipRect and not
// given back by OS_ExtSelectClipRgn(RGN_OR).
std::vector<OS_RECT> HL_ExcludedRects(OS_HDC dc);
OS_HCURSOR HL_CurrentCursor(void);
int HL_CursorCounter(void);
// Frames of a loaded cursor (0 when it is not a file cursor).
int HL_CursorFrameCount(OS_HCURSOR cursor);
// What the layer made of a cursor file: its images (top-down 0xAARRGGBB)
// with their hotspots, and per animation step the frame shown and its
// duration in 1/60 s.
struct HL_CursorImage {
    i32 width, height, hotX, hotY;
    std::vector<u32> pixels;
};
struct HL_CursorData {
    std::vector<HL_CursorImage> frames;
    std::vector<u32> sequence, rates;
};
// A loaded cursor's data; 0 when it is not a file cursor.
int HL_GetCursorData(OS_HCURSOR cursor, HL_CursorData* out);
// Parses cursor file bytes (.ANI, .CUR, .ICO) as OS_LoadCursorFromFile does;
// 0 when they are refused.
int HL_ParseCursorBytes(const u8* data, size_t size, HL_CursorData* out);

// ---- glyphs --------------------------------------------------------------------------------
// Characters FreeType has rasterised for OS_TextOutA so far (each character
// of a face and size once: later draws come from the layer's cache).
u32 HL_GlyphsRasterised(void);
// FreeType alone rasterising the characters of a CP932 text with the font's
// face and size, without the cache and without drawing: the reference the
// glyph benchmarks measure against.  Returns a sum of ink so the work stays.
u32 HL_FreeTypeReference(OS_HFONT font, const char* text, i32 count);
// ---- file changes that fail --------------------------------------------------------------------
// What the file layer is about to change (the new name for renames and links).
enum HL_FileOp {
    HL_FOP_CREATE = 1,  // a file opened for writing or made
    HL_FOP_WRITE,
    HL_FOP_SYNC,
    HL_FOP_RENAME,
    HL_FOP_LINK,
    HL_FOP_DELETE,
    HL_FOP_MKDIR,
    HL_FOP_RMDIR,
};
// When set, called before each change with its native (UTF-8) path; a
// nonzero result is the errno the change fails with (ENOSPC for a full
// disk, EROFS for a read-only folder).  HL_Reset clears it.
typedef int (*HL_FileFaultHook)(void* context, HL_FileOp op, const char* nativePath);
void HL_SetFileFault(HL_FileFaultHook hook, void* context);

// ---- the call log -----------------------------------------------------------------------------
// Records layer calls with effects outside the program ("ShowWindow(...)",
// "DestroyWindow(...)", "WaitForThread(...)", "CloseMutex", "MessageBox(...)",
// "ChangeDisplaySettings(...)", ...), in order.
std::vector<std::string> HL_TakeLog(void);
