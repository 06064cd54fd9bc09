// Headless: the user's actions by control id, reading the model, the reset.
#include <cstring>

#include "platform/common/os_internal.h"
#include "platform/headless/hl_mixer_model.h"
#include "platform/headless/os_headless.h"

// Lets tests act on the headless window model and read it back. The action functions turn a dialog
// and control id into a control window and hand it to the shared OSI_Input functions;
// HL_PumpMessages then takes the queued messages and dispatches them, so a test injects, pumps and
// then reads. Readers that look up a window or cursor do so under OSI_ModelLock and give a neutral
// value, such as 0 or an empty string, when it is missing. HL_Reset clears the state that these
// functions share.
void HL_ResetBackend(void);
void HL_ResetSound(void);
void HL_ResetModal(void);
void OSI_ResetGdi(void);
std::vector<OS_RECT> OSI_ExcludedRects(OS_HDC dc);
extern std::atomic<u32> OSI_PresentCount;
extern std::mutex OSI_LogLock;
extern std::vector<std::string> OSI_LogEntries;

// The log is on in the headless back end from the start.
static struct LogOn {
    // Runs during static initialisation, so logging is already on when main starts, without a call
    // to HL_Reset.
    LogOn() { OSI_LogEnabled = 1; }
} TurnLogOn;

void HL_Reset(void) {
    OSI_ResetWindows();
    OSI_ResetGdi();
    OSI_ResetMisc();
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Cursors.clear();
        OSI_Icons.clear();
        OSI_CursorClipped = 0;
    }
    // The model lock's scope has ended here, so these resets run without it; HL_ResetSound takes
    // the sound lock itself.
    HL_ResetBackend();
    HL_ResetSound();
    HL_ResetModal();
    OSI_MixerReset();
    std::lock_guard<std::mutex> g(OSI_LogLock);
    // Cleared last, so that anything the resets above may have logged is dropped too.
    OSI_LogEntries.clear();
}

std::vector<std::string> HL_TakeLog(void) {
    std::lock_guard<std::mutex> g(OSI_LogLock);
    std::vector<std::string> out;
    // Swapping under the lock empties the shared log in the same step, so an entry is handed out
    // once and none added by another thread is lost in between.
    out.swap(OSI_LogEntries);
    return out;
}

const std::vector<u32>& HL_FrontImage(i32* width, i32* height) {
    // The function returns a reference, so the case without a main window needs an object that
    // outlives the call.
    static std::vector<u32> empty;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(OSI_MainWindow());
    if (!w) {
        if (width) *width = 0;
        if (height) *height = 0;
        return empty;
    }
    if (width) *width = w->image.width;
    if (height) *height = w->image.height;
    // This is the model's own vector and the lock ends with the return: copy it if it must survive
    // later painting or a reset.
    return w->image.pixels;
}

u32 HL_FrontPixel(i32 x, i32 y) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(OSI_MainWindow());
    if (!w || x < 0 || y < 0 || x >= w->image.width || y >= w->image.height) return 0;
    // Rows lie one after another: in an image 640 wide, x 3 and y 2 give index 2 * 640 + 3 = 1283.
    return w->image.pixels[(size_t)y * w->image.width + x];
}

std::vector<u32> HL_WindowImage(OS_HWND wnd, i32* width, i32* height) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (width) *width = w ? w->image.width : 0;
    if (height) *height = w ? w->image.height : 0;
    // Copied while the lock is held, so the result stays valid whatever happens to the window
    // later.
    return w ? w->image.pixels : std::vector<u32>();
}

u32 HL_PresentCount(void) { return OSI_PresentCount; }

OS_HWND HL_Control(OS_HWND dlg, int controlId) { return OS_GetDlgItem(dlg, controlId); }

OS_HWND HL_FindDialog(const char* templateName) {
    const OS_DialogTemplate* t = OSI_FindDialogTemplate(templateName);
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (auto& [h, w] : OSI_Windows)
        if (!w.destroyed && w.kind == OSI_WK_DIALOG && w.tmpl == t) return h;
    return 0;
}

void HL_Click(OS_HWND dlg, int controlId) {
    OS_HWND c = OS_GetDlgItem(dlg, controlId);
    // A control that does not exist is passed over silently, so a wrong id shows up only as a
    // missing effect.
    if (c) OSI_InputCommand(c, BN_CLICKED);
}

void HL_PressControl(OS_HWND dlg, int controlId) {
    OS_HWND c = dlg ? OS_GetDlgItem(dlg, controlId) : (OS_HWND)controlId;
    if (c) OSI_InputFocusControl(c);
}

void HL_TypeText(OS_HWND dlg, int controlId, const char* cp932) {
    OS_HWND c = dlg ? OS_GetDlgItem(dlg, controlId) : 0;
    // The id counts as a window handle only without a dialog; with one, an unknown id types
    // nothing.
    if (!c && !dlg) c = (OS_HWND)controlId;
    if (c) OSI_InputEditText(c, cp932);
}

void HL_DragTrackbar(OS_HWND dlg, int controlId, i32 pos) {
    OS_HWND c = OS_GetDlgItem(dlg, controlId);
    if (c) OSI_InputTrackbar(c, pos, 1);
}

void HL_Select(OS_HWND dlg, int controlId, i32 index) {
    OS_HWND c = OS_GetDlgItem(dlg, controlId);
    if (c) OSI_InputSelect(c, index);
}

void HL_Key(int vk, int down) { OSI_InputKey(vk, down, 0); }

void HL_KeyPress(int vk) {
    OSI_InputKey(vk, 1, 0);
    OSI_InputKey(vk, 0, 0);
}

void HL_MouseMove(OS_HWND top, i32 x, i32 y) { OSI_InputMouse(top, WM_MOUSEMOVE, x, y, 0); }
void HL_MouseButton(OS_HWND top, u32 msg, i32 x, i32 y) { OSI_InputMouse(top, msg, x, y, 0); }

// The sign of notches gives the direction: -3 sends three messages of -120, and 0 sends none.
void HL_MouseWheel(OS_HWND top, i32 x, i32 y, i32 notches) {
    // One message per notch, as the real back end sends them.
    for (i32 i = 0; i < (notches < 0 ? -notches : notches); i++)
        OSI_InputMouse(top, WM_MOUSEWHEEL, x, y, notches < 0 ? -120 : 120);
}

void HL_MenuCommand(OS_HWND wnd, u32 id) { OSI_InputMenuCommand(wnd, id); }
void HL_CloseBox(OS_HWND wnd) { OSI_InputCloseBox(wnd); }
void HL_WindowState(OS_HWND top, u32 sizeType) { OSI_InputWindowState(top, sizeType); }
void HL_FocusLost(OS_HWND top) { OSI_InputFocus(top, 0); }
void HL_FocusGained(OS_HWND top) { OSI_InputFocus(top, 1); }

int HL_PumpMessages(const std::vector<OS_HWND>& dialogs) {
    OS_MSG msg;
    // Peeking first keeps OS_GetMessage from being called on an empty queue. Messages posted by a
    // handler are seen by the next peek, so they are handled in this same call.
    while (OS_PeekMessage(&msg, PM_NOREMOVE)) {
        if (!OS_GetMessage(&msg)) return 0;
        bool taken = false;
        // The first dialog that accepts the message ends the search, so the order of the list
        // matters; zero handles are skipped.
        for (OS_HWND d : dialogs)
            if (d && OS_IsDialogMessage(d, &msg)) {
                taken = true;
                break;
            }
        // A message a dialog took has already been dispatched; doing it again would deliver it
        // twice.
        if (!taken) {
            OS_TranslateMessage(&msg);
            OS_DispatchMessage(&msg);
        }
    }
    return 1;
}

std::string HL_WindowText(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->text : std::string();
}

int HL_IsVisible(OS_HWND wnd) { return OS_IsWindowVisible(wnd); }
int HL_IsEnabled(OS_HWND wnd) { return OS_IsWindowEnabled(wnd); }

OS_RECT HL_WindowRect(OS_HWND wnd) {
    OS_RECT r{0, 0, 0, 0};
    OS_GetWindowRect(wnd, &r);
    return r;
}

OS_RECT HL_ChildRect(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->rect : OS_RECT{0, 0, 0, 0};
}

OS_HFONT HL_WindowFont(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->font : 0;
}

int HL_FontInfo(OS_HFONT font, std::string* face, i32* height, i32* weight) {
    return OSI_FontInfo(font, face, height, weight);
}

int HL_ImeOpen(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->imeOpen ? 1 : 0;
}

std::vector<OS_RECT> HL_ExcludedRects(OS_HDC dc) { return OSI_ExcludedRects(dc); }
OS_HCURSOR HL_CurrentCursor(void) { return OSI_CurrentCursor; }
int HL_CursorCounter(void) { return OSI_CursorCounter; }

int HL_CursorFrameCount(OS_HCURSOR cursor) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    auto it = OSI_Cursors.find(cursor);
    return it == OSI_Cursors.end() ? 0 : (int)it->second.frames.size();
}

static void CopyCursor(const OSI_Cursor& c, HL_CursorData* out) {
    // Emptied first because a caller may reuse the same object; the frames below are appended,
    // while sequence and rates are replaced whole.
    out->frames.clear();
    for (const OSI_CursorFrame& f : c.frames)
        out->frames.push_back(HL_CursorImage{f.width, f.height, f.hotX, f.hotY, f.pixels});
    out->sequence = c.sequence;
    out->rates = c.rates;
}

int HL_GetCursorData(OS_HCURSOR cursor, HL_CursorData* out) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    auto it = OSI_Cursors.find(cursor);
    // A null out counts as failure here, whereas HL_ParseCursorBytes accepts null as a request to
    // check the bytes only.
    if (it == OSI_Cursors.end() || !out) return 0;
    CopyCursor(it->second, out);
    return 1;
}

int HL_ParseCursorBytes(const u8* data, size_t size, HL_CursorData* out) {
    OSI_Cursor c;
    if (!OSI_ParseCursor(data, size, &c)) return 0;
    if (out) CopyCursor(c, out);
    return 1;
}

u32 HL_GlyphsRasterised(void) { return OSI_GlyphsRasterised; }

u32 HL_FreeTypeReference(OS_HFONT font, const char* text, i32 count) {
    std::string face;
    i32 height = 0, weight = 0;
    if (!text || !OSI_FontInfo(font, &face, &height, &weight)) return 0;
    // A negative count gives an empty array, and its size is passed on as the capacity.
    std::vector<u32> codes((size_t)(count > 0 ? count : 0));
    u32 n = OSI_GlyphCodes(text, count, codes.data(), (u32)codes.size());
    // Held across both realising the font and rasterising, as one unit; the character codes are
    // worked out before it is taken.
    std::lock_guard<std::mutex> g(OSI_GlyphLock());
    return OSI_RasteriseUncached(OSI_RealiseFont(face, height, weight), codes.data(), n);
}

// The test of wnd comes first so that a zero handle gives -1 even while OSI_MenuKeyWindow is zero
// itself.
int HL_MenuKeyItem(OS_HWND wnd) { return wnd && OSI_MenuKeyWindow == wnd ? OSI_MenuKeyItem.load() : -1; }
