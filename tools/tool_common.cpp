// Helpers shared by the kinds of talvek-tool.
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/tool.h"

bool TOOL_ReadFile(const std::string& path, std::vector<u8>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool TOOL_WriteFile(const std::string& path, const std::vector<u8>& data) {
    // A temporary file of its own (made exclusively, never through a link)
    // beside the output, renamed over it when whole.
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += (size_t)n;
    }
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

bool TOOL_ReadPng(const std::string& path, int* width, int* height, std::vector<u32>* pixels) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
    pixels->assign((size_t)img.width * img.height, 0);
    if (!png_image_finish_read(&img, nullptr, pixels->data(), (png_int_32)(img.width * 4), nullptr)) {
        png_image_free(&img);
        return false;
    }
    *width = (int)img.width;
    *height = (int)img.height;
    return true;
}

int TOOL_Fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "talvek-tool: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
    return 1;
}
