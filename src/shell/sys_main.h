// The life of the program: start-up, the UI thread's loop and idle pass, the
// game thread's frame loop, the confirmation dialogs and the shutdown.
#pragma once

#include "platform/os_dialog.h"
#include "platform/os_window.h"
#include "shared/types.h"

// ---- start-up and shutdown -----------------------------------------------------
// The entry point: returns 1 when another instance runs, STARTUP_FAILED when
// start-up stopped after its message, else the exit code of the message loop.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
// Start-up up to the message loop: -1 when the loop is to run, else the
// exit code (1 another instance runs, STARTUP_FAILED start-up failed).
int SYS_StartUp(void* instance, int showCommand);
// The exit code of a start-up that failed (a failure, never 0).
#define STARTUP_FAILED 1
// Everything the rest of the system assumes, then the game thread.
void SYS_Initialize(void);
// The game's animated cursor from CurFolder ("TALVEK32.ANI" when the system
// draws alpha cursors, else "TALVEK08.ANI"; the other one, then the arrow,
// when it is missing).
OS_HCURSOR SYS_LoadGameCursor(void);
// A forced quit without the quit question (the caller shows its message and
// posts WM_CLOSE).
void SYS_RequestQuit(void);
// The fatal path: the message box (none when text is null: the failing
// routine has shown its own), the forced quit and WM_CLOSE; the program then
// exits with status 1.  Any thread; called without GameLock or inside it.
void SYS_Fatal(const char* text);
void SYS_FreeGdi(void);
void SYS_FreeAll(void);
// GameLock and CursorLock, made before anything can take them.
void SYS_CreateLocks(void);
// The installed DirectX version: 0, 0x100, 0x200, 0x300, 0x500, 0x600,
// 0x601, 0x700, 0x800 or 0x801.
u32 SYS_GetDXVersion(void);

// The main window's procedure.
OS_LRESULT SYS_WndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

// ---- the UI thread ---------------------------------------------------------------
// The message loop; returns WM_QUIT's exit code.
int SYS_MessageLoop(void);
// One idle pass: latch the game thread's requests, sleep, run the executors,
// the dialogs, the text-input boxes and the full-screen steps.
void SYS_IdlePass(void);
// The sleep of one idle pass in ms, from its inputs.
u32 SYS_IdleSleepMs(u32 dialogOpen, u32 moviePlaying, u32 anyLoadLatched);

// Closes an open text-input box: its input method off, its text into its
// name when keepText is 1, its rectangle given back to the window's clip,
// its font and window gone.
struct TextInputBox;
void SYS_CloseTextBox(TextInputBox* box, int keepText);

// Full screen: the other windows' placements kept, the screen saver off,
// the main window without menu and frame over the 640 by 480 mode, and the
// menu bar made (hidden).  Callers hold GameLock.
void SYS_EnterFullScreen(void);
// EnumWindows callbacks: keep the placement of each visible, titled window
// other than the main window (the first SAVED_PLACEMENTS_MAX of them), and
// put a kept one back.  Both return TRUE, to go on.
int SYS_SaveWindowPlacementProc(OS_HWND wnd, OS_LPARAM parameter);
int SYS_RestoreWindowPlacementProc(OS_HWND wnd, OS_LPARAM parameter);
// The full-screen menu bar's procedure.
intptr_t SYS_FullScreenMenuDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Hides the full-screen menu bar and gives the main window the focus.
void SYS_HideAuxWindow(void);

// Leaves full screen for the window: the menu bar gone, the screen saver and
// the display mode as they were, the window menu back, the given window
// style, and the window at WindowX, WindowY with its 640 by 480 client area.
void SYS_RestoreWindowMode(u32 style, u32 posFlags);
// After full screen: the taskbar shown and the other windows put back where
// they were.
void SYS_RestoreOtherWindows(void);

// Executors the idle pass runs for latched work.  Each takes GameLock for
// its own changes and clears its Latched and Busy flags when done.  Filled at
// start-up by the subsystems that provide them; an empty slot leaves its
// work latched.
typedef void (*SYS_LoadExecutor)(void);
typedef void (*SYS_SoundExecutor)(u32 channel);
typedef void (*SYS_StreamStop)(void);
extern SYS_LoadExecutor LoadExecutorTable[8];      // by LoadKind
extern SYS_SoundExecutor SoundExecutorTable[10];   // by SndRequestKind; the stop slot stays empty
extern SYS_StreamStop SndStreamStopTable[20];      // entry k stops channel k
// Fills every table of routines (OpcodeTable first).
void SYS_FillTables(void);

// ---- the game thread ---------------------------------------------------------------
u32 SYS_GameThread(void* parameter);
// One iteration of the frame loop (steps 2 to 11; the caller checks the stop
// flag around it).
void SYS_GameFrame(void);
// The busy masks of the two contexts from their members (also sets
// ClickWait and SoundWait).
u8 SYS_ScenarioBusy(void);
u8 SYS_SystemSceneBusy(void);
// The adaptive frame interval: FrameInterval and NextFrameTime from the
// last iteration's duration dt and the number of activity terms.
void SYS_FrameIntervalScenario(u32 dt, u32 activityTerms);
void SYS_FrameIntervalSystemScene(u32 dt);

// ---- the render pass -------------------------------------------------------------------
// The render pass of a frame, without a system scene and with one: the
// lower layers restored or recomposed, the layer cache, the message window,
// the system scene's layers, the screen-change layer, and the picture
// presented (nothing while a movie plays).
void SYS_RenderScenario(void);
void SYS_RenderSystemScene(void);
// A full recomposition of layers 0-127 into the cleared back buffer.
void SYS_Recompose(void);
// The back buffer into the layer cache.
void SYS_StoreLayerCache(void);
// Copies the rectangle of the back buffer (top-down client coordinates) to
// the window.
void SYS_Present(i32 x, i32 y, i32 w, i32 h);
// 1 when one of the layers first..end - 1 moves (a page change, a tween, a
// path, a one-shot animation or a changed pose); also ORs their running
// animations, looping animations and spins into AnyAnimRunning,
// AnyAnimLoop and AnySpin.
u32 SYS_LayersMoving(u16 first, u16 end);
// 1 when a particle group's transition runs.
u32 SYS_ParticlesInTransition(void);

// ---- the confirmation dialogs ---------------------------------------------------------
intptr_t SYS_EndDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
intptr_t SYS_RestartDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Control procedures that show the game's cursor (the edit variant shows the
// I-beam over the text field).
OS_LRESULT SYS_CursorSubclassProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
OS_LRESULT SYS_EditCursorSubclassProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Subclasses a dialog's control with one of the two procedures, keeping its
// old procedure; SYS_UnsubclassControl gives it back.
void SYS_SubclassControl(OS_HWND dlg, int id, OS_WNDPROC proc);
void SYS_UnsubclassControl(OS_HWND dlg, int id);
// Opens the END question (the caller has set FocusChangeExpected and
// DialogOpen); a second request while it is open brings it forward.
void SYS_OpenEndDialog(void);
// Opens the RESTART question, shown, with the main window disabled.
void SYS_OpenRestartDialog(void);
// 1 while another of the game's modal dialogs (END, RESTART, the settings)
// than dlg is open and not about to close: the main window then stays
// disabled and the idle pass keeps counting a dialog as open.
int SYS_OtherGameDialogOpen(OS_HWND dlg);

// ---- the settings dialog ---------------------------------------------------------------
intptr_t SYS_OptionDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
// Adds a fixed-pitch TrueType face to the dialog's font list (param: the dialog).
int SYS_AddFontFaceProc(const OS_LOGFONT* font, u32 fontType, OS_LPARAM param);
// Opens the settings dialog (the caller has set FocusChangeExpected and
// DialogOpen), shown, with the main window disabled.
void SYS_OpenOptionDialog(void);
