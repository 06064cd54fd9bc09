// A page of message text drawn glyph by glyph as the message window does it
// (TextOutA of one character into the 1-bit glyph bitmap, then GetDIBits of
// its rows), beside FreeType alone rasterising the same characters, with
// the ratio of the two.  The layer keeps each rasterised glyph, so once a
// page has been seen its characters cost a copy, not a rasterisation.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_gdi.h"

namespace {

double NowNs(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// Three lines of 26 full-width characters, the longest page of the demo's
// layout.
const char* const PageText =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。";

struct Device {
    OS_HDC dc;
    OS_HBITMAP bitmap;
    OS_HFONT font;
    u8 info[48] = {};
    std::vector<u8> bits;
    explicit Device(i32 size) {
        dc = OS_CreateCompatibleDC(0);
        OS_BITMAPINFOHEADER* hd = (OS_BITMAPINFOHEADER*)info;
        hd->biSize = 40;
        hd->biWidth = size;
        hd->biHeight = size;
        hd->biPlanes = 1;
        hd->biBitCount = 1;
        bitmap = OS_CreateDIBitmap(dc, hd);
        font = OS_CreateFont(size, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "ＭＳ ゴシック");
        OS_SelectObject(dc, bitmap);
        OS_SelectObject(dc, font);
        OS_SetBkColor(dc, 0);
        OS_SetTextColor(dc, 0xFFFFFF);
        bits.resize(52 * 8);
    }
    ~Device() {
        OS_DeleteDC(dc);
        OS_DeleteObject(bitmap);
        OS_DeleteObject(font);
    }
    u32 DrawPage(i32 size) {
        u32 sum = 0;
        for (const char* p = PageText; *p; p += 2) {
            OS_TextOutA(dc, 0, 0, p, 2);
            OS_GetDIBits(dc, bitmap, 0, (u32)size, bits.data(), (OS_BITMAPINFOHEADER*)info, DIB_RGB_COLORS);
            sum += bits[(size_t)size * 2];
        }
        return sum;
    }
};

void BM_GlyphPageVsFreeType(benchmark::State& state) {
    HL_Reset();
    i32 size = (i32)state.range(0);
    Device d(size);
    d.DrawPage(size);  // the page has been seen once
    double layerNs = 0, freetypeNs = 0;
    u32 sink = 0;
    i32 len = (i32)strlen(PageText);
    for (auto _ : state) {
        double t0 = NowNs();
        sink += d.DrawPage(size);
        double t1 = NowNs();
        sink += HL_FreeTypeReference(d.font, PageText, len);
        double t2 = NowNs();
        layerNs += t1 - t0;
        freetypeNs += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    double glyphs = (double)(len / 2) * (double)state.iterations();
    state.counters["layer_glyphs_per_s"] = glyphs / (layerNs * 1e-9);
    state.counters["freetype_glyphs_per_s"] = glyphs / (freetypeNs * 1e-9);
    state.counters["layer_over_freetype"] = layerNs / freetypeNs;
}
BENCHMARK(BM_GlyphPageVsFreeType)->Arg(32)->Arg(40)->Arg(52);

}  // namespace
