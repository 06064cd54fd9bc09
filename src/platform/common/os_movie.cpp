// Movie windows: child windows that show a movie's frames.  The back end
// decodes; this part keeps which window plays what, copies the newest frame
// into the window's picture (scaled to the window) on the UI thread, and
// posts the end notification.
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"
#include "platform/os_movie.h"

namespace {

// One movie window's state: OS_MovieCreate adds it and WM_DESTROY removes it. While movie is null
// nothing is open, the size is 0 and playing is false; CloseMovie restores that state, so a window
// can open one movie after another.
struct MovieRec {
    OSB_Movie* movie = nullptr;
    OS_HWND parent = 0;
    u32 style = 0;
    i32 width = 0, height = 0;  // the movie's frame
    bool playing = false;       // played and not yet ended or stopped
};

// Only the UI thread touches the movie windows, but a window's procedure may
// run inside another call of this file.
std::recursive_mutex MovieLock;
std::map<OS_HWND, MovieRec> Movies;
// Scratch buffer for OSI_MoviePump, kept between calls and used under MovieLock.
std::vector<u32> FramePixels;

// Call with MovieLock held. The pointer stays good while other windows are added or removed, as
// map entries do not move, but ends with its own entry.
MovieRec* Find(OS_HWND wnd) {
    auto it = Movies.find(wnd);
    return it == Movies.end() ? nullptr : &it->second;
}

void CloseMovie(MovieRec& r) {
    if (r.movie) OSB_MovieClose(r.movie);
    r.movie = nullptr;
    r.playing = false;
    r.width = r.height = 0;
}

OS_LRESULT MovieProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY: {
            std::lock_guard<std::recursive_mutex> g(MovieLock);
            // The record has no destructor that closes the decoder, so this must come before the
            // erase.
            if (MovieRec* r = Find(wnd)) CloseMovie(*r);
            Movies.erase(wnd);
            return 0;
        }
        // The message's result is the reverse of the function's: 0 means playback started.
        case MCIWNDM_PLAYFROM: return OS_MoviePlayFrom(wnd, (u32)lParam) ? 0 : 1;
        default: return OS_DefWindowProc(wnd, msg, wParam, lParam);
    }
}

// Copies a frame into the window's picture, nearest pixel, stretched to the window.
void ShowFrame(OS_HWND wnd, const std::vector<u32>& px, i32 fw, i32 fh) {
    {
        // OSI_MoviePump already holds MovieLock here, so the order is MovieLock first, then
        // OSI_ModelLock.
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Image* img = OSI_WindowImage(wnd);
        if (!img || img->width <= 0 || img->height <= 0 || fw <= 0 || fh <= 0) return;
        for (i32 y = 0; y < img->height; y++) {
            // Since y is below the window's height, the row stays below fh: with 240 rows in a
            // 480-high window, y = 479 gives row 239. The 64-bit product cannot overflow.
            const u32* src = px.data() + (size_t)((i64)y * fh / img->height) * (size_t)fw;
            u32* dst = img->pixels.data() + (size_t)y * (size_t)img->width;
            // The alpha byte is forced to opaque, whatever the decoder left in it.
            for (i32 x = 0; x < img->width; x++) dst[x] = 0xFF000000u | src[(i64)x * fw / img->width];
        }
        img->dirtyTop = img->dirtyLeft = 0;
        img->dirtyBottom = img->height;
        img->dirtyRight = img->width;
        img->generation++;
    }
    OSB_Wake();
}

}  // namespace

OS_HWND OS_MovieCreate(OS_HWND parent, u32 style) {
    if (!OS_IsWindow(parent)) return 0;
    OS_WNDCLASS wc = {OSI_MOVIE_CLASS, MovieProc, 0, 0, nullptr};
    OS_RegisterClass(&wc);  // 0 once it is registered
    OS_RECT rc;
    OS_GetClientRect(parent, &rc);
    OS_HWND wnd = OS_CreateWindowEx(0, OSI_MOVIE_CLASS, "", style | WS_CHILD, 0, 0, rc.right, rc.bottom, parent, 0,
                                    nullptr);
    if (!wnd) return 0;
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec& r = Movies[wnd];
    r.parent = parent;
    r.style = style;
    return wnd;
}

int OS_MovieOpen(OS_HWND wnd, const char* path) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    if (!r || !path) return 0;
    // The old movie goes before the new path is checked, so a failed open leaves the window with
    // no movie.
    CloseMovie(*r);
    char native[4096];
    if (!OS_NativePath(path, native, sizeof native)) return 0;
    // Only a regular file: opening a FIFO or a device could block for ever.
    struct stat st;
    if (stat(native, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    i32 w = 0, h = 0;
    r->movie = OSB_MovieOpen(native, &w, &h);
    if (!r->movie) return 0;
    r->width = w;
    r->height = h;
    return 1;
}

int OS_MovieSourceRect(OS_HWND wnd, OS_RECT* rect) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    // The rectangle is the movie's own frame size, whatever zoom the window has.
    if (!r || !r->movie || !rect) return 0;
    *rect = {0, 0, r->width, r->height};
    return 1;
}

int OS_MovieSetZoom(OS_HWND wnd, u32 percent) {
    i32 w, h;
    OS_RECT at;
    {
        // The lock covers only the reading of the record and is released before the window calls
        // below.
        std::lock_guard<std::recursive_mutex> g(MovieLock);
        MovieRec* r = Find(wnd);
        if (!r || !r->movie || percent == 0 || percent > 10000) return 0;
        // Widened before multiplying; the division rounds down, so 150 percent of 321 gives 481.
        w = (i32)((i64)r->width * percent / 100);
        h = (i32)((i64)r->height * percent / 100);
    }
    OS_GetWindowRect(wnd, &at);
    // A child's position is given in its parent's client coordinates, so the screen corner is
    // converted back; the window keeps its place and only its size changes.
    OS_POINT p = {at.left, at.top};
    OS_ScreenToClient(OS_GetParent(wnd), &p);
    return OS_MoveWindow(wnd, p.x, p.y, w, h, 1);
}

int OS_MoviePlayFrom(OS_HWND wnd, u32 ms) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    if (!r || !r->movie) return 0;
    OSB_MoviePlayFrom(r->movie, ms);
    // Arms one end notification for this playback; playing again arms another.
    r->playing = true;
    return 1;
}

int OS_MovieStop(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    if (!r || !r->movie) return 0;
    OSB_MovieStop(r->movie);
    // Cleared so that a stop asked for by the program posts no end notification.
    r->playing = false;
    return 1;
}

int OS_MovieEnded(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    // Asks the decoder rather than the playing flag, which OSI_MoviePump clears as soon as it sees
    // the end.
    return r && r->movie && OSB_MovieEnded(r->movie) ? 1 : 0;
}

int OS_MovieClose(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(MovieLock);
    MovieRec* r = Find(wnd);
    if (!r) return 0;
    CloseMovie(*r);
    return 1;
}

void OSI_MoviePump(void) {
    std::unique_lock<std::recursive_mutex> g(MovieLock);
    if (Movies.empty()) return;
    struct Note {
        OS_HWND parent, wnd;
    };
    // Notifications are gathered during the walk and posted once MovieLock is released.
    std::vector<Note> notes;
    for (auto& [wnd, r] : Movies) {
        if (!r.movie) continue;
        i32 fw = 0, fh = 0;
        // ShowFrame indexes the buffer by the frame size without checking its length, so a frame
        // with fewer than fw * fh pixels is dropped here.
        if (OSB_MovieTakeFrame(r.movie, &FramePixels, &fw, &fh) &&
            (size_t)fw * (size_t)(fh > 0 ? fh : 0) <= FramePixels.size())
            ShowFrame(wnd, FramePixels, fw, fh);
        // Checked after the frame is taken, so a last frame is shown before its end is reported.
        // Clearing playing makes this happen once per playback, with or without
        // MCIWNDF_NOTIFYMODE.
        if (r.playing && OSB_MovieEnded(r.movie)) {
            r.playing = false;
            if (r.style & MCIWNDF_NOTIFYMODE) notes.push_back({r.parent, wnd});
        }
    }
    g.unlock();
    for (const Note& n : notes) OS_PostMessage(n.parent, MCIWNDM_NOTIFYMODE, (OS_WPARAM)n.wnd, MCI_MODE_STOP);
}
