// The installer's application shell: the entry point, the main window and
// the dialog's painting and closing.
#include "updater/upd_main.h"

#include <cstring>

#include "platform/os_thread.h"

extern const OS_ResourceTable UPD_Resources;

int UPD_InitInstance(void* instance, const char* commandLine, int showCommand) {
    OS_RegisterResources(&UPD_Resources);
    UpdInstance = instance;

    // The own path is the text between the first two double quotes.  The
    // copy holds any path the system can open; a longer command line names
    // no file, since a cut path could name another one.
    UpdCommandLine[0] = 0;
    if (commandLine && strlen(commandLine) < sizeof UpdCommandLine) strcpy(UpdCommandLine, commandLine);
    char* quote = strchr(UpdCommandLine, '"');
    if (quote) {
        UpdOwnPath = quote + 1;
        char* end = strchr(UpdOwnPath, '"');
        if (end) *end = 0;
    } else {
        UpdOwnPath = UpdCommandLine + strlen(UpdCommandLine);
    }

    UpdInstanceMutex = OS_CreateMutex("Talvek_Update");
    if (OS_GetLastError() == ERROR_ALREADY_EXISTS) {
        OS_CloseMutex(UpdInstanceMutex);
        UpdInstanceMutex = 0;
        return 0;
    }
    OS_HMUTEX creating = OS_CreateMutex("Talvek_UpdateCreate");
    u32 createError = OS_GetLastError();
    OS_CloseMutex(creating);
    if (createError == ERROR_ALREADY_EXISTS) return 0;

    OS_WNDCLASS wc = {};
    wc.className = "Talvek_Update";
    wc.proc = UPD_MainWndProc;
    wc.icon = OS_LoadIcon("M_ICON");
    wc.cursor = OS_LoadCursor(IDC_ARROW);
    wc.menuName = "Talvek_Update";
    if (!OS_RegisterClass(&wc)) return 0;

    UpdMainWnd = OS_CreateWindowEx(0, "Talvek_Update", UpdTitle, UPD_MAIN_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                   0, 0, nullptr);
    if (!UpdMainWnd) return 0;
    // The dialog's initialisation reads the package and sets the caption.
    UpdDialog = OS_CreateDialogParam("main_menu", UpdMainWnd, UPD_DialogProc, 0);

    // The main window takes the dialog's size plus its frame, centred.
    OS_RECT rc;
    if (OS_GetWindowRect(UpdDialog, &rc)) {
        OS_AdjustWindowRect(&rc, UPD_MAIN_STYLE | WS_VISIBLE, 0);
        i32 w = rc.right - rc.left, h = rc.bottom - rc.top;
        i32 x = (OS_GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        i32 y = (OS_GetSystemMetrics(SM_CYSCREEN) - h) / 2;
        OS_SetWindowPos(UpdMainWnd, OS_HWND_TOP, x, y, w, h, SWP_NOZORDER);
    }
    OS_ShowWindow(UpdMainWnd, showCommand);
    return 1;
}

int UPD_MessageLoop(void) {
    // Dialog keyboard navigation is not used.
    OS_MSG msg;
    for (;;) {
        if (OS_PeekMessage(&msg, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return (int)msg.wParam;
            OS_TranslateMessage(&msg);
            OS_DispatchMessage(&msg);
        } else {
            OS_Sleep(1);
        }
    }
}

int UPD_WinMain(void* instance, void*, const char* commandLine, int showCommand) {
    if (!UPD_InitInstance(instance, commandLine, showCommand)) return 0;
    return UPD_MessageLoop();
}

OS_LRESULT UPD_MainWndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY: OS_PostQuitMessage(0); return 0;
        case WM_CLOSE:
            if (UpdRunning) return 0;  // the run ends the program itself
            OS_EndDialog(UpdDialog, 0);
            return OS_DefWindowProc(wnd, msg, wParam, lParam);
        default: return OS_DefWindowProc(wnd, msg, wParam, lParam);
    }
}

intptr_t UPD_DialogProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            UpdDialog = dlg;
            UPD_ReadHeader(dlg);
            return 1;
        case WM_PAINT: {
            OS_PAINTSTRUCT ps;
            OS_HDC dc = OS_BeginPaint(dlg, &ps);
            if (UpdPicture.Header)
                UPD_PicturePaint(dc, UpdPicture.Header, UpdPicture.Bits, &UpdPictureDest, &UpdPictureSource);
            OS_EndPaint(dlg, &ps);
            return 0;
        }
        case WM_COMMAND:
            if (UpdRunning) return 1;  // Esc and Enter too, while the buttons are off
            switch (OS_LOWORD(wParam)) {
                case UPD_IDC_RUN: UPD_InstallRun(dlg); break;
                case UPD_IDC_CANCEL: OS_SendMessage(dlg, WM_CLOSE, 0, 0); break;
                default: break;
            }
            return 1;
        case WM_CLOSE:
            if (UpdRunning) return 1;
            UPD_PictureFree(&UpdPicture);
            OS_DestroyWindow(UpdMainWnd);
            return 1;
        case WM_DESTROY:
            if (UpdPackageFile) {
                OS_FlushFileBuffers(UpdPackageFile);
                OS_CloseFile(UpdPackageFile);
                UpdPackageFile = nullptr;
            }
            return 0;
        default: return 0;
    }
}
