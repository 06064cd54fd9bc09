// The headless movie decoder: a movie plays on the test clock.  A movie file
// here is one text line, "HLMOVIE width height durationMs [0xRRGGBB]"; its
// frame is that one colour (black by default).  Any other file cannot be
// played, like a file no decoder takes.
#include <cstdio>
#include <cstring>

#include "platform/common/os_internal.h"

struct OSB_Movie {
    i32 width = 0, height = 0;
    u32 durationMs = 0;
    u32 color = 0;
    bool playing = false, ended = false, frameDue = false;
    u32 startMs = 0, fromMs = 0;  // clock and movie position when it was last played
};

OSB_Movie* OSB_MovieOpen(const char* nativePath, i32* width, i32* height) {
    FILE* f = fopen(nativePath, "rb");
    if (!f) return nullptr;
    char line[128] = {};
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    int w = 0, h = 0;
    unsigned ms = 0, color = 0;
    int got = sscanf(line, "HLMOVIE %d %d %u %x", &w, &h, &ms, &color);
    if (got < 3 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    OSB_Movie* m = new OSB_Movie;
    m->width = w;
    m->height = h;
    m->durationMs = ms;
    m->color = got >= 4 ? color : 0;
    *width = w;
    *height = h;
    return m;
}

void OSB_MoviePlayFrom(OSB_Movie* m, u32 ms) {
    m->playing = true;
    m->ended = false;
    m->frameDue = true;
    m->startMs = OSB_Time();
    m->fromMs = ms;
}

void OSB_MovieStop(OSB_Movie* m) {
    if (m->playing) m->fromMs += OSB_Time() - m->startMs;
    m->playing = false;
}

int OSB_MovieEnded(OSB_Movie* m) {
    if (m->playing && (u64)m->fromMs + (OSB_Time() - m->startMs) >= m->durationMs) {
        m->playing = false;
        m->ended = true;
    }
    return m->ended ? 1 : 0;
}

int OSB_MovieTakeFrame(OSB_Movie* m, std::vector<u32>* pixels, i32* width, i32* height) {
    if (!m->frameDue) return 0;
    m->frameDue = false;
    pixels->assign((size_t)m->width * (size_t)m->height, 0xFF000000u | m->color);
    *width = m->width;
    *height = m->height;
    return 1;
}

void OSB_MovieClose(OSB_Movie* m) { delete m; }
