// Named mutexes, probes, display modes, the screen saver, the browser and
// zeroed memory.
#include "platform/os_misc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/common/os_internal.h"

extern char** environ;

namespace {
std::mutex MutexLock;
std::map<OS_HMUTEX, int> MutexFds;  // handle -> lock file descriptor (-1: owns nothing)
OS_HMUTEX NextMutex = 1;
std::atomic<int> ScreenSaverOn{1};
}  // namespace

OS_HMUTEX OS_CreateMutex(const char* name) {
    const char* dir = getenv("XDG_RUNTIME_DIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/";
    for (const char* p = name; p && *p; p++) path.push_back((*p == '/' || *p == '\\') ? '_' : *p);
    path += ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        OS_SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    u32 error = ERROR_SUCCESS;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        fd = -1;
        error = ERROR_ALREADY_EXISTS;
    }
    std::lock_guard<std::mutex> g(MutexLock);
    OS_HMUTEX h = NextMutex++;
    MutexFds[h] = fd;
    OS_SetLastError(error);
    OSI_Log("CreateMutex(%s)=%s", name, error == ERROR_ALREADY_EXISTS ? "exists" : "new");
    return h;
}

void OS_CloseMutex(OS_HMUTEX m) {
    std::lock_guard<std::mutex> g(MutexLock);
    auto it = MutexFds.find(m);
    if (it == MutexFds.end()) return;
    if (it->second >= 0) close(it->second);  // closing releases the lock
    MutexFds.erase(it);
    OSI_Log("CloseMutex");
}

int OS_GetVersionEx(OS_OSVERSIONINFO* info) {
    if (!info) return 0;
    u32 size = info->size;
    memset(info, 0, sizeof *info);
    info->size = size;
    OSB_GetVersion(&info->majorVersion, &info->minorVersion);
    info->platformId = 2;
    return 1;
}

int OS_DxProbe(OS_DxQuestion q) {
    u32 v = OSB_DxVersion();
    switch (q) {
        case OS_DX_DDRAW_DLL:
        case OS_DX_DIRECTDRAWCREATE:
        case OS_DX_DDRAW_OBJECT: return v >= 0x100;
        case OS_DX_IDIRECTDRAW2: return v >= 0x200;
        case OS_DX_DINPUT_DLL:
        case OS_DX_DIRECTINPUTCREATE:
        case OS_DX_PRIMARY_SURFACE: return v >= 0x300;
        case OS_DX_SURFACE3: return v >= 0x500;
        case OS_DX_SURFACE4: return v >= 0x600;
        case OS_DX_DIRECTMUSIC: return v >= 0x601;
        case OS_DX_DIRECTDRAWCREATEEX: return v >= 0x700;
        case OS_DX_D3D8_DLL: return v >= 0x800;
        case OS_DX_DPNHPAST_DLL: return v >= 0x801;
    }
    return 0;
}

int OS_EnumDisplaySettings(u32 index, OS_DEVMODE* mode) {
    if (!mode) return 0;
    return OSB_EnumDisplayMode(index, mode);
}

int OS_ChangeDisplaySettings(const OS_DEVMODE* mode, u32) {
    OSI_Log("ChangeDisplaySettings(%s)", mode ? "mode" : "null");
    OSB_SetFullScreen(mode != nullptr);
    return DISP_CHANGE_SUCCESSFUL;
}

u32 OS_DesktopBitsPerPixel(void) { return OSB_DesktopBitsPerPixel(); }

void OS_SetScreenSaverActive(int active) {
    OSI_Log("ScreenSaver(%d)", active ? 1 : 0);
    ScreenSaverOn = active ? 1 : 0;
    OSB_SetScreenSaver(active);
}

int OS_ScreenSaverActive(void) { return ScreenSaverOn; }

int OS_ShellOpenUrl(const char* url) {
    if (!url || (strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0)) return 0;
    for (const char* p = url; *p; p++)
        if ((unsigned char)*p < 0x21 || *p == 0x7F) return 0;  // no spaces or control bytes
    OSI_Log("ShellOpenUrl(%s)", url);
    const char* argv[] = {"xdg-open", url, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return 0;
    // xdg-open hands the address to the browser and ends quickly; reap it so
    // no zombie stays behind.
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
    return 1;
}

void* OS_VirtualAlloc(size_t size) { return size ? calloc(1, size) : nullptr; }
void OS_VirtualFree(void* block) { free(block); }
