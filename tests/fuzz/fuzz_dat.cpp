// The engine configuration parser on arbitrary bytes: it never reads past
// them, and a file it refuses leaves every value as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "script/sub_globals.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CONFIG_READ_LIMIT) return 0;
    // An exact-size copy, so that a read past the end is caught.
    std::vector<u8> file(data, data + size);
    char title[sizeof GameTitle];
    memcpy(title, GameTitle, sizeof title);
    NameRecord last = NameTable[NAME_COUNT - 1];
    if (!SYS_ParseConfig(file.data(), (u32)file.size())) {
        if (memcmp(title, GameTitle, sizeof title) || memcmp(&last, &NameTable[NAME_COUNT - 1], sizeof last))
            __builtin_trap();
        return 0;
    }
    // What the loader promises the rest of the system.
    if (!memchr(GameTitle, 0, sizeof GameTitle) || !memchr(RegistryKey, 0, sizeof RegistryKey) ||
        memcmp(RegistryKey, "Software\\Studio Talvek\\", 23) || !memchr(NameTable[0].Name, 0, 80) ||
        !memchr(BgmTable[99].Name, 0, sizeof BgmTable[99].Name) || MessageFontHeight != 2 * FontSize ||
        ConfigPc > size)
        __builtin_trap();
    return 0;
}
