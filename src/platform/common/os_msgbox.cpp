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

// Display cells of a character: 1 for ASCII and half-width katakana, 2 for
// the rest (the box's font draws those about twice as wide).
static u32 Cells(u32 cp) { return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : 2; }

std::string OSI_WrapForScreen(const std::string& utf8, i32 screenWidth) {
    // A line of the box at most three quarters of the screen wide, at about
    // 8 pixels a cell.
    i32 limit = screenWidth * 3 / 4 / OSI_MSGBOX_CELL_PX;
    if (limit < 20) limit = 20;
    std::string out;
    size_t lineStart = 0;     // in out
    size_t breakAfter = 0;    // in out: a place after a space or separator, 0 none
    u32 width = 0, widthAtBreak = 0;
    for (size_t i = 0; i < utf8.size();) {
        u32 cp = 0;
        size_t len = OSI_NextUtf8(utf8, i, &cp);
        if (cp == '\n') {
            out += '\n';
            i++;
            lineStart = out.size();
            breakAfter = 0;
            width = 0;
            continue;
        }
        u32 w = Cells(cp);
        if (width + w > (u32)limit && out.size() > lineStart) {
            if (breakAfter > lineStart && widthAtBreak * 2 >= width) {
                // At the last space or separator when it is in the line's
                // second half; the rest goes on to the next line.
                out.insert(breakAfter, 1, '\n');
                lineStart = breakAfter + 1;
                width -= widthAtBreak;
            } else {
                out += '\n';
                lineStart = out.size();
                width = 0;
            }
            breakAfter = 0;
        }
        out.append(utf8, i, len);
        width += w;
        if (cp == ' ' || cp == '/' || cp == '\\' || cp == 0x3001 || cp == 0x3002 || cp == 0xFF61 || cp == 0xFF64) {
            breakAfter = out.size();
            widthAtBreak = width;
        }
        i += len;
    }
    return out;
}

int OS_MessageBox(OS_HWND, const char* text, const char* caption, u32 type) {
    // Long texts (a long file name) are wrapped to the screen: the box never
    // grows wider than the screen.
    i32 screenW = 0, screenH = 0;
    OSB_ScreenSize(&screenW, &screenH);
    std::string t = OSI_WrapForScreen(OSI_DisplayText(text), screenW), c = OSI_DisplayText(caption);
    OSI_Log("MessageBox(%s|%s)", c.c_str(), t.c_str());
    return OSB_MessageBox(t.c_str(), c.c_str(), type);
}
