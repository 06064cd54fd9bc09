// Helpers shared by the kinds of talvek-tool.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os_file.h"
#include "tools/tool.h"

int TOOL_Fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "talvek-tool: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
    return 1;
}

int TOOL_FailFile(const std::string& path, const char* reason) {
    return TOOL_Fail("%s: %s", path.c_str(), reason);
}

// Opens a file for reading: a regular file (or a pipe), not a folder.
static int OpenForReading(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        TOOL_FailFile(path, strerror(errno));
        return -1;
    }
    struct stat st;
    int e = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (e) {
        close(fd);
        TOOL_FailFile(path, strerror(e));
        return -1;
    }
    return fd;
}

int TOOL_OpenRegular(const std::string& path) {
    int fd = OpenForReading(path);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        TOOL_FailFile(path, "not a regular file");
        return -1;
    }
    return fd;
}

bool TOOL_CanRead(const std::string& path) {
    int fd = OpenForReading(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool TOOL_ReadFile(const std::string& path, std::vector<u8>* out) {
    int fd = OpenForReading(path);
    if (fd < 0) return false;
    out->clear();
    u8 buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            TOOL_FailFile(path, strerror(e));
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), buf, buf + n);
    }
    close(fd);
    return true;
}

bool TOOL_WriteFile(const std::string& path, const std::vector<u8>& data) {
    // The one writer of whole files: a temporary file of its own (made
    // exclusively, never through a link) beside the output, synced and
    // renamed over it when whole, so a failed write leaves the old file as
    // it was.
    if (OS_WriteWholeFileNative(path.c_str(), data.data(), data.size())) return true;
    TOOL_FailFile(path, strerror(errno ? errno : EIO));
    return false;
}

bool TOOL_ReadPng(const std::string& path, const TOOL_PngLimit& limit, int* width, int* height,
                  std::vector<u32>* pixels) {
    if (!TOOL_CanRead(path)) return false;
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        TOOL_FailFile(path, img.message);
        return false;
    }
    // The header gives the size: nothing is decoded (nor allocated) for a
    // picture the command could not take.
    if (img.width > limit.maxWidth || img.height > limit.maxHeight ||
        (u64)img.width * img.height > limit.maxPixels) {
        png_image_free(&img);
        if (img.width > limit.maxWidth || img.height > limit.maxHeight)
            TOOL_Fail("%s: %u x %u pixels is larger than %u x %u", path.c_str(), img.width, img.height,
                      limit.maxWidth, limit.maxHeight);
        else
            TOOL_Fail("%s: %u x %u pixels is more than the %llu pixels a picture may have", path.c_str(), img.width,
                      img.height, (unsigned long long)limit.maxPixels);
        return false;
    }
    img.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
    pixels->assign((size_t)img.width * img.height, 0);
    if (!png_image_finish_read(&img, nullptr, pixels->data(), (png_int_32)(img.width * 4), nullptr)) {
        TOOL_FailFile(path, img.message);
        png_image_free(&img);
        return false;
    }
    *width = (int)img.width;
    *height = (int)img.height;
    return true;
}
