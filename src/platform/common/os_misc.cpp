// Named mutexes, probes, display modes, the screen saver, the browser and
// zeroed memory.
#include "platform/os_misc.h"

#include <fcntl.h>
#include <spawn.h>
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
// A named mutex is an exclusive POSIX record lock on its lock file.  Such a
// lock belongs to the process: a forked child (SDL shows message boxes from
// one) does not hold it, and it ends with the process.  Closing any
// descriptor of the file drops the process's lock, so each lock file is
// opened once per process and the handles of a name held here own nothing.
struct MutexRec {
    std::string path;
    int fd;  // -1: owns nothing
};
std::mutex MutexLock;
std::map<OS_HMUTEX, MutexRec> Mutexes;
OS_HMUTEX NextMutex = 1;
std::atomic<int> ScreenSaverOn{1};

bool HeldHere(const std::string& path) {
    for (const auto& m : Mutexes)
        if (m.second.fd >= 0 && m.second.path == path) return true;
    return false;
}
}  // namespace

OS_HMUTEX OS_CreateMutex(const char* name) {
    const char* dir = getenv("XDG_RUNTIME_DIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/";
    for (const char* p = name; p && *p; p++) path.push_back((*p == '/' || *p == '\\') ? '_' : *p);
    path += ".lock";
    std::lock_guard<std::mutex> g(MutexLock);
    int fd = -1;
    u32 error = ERROR_ALREADY_EXISTS;
    if (!HeldHere(path)) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            OS_SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_SETLK, &lock) == 0) {
            error = ERROR_SUCCESS;
        } else {
            close(fd);  // this process held no lock on the file
            fd = -1;
        }
    }
    OS_HMUTEX h = NextMutex++;
    Mutexes[h] = MutexRec{path, fd};
    OS_SetLastError(error);
    OSI_Log("CreateMutex(%s)=%s", name, error == ERROR_ALREADY_EXISTS ? "exists" : "new");
    return h;
}

void OS_CloseMutex(OS_HMUTEX m) {
    std::lock_guard<std::mutex> g(MutexLock);
    auto it = Mutexes.find(m);
    if (it == Mutexes.end()) return;
    if (it->second.fd >= 0) close(it->second.fd);  // closing releases the lock
    Mutexes.erase(it);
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

void OSI_ResetMisc(void) { ScreenSaverOn = 1; }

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
