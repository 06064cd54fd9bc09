// The pointer: the program's current cursor as SDL colour cursors, animated
// on the UI thread by its sequence and rates (in 1/60 s), shown or hidden by
// the ShowCursor counter.
#include <algorithm>
#include <map>

#include "platform/sdl/sdl_internal.h"

namespace {

// Turns the program's current cursor handle into SDL cursors and steps their animation.
// SDLB_UpdateCursor reads the handle and the counter, gets the shape from ShapeOf, picks the frame
// for the elapsed time and returns the milliseconds until the next step, or 0xFFFFFFFF when none
// is due. Shapes stay in a map between calls, while Current, Shown and Visible remember what SDL
// was last given, so unchanged state causes no SDL call unless SDLB_CursorInvalidate asked for
// one.
struct Shape {
    std::vector<SDL_Cursor*> frames;  // null where a frame could not be made
    std::vector<u32> sequence, rates;
    SDL_Cursor* system = nullptr;
};

std::map<OS_HCURSOR, Shape> Shapes;
// Differs from 0, so even a first update without a cursor counts as a change and sets the
// visibility.
OS_HCURSOR Current = 0xFFFFFFFFu;
SDL_Cursor* Shown = nullptr;
int Visible = -1;
u32 StartMs = 0;
std::atomic<bool> Invalid{true};

SDL_Cursor* SystemCursor(OS_HCURSOR h) {
    SDL_SystemCursor id = h == 2 ? SDL_SYSTEM_CURSOR_IBEAM : h == 3 ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW;
    return SDL_CreateSystemCursor(id);
}

SDL_Cursor* MakeCursor(const OSI_CursorFrame& f) {
    // SDL reads width * height pixels straight from the vector, so a frame whose pixel count
    // disagrees is refused here.
    if (f.width <= 0 || f.height <= 0 || f.pixels.size() != (size_t)f.width * f.height) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom((void*)f.pixels.data(), f.width, f.height, 32, f.width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(s, f.hotX, f.hotY);
    SDL_FreeSurface(s);
    return c;
}

void FreeShape(Shape& s) {
    for (SDL_Cursor* c : s.frames)
        if (c) SDL_FreeCursor(c);
    if (s.system) SDL_FreeCursor(s.system);
    s = Shape();
}

// The shape of a cursor handle, made on first use.
Shape* ShapeOf(OS_HCURSOR h) {
    auto it = Shapes.find(h);
    if (it != Shapes.end()) return &it->second;
    Shape s;
    if (h >= 1 && h <= 3) {
        s.system = SystemCursor(h);
    } else {
        OSI_Cursor copy;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            auto c = OSI_Cursors.find(h);
            if (c == OSI_Cursors.end()) return nullptr;
            copy = c->second;
        }
        for (const OSI_CursorFrame& f : copy.frames) s.frames.push_back(MakeCursor(f));
        s.sequence = copy.sequence;
        s.rates = copy.rates;
        if (s.sequence.empty())
            for (u32 i = 0; i < s.frames.size(); i++) s.sequence.push_back(i);
        s.rates.resize(s.sequence.size(), 0);
        // Cursors the program has destroyed are not needed any more.
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        for (auto i = Shapes.begin(); i != Shapes.end();) {
            if (i->first > 3 && !OSI_Cursors.count(i->first) && i->second.frames.size()) {
                // Shown has to be forgotten before its cursor is freed; a later cursor at the same
                // address would otherwise pass for the one already set.
                if (Shown && std::find(i->second.frames.begin(), i->second.frames.end(), Shown) != i->second.frames.end())
                    Shown = nullptr;
                FreeShape(i->second);
                i = Shapes.erase(i);
            } else {
                ++i;
            }
        }
    }
    return &(Shapes[h] = s);
}

}  // namespace

void SDLB_CursorInvalidate(void) { Invalid = true; }

// The cursor handle last put on the pointer.
u32 SDLB_ShownCursorHandle(void) { return Current; }

u32 SDLB_UpdateCursor(u32 now) {
    OS_HCURSOR h = OSI_CurrentCursor;
    int visible = OSI_CursorCounter >= 0 && h != 0 ? 1 : 0;
    if (h != Current) {
        Current = h;
        StartMs = now;
        Invalid = true;
    }
    u32 next = 0xFFFFFFFFu;
    SDL_Cursor* want = nullptr;
    if (Shape* s = h ? ShapeOf(h) : nullptr) {
        if (s->system) {
            want = s->system;
        } else if (!s->sequence.empty()) {
            // Step durations in 1/60 s; a step of 0 lasts one jiffy.
            u64 total = 0;
            for (u32 r : s->rates) total += r ? r : 1;
            size_t step = 0;
            if (s->sequence.size() > 1) {
                // The unsigned difference stays right when the millisecond clock wraps.
                u64 elapsed = (u64)(u32)(now - StartMs);
                u64 j = elapsed * 60 / 1000;  // jiffies since the cursor was set
                u64 t = j % total, acc = 0;
                for (step = 0; step + 1 < s->rates.size(); step++) {
                    u64 r = s->rates[step] ? s->rates[step] : 1;
                    if (t < acc + r) break;
                    acc += r;
                }
                u64 r = s->rates[step] ? s->rates[step] : 1;
                // The end of the step is rounded up to a whole millisecond, so the next call falls
                // inside the next step. With two steps of 10 jiffies and 250 ms elapsed, j is 15
                // and the second step runs; it ends at jiffy 20, which gives 334 ms, and the
                // result is 84.
                u64 endMs = ((j - t + acc + r) * 1000 + 59) / 60;
                next = endMs > elapsed ? (u32)(endMs - elapsed) : 1;
            }
            u32 frame = s->sequence[step];
            if (frame < s->frames.size()) want = s->frames[frame];
        }
    }
    if (!want) visible = 0;
    if (want && (want != Shown || Invalid)) {
        SDL_SetCursor(want);
        Shown = want;
    }
    if (visible != Visible || Invalid) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        Visible = visible;
    }
    Invalid = false;
    return next;
}

void SDLB_CursorsShutdown(void) {
    for (auto& [h, s] : Shapes) FreeShape(s);
    Shapes.clear();
    Shown = nullptr;
}
