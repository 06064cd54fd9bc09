// Message boxes: converted at the edge and handed to the back end, which can
// show them from any thread without the UI thread's help.
#include <cstring>
#include <vector>

#include "platform/common/os_internal.h"
#include "platform/os_dialog.h"
#include "platform/os_file.h"

// Lossy conversion for display: bytes that are not CP932 show as '?'.
std::string OSI_DisplayText(const char* cp932) {
    if (!cp932) return std::string();
    std::vector<char> out(strlen(cp932) * 3 + 4);
    if (OS_Cp932ToUtf8(cp932, out.data(), (u32)out.size()) >= 0) return out.data();
    std::string result;
    for (const u8* p = (const u8*)cp932; *p;) {
        char one[3] = {(char)p[0], 0, 0};
        size_t len = 1;
        if (OS_IsLeadByte(*p) && p[1]) {
            one[1] = (char)p[1];
            len = 2;
        }
        char conv[8];
        if (OS_Cp932ToUtf8(one, conv, sizeof conv) >= 0)
            result += conv;
        else
            result += '?';
        p += len;
    }
    return result;
}

int OS_MessageBox(OS_HWND, const char* text, const char* caption, u32 type) {
    std::string t = OSI_DisplayText(text), c = OSI_DisplayText(caption);
    OSI_Log("MessageBox(%s|%s)", c.c_str(), t.c_str());
    return OSB_MessageBox(t.c_str(), c.c_str(), type);
}
