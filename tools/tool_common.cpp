// Helpers shared by the kinds of talvek-tool.
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/os_file.h"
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
    return OS_WriteWholeFileNative(path.c_str(), data.data(), data.size()) != 0;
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
