// CP932 and UTF-8 for the scenario language.
#include <cstring>

#include "platform/os_file.h"
#include "tools/seen.h"

// Converts CP932 to UTF-8 one character at a time, accepting it only if it converts back to the
// same bytes, and UTF-8 to CP932 by whole strings, leaving the output empty on failure.
bool SEEN_CharToUtf8(const u8* bytes, u32 n, std::string* out) {
    // Room for two bytes and the terminator, so n must not exceed 2.
    char in[3] = {0, 0, 0};
    memcpy(in, bytes, n);
    if (memchr(in, 0, n)) return false;
    char utf8[16], back[8];
    if (OS_Cp932ToUtf8(in, utf8, sizeof utf8) <= 0) return false;
    if (OS_Utf8ToCp932(utf8, back, sizeof back) != (int)n || memcmp(back, in, n) != 0) return false;
    *out = utf8;
    return true;
}

bool SEEN_Utf8ToCp932(const std::string& text, std::string* out) {
    out->clear();
    if (text.empty()) return true;
    std::vector<char> buf(text.size() * 2 + 4);
    int n = OS_Utf8ToCp932(text.c_str(), buf.data(), (u32)buf.size());
    if (n < 0) return false;
    out->assign(buf.data(), (size_t)n);
    return true;
}
