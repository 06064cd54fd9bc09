// A full page of message text as the message window makes it: every cell
// rasterised into the coverage map (TextOutA and GetDIBits through the
// layer, which keeps each glyph it has drawn) and blended into the back
// buffer with its shadow over the tinted panels; beside FreeType alone
// rasterising the same characters, with the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "graphics/disp_message.h"
#include "platform/headless/os_headless.h"
#include "platform/os_gdi.h"
#include "script/sub_globals.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"

namespace {

// Three lines of the demo's layout: 26, 26 and 24 full-width characters
// (a page holds 156 half cells).
const char* const PageText =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というもの";

struct Window {
    std::vector<u32> back = std::vector<u32>(640 * 480, 0x00406080);
    std::vector<u8> coverage;
    bool ok = false;

    Window() {
        HL_Reset();
        SYS_ResetGlobals();
        SUB_ResetGlobals();
        DISP_ResetGlobals();
        // The demo's configuration: 3 lines of 26 characters at size 20.
        FILE* f = fopen(TALVEK_BUILD_DIR "/demo/DEMO0/TALVEK35.DAT", "rb");
        if (!f) return;
        std::vector<u8> dat(1 << 20);
        dat.resize(fread(dat.data(), 1, dat.size(), f));
        fclose(f);
        if (!SYS_ParseConfig(dat.data(), (u32)dat.size())) return;
        BackBuffer = back.data();
        coverage.resize(TextCoverageBytes);
        TextCoverage = coverage.data();
        // The glyph device as start-up makes it.
        GlyphDC = OS_CreateCompatibleDC(0);
        DISP_MakeGlyphBitmap();
        MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                    "ＭＳ ゴシック");
        WindowColor[0] = 0x10;
        WindowColor[1] = 0x20;
        WindowColor[2] = 0x40;
        WindowOpacity = 70;
        SUB_WindowColor();
        SUB_WindowLayout();
        // The page's cells: each line's characters, then its last full cell blank.
        const u8* p = (const u8*)PageText;
        u32 cell = 0;
        for (u32 line = 0; line < 3; line++) {
            for (u32 k = 0; k < (line < 2 ? 26u : 24u); k++, p += 2) {
                TextGlyphs[cell] = TextGlyphs[cell + 1] = {GLYPH_DOUBLE, 0x00FFFFFF, p[0], p[1]};
                cell += 2;
            }
            if (line < 2) {
                TextGlyphs[cell] = TextGlyphs[cell + 1] = {GLYPH_BLANK_FULL, 0, 0, 0};
                cell += 2;
            }
        }
        TextStart = 0;
        TextEnd = cell;
        ok = cell == CellsPerPage;
    }
    ~Window() {
        OS_DeleteObject(MessageFont);
        OS_DeleteObject(GlyphBitmap);
        OS_DeleteDC(GlyphDC);
        OS_VirtualFree(GlyphBitmapInfo);
        BackBuffer = nullptr;
        TextCoverage = nullptr;
        GlyphBitmapInfo = nullptr;
    }
    // One page: rasterised anew, then drawn whole with shadows.
    u32 DrawPage() {
        TextCellsDrawn = 0;
        DISP_TextRedrawGrid();
        DISP_DrawMessageText();
        return back[(480 - 390) * 640 + 70];
    }
};

void BM_MessagePageVsFreeType(benchmark::State& state) {
    Window w;
    if (!w.ok) {
        state.SkipWithError("no demo configuration in the build");
        return;
    }
    w.DrawPage();  // the characters have been seen once
    u32 seen = HL_GlyphsRasterised();
    double pageNs = 0, freetypeNs = 0;
    u32 sink = 0;
    i32 len = (i32)strlen(PageText);
    for (auto _ : state) {
        double t0 = NowNs();
        sink += w.DrawPage();
        double t1 = NowNs();
        sink += HL_FreeTypeReference(MessageFont, PageText, len);
        double t2 = NowNs();
        pageNs += t1 - t0;
        freetypeNs += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    if (HL_GlyphsRasterised() != seen) state.SkipWithError("a page rasterised a character twice");
    double glyphs = (double)(len / 2) * (double)state.iterations();
    state.counters["page_glyphs_per_s"] = glyphs / (pageNs * 1e-9);
    state.counters["freetype_glyphs_per_s"] = glyphs / (freetypeNs * 1e-9);
    state.counters["page_over_freetype"] = pageNs / freetypeNs;
}
BENCHMARK(BM_MessagePageVsFreeType);

}  // namespace
