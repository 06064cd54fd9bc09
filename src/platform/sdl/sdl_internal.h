// State shared by the files of the SDL back end.  Everything here belongs to
// the UI thread (the thread that called SDLP_Init) unless it says otherwise.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/common/os_internal.h"

// ---- the real window ---------------------------------------------------------------
extern SDL_Window* SDLB_Window;
extern std::atomic<int> SDLB_Ready;  // SDL, GL and ImGui are up (any thread may read)
extern u32 SDLB_WakeEvent;           // SDL user event type that OSB_Wake pushes
bool SDLB_OnUiThread(void);

// ---- fonts (sdl_fonts.cpp) ------------------------------------------------------------
enum { SDLB_FACE_PROPORTIONAL = 0, SDLB_FACE_FIXED = 1 };
struct SDLB_FontKey {
    u8 face = SDLB_FACE_PROPORTIONAL;
    u8 size = 12;
    u8 bold = 0;
    bool operator==(const SDLB_FontKey& o) const { return face == o.face && size == o.size && bold == o.bold; }
};
bool SDLB_FontsInit(void);
// The loaded size nearest to a GDI font (face CP932, height, weight); 0 = the dialog font.
SDLB_FontKey SDLB_FontKeyFor(OS_HFONT font);
// The ImGui font for a key; asks for it to be loaded when it is not yet.
ImFont* SDLB_Font(SDLB_FontKey key);
// Notes the characters of a text so that the atlas gets them.
void SDLB_FontsNoteText(const std::string& utf8);
// Rebuilds the atlas when sizes or characters were asked for (between frames).
void SDLB_FontsUpdate(void);
void SDLB_FontsShutdown(void);

// ---- the retained model as drawn (sdl_draw.cpp) ------------------------------------------
struct SDLB_MenuItem {
    u32 id = 0, state = 0;
    std::string text;  // UTF-8, mnemonic marks removed
    std::string beforeMnemonic, mnemonic;  // the text before the marked letter, and the letter
};

struct SDLB_Ctrl {
    OS_HWND h = 0;
    OS_ControlKind kind = OS_CTRL_STATIC;
    u32 style = 0, id = 0;
    std::string text;  // UTF-8; mnemonic marks removed except for edits
    ImVec2 p0, p1;     // logical rectangle
    bool enabled = true;
    bool inDialog = true;
    bool imeOpen = false;
    u32 check = 0;
    i32 trackMin = 0, trackMax = 100, trackPos = 0;
    std::vector<std::string> items;
    i32 curSel = -1;
    i32 editLimit = 0;
    SDLB_FontKey font;
    OS_HFONT gdiFont = 0;          // the font the model gives the control
    std::vector<i32> ticks;        // trackbar tick positions
    OS_HBITMAP bitmap = 0;
    bool isDefault = false;
};

struct SDLB_Dialog {
    OS_HWND h = 0;
    u32 style = 0;
    std::string caption;
    ImVec2 o0, o1;  // outer rectangle (logical)
    ImVec2 c0, c1;  // client rectangle
    ImVec2 m0, m1;  // menu strip (empty when none)
    bool enabled = true, framed = false, captioned = false, sysMenu = false;
    bool hasImage = false;
    std::vector<SDLB_MenuItem> menu;
    i32 menuKeyItem = -1;  // the item the keyboard highlights while the bar has it
    std::vector<SDLB_Ctrl> ctrls;
};

struct SDLB_Snapshot {
    u32 generation = 0;
    OS_HWND main = 0;
    std::string title;
    u32 style = 0;
    bool visible = false, minimized = false, enabled = true;
    OS_HICON icon = 0;
    i32 lw = 1, lh = 1;            // the logical canvas: the client area with its menu bar
    i32 menuH = 0;                 // menu bar height at the top of the canvas
    i32 originX = 0, originY = 0;  // screen position of the canvas's top left
    std::vector<SDLB_MenuItem> menu;
    i32 menuKeyItem = -1;                 // as in SDLB_Dialog
    bool hasImage = false;                // the main window's front image
    std::vector<SDLB_Ctrl> boxes;         // controls over the game area
    std::vector<std::pair<OS_HWND, ImVec2>> pictures;  // child windows with pictures
    std::vector<SDLB_Dialog> dialogs;     // visible dialogs, bottom first
    bool clipped = false;
    OS_RECT clip{0, 0, 0, 0};
};
extern SDLB_Snapshot SDLB_Snap;

// Reads the model (under OSI_ModelLock) into SDLB_Snap.
void SDLB_TakeSnapshot(void);
// 1 when a window picture changed since the last frame (takes the model lock).
bool SDLB_PicturesChanged(void);
bool SDLB_GraphicsInit(void);
void SDLB_GraphicsShutdown(void);
// Makes the font texture again around `build` (which rebuilds the atlas).
void SDLB_FontTextureRebuild(void (*build)(void));
// Draws one frame and then carries out what the user did in it.  all: the
// model, the input or the window changed; otherwise only the rectangles of
// changed pictures are redrawn (and nothing when none changed).  Returns 1
// when a frame was shown.
bool SDLB_RenderFrame(u32 now, bool all);
// Waits until the frame drawn last is on the screen.
void SDLB_FinishFrame(void);
// Where the canvas lies in the window: logical = (window - off) / scale.
struct SDLB_Placement {
    float scale = 1, offX = 0, offY = 0;
};
SDLB_Placement SDLB_Place(void);

// ---- input for ImGui, queued so that every press and release gets its frame ------------
enum SDLB_UiEventKind { SDLB_UI_POS, SDLB_UI_BUTTON, SDLB_UI_WHEEL, SDLB_UI_KEY, SDLB_UI_TEXT, SDLB_UI_FOCUS };
struct SDLB_UiEvent {
    SDLB_UiEventKind kind = SDLB_UI_POS;
    float x = 0, y = 0;  // POS (logical); WHEEL (y)
    int code = 0;        // BUTTON index, KEY scancode
    bool down = false;   // BUTTON, KEY, FOCUS
    std::string text;    // TEXT
};
extern std::vector<SDLB_UiEvent> SDLB_UiQueue;
// The UI state of the last frame, for routing input.
extern bool SDLB_UiTextActive;           // an ImGui text field has the keyboard
extern std::vector<ImVec4> SDLB_UiPopups;  // open ImGui popups (x0, y0, x1, y1)
// The focus as the user's clicks have asked for it, ahead of the message loop.
OS_HWND SDLB_EffectiveFocus(void);
// The rectangle of the active text field (logical), for the input method.
extern bool SDLB_TextRectValid;
extern ImVec4 SDLB_TextRect;

// ---- cursors (sdl_cursor.cpp) -----------------------------------------------------------
// Shows the program's current cursor, animated; returns the milliseconds to
// its next animation step (0xFFFFFFFF when it does not move).
u32 SDLB_UpdateCursor(u32 now);
void SDLB_CursorsShutdown(void);
// Forces the cursor to be set again (after another part of SDL touched it).
void SDLB_CursorInvalidate(void);
