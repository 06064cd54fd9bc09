// libFuzzer target: the update package reader.  Each input is the package
// part of an update file.  Whatever the check accepts is then opened by the
// installer's dialog and run on a small install folder (the save question
// answered Yes), so the header reader, the run and the install log see
// every package the check lets through; nothing may appear outside the
// fuzzer's own folder.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/headless/os_headless.h"
#include "platform/os_registry.h"
#include "updater/upd_main.h"

namespace fs = std::filesystem;

static fs::path Root, Games, Install, Update;

static void Put(const fs::path& p, const char* content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// The install folder every run starts from.
static void FreshInstall() {
    std::error_code ec;
    fs::remove_all(Games, ec);
    Put(Install / "TALVEK35.EXE", "old exe");
    Put(Install / "TXT" / "SEEN0001.TXT", "old scene");
    Put(Install / "SAV" / "SAVE0001.SAV", "slot");
    Put(Install / "TXT" / "install.log", "");
}

static void CleanUp() {
    std::error_code ec;
    fs::remove_all(Root, ec);
}

static void SetUp() {
    std::string tmpl = (fs::temp_directory_path() / "sorvic-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    Root = tmpl;
    atexit(CleanUp);
    Games = Root / "games";
    Install = Games / "Game";
    Update = Root / "update.bin";
    fs::create_directories(Root / "config");
    fs::create_directories(Root / "run");
    setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Root / "run").c_str(), 1);
    // The seeds name company "TestCo" and product "TestGame".
    OS_HKEY key = 0;
    if (OS_RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TestCo\\TestGame", KEY_ALL_ACCESS, &key, nullptr)) abort();
    OS_RegSetValueEx(key, "Path", REG_SZ, Install.c_str(), (u32)strlen(Install.c_str()) + 1);
    OS_RegCloseKey(key);
    FreshInstall();
}

// Every name the check passes is plain and stays inside the install folder.
static void VisitName(void*, const char* name, u32, u64) {
    char again[UPD_FIELD_SIZE];
    if (!UPD_NormalizeName(name, again, sizeof again) || strcmp(again, name) != 0) abort();
    // No empty, "." or ".." component, no '/' (trail bytes aside).
    const u8* comp = (const u8*)name;
    for (const u8* p = comp;; p++) {
        if (*p && *p != '\\') {
            if (*p == '/') abort();
            if (OS_IsLeadByte(*p) && p[1]) p++;
            continue;
        }
        size_t n = (size_t)(p - comp);
        if (n == 0 || (n == 1 && comp[0] == '.') || (n == 2 && comp[0] == '.' && comp[1] == '.')) abort();
        if (!*p) break;
        comp = p + 1;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        SetUp();
        ready = true;
    }
    int fd = open(Update.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    if (ftruncate(fd, UPD_PACKAGE_OFFSET) != 0 ||
        (size && pwrite(fd, data, size, UPD_PACKAGE_OFFSET) != (ssize_t)size))
        abort();
    close(fd);

    HL_Reset();
    UPD_ResetGlobals();
    OS_HFILE f = OS_CreateFile(Update.c_str(), GENERIC_READ, OPEN_EXISTING);
    if (!f) abort();
    UPD_PackageInfo info;
    int ok = UPD_CheckPackage(f, &info, VisitName, nullptr);
    OS_CloseFile(f);
    if (ok != (info.Problem == nullptr)) abort();
    if (!ok) return 0;

    std::string commandLine = "\"" + Update.string() + "\"";
    HL_PushMessageBoxAnswer(IDYES);
    if (UPD_InitInstance(nullptr, commandLine.c_str(), SW_SHOWNORMAL)) {
        HL_PumpMessages();
        if (OS_IsWindow(UpdDialog)) {
            HL_Click(UpdDialog, UPD_IDC_RUN);
            HL_PumpMessages();
        }
    }
    UPD_ResetGlobals();
    HL_Reset();

    // Only what the test made, the install folder and its backups.
    static const std::set<std::string> top = {"config", "run", "games", "update.bin"};
    for (const auto& e : fs::directory_iterator(Root))
        if (!top.count(e.path().filename().string())) abort();
    for (const auto& e : fs::directory_iterator(Games)) {
        std::string n = e.path().filename().string();
        if (n != "Game" && n.rfind("TestGame", 0) != 0 && n.find("_old") == std::string::npos) abort();
    }
    FreshInstall();
    return 0;
}
