// Presentation through the real back end: one full 640x480 frame from the
// back buffer (a bottom-up DIB section, as the program's) to the screen:
// the BitBlt into the window's picture, then the UI thread's frame that
// uploads it to the texture, draws and shows it.  Beside a memcpy of the
// same 1228800 bytes, reported as over_memcpy.
//
// It needs a display: run it as `xvfb-run -a build/bench/talvek_bench_present`
// (or on a desktop).  Without one the benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../bench_clock.h"
#include "platform/os_gdi.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_main.h"

namespace {

const i32 W = 640, H = 480;
bool Display = false;

OS_LRESULT Proc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    return OS_DefWindowProc(wnd, msg, wParam, lParam);
}

struct Window {
    OS_HWND wnd = 0;
    OS_HDC windowDc = 0, backDc = 0;
    OS_HBITMAP bitmap = 0;
    u32* bits = nullptr;
    bool Open() {
        OS_WNDCLASS wc = {};
        wc.className = "TalvekBenchPresent";
        wc.proc = Proc;
        OS_RegisterClass(&wc);
        OS_RECT rc = {0, 0, W, H};
        u32 style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        OS_AdjustWindowRect(&rc, style, 0);
        wnd = OS_CreateWindowEx(0, wc.className, "present", style, 0, 0, rc.right - rc.left, rc.bottom - rc.top, 0, 0,
                                nullptr);
        if (!wnd) return false;
        OS_ShowWindow(wnd, SW_SHOWNORMAL);
        // Let the window come up before anything is timed.
        for (u32 start = OS_timeGetTime(); OS_timeGetTime() - start < 300;) {
            OS_MSG m;
            while (OS_PeekMessage(&m, PM_REMOVE)) OS_DispatchMessage(&m);
            OS_Sleep(5);
        }
        windowDc = OS_GetDC(wnd);
        OS_BITMAPINFOHEADER h = {};
        h.biSize = 40;
        h.biWidth = W;
        h.biHeight = H;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biSizeImage = W * H * 4;
        void* p = nullptr;
        bitmap = OS_CreateDIBSection(windowDc, &h, DIB_RGB_COLORS, &p);
        bits = (u32*)p;
        backDc = OS_CreateCompatibleDC(windowDc);
        OS_SelectObject(backDc, bitmap);
        return bits != nullptr;
    }
    ~Window() {
        if (backDc) OS_DeleteDC(backDc);
        if (bitmap) OS_DeleteObject(bitmap);
        if (windowDc) OS_ReleaseDC(wnd, windowDc);
        if (wnd) OS_DestroyWindow(wnd);
    }
};

void BM_PresentFullFrame(benchmark::State& state) {
    if (!Display) {
        state.SkipWithError("no display: run it under xvfb-run");
        return;
    }
    Window w;
    if (!w.Open()) {
        state.SkipWithError("the window could not be made");
        return;
    }
    std::vector<u32> copy((size_t)W * H);
    double presentNs = 0, blitNs = 0, copyNs = 0;
    u32 frame = 0, drawn = 0;
    for (auto _ : state) {
        // A new picture each frame, made outside the timing.
        u32 v = 0xFF000000u | (frame++ * 0x010305u);
        for (u32 i = 0; i < (u32)(W * H); i += 64) w.bits[i] = v + i;
        double t0 = NowNs();
        OS_BitBlt(w.windowDc, 0, 0, W, H, w.backDc, 0, 0, SRCCOPY);
        double t1 = NowNs();
        drawn += (u32)SDLP_DrawNow();
        double t2 = NowNs();
        memcpy(copy.data(), w.bits, (size_t)W * H * 4);
        benchmark::ClobberMemory();
        double t3 = NowNs();
        presentNs += t2 - t0;
        blitNs += t1 - t0;
        copyNs += t3 - t2;
    }
    double n = (double)state.iterations();
    if (drawn != (u32)n) state.SkipWithError("a frame was not drawn");
    state.counters["present_us"] = presentNs / n / 1e3;
    state.counters["bitblt_us"] = blitNs / n / 1e3;
    state.counters["memcpy_us"] = copyNs / n / 1e3;
    state.counters["over_memcpy"] = presentNs / copyNs;
}
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Display = SDLP_Init("talvek_bench_present") != 0;
    if (!Display) fprintf(stderr, "talvek_bench_present: no display, the benchmark is skipped (run it under xvfb-run)\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Display) SDLP_Quit();
    return 0;
}
