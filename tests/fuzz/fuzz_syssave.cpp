// The system save loader and its writers on arbitrary file contents: the
// first bytes of the input choose the marks per scene and a scene, the rest is
// the file (padded or cut to the exact size most of the time, so that the
// loading path runs).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"
#include "sound/snd_globals.h"
#include "../test_temp.h"

// One folder for the run (in memory where the system has such a folder),
// removed at exit.
static std::string FolderPath;
static void RemoveFolder(void) {
    std::string cmd = "rm -rf '" + FolderPath + "'";
    if (system(cmd.c_str())) {
    }
}
static std::string Folder() {
    if (FolderPath.empty()) {
        // In memory where the system has such a folder, unless TMPDIR says
        // where temporary files go.
        struct stat st;
        std::string base = getenv("TMPDIR") && *getenv("TMPDIR") ? TEST_TempBase()
                           : stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                                                                                 : "/tmp";
        std::string tmpl = base + "/talvek-fuzz-syssave-XXXXXX";
        if (!mkdtemp(tmpl.data())) abort();
        FolderPath = tmpl;
        atexit(RemoveFolder);
    }
    return FolderPath;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    SND_ResetGlobals();
    ReadFlagBytes = data[0] & 7;
    SceneNumber = (u16)(data[1] | (data[2] << 8));
    u8 mode = data[3];
    data += 4;
    size -= 4;
    std::string dir = Folder();
    snprintf(SaveFolder, sizeof SaveFolder, "%s/", dir.c_str());
    std::string path = dir + "/TALVEK35.SAV";
    unlink((path + ".bak").c_str());

    u32 exact = SUB_SystemSaveSize();
    size_t fileSize = (mode & 0x80) ? size : exact;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size < fileSize ? size : fileSize, f);
    if (fileSize > size && fseek(f, (long)fileSize - 1, SEEK_SET) == 0) fputc(0, f);
    fclose(f);

    SUB_LoadSystemSave(mode & 1);
    if (!memchr(MessageFontFace, 0, sizeof MessageFontFace) || !memchr(NameTable[25].Name, 0, 80) ||
        !memchr(NameTable[25].DefaultName, 0, 80))
        __builtin_trap();
    SUB_LoadReadFlags();
    SUB_SetReadMark(mode & 0x7F);
    SUB_SaveGlobalAt((u16)(10000 + (mode << 6)), (i32)mode);
    if (mode & 2) SUB_SaveGlobalArea();
    if (mode & 4) SUB_SaveSettings();
    struct stat st;
    // Every writer keeps the file at its size.
    if (stat(path.c_str(), &st) == 0 && (u32)st.st_size != exact) __builtin_trap();
    return 0;
}
