// The SDL back end (placeholder until the real one lands).
#include <SDL.h>

#include "platform/common/os_internal.h"

// Answers the layer's back-end calls with plain SDL timing and message-box calls and with fixed
// display and version values; pumping and waking have empty bodies, and a wait sleeps for its
// whole time-out.
void OSB_Pump(void) {}
void OSB_WaitEvent(u32 timeoutMs) { SDL_Delay(timeoutMs); }
void OSB_Wake(void) {}
int OSB_MessageBox(const char* textUtf8, const char* captionUtf8, u32) {
    SDL_ShowSimpleMessageBox(0, captionUtf8, textUtf8, nullptr);
    return IDOK;
}
u32 OSB_Time(void) { return SDL_GetTicks(); }
void OSB_Sleep(u32 ms) { SDL_Delay(ms); }
int OSB_EnumDisplayMode(u32 index, OS_DEVMODE* mode) {
    // One mode is listed, so index 1 already ends an enumeration.
    if (index > 0) return 0;
    *mode = OS_DEVMODE{640, 480, 32, 60};
    return 1;
}
u32 OSB_DesktopBitsPerPixel(void) { return 32; }
void OSB_SetFullScreen(int) {}
void OSB_SetScreenSaver(int) {}
void OSB_GetVersion(u32* major, u32* minor) {
    *major = 6;
    *minor = 1;
}
u32 OSB_DxVersion(void) { return 0x801; }
void OSB_ScreenSize(i32* w, i32* h) {
    *w = 1024;
    *h = 768;
}
