// SDL start-up and shutdown, the clock, sleeping, message boxes and what the
// program may ask about the display.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_main.h"

bool SDLB_WindowInit(void);
void SDLB_RefreshDisplays(void);

namespace {

const auto ProcessStart = std::chrono::steady_clock::now();
std::thread::id UiThread;

struct DisplayInfo {
    int w, h, bits, hz;
};
std::mutex DisplayLock;
std::vector<DisplayInfo> Displays;

// Bits per pixel as the program counts them: a 24-bit colour desktop
// stores 32 bits per pixel.
int BitsOf(u32 format) {
    int bytes = SDL_BYTESPERPIXEL(format);
    return bytes >= 3 ? 32 : bytes * 8;
}

}  // namespace

void SDLB_RefreshDisplays(void) {
    std::vector<DisplayInfo> found;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(i, &m) == 0) found.push_back(DisplayInfo{m.w, m.h, BitsOf(m.format), m.refresh_rate});
    }
    std::lock_guard<std::mutex> g(DisplayLock);
    Displays.swap(found);
}

bool SDLB_OnUiThread(void) { return std::this_thread::get_id() == UiThread; }

int SDLP_Init(const char* programName) {
    UiThread = std::this_thread::get_id();
    // The process ends on signals the ordinary way; the program decides on
    // the screen saver and on what a lost focus does in full screen.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Mesa's software rasterizer (no GPU, or Xvfb) spends more on waking its
    // many threads than on drawing our small frames; two keep it parallel
    // for the scaled full screen.  Hardware drivers ignore this.
    setenv("LP_NUM_THREADS", "2", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "%s: cannot open the display: %s\n", programName, SDL_GetError());
        return 0;
    }
    // SDL falls back to drivers that show nothing; only an explicit choice
    // (SDL_VIDEODRIVER) may take them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(asked && *asked)) {
        fprintf(stderr, "%s: cannot open the display (no X11 or Wayland display; DISPLAY is not set)\n", programName);
        SDL_Quit();
        return 0;
    }
    SDLB_RefreshDisplays();
    if (!SDLB_GraphicsInit()) {
        fprintf(stderr, "%s: cannot open an OpenGL window: %s\n", programName, SDL_GetError());
        SDL_Quit();
        return 0;
    }
    if (!SDLB_WindowInit()) {
        fprintf(stderr, "%s: cannot start the event queue: %s\n", programName, SDL_GetError());
        SDLB_GraphicsShutdown();
        SDL_Quit();
        return 0;
    }
    SDLB_Ready = 1;
    return 1;
}

void SDLP_Quit(void) {
    if (!SDLB_Ready) return;
    SDLB_Ready = 0;
    SDLB_CursorsShutdown();
    SDLB_GraphicsShutdown();
    if (SDLB_Window) SDL_DestroyWindow(SDLB_Window);
    SDLB_Window = nullptr;
    SDL_Quit();
}

u32 OSB_Time(void) {
    return (u32)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ProcessStart)
        .count();
}

void OSB_Sleep(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void OSB_LocalTime(OS_SYSTEMTIME* t) { OSI_SystemLocalTime(t); }

int OSB_MessageBox(const char* textUtf8, const char* captionUtf8, u32 type) {
    SDL_MessageBoxButtonData buttons[2];
    int n = 0;
    int escape;
    switch (type & 0xF) {
        case MB_YESNO:
            buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "はい"};
            buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "いいえ"};
            escape = IDNO;
            break;
        case MB_OKCANCEL:
            buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
            buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "キャンセル"};
            escape = IDCANCEL;
            break;
        default:
            buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
            escape = IDOK;
            break;
    }
    u32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (type & 0xF0) {
        case MB_ICONERROR: flags |= SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONWARNING: flags |= SDL_MESSAGEBOX_WARNING; break;
        default: flags |= SDL_MESSAGEBOX_INFORMATION; break;
    }
    // No parent window: the box opens its own connection and needs nothing
    // from the UI thread, which may be waiting for the caller's lock.
    SDL_MessageBoxData box;
    SDL_zero(box);
    box.flags = flags;
    box.window = nullptr;
    box.title = captionUtf8;
    box.message = textUtf8;
    box.numbuttons = n;
    box.buttons = buttons;
    int id = -1;
    if (SDL_ShowMessageBox(&box, &id) != 0) {
        // The text still reaches the player at a terminal; the box's default
        // answer is taken.  The desktop tests look for this line.
        fprintf(stderr, "message box not shown (%s): [%s] %s\n", SDL_GetError(), captionUtf8, textUtf8);
        return escape;
    }
    SDLB_CursorInvalidate();  // the box may have shown the system pointer
    return id < 0 ? escape : id;
}

int OSB_EnumDisplayMode(u32 index, OS_DEVMODE* mode) {
    // Each display offers 640x480 at its desktop depth (the desktop full
    // screen the program asks for) and its desktop mode.
    std::lock_guard<std::mutex> g(DisplayLock);
    std::vector<DisplayInfo> list = Displays;
    if (list.empty()) list.push_back(DisplayInfo{1024, 768, 32, 60});
    u32 display = index / 2;
    if (display >= list.size()) return 0;
    const DisplayInfo& d = list[display];
    u32 hz = d.hz > 0 ? (u32)d.hz : 60;
    if (index % 2 == 0)
        *mode = OS_DEVMODE{640, 480, (u32)d.bits, hz};
    else
        *mode = OS_DEVMODE{(u32)d.w, (u32)d.h, (u32)d.bits, hz};
    return 1;
}

u32 OSB_DesktopBitsPerPixel(void) {
    std::lock_guard<std::mutex> g(DisplayLock);
    return Displays.empty() ? 32 : (u32)Displays[0].bits;
}

void OSB_ScreenSize(i32* w, i32* h) {
    std::lock_guard<std::mutex> g(DisplayLock);
    *w = Displays.empty() ? 1024 : Displays[0].w;
    *h = Displays.empty() ? 768 : Displays[0].h;
}

void OSB_GetVersion(u32* major, u32* minor) {
    *major = 6;
    *minor = 1;
}

u32 OSB_DxVersion(void) { return 0x801; }
