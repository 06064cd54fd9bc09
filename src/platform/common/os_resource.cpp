// The program's resources (dialog templates, menus, embedded pictures) and
// the decoding of BMP and PNG pictures.
#include <png.h>

#include <cstring>

#include "platform/common/os_internal.h"

// Looks up the program's resources by name and turns picture bytes into pixels. One registered
// table serves the three finders, which scan it in order and return a pointer into it, or null
// when no table is set or no name matches. The image decoder picks PNG or BMP from the leading
// bytes, and both paths fill a top-down array of 0xAARRGGBB words. Width and height are written
// only on success.
static const OS_ResourceTable* Resources = nullptr;

// Only the pointer is kept, so the table must outlive the lookups and the pointers they return.
void OS_RegisterResources(const OS_ResourceTable* table) { Resources = table; }

// Ignores case for ASCII letters only. The loop ends when either string does, so the last test is
// true only if both ended: "ab" does not match "abc".
static bool NameEqual(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return *a == *b;
}

const OS_DialogTemplate* OSI_FindDialogTemplate(const char* name) {
    if (!Resources) return nullptr;
    for (u32 i = 0; i < Resources->dialogCount; i++)
        if (NameEqual(Resources->dialogs[i].name, name)) return &Resources->dialogs[i];
    return nullptr;
}

const OS_MenuTemplate* OSI_FindMenuTemplate(const char* name) {
    if (!Resources) return nullptr;
    for (u32 i = 0; i < Resources->menuCount; i++)
        if (NameEqual(Resources->menus[i].name, name)) return &Resources->menus[i];
    return nullptr;
}

const OS_BinaryResource* OSI_FindBinary(const char* name) {
    if (!Resources) return nullptr;
    for (u32 i = 0; i < Resources->binaryCount; i++)
        if (NameEqual(Resources->binaries[i].name, name)) return &Resources->binaries[i];
    return nullptr;
}

static u32 Le32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
static u16 Le16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }

// Uncompressed BMP of 8, 24 or 32 bits.
static int DecodeBmp(const u8* data, u32 size, i32* width, i32* height, std::vector<u32>* pixels) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return 0;
    u32 offset = Le32(data + 10);
    u32 hsize = Le32(data + 14);
    // The 64-bit sum keeps a huge header size from wrapping past the check.
    if (hsize < 40 || 14 + (u64)hsize > size) return 0;
    i32 w = (i32)Le32(data + 18), h = (i32)Le32(data + 22);
    u16 bpp = Le16(data + 28);
    u32 comp = Le32(data + 30);
    // Bounding h on both sides before it is negated below means the negation cannot overflow.
    if (w <= 0 || h == 0 || w > 8192 || h > 8192 || h < -8192 || comp != 0) return 0;
    if (bpp != 8 && bpp != 24 && bpp != 32) return 0;
    bool topDown = h < 0;
    if (topDown) h = -h;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, so the stride is 16.
    u64 stride = ((u64)w * bpp / 8 + 3) & ~3ull;
    if (offset > size || (u64)offset + stride * (u64)h > size) return 0;
    u32 colours = Le32(data + 46);
    if (bpp == 8 && colours == 0) colours = 256;
    const u8* palette = data + 14 + hsize;
    if (bpp == 8 && (u64)(palette - data) + colours * 4ull > size) return 0;
    pixels->assign((size_t)w * (size_t)h, 0);
    for (i32 y = 0; y < h; y++) {
        // A positive height means the bottom row is stored first: with h = 3, output row 0 reads
        // stored row 2.
        const u8* row = data + offset + stride * (u64)(topDown ? y : h - 1 - y);
        for (i32 x = 0; x < w; x++) {
            u32 px;
            if (bpp == 32) {
                px = Le32(row + x * 4) | 0xFF000000u;
            } else if (bpp == 24) {
                px = 0xFF000000u | ((u32)row[x * 3 + 2] << 16) | ((u32)row[x * 3 + 1] << 8) | row[x * 3];
            } else {
                u32 idx = row[x];
                // An index past the palette takes entry 0, which keeps the read inside the range
                // checked above.
                if (idx >= colours) idx = 0;
                const u8* c = palette + idx * 4;
                px = 0xFF000000u | ((u32)c[2] << 16) | ((u32)c[1] << 8) | c[0];
            }
            (*pixels)[(size_t)y * (size_t)w + (size_t)x] = px;
        }
    }
    *width = w;
    *height = h;
    return 1;
}

static int DecodePng(const u8* data, u32 size, i32* width, i32* height, std::vector<u32>* pixels) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return 0;
    img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: the 0xAARRGGBB word in memory
    if (img.width == 0 || img.height == 0 || img.width > 8192 || img.height > 8192) {
        // A successful begin leaves libpng state allocated, so leaving before the finish call has
        // to free it.
        png_image_free(&img);
        return 0;
    }
    pixels->assign((size_t)img.width * img.height, 0);
    if (!png_image_finish_read(&img, nullptr, pixels->data(), (png_int_32)(img.width * 4), nullptr)) {
        png_image_free(&img);
        return 0;
    }
    *width = (i32)img.width;
    *height = (i32)img.height;
    return 1;
}

int OSI_DecodeImage(const u8* data, u32 size, i32* width, i32* height, std::vector<u32>* pixels) {
    if (!data || size < 8) return 0;
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return DecodePng(data, size, width, height, pixels);
    return DecodeBmp(data, size, width, height, pixels);
}
