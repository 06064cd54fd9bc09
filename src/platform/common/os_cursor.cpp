// Cursor files: animated .ANI (RIFF "ACON") and plain .CUR/.ICO.
#include "platform/common/os_internal.h"

int OSI_ParseCursor(const u8* data, size_t size, OSI_Cursor* out) {
    (void)data;
    (void)size;
    (void)out;
    return 0;
}
