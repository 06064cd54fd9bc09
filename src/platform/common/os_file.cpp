// Files and folders by CP932 path, resolved case-insensitively.
#include "platform/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/os_internal.h"

// Gives the program Windows-style file, folder and search calls on top of Linux system calls. A
// CP932 path is first turned into the native spelling found on disk, with a check for links below
// registered folders, and the result goes to the system call. Calls that replace a file build the
// new content under a temporary name beside the target and rename it over, so readers of the
// target see old or new content, not a mixture. Changes to the disk first ask a test hook, which
// can make them fail with a chosen errno. File and search handles are heap records owned by the
// caller until the matching close call; the link-free folder list is shared under a lock.
struct OS_FileRec {
    int fd = -1;
    std::string path;  // native, for the change seam
};

// Null outside tests. A hook gets the operation code and the native path, and returns 0 to let the
// change go ahead or an errno value to make it fail. It is atomic because a test may set it while
// other threads use files.
std::atomic<int (*)(u32 op, const char* nativePath)> OSI_FileFault{nullptr};

// True (errno set) when the test seam makes this change fail.
static bool Faulted(u32 op, const std::string& nativePath) {
    // Loaded once into a local, so the pointer tested is the pointer called even if the hook is
    // cleared in between.
    int (*hook)(u32, const char*) = OSI_FileFault.load();
    int e = hook ? hook(op, nativePath.c_str()) : 0;
    if (e) errno = e;
    return e != 0;
}

// State of one running search. NextEntry joins folder and entry name directly, which is why the
// final '/' must be there.
struct OS_FindRec {
    DIR* dir = nullptr;
    std::string folder;  // native, with a final '/'
};

// ---- names ---------------------------------------------------------------------------

// '\' becomes '/' unless it is the trail byte of a double-byte character.
static std::string SlashesOf(const char* path) {
    // The byte 0x5C is '\' on its own but can also end a double-byte character: in 0x83 0x5C it
    // belongs to the character and must stay. Copying both bytes and stepping over the second
    // keeps the walk aligned on characters.
    std::string s;
    for (const u8* p = (const u8*)path; *p; p++) {
        if (OS_IsLeadByte(*p) && p[1]) {
            s.push_back((char)p[0]);
            s.push_back((char)p[1]);
            p++;
        } else {
            s.push_back(*p == '\\' ? '/' : (char)*p);
        }
    }
    return s;
}

// Folds A to Z only and leaves bytes from 0x80 up alone, so it can compare UTF-8 names byte by
// byte without a locale.
static bool AsciiCaseEqual(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    // At least one string has ended here; they are equal only if both have, so "map" does not
    // match "map1".
    return *a == *b;
}

int OS_SameNameAnyCase(const char* a, const char* b) { return a && b && AsciiCaseEqual(a, b) ? 1 : 0; }

// Maps errno to the Windows codes callers test for. Values without a case of their own, such as
// ENOSPC or EIO, also come out as ERROR_ACCESS_DENIED.
static int ErrnoToError(int e) {
    switch (e) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        default: return ERROR_ACCESS_DENIED;
    }
}

// Resolves a CP932 path to a native path: converts, and for every component
// that does not exist with its own spelling takes the first entry of its
// folder that matches it without regard to ASCII case.  Components that match
// nothing are kept (a file about to be created).
static bool ResolveCase(const char* path, std::string* out) {
    if (!path || !*path) {
        OS_SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::string slashed = SlashesOf(path);
    // One CP932 byte can become three UTF-8 bytes (half-width katakana), so three times the length
    // plus some slack holds the result.
    std::vector<char> utf8(slashed.size() * 3 + 16);
    if (OS_Cp932ToUtf8(slashed.c_str(), utf8.data(), (u32)utf8.size()) < 0) {
        OS_SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::string s = utf8.data();
    std::string result;
    size_t pos = 0;
    if (!s.empty() && s[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool missing = false;  // once a folder is missing, nothing below can match
    // Builds the result one component at a time, each looked up in the folder resolved so far.
    // With "data/map.bin" on disk, "DATA\Map.bin" first becomes "data", then "data/map.bin". Empty
    // components are dropped, so doubled separators collapse into one, while a single final '/' is
    // kept.
    while (pos <= s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        std::string comp = s.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty()) {
            if (next == s.size()) break;
            continue;
        }
        std::string candidate = result + comp;
        struct stat st;
        // An entry with the exact spelling wins before the folder is searched. lstat rather than
        // stat makes a link whose target is gone still count as existing.
        if (!missing && comp != "." && comp != ".." && lstat(candidate.c_str(), &st) != 0) {
            // An empty result means the first component of a relative path, which is looked up in
            // the current folder.
            std::string folder = result.empty() ? "." : result;
            DIR* d = opendir(folder.c_str());
            bool found = false;
            if (d) {
                while (struct dirent* e = readdir(d)) {
                    if (AsciiCaseEqual(e->d_name, comp.c_str())) {
                        candidate = result + e->d_name;
                        found = true;
                        break;
                    }
                }
                closedir(d);
            }
            if (!found) missing = true;
        }
        result = candidate;
        if (next < s.size()) result += "/";
        if (next == s.size()) break;
    }
    if (result.empty()) result = ".";
    *out = result;
    return true;
}

// ---- folders without links ---------------------------------------------------------------

static std::mutex LinkFreeLock;
// Guarded by LinkFreeLock and limited to 8 entries by OS_AddLinkFreeFolder.
static std::vector<std::string> LinkFreeFolders;  // native, without a final '/'

// Where the components below the link-free folder holding `native` start,
// or 0 when no such folder holds it.
static size_t LinkFreeStart(const std::string& native) {
    // The deepest matching folder decides. For "/data/save" (10 characters) and "/data/save/a.dat"
    // the start is 11, the index of "a.dat". The folder itself also gives 11, past its own end, so
    // it counts as link-free with nothing left to check.
    std::lock_guard<std::mutex> g(LinkFreeLock);
    size_t start = 0;
    for (const std::string& f : LinkFreeFolders) {
        if (f == "/") {
            // The root needs its own case: it already ends in '/', so the general rule of length
            // plus one would give 2 instead of 1.
            if (native[0] == '/' && start < 1) start = 1;
            continue;
        }
        if (native.compare(0, f.size(), f) != 0) continue;
        // The prefix must end at a separator, or "/data/saver" would be taken as lying in
        // "/data/save".
        if (native.size() > f.size() && native[f.size()] != '/') continue;
        if (f.size() + 1 > start) start = f.size() + 1;
    }
    return start;
}

// Resolves a path as ResolveCase does and, below a link-free folder, refuses
// a path with a link on its way; *linkFree tells that the path lies there.
static bool Resolve(const char* path, std::string* out, bool* linkFree = nullptr) {
    if (linkFree) *linkFree = false;
    if (!ResolveCase(path, out)) return false;
    const std::string& s = *out;
    size_t pos = LinkFreeStart(s);
    if (pos == 0) return true;
    if (linkFree) *linkFree = true;
    // Tests each longer prefix in turn, so a linked folder in the middle is refused as well as a
    // link at the end. Components above the registered folder are not tested.
    while (pos < s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        if (next > pos) {
            struct stat st;
            // A missing entry is no failure here: the caller may be about to create it, and its
            // own system call reports the error otherwise.
            if (lstat(s.substr(0, next).c_str(), &st) != 0) break;  // nothing below a missing entry exists
            if (S_ISLNK(st.st_mode)) {
                OS_SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
        }
        pos = next + 1;
    }
    return true;
}

// Uses ResolveCase and not Resolve, so the folder itself may be reached through a link; the ban
// starts below it. Returns 0 when the path does not convert or 8 folders are already held. Final
// slashes are cut off because LinkFreeStart expects the separator right after the stored name.
int OS_AddLinkFreeFolder(const char* folder) {
    std::string native;
    if (!ResolveCase(folder, &native)) return 0;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    std::lock_guard<std::mutex> g(LinkFreeLock);
    if (LinkFreeFolders.size() >= 8) return 0;
    LinkFreeFolders.push_back(native);
    return 1;
}

void OS_ClearLinkFreeFolders(void) {
    std::lock_guard<std::mutex> g(LinkFreeLock);
    LinkFreeFolders.clear();
}

// outSize must leave room for the terminating zero. When the name does not fit, the result is 0
// and out is left untouched.
int OS_NativePath(const char* path, char* out, u32 outSize) {
    std::string native;
    if (!Resolve(path, &native) || native.size() + 1 > outSize) return 0;
    memcpy(out, native.c_str(), native.size() + 1);
    return 1;
}

// Accepts a relative CP932 name whose ".." components never climb above its start. It judges the
// text alone and does not look at the disk.
int OS_IsSafeRelativeName(const char* name) {
    if (!name || !*name) return 0;
    const u8* p = (const u8*)name;
    if (p[0] == '\\' || p[0] == '/') return 0;                    // absolute
    if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':') return 0;  // drive
    // Folders entered minus folders left. "a\..\b" goes 1, 0, 1 and passes; "a\..\..\b" goes 1, 0,
    // -1 and is refused at the second "..", even though a later component would bring the count
    // back up.
    int depth = 0;
    const u8* comp = p;
    for (;; p++) {
        bool end = *p == 0;
        bool sep = !end && (*p == '\\' || *p == '/');
        // The end of the string closes a component just as a separator does, so a final ".." is
        // counted too. Empty components change nothing.
        if (end || sep) {
            size_t len = (size_t)(p - comp);
            if (len == 2 && comp[0] == '.' && comp[1] == '.') {
                if (--depth < 0) return 0;
            } else if (len == 1 && comp[0] == '.') {
                // stays
            } else if (len > 0) {
                depth++;
            }
            if (end) break;
            comp = p + 1;
            continue;
        }
        // The colon is refused anywhere in the name, not only after a drive letter.
        if (*p < 0x20 || *p == 0x7F || *p == ':') return 0;
        if (OS_IsLeadByte(*p)) {
            // A lead byte at the very end finds the terminating zero as its trail byte, which is
            // outside both ranges, so a cut character is refused before p moves past the end. A
            // trail byte of 0x5C is in range and is skipped here, so it is not taken for a
            // separator.
            u8 t = p[1];
            if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) return 0;
            p++;
        } else if (*p == 0x80 || *p == 0xA0 || *p >= 0xFD) {
            return 0;
        }
    }
    // The name must convert as well.
    std::vector<char> utf8(strlen(name) * 3 + 4);
    return OS_Cp932ToUtf8(name, utf8.data(), (u32)utf8.size()) >= 0 ? 1 : 0;
}

// ---- files ----------------------------------------------------------------------------

OS_HFILE OS_CreateFile(const char* path, u32 access, u32 disposition) {
    std::string native;
    bool linkFree = false;
    // The error code is already set by Resolve when it fails.
    if (!Resolve(path, &native, &linkFree)) return nullptr;
    // O_NOFOLLOW covers a link put in the last place after Resolve has looked; open then fails
    // with ELOOP, which maps to the same access error that Resolve gives.
    int flags = O_CLOEXEC | (linkFree ? O_NOFOLLOW : 0);
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // CREATE_NEW relies on O_EXCL, so the test for an existing file and the creation are one step.
    // An unknown disposition is treated as OPEN_EXISTING.
    switch (disposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        case OPEN_EXISTING:
        default: break;
    }
    // Folders and other non-regular entries are not files.
    struct stat st;
    // Checked before open because opening a pipe could block and a folder can be opened for
    // reading. A missing entry passes, leaving open to create it or report it. Outside link-free
    // folders stat follows links, so a link to a regular file is accepted.
    if ((linkFree ? lstat(native.c_str(), &st) : stat(native.c_str(), &st)) == 0 && !S_ISREG(st.st_mode)) {
        OS_SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Asked for each open with write access, even one that creates nothing.
    if ((access & GENERIC_WRITE) && Faulted(OSI_FOP_CREATE, native)) {
        OS_SetLastError((u32)ErrnoToError(errno));
        return nullptr;
    }
    int fd = open(native.c_str(), flags, 0644);
    if (fd < 0) {
        OS_SetLastError((u32)ErrnoToError(errno));
        return nullptr;
    }
    OS_FileRec* f = new OS_FileRec;
    f->fd = fd;
    f->path = native;
    OS_SetLastError(ERROR_SUCCESS);
    return f;
}

// The record takes over the descriptor, and OS_CloseFile will close it. The path serves only as
// the name given to the test hook and may be null.
OS_HFILE OS_FileFromDescriptor(int fd, const char* nativePath) {
    if (fd < 0) return nullptr;
    OS_FileRec* f = new OS_FileRec;
    f->fd = fd;
    f->path = nativePath ? nativePath : "";
    return f;
}

// Makes "<base>.tmp-XXXXXX" (base native) exclusively and without following
// a link, for reading and writing.  Returns the descriptor (its name in
// *made), or -1 with errno set.
static int CreateExclusive(const std::string& base, std::string* made) {
    static const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static std::atomic<u32> Counter{0};
    // A new name is drawn only when the last one was taken. Other errors end the loop at once,
    // since another name would not cure them; after 100 taken names the caller sees EEXIST.
    for (int attempt = 0; attempt < 100; attempt++) {
        u8 r[6];
        // GRND_NONBLOCK makes the call fail rather than wait when the system's random pool is not
        // ready early after boot.
        if (getrandom(r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r) {
            // No entropy yet: the clock and a counter still make names that rarely meet.
            struct timespec ts;
            clock_gettime(CLOCK_REALTIME, &ts);
            u64 v = (u64)ts.tv_nsec * 2654435761u ^ ((u64)getpid() << 20) ^ Counter++;
            for (u8& b : r) {
                b = (u8)v;
                v = v >> 8 | v << 56;
            }
        }
        std::string name = base + ".tmp-";
        // Six characters out of 62, giving a tail of 11 with ".tmp-". OS_TempFileStem recognises
        // exactly this form, so the two must change together.
        for (u8 b : r) name.push_back(Digits[b % 62]);
        if (Faulted(OSI_FOP_CREATE, name)) return -1;
        // O_EXCL makes a taken name fail instead of opening what is there, so the returned file is
        // new and belongs to this call.
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Writes n bytes to fd (data, or zeros when data is null); false on failure.
static bool WriteFd(int fd, const std::string& name, const void* data, u64 n) {
    static const char Zeros[65536] = {};
    // write may take less than asked, so the loop goes on with the rest. Zeros go out in blocks of
    // at most 65536: 150000 bytes become 65536, 65536 and 18928 when nothing is cut short.
    while (n > 0) {
        size_t k = data ? (size_t)n : (size_t)(n < sizeof Zeros ? n : sizeof Zeros);
        ssize_t w = Faulted(OSI_FOP_WRITE, name) ? -1 : write(fd, data ? data : Zeros, k);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno. Without a value here the caller would report
            // whatever an earlier call left behind.
            if (w == 0) errno = ENOSPC;
            return false;
        }
        if (data) data = (const char*)data + w;
        n -= (u64)w;
    }
    return true;
}

// Every whole file goes through here: a temporary file of its own beside the
// target, made exclusively and without following links, written all, synced,
// renamed over the target; removed again on any failure, so the target is
// either the old file or the whole new one.  The new file keeps the mode of
// the one it replaces; a read-only file is not replaced.  data (size bytes)
// is followed by zeros up to total bytes.
static int WriteWhole(const std::string& native, const void* data, size_t size, u64 total) {
    struct stat st;
    // lstat looks at the name itself: a link at the target is not counted as a file being
    // replaced, and the rename then puts the new file in place of the link, not of what it points
    // to.
    bool replacing = lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (replacing && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return 0;
    }
    std::string tmp;
    int fd = CreateExclusive(native, &tmp);
    if (fd < 0) return 0;
    // CreateExclusive makes files with 0644 less the umask, so the old permission bits have to be
    // set by hand.
    if (replacing) fchmod(fd, st.st_mode & 0777);
    // With size 100 and total 256, 156 zeros follow the data. A total below size does not shorten
    // the data.
    bool ok = WriteFd(fd, tmp, data, size) && (total <= size || WriteFd(fd, tmp, nullptr, total - size));
    // The sync must come before the rename; otherwise a crash could leave the target's name on
    // content that never reached the disk.
    if (ok && (Faulted(OSI_FOP_SYNC, tmp) || fsync(fd) != 0)) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && !Faulted(OSI_FOP_RENAME, native) && rename(tmp.c_str(), native.c_str()) == 0) return 1;
    // unlink may change errno, so the cause is kept across it.
    int e = errno;  // the cause, for the caller's message
    unlink(tmp.c_str());
    errno = e;
    return 0;
}

// For paths that are already native: no case matching and no link check take place. The cause of a
// failure stays in errno and is not passed to OS_SetLastError.
int OS_WriteWholeFileNative(const char* nativePath, const void* data, size_t size) {
    return WriteWhole(nativePath, data, size, size);
}

int OS_WriteWholeFile(const char* path, const void* data, u32 size, u32 total) {
    std::string native;
    if (!Resolve(path, &native)) return 0;
    if (WriteWhole(native, data, size, total)) return 1;
    OS_SetLastError((u32)ErrnoToError(errno));
    return 0;
}

// Creates the temporary file beside the file it is meant to replace, so that a later rename stays
// in one folder. The caller closes the handle and then moves or deletes the file by the name in
// out.
OS_HFILE OS_CreateTempFile(const char* path, char* out, u32 outSize) {
    std::string native, made;
    if (!out || outSize == 0 || !Resolve(path, &native)) return nullptr;
    out[0] = 0;
    int fd = CreateExclusive(native, &made);
    if (fd < 0) {
        OS_SetLastError((u32)ErrnoToError(errno));
        return nullptr;
    }
    // The file it is to replace keeps its permissions.
    struct stat st;
    if (lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777);
    // Without its name the caller could neither move nor delete the file, so a name that does not
    // convert or fit undoes the creation.
    if (OS_Utf8ToCp932(made.c_str(), out, outSize) < 0) {
        close(fd);
        unlink(made.c_str());
        out[0] = 0;
        OS_SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    OS_FileRec* f = new OS_FileRec;
    f->fd = fd;
    f->path = made;
    OS_SetLastError(ERROR_SUCCESS);
    return f;
}

// Reads until n bytes or the end of the file. Reaching the end is success: with 30 bytes left, a
// request for 100 returns 1 and sets done to 30, so callers must check done for a short read.
int OS_ReadFile(OS_HFILE f, void* buf, u32 n, u32* done) {
    if (done) *done = 0;
    if (!f) return 0;
    u32 total = 0;
    while (total < n) {
        ssize_t r = read(f->fd, (char*)buf + total, n - total);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (done) *done = total;
            OS_SetLastError(ERROR_READ_FAULT);
            return 0;
        }
        if (r == 0) break;
        total += (u32)r;
    }
    if (done) *done = total;
    return 1;
}

// Retries partial writes until all n bytes are out. On failure done tells how many bytes did reach
// the file.
int OS_WriteFile(OS_HFILE f, const void* buf, u32 n, u32* done) {
    if (done) *done = 0;
    if (!f) return 0;
    if (n && Faulted(OSI_FOP_WRITE, f->path)) {
        OS_SetLastError(ERROR_WRITE_FAULT);
        return 0;
    }
    u32 total = 0;
    while (total < n) {
        ssize_t r = write(f->fd, (const char*)buf + total, n - total);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (done) *done = total;
            OS_SetLastError(ERROR_WRITE_FAULT);
            return 0;
        }
        total += (u32)r;
    }
    if (done) *done = total;
    return 1;
}

// A method other than FILE_CURRENT or FILE_END counts from the start. Offsets above 0xFFFFFFFE are
// reported as failure because the result has only 32 bits.
u32 OS_SetFilePointer(OS_HFILE f, i32 distance, u32 method) {
    if (!f) return OS_INVALID_SET_FILE_POINTER;
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = lseek(f->fd, (off_t)distance, whence);
    if (r < 0 || r > 0xFFFFFFFEll) return OS_INVALID_SET_FILE_POINTER;
    return (u32)r;
}

// 0xFFFFFFFF stands for failure, so a file of that size or larger is reported the same way.
// OS_QueryFileSize gives 64-bit sizes by path.
u32 OS_GetFileSize(OS_HFILE f) {
    if (!f) return 0xFFFFFFFFu;
    struct stat st;
    if (fstat(f->fd, &st) != 0 || st.st_size > 0xFFFFFFFEll) return 0xFFFFFFFFu;
    return (u32)st.st_size;
}

int OS_FlushFileBuffers(OS_HFILE f) { return f && !Faulted(OSI_FOP_SYNC, f->path) && fsync(f->fd) == 0 ? 1 : 0; }

void OS_CloseFile(OS_HFILE f) {
    if (!f) return;
    close(f->fd);
    delete f;
}

// Regular files only; a folder gives 0. size may be null when the caller just wants to know
// whether the file exists.
int OS_QueryFileSize(const char* path, u64* size) {
    std::string native;
    if (!Resolve(path, &native)) return 0;
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (size) *size = (u64)st.st_size;
    return 1;
}

// ---- folders --------------------------------------------------------------------------

static u32 AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    u32 a = FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

u32 OS_GetFileAttributes(const char* path) {
    std::string native;
    if (!Resolve(path, &native)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (lstat(native.c_str(), &st) != 0) {
        OS_SetLastError((u32)ErrnoToError(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

// Makes only the last component; its parent must exist. An existing entry is reported as
// ERROR_ALREADY_EXISTS, unlike the ERROR_FILE_EXISTS that ErrnoToError gives for files.
int OS_CreateDirectory(const char* path) {
    std::string native;
    if (!Resolve(path, &native)) return 0;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (Faulted(OSI_FOP_MKDIR, native) || mkdir(native.c_str(), 0755) != 0) {
        OS_SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : (u32)ErrnoToError(errno));
        return 0;
    }
    return 1;
}

// rmdir takes empty folders only. Since lstat does not follow links, a link to a folder is refused
// here and can be removed with OS_DeleteFile.
int OS_RemoveDirectory(const char* path) {
    std::string native;
    if (!Resolve(path, &native)) return 0;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    struct stat st;
    if (lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return !Faulted(OSI_FOP_RMDIR, native) && rmdir(native.c_str()) == 0 ? 1 : 0;
}

int OS_DeleteFile(const char* path) {
    std::string native;
    if (!Resolve(path, &native)) return 0;
    struct stat st;
    if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return !Faulted(OSI_FOP_DELETE, native) && unlink(native.c_str()) == 0 ? 1 : 0;
}

// Length of the name in front of a temporary tail, or 0 when there is none. "save.dat.tmp-a1B2c3"
// has 19 characters, less 11 for the tail gives 8. At least 12 characters are required so that a
// real stem is never 0.
u32 OS_TempFileStem(const char* file) {
    size_t n = strlen(file);
    if (n < 12 || memcmp(file + n - 11, ".tmp-", 5) != 0) return 0;
    for (size_t k = n - 6; k < n; k++) {
        char c = file[k];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
    }
    return (u32)(n - 11);
}

// Removes leftovers of interrupted writes whose original name ended in suffix. It cannot tell a
// leftover from a temporary file still being written, so call it when no such write is running in
// the folder.
u32 OS_DeleteTempFilesIn(const char* folder, const char* suffix) {
    std::string native;
    if (!suffix || !Resolve(folder, &native)) return 0;
    if (native.back() != '/') native += '/';
    DIR* d = opendir(native.c_str());
    if (!d) return 0;
    // "<name><suffix>" and the temporary tail of CreateExclusive.
    const size_t sl = strlen(suffix);
    // Names are collected first and deleted after closedir, because deleting while reading leaves
    // it open what readdir returns next.
    std::vector<std::string> stale;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        size_t stem = OS_TempFileStem(name.c_str());
        // The stem must be longer than the suffix: for ".dat", "save.dat.tmp-a1B2c3" matches, but
        // ".dat.tmp-a1B2c3" has no name in front and stays.
        if (stem > sl && AsciiCaseEqual(name.substr(stem - sl, sl).c_str(), suffix)) stale.push_back(native + name);
    }
    closedir(d);
    u32 removed = 0;
    for (const std::string& f : stale) {
        struct stat st;
        if (lstat(f.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
        if (!Faulted(OSI_FOP_DELETE, f) && unlink(f.c_str()) == 0) removed++;
    }
    return removed;
}

int OS_CopyFile(const char* from, const char* to, int failIfExists) {
    std::string src, dst;
    if (!Resolve(from, &src) || !Resolve(to, &dst)) return 0;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // With failIfExists set, an entry of any kind at the target stops the copy; without it, only a
    // regular file may be replaced.
    if (lstat(dst.c_str(), &st) == 0 && (failIfExists || !S_ISREG(st.st_mode))) return 0;
    int in = open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return 0;
    // Write a temporary file beside the target and rename it over, so that a
    // failed copy never leaves a half-written target.
    std::string tmp;
    int out = CreateExclusive(dst, &tmp);
    if (out < 0) {
        close(in);
        return 0;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!WriteFd(out, tmp, buf, (u64)r)) {
            ok = false;
            break;
        }
    }
    close(in);
    if (Faulted(OSI_FOP_SYNC, tmp) || fsync(out) != 0) ok = false;
    if (close(out) != 0) ok = false;
    // A target that appeared meanwhile is not replaced when it must not be.
    if (ok && failIfExists && lstat(dst.c_str(), &st) == 0) ok = false;
    if (!ok || Faulted(OSI_FOP_RENAME, dst) || rename(tmp.c_str(), dst.c_str()) != 0) {
        unlink(tmp.c_str());
        return 0;
    }
    return 1;
}

// Moves files or folders by renaming, so both paths must be on one file system; there is no
// fallback to copying.
int OS_MoveFile(const char* from, const char* to, int replace) {
    std::string src, dst;
    if (!Resolve(from, &src) || !Resolve(to, &dst)) return 0;
    while (src.size() > 1 && src.back() == '/') src.pop_back();
    while (dst.size() > 1 && dst.back() == '/') dst.pop_back();
    struct stat st;
    if (!replace && lstat(dst.c_str(), &st) == 0) {
        OS_SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    // Stays -1 when the test hook refuses, with errno already set, so a simulated failure takes
    // the same error path as a real one.
    int r = -1;
    if (!Faulted(OSI_FOP_RENAME, dst)) {
        if (replace) {
            r = rename(src.c_str(), dst.c_str());
        } else {
            // Never over an entry that appeared since the check.
            r = renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
            if (r != 0 && (errno == EINVAL || errno == ENOSYS) && lstat(dst.c_str(), &st) != 0)
                r = rename(src.c_str(), dst.c_str());
        }
    }
    if (r != 0) {
        OS_SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : (u32)ErrnoToError(errno));
        return 0;
    }
    return 1;
}

// After a successful link both names share one file, so writing in place through one shows in the
// other, while the whole-file calls replace just the name they are given. An existing target gives
// 0.
int OS_LinkOrCopyFile(const char* from, const char* to) {
    std::string src, dst;
    if (!Resolve(from, &src) || !Resolve(to, &dst)) return 0;
    struct stat st, other;
    if (lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || lstat(dst.c_str(), &other) == 0) return 0;
    if (!Faulted(OSI_FOP_LINK, dst) && link(src.c_str(), dst.c_str()) == 0) return 1;
    // The target appeared after the check above; copying could not succeed either, since it must
    // not replace anything.
    if (errno == EEXIST) return 0;
    return OS_CopyFile(from, to, 1);  // another file system, or one without links
}

// Fills data from the next usable entry. Entries that vanished since readdir or whose name does
// not convert to CP932 are skipped, so one odd name does not end the search. "." and ".." are
// returned like other folders.
static bool NextEntry(OS_HFIND h, OS_FIND_DATA* data) {
    while (struct dirent* e = readdir(h->dir)) {
        std::string full = h->folder + e->d_name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (OS_Utf8ToCp932(e->d_name, data->name, sizeof data->name) < 0) continue;
        data->attributes = AttributesOf(st);
        data->size = S_ISREG(st.st_mode) ? (u64)st.st_size : 0;
        return true;
    }
    return false;
}

// Supports just the masks "*" and "*.*", which both mean all entries, including names without a
// dot. "DATA\*.*" splits into the resolved folder with its '/' and the mask. The first entry is
// already in data on return, and the handle must go to OS_FindClose.
OS_HFIND OS_FindFirstFile(const char* pattern, OS_FIND_DATA* data) {
    std::string native;
    if (!Resolve(pattern, &native)) return nullptr;
    size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? "./" : native.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
    if (mask != "*.*" && mask != "*") {
        OS_SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DIR* d = opendir(folder.c_str());
    if (!d) {
        OS_SetLastError((u32)ErrnoToError(errno));
        return nullptr;
    }
    OS_FindRec* h = new OS_FindRec;
    h->dir = d;
    h->folder = folder;
    if (!NextEntry(h, data)) {
        closedir(d);
        delete h;
        OS_SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return h;
}

int OS_FindNextFile(OS_HFIND h, OS_FIND_DATA* data) {
    if (!h) return 0;
    // The handle stays open at the end of the search; the caller still has to close it.
    if (NextEntry(h, data)) return 1;
    OS_SetLastError(ERROR_NO_MORE_ITEMS);
    return 0;
}

void OS_FindClose(OS_HFIND h) {
    if (!h) return;
    closedir(h->dir);
    delete h;
}

// ---- the program's own path --------------------------------------------------------------

static std::string ModulePath;  // CP932, '\' separators

// Sets the path OS_GetModuleFileName reports. A null or empty folder means the current one. A
// given folder is made absolute by realpath, or used as it stands when realpath fails. On failure
// the earlier path is kept.
int OS_SetProgramFolder(const char* folderUtf8, const char* exeName) {
    std::string folder;
    if (folderUtf8 && *folderUtf8) {
        char real[4096];
        folder = realpath(folderUtf8, real) ? real : folderUtf8;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        folder = cwd;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::vector<char> cp(folder.size() * 2 + 16);
    if (OS_Utf8ToCp932(folder.c_str(), cp.data(), (u32)cp.size()) < 0) return 0;
    // Separators become '\' as the program expects; CP932 trail bytes stay.
    std::string s;
    for (const u8* p = (const u8*)cp.data(); *p; p++) {
        if (OS_IsLeadByte(*p) && p[1]) {
            s.push_back((char)p[0]);
            s.push_back((char)p[1]);
            p++;
        } else {
            s.push_back(*p == '/' ? '\\' : (char)*p);
        }
    }
    ModulePath = s + exeName;
    return 1;
}

u32 OS_GetModuleFileName(char* buf, u32 size) {
    // When no folder was set, the first call falls back to the current folder and keeps it, so
    // later changes of the current folder do not alter the answer.
    if (ModulePath.empty() && !OS_SetProgramFolder(nullptr, "TALVEK35.EXE")) return 0;
    if (!buf || size == 0) return 0;
    // A short buffer gets a cut, terminated path and the result equals size: with size 10, 9 bytes
    // and a zero are stored and 10 is returned. A path that fits returns its length without the
    // zero, which is always below size, so callers can tell the two apart.
    if (ModulePath.size() + 1 > size) {
        memcpy(buf, ModulePath.c_str(), size - 1);
        buf[size - 1] = 0;
        OS_SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buf, ModulePath.c_str(), ModulePath.size() + 1);
    return (u32)ModulePath.size();
}
