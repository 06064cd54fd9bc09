// A window of the real back end with the program's kind of menu bar and
// text box, printing every input message its procedure gets, one line each,
// for the desktop tests of keys, clicks and the menu bar.  Its loop sleeps
// 40 ms whenever the queue is empty, so input arrives faster than it looks.
//
//   KEYDOWN vk repeat | KEYUP vk | SYSKEYDOWN vk | SYSKEYUP vk   (hex vk)
//   LDOWN x y | LUP x y | RDOWN x y | RUP x y | WHEEL delta
//   COMMAND id code | MENUSELECT id flags | SETFOCUS | KILLFOCUS | TEXT utf8
//
// Menu: 終了(&X) 11, ﾀｲﾄﾙ(&T) 12 (greyed), 早送り(&G) 14, 入力(&I) 17 opens
// the text box (control 0x1C4, its input method opened on EN_SETFOCUS as the
// program does), 閉じる(&C) 18 closes it.
#include <cstdio>

#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_main.h"

namespace {

const OS_MenuItemTemplate Items[] = {
    {11, "終了(&X)"}, {12, "ﾀｲﾄﾙ(&T)"}, {14, "早送り(&G)"}, {17, "入力(&I)"}, {18, "閉じる(&C)"},
};
const OS_MenuTemplate Menus[] = {{"PROBE", 5, Items}};
const OS_ResourceTable Resources = {nullptr, 0, Menus, 1, nullptr, 0};

OS_HWND Main = 0, Box = 0;

void Line(const char* fmt, unsigned a = 0, int b = 0) {
    printf(fmt, a, b);
    putchar('\n');
    fflush(stdout);
}

void SetIme(OS_HWND wnd, int open) {
    OS_HIMC imc = OS_ImmGetContext(wnd);
    OS_ImmSetOpenStatus(imc, open);
    OS_ImmReleaseContext(wnd, imc);
}

OS_LRESULT Proc(OS_HWND wnd, u32 msg, OS_WPARAM wp, OS_LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN: Line("KEYDOWN %02X %d", (unsigned)wp, (lp >> 30) & 1 ? 1 : 0); return 0;
        case WM_KEYUP: Line("KEYUP %02X", (unsigned)wp); return 0;
        case WM_SYSKEYDOWN: Line("SYSKEYDOWN %02X", (unsigned)wp); return 0;
        case WM_SYSKEYUP: Line("SYSKEYUP %02X", (unsigned)wp); return 0;
        case WM_LBUTTONDOWN: Line("LDOWN %u %d", (unsigned)OS_GET_X_LPARAM(lp), OS_GET_Y_LPARAM(lp)); return 0;
        case WM_LBUTTONUP: Line("LUP %u %d", (unsigned)OS_GET_X_LPARAM(lp), OS_GET_Y_LPARAM(lp)); return 0;
        case WM_RBUTTONDOWN: Line("RDOWN %u %d", (unsigned)OS_GET_X_LPARAM(lp), OS_GET_Y_LPARAM(lp)); return 0;
        case WM_RBUTTONUP: Line("RUP %u %d", (unsigned)OS_GET_X_LPARAM(lp), OS_GET_Y_LPARAM(lp)); return 0;
        case WM_MOUSEWHEEL: Line("WHEEL %u %d", 0, (int)(i16)OS_HIWORD(wp)); return 0;
        case WM_MENUSELECT: Line("MENUSELECT %u %d", OS_LOWORD(wp), OS_HIWORD(wp)); return 0;
        case WM_SETFOCUS: Line("SETFOCUS"); return 0;
        case WM_KILLFOCUS: Line("KILLFOCUS"); return 0;
        case WM_COMMAND: {
            u32 id = OS_LOWORD(wp), code = OS_HIWORD(wp);
            Line("COMMAND %u %d", id, (int)code);
            if (id == 0x1C4 && code == EN_SETFOCUS) SetIme((OS_HWND)lp, 1);
            if (id == 0x1C4 && code == EN_KILLFOCUS) SetIme((OS_HWND)lp, 0);
            if (id == 0x1C4 && code == EN_CHANGE) {
                char cp[256], utf8[512];
                OS_GetWindowText((OS_HWND)lp, cp, sizeof cp);
                if (OS_Cp932ToUtf8(cp, utf8, sizeof utf8) >= 0) printf("TEXT %s\n", utf8);
                fflush(stdout);
            }
            if (id == 11) OS_DestroyWindow(Main);
            if (id == 17 && !Box) {
                Box = OS_CreateWindowEx(0, "EDIT", "", WS_CHILD, 100, 100, 200, 24, Main, 0x1C4, nullptr);
                OS_SendMessage(Box, EM_LIMITTEXT, 79, 0);
                OS_ShowWindow(Box, SW_SHOWNORMAL);
                OS_SetFocus(Box);
            }
            if (id == 18 && Box) {
                SetIme(Box, 0);
                OS_DestroyWindow(Box);
                Box = 0;
                OS_SetFocus(Main);
            }
            return 0;
        }
        case WM_CLOSE: OS_DestroyWindow(wnd); return 0;
        case WM_DESTROY: OS_PostQuitMessage(0); return 0;
        default: return OS_DefWindowProc(wnd, msg, wp, lp);
    }
}

}  // namespace

int main(int, char**) {
    if (!SDLP_Init("input-probe")) return 1;
    OS_RegisterResources(&Resources);
    OS_WNDCLASS wc{"Probe", Proc, 0, 0, "PROBE"};
    OS_RegisterClass(&wc);
    u32 style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    OS_RECT rc{0, 0, 640, 480};
    OS_AdjustWindowRect(&rc, style, 1);
    Main = OS_CreateWindowEx(0, "Probe", "input probe", style, 0, 0, rc.right - rc.left, rc.bottom - rc.top, 0, 0,
                             nullptr);
    OS_EnableMenuItem(OS_GetMenu(Main), 12, MF_GRAYED);
    OS_DrawMenuBar(Main);
    OS_ShowWindow(Main, SW_SHOWNORMAL);
    Line("READY");
    OS_MSG msg;
    for (;;) {
        if (!OS_PeekMessage(&msg, PM_NOREMOVE)) {
            OS_Sleep(40);
            continue;
        }
        if (!OS_GetMessage(&msg)) break;
        OS_TranslateMessage(&msg);
        OS_DispatchMessage(&msg);
    }
    SDLP_Quit();
    return 0;
}
