// talvek-tool sav: the system save file "TALVEK35.SAV".
//
//   sav dump TALVEK35.SAV   prints the settings, the 26 names and every
//                           persistent variable that is not 0
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "script/sub_syssave.h"
#include "tools/tool.h"

namespace {

// Prints a system save file as text by reading big-endian numbers and fixed-size CP932 strings at
// fixed offsets. Dump checks the file's length once, before the field reads, because BE32, BE16
// and Text do no bounds checks on the buffer themselves. A file of an unexpected but sufficient
// size is still dumped, with a note.
u32 BE32(const u8* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }
u32 BE16(const u8* p) { return (u32)p[0] << 8 | p[1]; }

// A stored CP932 string (at most n bytes) as a quoted UTF-8 text.
std::string Text(const u8* p, size_t n) {
    // strnlen stops at the first zero or after n bytes, so a field filled to the end without a
    // terminator is not overrun.
    std::string bytes((const char*)p, strnlen((const char*)p, n));
    std::vector<char> utf8(bytes.size() * 3 + 4);
    if (OS_Cp932ToUtf8(bytes.c_str(), utf8.data(), (u32)utf8.size()) < 0) {
        std::string hex = "hex:";
        for (unsigned char c : bytes) {
            char b[3];
            snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        return hex;
    }
    // Dumping as a JSON string adds the quotes and escapes line breaks, which keeps each value on
    // one line.
    return nlohmann::json(std::string(utf8.data())).dump();
}

int Dump(const char* path) {
    std::vector<u8> d;
    if (!TOOL_ReadFile(path, &d)) return 1;
    if (d.size() < 44000) return TOOL_Fail("%s: %zu bytes is too short for a system save file", path, d.size());
    // Beyond 43999 bytes the file holds an equal share for each of 10000 scenes: 63999 bytes leave
    // 20000, so 2 per scene. The length test above keeps this subtraction from wrapping.
    size_t marks = d.size() - 43999;
    if (marks % 10000)
        printf("size: %zu bytes (not a size the runtime loads: it would make a new file)\n", d.size());
    else
        printf("size: %zu bytes (%zu bytes of read marks per scene)\n", d.size(), marks / 10000);
    const u8* b = d.data();
    printf("fullScreen: %u\n", b[3]);
    // The cast makes positions signed: FF FF FF FF prints as -1.
    printf("window: %d, %d\n", (i32)BE32(b + 4), (i32)BE32(b + 8));
    printf("skipUnreadAllowed: %u\n", b[12]);
    printf("skipThroughChoices: %u\n", b[13]);
    printf("startupScreenMode: %u\n", b[14]);
    printf("snowAnimation: %u\n", b[15]);
    printf("textSpeed: %u\n", b[16]);
    printf("autoSpeed: %u\n", b[17]);
    printf("windowColor: #%02x%02x%02x\n", b[18], b[19], b[20]);
    printf("windowOpacity: %u\n", b[21]);
    printf("messageFontFace: %s\n", Text(b + 22, 128).c_str());
    printf("masterVolumeLevel: %u\n", BE32(b + 150));
    printf("waveVolumeLevel: %u\n", BE32(b + 154));
    printf("bgmVolume: %u\n", BE16(b + 158));
    printf("seVolume: %u\n", BE16(b + 160));
    printf("voiceVolume: %u\n", BE16(b + 162));
    printf("voiceDucking: %u\n", b[164]);
    for (u32 k = 0; k < SYSSAVE_NAME_COUNT; k++)
        printf("name %u: %s\n", k, Text(b + SYSSAVE_NAMES_OFFSET + k * SYSSAVE_NAME_BYTES, 80).c_str());
    for (u32 i = 0; i < 10000; i++) {
        i32 v = (i32)BE32(b + SYSSAVE_VARS_OFFSET + 4 * i);
        // Slot i is variable 10000 + i, so slot 5 prints as var 10005.
        if (v) printf("var %u: %d\n", 10000 + i, v);
    }
    return 0;
}

}  // namespace

// Without extern this const array would be private to the file.
extern const char TOOL_SavUsage[] = "  sav dump TALVEK35.SAV       print the settings, names and persistent variables\n";

int TOOL_SavRun(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "dump")) return Dump(argv[2]);
    return 2;
}
