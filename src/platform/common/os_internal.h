// The layer's own model of windows, menus, GDI objects and input, shared by
// the two back ends.  Only files under src/platform/ include this.
//
// Locking: OSI_ModelLock guards every table below.  It is held only for short
// reads and writes of the model, never while a window procedure runs, so the
// program's own locks can be taken inside procedures without deadlock.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os_dialog.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"

// ---- metrics of the drawn frames (the back end draws to these sizes) ------------
#define OSI_FRAME 1      // fixed frame of captioned and bordered windows
#define OSI_CAPTION 20   // caption bar
#define OSI_MENU 20      // menu bar
// Dialog base units of the template font (pixels per 4 horizontal and 8
// vertical dialog units).
#define OSI_DLU_BASE_X 6
#define OSI_DLU_BASE_Y 12

extern std::recursive_mutex OSI_ModelLock;

enum OSI_WindowKind {
    OSI_WK_TOPLEVEL = 1,  // a window of a registered class without WS_CHILD
    OSI_WK_DIALOG,        // made from a dialog template
    OSI_WK_CONTROL,       // a built-in control class
    OSI_WK_CHILD,         // a child window of a registered class
};

// A picture owned by a window: what BitBlt presented (the main window's
// front image) or what WM_PAINT drew (StretchDIBits).  Top-down 0xAARRGGBB.
struct OSI_Image {
    i32 width = 0, height = 0;
    std::vector<u32> pixels;
    u32 generation = 0;  // bumped on every change; the back end uploads on change
    // The rectangle changed since the back end last looked (none when
    // dirtyTop >= dirtyBottom): the back end uploads only that.
    i32 dirtyTop = 0, dirtyBottom = 0, dirtyLeft = 0, dirtyRight = 0;
};

struct OSI_Window {
    OS_HWND handle = 0;
    OSI_WindowKind kind = OSI_WK_TOPLEVEL;
    std::string className;
    OS_ControlKind ctrlKind = OS_CTRL_STATIC;  // controls
    u32 style = 0, exStyle = 0;
    u32 id = 0;             // control id
    OS_HWND parent = 0;     // WS_CHILD windows and controls
    OS_HWND owner = 0;      // popups and dialogs
    OS_WNDPROC proc = nullptr;         // current procedure (subclass chain top)
    OS_WNDPROC builtinProc = nullptr;  // the class's own procedure
    OS_DLGPROC dlgProc = nullptr;      // dialogs
    std::string text;                  // CP932
    // Top-level windows and popups: outer rectangle in screen coordinates.
    // Children: rectangle in the parent's client coordinates.
    OS_RECT rect{0, 0, 0, 0};
    bool visible = false, enabled = true, minimized = false, maximized = false;
    bool destroyed = false;
    bool needsPaint = false;
    OS_HMENU menu = 0;
    OS_HMENU systemMenu = 0;
    OS_HFONT font = 0;
    OS_HICON icon = 0;
    intptr_t userData = 0;
    OS_LPARAM createParam = 0;
    // Controls
    u32 check = 0;
    i32 trackMin = 0, trackMax = 100, trackPos = 0;
    i32 trackTicFreq = 1;            // TBM_SETTICFREQ
    std::vector<std::string> items;  // combo and tab items
    i32 curSel = -1;
    i32 editLimit = 0;  // 0: no limit
    // Dialogs
    u16 defId = 0;
    intptr_t dialogResult = 0;
    bool dialogEnded = false;  // OS_EndDialog was called (ends a modal loop)
    const OS_DialogTemplate* tmpl = nullptr;
    // Input method open status (OS_ImmSetOpenStatus)
    bool imeOpen = false;
    bool imeAssociated = true;
    OSI_Image image;
};

struct OSI_MenuItem {
    u32 id = 0;
    std::string text;  // CP932, with its '&'
    u32 state = 0;     // MF_GRAYED | MF_DISABLED
};

struct OSI_Menu {
    OS_HMENU handle = 0;
    bool system = false;
    std::vector<OSI_MenuItem> items;
    u32 generation = 0;  // bumped on change; DrawMenuBar bumps shownGeneration
    u32 shownGeneration = 0;
};

// Window and menu tables (under OSI_ModelLock).
extern std::map<OS_HWND, OSI_Window> OSI_Windows;
extern std::map<OS_HMENU, OSI_Menu> OSI_Menus;
OSI_Window* OSI_GetWindow(OS_HWND wnd);  // null when unknown or destroyed
OSI_Menu* OSI_GetMenu(OS_HMENU menu);
// The client rectangle of a window in screen coordinates (top-levels and
// popups), or in its top-level window's client coordinates for children.
OS_RECT OSI_ClientRectScreen(const OSI_Window& w);
// Insets of a window's client area inside its outer rectangle.
void OSI_ClientInsets(const OSI_Window& w, i32* left, i32* top, i32* right, i32* bottom);
// The top-level window that a window belongs to (itself for top-levels).
OS_HWND OSI_TopLevelOf(OS_HWND wnd);
OS_HWND OSI_RootOf(OS_HWND wnd);  // up through parents only: a control's dialog, not its owner
// The program's real window (the first visible top-level window made), or 0.
OS_HWND OSI_MainWindow(void);

// ---- the focus and the pointer ---------------------------------------------------
extern std::atomic<OS_HWND> OSI_Focus;
extern std::atomic<i32> OSI_PointerX, OSI_PointerY;  // screen coordinates
extern std::atomic<i16> OSI_KeyStates[256];
extern std::atomic<OS_HCURSOR> OSI_CurrentCursor;
extern std::atomic<int> OSI_CursorCounter;  // ShowCursor counter, 0 = shown
extern std::atomic<u32> OSI_ModelGeneration;  // bumped on every visible change

// ---- input from the back ends ----------------------------------------------------
// Each routes a user's action the way the window system would and posts the
// resulting messages.  Called on the UI thread.
void OSI_InputKey(int vk, int down, int repeat);
// Sends the key-up of every key still held (the focus left the program).
void OSI_ReleaseKeys(void);
// Pointer over a top-level window's client area (client coordinates of that
// top-level window, below its menu bar).  msg is WM_MOUSEMOVE or a button or
// wheel message; wheelDelta for WM_MOUSEWHEEL.
void OSI_InputMouse(OS_HWND top, u32 msg, i32 clientX, i32 clientY, i32 wheelDelta);
// A control of a dialog was used: posts WM_COMMAND (id, code) to its dialog.
void OSI_InputCommand(OS_HWND ctrl, u32 code);
// A trackbar was dragged to pos (final: the drag ended).
void OSI_InputTrackbar(OS_HWND ctrl, i32 pos, int final);
// A combo or tab selection was made by the user.
void OSI_InputSelect(OS_HWND ctrl, i32 index);
// Text typed into an edit control replaces its text (cut to its limit on a
// character boundary); sends EN_CHANGE.
void OSI_InputEditText(OS_HWND ctrl, const char* cp932);
// The menu bar's keyboard use, in the order of the other input: called by
// the message loop's dispatch with every message before its window gets it;
// returns 1 when the menu bar took the message.  Alt pressed and released
// alone gives the bar of the window with the keyboard the keyboard (Alt or
// Esc again takes it back), the arrows move along its items, Enter runs the
// highlighted item and a mnemonic letter ("&X") runs its item, with Alt or
// alone while the bar has the keyboard.  Greyed items are passed over and
// never run.
int OSI_MenuKeyMessage(const OS_MSG* msg);
// The window whose menu bar has the keyboard (0: none) and its highlighted
// item (position, -1 none).  Read by the back end's drawing.
extern std::atomic<OS_HWND> OSI_MenuKeyWindow;
extern std::atomic<i32> OSI_MenuKeyItem;
// The menu bar gives the keyboard back (a click, a focus change, its window
// disabled, hidden, destroyed or given another menu).  within: 0 for any
// window, else only when the bar belongs to that window or one inside it.
void OSI_MenuKeyEnd(OS_HWND within);
// The mnemonic letter of an item text ("終了(&X)" gives 'X'), 0 when none.
int OSI_Mnemonic(const char* cp932);
// A menu item was chosen (id) on the menu shown by wnd.
void OSI_InputMenuCommand(OS_HWND wnd, u32 id);
// The pointer hovers a menu item (WM_MENUSELECT).
void OSI_InputMenuSelect(OS_HWND wnd, u32 id);
// The close box of a window or dialog.
void OSI_InputCloseBox(OS_HWND wnd);
// The window manager minimised, restored or maximised a top-level window.
void OSI_InputWindowState(OS_HWND top, u32 sizeType);
// The window manager moved a top-level window (client origin in screen
// coordinates).
void OSI_InputWindowMoved(OS_HWND top, i32 clientX, i32 clientY);
// The program's real window lost or gained the keyboard focus to or from
// another program.
void OSI_InputFocus(OS_HWND top, int gained);
// WM_SETCURSOR to the window under the pointer (hit-test code).
void OSI_InputSetCursor(OS_HWND wnd, int hitTest, u32 mouseMsg);
// A press on a control gives it the keyboard focus, as a click does: posts a
// request that the message loop carries out (OS_SetFocus) when it dispatches it.
void OSI_InputFocusControl(OS_HWND ctrl);
#define OSI_WM_FOCUSCLICK 0x03F0u  // the request's message; never reaches a procedure

// ---- cursors -------------------------------------------------------------------------
struct OSI_CursorFrame {
    i32 width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<u32> pixels;  // top-down 0xAARRGGBB
};
struct OSI_Cursor {
    int system = 0;                       // IDC_ARROW ... for system cursors
    std::vector<OSI_CursorFrame> frames;  // images of the file
    std::vector<u32> sequence;            // frame index per step
    std::vector<u32> rates;               // duration of each step in 1/60 s
};
extern std::map<OS_HCURSOR, OSI_Cursor> OSI_Cursors;
// Parses .ANI (RIFF ACON) or .CUR/.ICO bytes.  Returns 1 on success.
int OSI_ParseCursor(const u8* data, size_t size, OSI_Cursor* out);

// ---- GDI objects and DCs -----------------------------------------------------------
enum OSI_GdiKind { OSI_GDI_BITMAP = 1, OSI_GDI_FONT, OSI_GDI_REGION };
struct OSI_GdiObject {
    OSI_GdiKind kind = OSI_GDI_BITMAP;
    // Bitmaps
    i32 width = 0, height = 0;  // height < 0: top-down
    u16 bitCount = 32;
    u32 stride = 0;
    u8* bits = nullptr;  // owned
    // Fonts
    std::string face;  // CP932 as asked
    i32 fontHeight = 0, fontWeight = FW_NORMAL;
    // Regions
    OS_RECT rgn{0, 0, 0, 0};
};
struct OSI_Dc {
    OS_HWND wnd = 0;  // window DC (0 for memory DCs)
    OS_HBITMAP bitmap = 0, font = 0;
    OS_HBITMAP stockBitmap = 0;
    std::vector<OS_RECT> excluded;  // clip: rectangles taken out of a window DC
    u32 bkColor = 0xFFFFFF, textColor = 0;  // 0x00BBGGRR
};
extern std::map<OS_HGDIOBJ, OSI_GdiObject> OSI_GdiObjects;
extern std::map<OS_HDC, OSI_Dc> OSI_Dcs;
// A font's face (CP932 as asked), height and weight; 0 for other handles.
int OSI_FontInfo(OS_HFONT font, std::string* face, i32* height, i32* weight);
// The pixel height of a control's text in the font (its cell height; 12
// without a font): the size the text is drawn at and the step between the
// lines of a static control.
i32 OSI_ControlTextHeight(OS_HFONT font);
// The character at s[i] of UTF-8 text (its code point in *code) and its
// length in bytes; a broken byte counts as one character of its own.
size_t OSI_NextUtf8(const std::string& s, size_t i, u32* code);
// A static control's text (UTF-8) laid out in its width and height: broken
// at spaces where there are any, else between any two characters (Japanese
// has no spaces), one line every OSI_ControlTextHeight(font) pixels, as many
// as begin inside the height.  advance gives a character's width in pixels.
struct OSI_TextLine {
    std::string text;
    i32 top;
};
std::vector<OSI_TextLine> OSI_StaticLines(const std::string& utf8, i32 width, i32 height, OS_HFONT font,
                                          const std::function<float(u32)>& advance);
// The width of one line of UTF-8 text.
float OSI_TextWidth(const std::string& utf8, const std::function<float(u32)>& advance);
// The left edge of a group box's caption in the box: centred with
// SS_CENTER, else a little in from the left.
float OSI_GroupCaptionLeft(u32 style, float width, float captionWidth);
// The positions of a trackbar's ticks, in its range: both ends, and with
// TBS_AUTOTICKS every TBM_SETTICFREQ step between them.
std::vector<i32> OSI_TrackbarTicks(const OSI_Window& w);
// A 32-bit bitmap's pixels, top-down 0xAARRGGBB; 0 for other handles.
int OSI_BitmapPixels(OS_HBITMAP bmp, i32* width, i32* height, std::vector<u32>* pixels);

// ---- glyphs (os_glyph.cpp): FreeType and fontconfig behind one lock -------------------------
// One character's ink as 1-bit rows (bit 7 of a byte leftmost), placed from
// the pen: columns from `left`, rows from `top` rows above the baseline.
struct OSI_GlyphImage {
    i32 left = 0, top = 0, width = 0, rows = 0, pitch = 0, advance = 0;
    const u8* bits = nullptr;
};
struct OSI_RealFont;
// Held around every call below; the images stay valid while it is held.
std::mutex& OSI_GlyphLock(void);
// The face for a font request (face CP932 as asked, cell height as
// CreateFont takes it, weight); null only when no font file exists at all.
OSI_RealFont* OSI_RealiseFont(const std::string& face, i32 height, i32 weight);
void OSI_FontCell(const OSI_RealFont* font, i32* ascent, i32* descent);
// A CP932 character (one byte, or lead << 8 | trail), rasterised once and
// kept.  Returns 0 when the face cannot draw anything.
int OSI_Glyph(OSI_RealFont* font, u32 code, OSI_GlyphImage* out);
// Characters rasterised by FreeType so far (cache misses).
extern std::atomic<u32> OSI_GlyphsRasterised;
// FreeType alone on the same glyphs (no cache, no copy): the reference of
// the glyph benchmark.  Returns the ink pixels, so the work is not dropped.
u32 OSI_RasteriseUncached(OSI_RealFont* font, const u32* codes, u32 count);
// CP932 bytes to character codes as OS_TextOutA reads them.
u32 OSI_GlyphCodes(const char* text, i32 count, u32* codes, u32 max);

// Icons: the resource each icon handle names.
extern std::map<OS_HICON, const OS_BinaryResource*> OSI_Icons;
// The cursor clip rectangle (screen coordinates) while OSI_CursorClipped.
extern OS_RECT OSI_CursorClip;
extern std::atomic<int> OSI_CursorClipped;
// Forgets every window, menu, class, queued message and focus (headless reset).
void OSI_ResetWindows(void);
// The screen saver back on, as at start (headless reset).
void OSI_ResetMisc(void);
// Makes a window record from a prototype and returns its handle.
OS_HWND OSI_NewWindow(const OSI_Window& proto);

// ---- resources ------------------------------------------------------------------------
const OS_DialogTemplate* OSI_FindDialogTemplate(const char* name);
const OS_MenuTemplate* OSI_FindMenuTemplate(const char* name);
const OS_BinaryResource* OSI_FindBinary(const char* name);
// Decodes a BMP or PNG resource into top-down 0xAARRGGBB pixels.
int OSI_DecodeImage(const u8* data, u32 size, i32* width, i32* height, std::vector<u32>* pixels);

// ---- device-independent bitmaps ---------------------------------------------------------
// What a DIB's header (followed by its masks and colour table) says about
// its pixel rows.
struct OSI_DibFormat {
    i32 width, height;  // height without its sign
    bool topDown;
    u16 bits;
    u32 masks[3];          // red, green, blue (16 and 32 bits)
    const u8* palette;     // 1, 4 and 8 bits
    u32 colours;           // entries of the colour table
    u64 bitsOffset;        // of the rows in a packed DIB
    u64 stride;            // bytes per row
};
// Null when StretchDIBits draws the DIB, else what is wrong.
const char* OSI_DibFormatOf(const OS_BITMAPINFOHEADER* info, OSI_DibFormat* format);
// The pixel at x of a row as 0x00RRGGBB.
u32 OSI_DibPixel(const OSI_DibFormat* format, const u8* row, i64 x);

// CP932 to UTF-8 for display; bytes that do not convert show as '?'.
std::string OSI_DisplayText(const char* cp932);

// ---- file changes (a seam for tests; the real back end never sets it) ------------------
// Called before each change the file layer makes, with what it changes (the
// new name for renames and links); a nonzero result is the errno the change
// then fails with.
enum OSI_FileOp {
    OSI_FOP_CREATE = 1,  // a file opened for writing or made
    OSI_FOP_WRITE,
    OSI_FOP_SYNC,
    OSI_FOP_RENAME,
    OSI_FOP_LINK,
    OSI_FOP_DELETE,
    OSI_FOP_MKDIR,
    OSI_FOP_RMDIR,
};
extern std::atomic<int (*)(u32 op, const char* nativePath)> OSI_FileFault;

// ---- call log (headless assertions; the real back end keeps it off) ------------------
extern std::atomic<int> OSI_LogEnabled;
void OSI_Log(const char* fmt, ...);

// ---- the back end: one implementation per back end -----------------------------------
// Gathers the real window's events into the queue and redraws when needed.
void OSB_Pump(void);
// Waits up to timeoutMs for an event or a posted message.
void OSB_WaitEvent(u32 timeoutMs);
// A modal dialog's loop found no message: wait for the user (headless: do
// the test's next queued action in the dialog).
void OSB_ModalIdle(OS_HWND dlg);
// Something visible changed (model, picture, cursor); may be called from any thread.
void OSB_Wake(void);
// On the UI thread: draws the real window now when the model changed since
// its last frame (UpdateWindow), whatever the frame pacing says.
void OSB_DrawNow(void);
int OSB_MessageBox(const char* textUtf8, const char* captionUtf8, u32 type);
u32 OSB_Time(void);
void OSB_Sleep(u32 ms);
struct OS_SYSTEMTIME;
void OSB_LocalTime(OS_SYSTEMTIME* t);
// The local time of the machine's own clock (both back ends use it).
void OSI_SystemLocalTime(OS_SYSTEMTIME* t);
int OSB_EnumDisplayMode(u32 index, OS_DEVMODE* mode);
u32 OSB_DesktopBitsPerPixel(void);
// Full screen on or off for the program's real window.
void OSB_SetFullScreen(int on);
void OSB_SetScreenSaver(int active);
void OSB_GetVersion(u32* major, u32* minor);
u32 OSB_DxVersion(void);
// Screen size in pixels (the desktop of the real window).
void OSB_ScreenSize(i32* w, i32* h);
// Message box text with line breaks put in so that no line is wider than
// three quarters of a screen of the given width (OSI_MSGBOX_CELL_PX pixels a
// half-width character); the text's own breaks stay.
#define OSI_MSGBOX_CELL_PX 8
std::string OSI_WrapForScreen(const std::string& utf8, i32 screenWidth);

// ---- movies (os_movie.h) ---------------------------------------------------------------
// The class of the movie windows; the pointer passes through them to their parent.
#define OSI_MOVIE_CLASS "TalvekMovieWindow"
// The window's picture, sized to its client area (under OSI_ModelLock).
OSI_Image* OSI_WindowImage(OS_HWND wnd);
// On the UI thread, from the message loop: shows new frames and posts the
// end notifications of the movie windows.
void OSI_MoviePump(void);
// One decoder per open movie, made by the back end.
struct OSB_Movie;
// Null when the file cannot be played; else its frame size.
OSB_Movie* OSB_MovieOpen(const char* nativePath, i32* width, i32* height);
void OSB_MoviePlayFrom(OSB_Movie* m, u32 ms);
void OSB_MovieStop(OSB_Movie* m);
// 1 once it has played to its end or failed since it was last played.
int OSB_MovieEnded(OSB_Movie* m);
// The newest frame since the last call, top-down 0xAARRGGBB rows; 0 when none.
int OSB_MovieTakeFrame(OSB_Movie* m, std::vector<u32>* pixels, i32* width, i32* height);
void OSB_MovieClose(OSB_Movie* m);
