// Random scenario bytes through the loaders and the dispatcher of both script
// contexts, on the headless layer.  The input is scene 0 of the scenario
// context; its second half is scene 1, where the system-scene context starts
// and where scene calls and jumps of either context can go.  Other scenes are
// missing, so their loads ask the retry question (answered No: quit).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "../test_temp.h"

static std::string Dir;

static void WriteScene(int scene, const uint8_t* data, size_t size) {
    char path[512];
    snprintf(path, sizeof path, "%s/TXT/SEEN%04d.TXT", Dir.c_str(), scene);
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir = TEST_MakeProcessTempDir("talvek-fuzz-dispatch");
    if (Dir.empty()) abort();
    if (system(("mkdir -p '" + Dir + "/TXT'").c_str()) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    snprintf(TxtFolder, sizeof TxtFolder, "%s/TXT/", Dir.c_str());
    snprintf(GameTitle, sizeof GameTitle, "Fuzz");
    SUB_FillOpcodeTable();
    WriteScene(0, data, size);
    WriteScene(1, data + size / 2, size - size / 2);
    SceneNumber = 0;
    ScriptPc = 2;
    SUB_LoadScene(0);
    SceneNumber2nd = 1;
    ScriptPc2nd = 2;
    SUB_LoadScene(1);
    HL_SetTime(1000);
    for (int step = 0; step < 5000 && !ScriptFault && Quitting == 0; step++) {
        SUB_StepContext((u32)step & 1);
        if ((step & 255) == 0) HL_AdvanceTime(1);
    }
    return 0;
}
