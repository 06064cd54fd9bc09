// Contracts of the platform layer that the system relies on: paths, the
// registry file, locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "platform/os_file.h"
#include "platform/os_registry.h"
#include "platform/os_thread.h"
#include "shared/crt_rand.h"
#include "shell_fixture.h"
#include "test_runtime.h"

namespace {

// The native (UTF-8) spelling of a CP932 name.
std::string Native(const char* cp932) {
    char out[256];
    // A negative result means the conversion failed. EXPECT is used because GoogleTest's ASSERT
    // macros return without a value, which does not compile in a function that returns one.
    EXPECT_GE(OS_Cp932ToUtf8(cp932, out, sizeof out), 0);
    return out;
}

void Touch(const std::string& path, const std::string& content = "x") { std::ofstream(path) << content; }

// The result keeps its leading separator and has no drive letter, so opening it relies on the
// platform layer mapping such a path back to the native root.
std::string WinPath(const std::string& native) {
    std::string s = native;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

TEST(Paths, ResolveCaseBackslashesAndTrailBytes) {
    ScratchDir dir;
    mkdir((dir.path + "/TXT").c_str(), 0755);
    Touch(dir.path + "/TXT/SEEN0001.TXT", "one");
    mkdir((dir.path + "/" + Native("表")).c_str(), 0755);  // its second CP932 byte is a backslash
    Touch(dir.path + "/" + Native("表") + "/a.bpx", "pic");
    std::string base = WinPath(dir.path);
    struct Case {
        std::string path;  // CP932
        const char* content;
    };
    // In CP932 表 is the bytes 95 5C, and 5C is also the backslash. Row four must be split at the
    // real separator after the character, not inside it. In the last row no separator follows, so
    // the name is the single file 表A.BPX, which does not exist.
    const Case cases[] = {
        {base + "\\TXT\\SEEN0001.TXT", "one"},
        {base + "\\txt\\seen0001.txt", "one"},
        {base + "/Txt\\Seen0001.Txt", "one"},
        {base + "\\表\\A.BPX", "pic"},
        {base + "\\TXT\\SEEN0002.TXT", nullptr},
        {base + "\\表A.BPX", nullptr},
    };
    for (const Case& c : cases) {
        OS_HFILE f = OS_CreateFile(c.path.c_str(), GENERIC_READ, OPEN_EXISTING);
        if (!c.content) {
            EXPECT_EQ(f, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.path;
        // Zeroing the buffer terminates the three bytes read, so they can be compared as a string.
        char buf[16] = {};
        u32 done = 0;
        EXPECT_TRUE(OS_ReadFile(f, buf, sizeof buf, &done));
        EXPECT_STREQ(buf, c.content) << c.path;
        OS_CloseFile(f);
    }
}

TEST(Paths, NamesThatWouldLeaveTheirFolderAreRefused) {
    struct Case {
        const char* name;
        int safe;
    };
    // What counts is where a name ends up: sub/../a.bpx goes down one level and back, while
    // sub\..\..\a climbs one level above its start. The literal with 01 is split in two because
    // the hex escape would otherwise take the b as another digit.
    const Case cases[] = {
        {"a.bpx", 1},           {"sub\\a.bpx", 1},   {"sub/../a.bpx", 1},  {"表\\a", 1},   {"表", 1},
        {"..\\a.bpx", 0},       {"sub\\..\\..\\a", 0}, {"/etc/passwd", 0}, {"\\x", 0},     {"C:evil", 0},
        {"c:\\evil", 0},        {"a\x01" "b", 0},    {"\x80", 0},          {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(OS_IsSafeRelativeName(c.name), c.safe) << c.name;
}

// Asking for 8 bytes of a 3-byte file succeeds, so a caller learns of the shortage only from the
// count. A folder must be refused explicitly, since a plain POSIX open for reading accepts one.
TEST(Paths, ShortReadsAreVisibleAndFilesAreNotFolders) {
    ScratchDir dir;
    Touch(dir.path + "/f", "abc");
    OS_HFILE f = OS_CreateFile(WinPath(dir.path + "/f").c_str(), GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(f);
    EXPECT_EQ(OS_GetFileSize(f), 3u);
    char buf[8];
    u32 done = 0;
    EXPECT_TRUE(OS_ReadFile(f, buf, 8, &done));
    EXPECT_EQ(done, 3u);
    OS_CloseFile(f);
    EXPECT_EQ(OS_CreateFile(WinPath(dir.path).c_str(), GENERIC_READ, OPEN_EXISTING), nullptr);
}

struct Registry : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        mkdir((dir.path + "/talvek").c_str(), 0755);
        // The file itself holds doubled backslashes and backslash-quote pairs, which the reader
        // must undo. Its dword digits are hexadecimal, so 0000000a reads as 10.
        std::ofstream(dir.path + "/talvek/registry.reg")
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO]\n"
               "\"CDPath\"=\"/media/disc\\\\games \\\"1\\\"\"\n"
               "\"Install KOE\"=dword:0000000a\n"
            << "\"Name\"=\"" << Native("デモ") << "\"\n";
    }
};

TEST_F(Registry, ValuesByTypeCaseAndSize) {
    OS_HKEY key;
    ASSERT_EQ(OS_RegOpenKeyEx(HKEY_CURRENT_USER, "software\\studio talvek\\demo", KEY_QUERY_VALUE, &key),
              (u32)ERROR_SUCCESS);
    char buf[64];
    // The size goes in as the buffer's capacity and comes back as the bytes stored, terminator
    // included, so it is set again before each query.
    u32 type = 0, size = sizeof buf;
    EXPECT_EQ(OS_RegQueryValueEx(key, "cdpath", &type, buf, &size), (u32)ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buf, "/media/disc\\games \"1\"");
    EXPECT_EQ(size, strlen(buf) + 1);
    u32 dword = 0;
    size = 4;
    EXPECT_EQ(OS_RegQueryValueEx(key, "INSTALL KOE", &type, &dword, &size), (u32)ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(dword, 10u);
    size = sizeof buf;
    EXPECT_EQ(OS_RegQueryValueEx(key, "Name", &type, buf, &size), (u32)ERROR_SUCCESS);
    EXPECT_STREQ(buf, "デモ");  // UTF-8 in the file, CP932 to the program
    // A value that does not fit the caller's buffer fails.
    size = 5;
    // The value needs 22 bytes with its terminator, so 5 cannot hold it.
    EXPECT_EQ(OS_RegQueryValueEx(key, "CDPath", &type, buf, &size), (u32)ERROR_MORE_DATA);
    size = sizeof buf;
    EXPECT_EQ(OS_RegQueryValueEx(key, "Missing", &type, buf, &size), (u32)ERROR_FILE_NOT_FOUND);
    OS_RegCloseKey(key);
    EXPECT_NE(OS_RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Studio Talvek\\OTHER", KEY_QUERY_VALUE, &key),
              (u32)ERROR_SUCCESS);
    // The file has no section for this key; it exists only as the parent of DEMO and must open all
    // the same.
    EXPECT_EQ(OS_RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Studio Talvek", KEY_QUERY_VALUE, &key),
              (u32)ERROR_SUCCESS);
}

TEST_F(Registry, WrittenValuesReadBackAndKeepTheOthers) {
    OS_HKEY key;
    u32 disp;
    ASSERT_EQ(OS_RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\Game", KEY_ALL_ACCESS, &key, &disp),
              (u32)ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    const char* path = "C:\\Games\\\"x\"";
    // The backslashes and quotes in this value have to survive being escaped on writing and
    // unescaped on reading. The size passed includes the terminator.
    EXPECT_EQ(OS_RegSetValueEx(key, "Path", REG_SZ, path, (u32)strlen(path) + 1), (u32)ERROR_SUCCESS);
    char buf[64];
    u32 type, size = sizeof buf;
    EXPECT_EQ(OS_RegQueryValueEx(key, "path", &type, buf, &size), (u32)ERROR_SUCCESS);
    EXPECT_STREQ(buf, path);
    OS_RegCloseKey(key);
    OS_HKEY demo;
    ASSERT_EQ(OS_RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Studio Talvek\\DEMO", KEY_QUERY_VALUE, &demo),
              (u32)ERROR_SUCCESS);
    size = sizeof buf;
    EXPECT_EQ(OS_RegQueryValueEx(demo, "CDPath", &type, buf, &size), (u32)ERROR_SUCCESS);
    OS_RegCloseKey(demo);
}

// Every whole file (the registry file, the tools' outputs) is synced before
// it is renamed over the old one: when the sync fails, the old file stays
// whole and the write reports failure, leaving no temporary file.
struct WholeFileWriter {
    const char* name;
    std::string (*file)(const ScratchDir& dir);    // the file it replaces
    bool (*write)(const std::string& file);        // true when it reports success
};

int FailSync(void*, HL_FileOp op, const char*) { return op == HL_FOP_SYNC ? EIO : 0; }

class WholeFiles : public Registry, public ::testing::WithParamInterface<WholeFileWriter> {};

TEST_P(WholeFiles, AFileWhoseSyncFailsIsNotRenamedOverTheOldOne) {
    const WholeFileWriter& w = GetParam();
    const std::string file = w.file(dir);
    const std::vector<u8> before = ReadBytes(file);
    ASSERT_FALSE(before.empty());
    HL_SetFileFault(FailSync, nullptr);
    EXPECT_FALSE(w.write(file));
    HL_SetFileFault(nullptr, nullptr);
    EXPECT_TRUE(ReadBytes(file) == before);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    // Without the fault the same write goes through.
    EXPECT_TRUE(w.write(file));
    EXPECT_FALSE(ReadBytes(file) == before);
}

const WholeFileWriter WholeFileWriters[] = {
    {"RegistryValue", [](const ScratchDir& d) { return d.path + "/talvek/registry.reg"; },
     [](const std::string&) {
         OS_HKEY key;
         u32 disp;
         if (OS_RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\Game", KEY_ALL_ACCESS, &key, &disp) != ERROR_SUCCESS)
             return false;
         u32 r = OS_RegSetValueEx(key, "Path", REG_SZ, "C:\\G", 5);
         OS_RegCloseKey(key);
         return r == ERROR_SUCCESS;
     }},
    {"ToolOutput",
     [](const ScratchDir& d) {
         std::string f = d.path + "/OUT.BPX";
         WriteBytes(f, {1, 2, 3});
         return f;
     },
     [](const std::string& f) { return OS_WriteWholeFileNative(f.c_str(), "new bytes", 9) == 1; }},
};
INSTANTIATE_TEST_SUITE_P(Writers, WholeFiles, ::testing::ValuesIn(WholeFileWriters),
                         [](const ::testing::TestParamInfo<WholeFileWriter>& i) { return std::string(i.param.name); });

TEST(Locks, CriticalSectionsAreRecursiveAndExclusive) {
    OS_CRITICAL_SECTION cs = {};
    OS_InitializeCriticalSection(&cs);
    OS_EnterCriticalSection(&cs);
    OS_EnterCriticalSection(&cs);
    // The start value -1 is neither result of a try, so a 0 really comes from the thread. The
    // tries need another thread because the owner's own would succeed by recursion, and each join
    // makes the result ready before it is checked.
    std::atomic<int> taken{-1};
    std::thread([&] { taken = OS_TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(taken, 0);
    OS_LeaveCriticalSection(&cs);
    std::thread([&] { taken = OS_TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(taken, 0);  // still held once
    OS_LeaveCriticalSection(&cs);
    std::thread([&] {
        taken = OS_TryEnterCriticalSection(&cs);
        if (taken) OS_LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(taken, 1);
    OS_DeleteCriticalSection(&cs);
}

TEST(Locks, ALoopThatLeavesAndEntersAgainLetsAWaiterIn) {
    OS_CRITICAL_SECTION cs = {};
    OS_InitializeCriticalSection(&cs);
    std::atomic<int> stop{0}, iterations{0};
    std::thread loop([&] {
        while (!stop) {
            OS_EnterCriticalSection(&cs);
            iterations++;
            OS_LeaveCriticalSection(&cs);
        }
    });
    // At most the iteration that held the lock, and one that was already
    // queued, finish before the waiter gets in.  (A round in which the waiter
    // was descheduled between reading the count and queueing can see more;
    // an unfair lock lets the loop run on in nearly every round.)
    int prompt = 0;
    for (int i = 0; i < 200; i++) {
        // The count is read before queueing and again while the lock is held, when the loop cannot
        // raise it. A count going from 50 to 52 is prompt, one reaching 53 is not; 180 of the 200
        // rounds must be prompt.
        int before = iterations;
        OS_EnterCriticalSection(&cs);
        if (iterations - before <= 2) prompt++;
        OS_LeaveCriticalSection(&cs);
    }
    stop = 1;
    loop.join();
    EXPECT_GE(prompt, 180);
    OS_DeleteCriticalSection(&cs);
}

TEST(Locks, ANamedMutexHeldElsewhereReportsThatItExists) {
    UsePrivateFolders();
    OS_HMUTEX a = OS_CreateMutex("TalvekTestMutex");
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
    // Both handles belong to one process, where a plain fcntl record lock does not conflict with
    // itself, so such a lock alone would not report the second one. The error is read at once,
    // before another call can replace it.
    OS_HMUTEX b = OS_CreateMutex("TalvekTestMutex");
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_ALREADY_EXISTS);
    OS_CloseMutex(b);
    OS_CloseMutex(a);
    OS_HMUTEX c = OS_CreateMutex("TalvekTestMutex");
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
    OS_CloseMutex(c);
}

// A child process that tries to take the record lock on path and lives on
// until released: its answer is 't' (taken), 'b' (held by another process)
// or 'n' (no such file).
struct ChildLock {
    pid_t pid = -1;
    int release = -1;
    char answer = 0;
    ChildLock(const std::string& path, bool create) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            int fd = open(path.c_str(), O_RDWR | (create ? O_CREAT : 0), 0600);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            char a = fd < 0 ? 'n' : fcntl(fd, F_SETLK, &lock) == 0 ? 't' : 'b';
            if (write(fromChild[1], &a, 1) != 1) _exit(1);
            char c;
            while (read(toChild[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        release = toChild[1];
        if (pid > 0 && read(fromChild[0], &answer, 1) != 1) answer = 0;
        close(fromChild[0]);
    }
    ~ChildLock() {
        if (release >= 0) close(release);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
    }
};

// SDL shows message boxes from a forked child: a child left running after
// its parent ended must not keep the program's single-instance lock.
TEST(Locks, AForkedChildDoesNotHoldANamedMutex) {
    UsePrivateFolders();
    OS_HMUTEX a = OS_CreateMutex("TalvekForkMutex");
    ASSERT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
    std::string path = std::string(getenv("XDG_RUNTIME_DIR")) + "/TalvekForkMutex.lock";
    // While the parent holds the lock, another process cannot take it; then
    // the child lives on, with the descriptors it inherited.
    ChildLock child(path, false);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(child.answer, 'b') << "the lock did not keep another process out";
    OS_CloseMutex(a);
    // The child still runs; the name is free all the same.
    OS_HMUTEX b = OS_CreateMutex("TalvekForkMutex");
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS);
    OS_CloseMutex(b);
}

// Another test run on the machine holds the program's single-instance lock
// where every process would find it (the runtime folder this one was
// started with, or /tmp); this process, which set no folder of its own,
// still gets the name.
TEST(Locks, ALockHeldByAnotherRunDoesNotStopThisOne) {
    ResetEverything();  // no run that an earlier test started still holds the name here
    const std::string path = TEST_OuterRuntimeDir() + "/StudioTalvekTalvek35.lock";
    // Taken by the child, or already by a run that is going on.
    ChildLock other(path, true);
    ASSERT_GT(other.pid, 0);
    ASSERT_NE(other.answer, 'n') << "no lock file could be made at " << path;
    OS_HMUTEX m = OS_CreateMutex("StudioTalvekTalvek35");
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_SUCCESS) << "the lock of another run was met";
    OS_CloseMutex(m);
}

TEST(Rand, TheFifteenBitSequenceOfTheOriginalRuntime) {
    CRT_Srand(1);
    EXPECT_EQ(CRT_Rand(), 41);
    EXPECT_EQ(CRT_Rand(), 18467);
    EXPECT_EQ(CRT_Rand(), 6334);
    // Seeding again with the same number must restart the sequence, with no state left over from
    // earlier calls.
    CRT_Srand(12345);
    int first = CRT_Rand();
    CRT_Srand(12345);
    EXPECT_EQ(CRT_Rand(), first);
}

}  // namespace
