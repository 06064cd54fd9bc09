// PNG files of the tests: top-down 0xAARRGGBB pixels written and read with
// libpng's simplified interface.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/types.h"

// Top-down 0xAARRGGBB pixels.
struct Png {
    // Both stay 0 with px empty when LoadPng fails, so a test can tell a failed load by w == 0.
    int w = 0, h = 0;
    std::vector<u32> px;
};

// px must hold w * h values, because libpng goes by the width and height and not by the vector's
// size. Grey output keeps just the low byte of each pixel. A failed write ends this helper alone;
// the calling test goes on.
inline void SavePng(const std::string& path, const Png& p, bool grey = false) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)p.w;
    img.height = (png_uint_32)p.h;
    img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
    std::vector<u8> bytes;
    for (u32 v : p.px) {
        if (grey) {
            bytes.push_back((u8)v);
        } else {
            // Lowest byte first turns 0xAARRGGBB into B, G, R, A, the order PNG_FORMAT_BGRA asks
            // for.
            for (int k = 0; k < 4; k++) bytes.push_back((u8)(v >> (8 * k)));
        }
    }
    ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, bytes.data(), 0, nullptr));
}

inline Png LoadPng(const std::string& path) {
    Png p;
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
    img.format = PNG_FORMAT_BGRA;
    p.px.resize((size_t)img.width * img.height);
    if (!png_image_finish_read(&img, nullptr, p.px.data(), 0, nullptr)) return Png{};
    p.w = (int)img.width;
    p.h = (int)img.height;
    return p;
}
