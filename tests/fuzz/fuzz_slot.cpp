// The slot loader on arbitrary slot files: the checks of the load command
// (kind byte and size), the state block taken apart, and the check that the
// state resumes inside its scenes.  The first input byte chooses the form:
// with its top bit the rest of the input is the whole file; otherwise the
// second byte is the kind byte, the file has that kind's exact size (when
// the kind has one) and the rest of the input is the state's scene and
// resume offset followed by its stack entries, so that the parsing and the
// scene checks run.  Scenes 0 to 3 exist with lengths 2, 9, 100 and 4000.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "script/sub_save.h"
#include "shell/sys_globals.h"
#include "../test_temp.h"

static std::string Dir;
static const u32 SceneLengths[] = {2, 9, 100, 4000};

static void WriteFile(const std::string& path, const u8* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir = TEST_MakeProcessTempDir("talvek-fuzz-slot");
    if (Dir.empty()) abort();
    if (system(("mkdir -p '" + Dir + "/TXT' '" + Dir + "/SAV'").c_str()) != 0) abort();
    std::vector<u8> scene(4000, 0);
    for (u32 k = 0; k < 4; k++) {
        char path[512];
        snprintf(path, sizeof path, "%s/TXT/SEEN%04u.TXT", Dir.c_str(), (unsigned)k);
        WriteFile(path, scene.data(), SceneLengths[k]);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    HL_Reset();
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    snprintf(TxtFolder, sizeof TxtFolder, "%s/TXT/", Dir.c_str());
    snprintf(SaveFolder, sizeof SaveFolder, "%s/SAV/", Dir.c_str());
    snprintf(SaveFilePrefix, sizeof SaveFilePrefix, "SAVE");
    char path[PATH_BUFFER_SIZE];
    if (!SUB_SlotPath(path, sizeof path, 1)) abort();

    u8 mode = data[0];
    u32 expected = 0;
    if (mode & 0x80) {
        WriteFile(path, data + 1, size - 1);
    } else {
        u8 kind = data[1];
        expected = SUB_SlotFileSize(kind);
        std::vector<u8> file(expected ? expected : 4 + (mode & 0x3F), 0);
        memcpy(file.data(), "SAV", 3);
        file[3] = kind;
        if (expected) {
            // Scene and resume offset, then the stack entries.
            const u8* in = data + 2;
            size_t left = size - 2;
            u32 state = expected - SLOT_STATE_BYTES;
            size_t head = left < 6 ? left : 6;
            memcpy(&file[state], in, head);
            size_t tail = left - head;
            if (tail > 1280) tail = 1280;
            memcpy(&file[state + SLOT_STATE_BYTES - 1280], in + head, tail);
        }
        WriteFile(path, file.data(), file.size());
    }

    static SlotStateRec State;
    memset(&State, 0, sizeof State);
    u32 checked = SUB_ReadSlot(path, nullptr);
    u32 r = SUB_ReadSlot(path, &State);
    // Both readers agree, and a slot is taken only whole at its kind's size.
    if (checked != (r == SLOT_SHORT ? (u32)SLOT_OK : r)) __builtin_trap();
    if (r == SLOT_OK && !(mode & 0x80) && !expected) __builtin_trap();
    if (r != SLOT_OK) return 0;
    if (SUB_CheckSlotState(&State)) {
        // An accepted state resumes at a whole command inside its scene.
        if (State.Scene > 3) __builtin_trap();
        if (State.ResumePc < 2 || State.ResumePc + 2 > SceneLengths[State.Scene]) __builtin_trap();
        for (u32 i = 0; i < 128; i++)
            if (State.StackPc[i] &&
                (State.StackScene[i] > 3 || (u64)State.StackPc[i] + 2 > SceneLengths[State.StackScene[i]]))
                __builtin_trap();
    }
    return 0;
}
