// CP932 <-> UTF-8 at the layer's edges (window texts, file names, fonts).
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

// Converts strings between CP932 and UTF-8 with iconv and tells CP932 lead bytes apart. Both
// public converters pass Convert one of the calling thread's two descriptors, which is opened on
// first use and closed when the thread ends.
int OS_IsLeadByte(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

namespace {
// iconv descriptors are not shareable between threads: one pair per thread.
struct Converters {
    iconv_t toUtf8 = (iconv_t)-1;
    iconv_t toCp932 = (iconv_t)-1;
    ~Converters() {
        if (toUtf8 != (iconv_t)-1) iconv_close(toUtf8);
        if (toCp932 != (iconv_t)-1) iconv_close(toCp932);
    }
};
thread_local Converters Conv;

// Returns the byte count without the terminator, or -1. One byte is held back, so three bytes of
// output need an outSize of 4.
int Convert(iconv_t* cd, const char* to, const char* from, const char* in, char* out, u32 outSize) {
    if (!in || !out || outSize == 0) return -1;
    if (*cd == (iconv_t)-1) {
        *cd = iconv_open(to, from);
        if (*cd == (iconv_t)-1) return -1;
    }
    // Puts the kept descriptor back in its initial state, because an earlier failed call may have
    // stopped halfway.
    iconv(*cd, nullptr, nullptr, nullptr, nullptr);
    char* inp = const_cast<char*>(in);
    size_t inLeft = strlen(in);
    char* outp = out;
    size_t outLeft = outSize - 1;  // room for the terminator
    if (iconv(*cd, &inp, &inLeft, &outp, &outLeft) == (size_t)-1) {
        out[0] = 0;
        return -1;
    }
    if (iconv(*cd, nullptr, nullptr, &outp, &outLeft) == (size_t)-1) {
        out[0] = 0;
        return -1;
    }
    *outp = 0;
    return (int)(outp - out);
}
}  // namespace

int OS_Cp932ToUtf8(const char* in, char* out, u32 outSize) {
    return Convert(&Conv.toUtf8, "UTF-8", "CP932", in, out, outSize);
}

int OS_Utf8ToCp932(const char* in, char* out, u32 outSize) {
    return Convert(&Conv.toCp932, "CP932", "UTF-8", in, out, outSize);
}
