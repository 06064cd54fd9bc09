// The unpacker on a 640x480 mode 3 picture (a figure with soft edges on a
// transparent ground, smooth shading and a textured band) and on a mode 5
// wipe mask, beside a plain copy of the same output size and beside libpng
// decoding the same image from PNG.  Reported in megabytes of output per
// second and as the unpacker's speed over each reference's.
//
// The files are made by talvek-tool from PNG, as the demo's are.
#include <benchmark/benchmark.h>
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/disp.h"
#include "bench_clock.h"

namespace {

// Top-down 0xAARRGGBB figure.
std::vector<u32> Figure() {
    // The vector starts zeroed, so a pixel that the loop skips stays 0, fully transparent black.
    std::vector<u32> px(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // An ellipse centred on (320, 250) with radii 200 and 220, where d is 1 on its rim.
            // Alpha is 255 up to d = 0.98 and then falls linearly: d = 0.99 gives 0.01 / 0.02 *
            // 255, about 127.
            double dx = (x - 320) / 200.0, dy = (y - 250) / 220.0;
            double d = std::sqrt(dx * dx + dy * dy);
            u32 a = d < 0.98 ? 255 : d < 1.0 ? (u32)((1.0 - d) / 0.02 * 255) : 0;
            if (a == 0) continue;
            // The shading needs no mask because it stays within a byte for every row: at y = 479
            // red is only 80 + 119 = 199.
            u32 r = 80 + y / 4, g = 60 + y / 6, b = 120 + y / 8;
            if (y > 300 && y < 360) {  // a textured band: no runs
                // Red moves by 7 and green by 3 from one pixel to the next, modulo 256, so
                // neighbours in a row always differ. Blue keeps the smooth shading.
                r = (u32)(x * 7 + y * 13) & 0xFF;
                g = (u32)(x * 3 + y * 5) & 0xFF;
            }
            px[(size_t)y * 640 + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// Grey top-down wipe: a diagonal gradient.
std::vector<u8> Wipe() {
    // The largest sum, 639 + 479 = 1118, gives 1118 * 255 / 1120 = 254, so the values run from 0
    // to 254 and fit a byte.
    std::vector<u8> px(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) px[(size_t)y * 640 + x] = (u8)((x + y) * 255 / (640 + 480));
    return px;
}

std::vector<u8> PngBytes(const void* pixels, bool grey) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 640;
    img.height = 480;
    img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size needed, and the second call writes the PNG
    // into a buffer of that size. A row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&img, nullptr, &size, 0, pixels, 0, nullptr);
    std::vector<u8> out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

// The caller's buffer must hold 640 * 480 pixels, of one byte for grey and four for BGRA; its size
// is not checked here.
bool PngDecode(const std::vector<u8>& png, bool grey, u8* out) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return false;
    img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
    return png_image_finish_read(&img, nullptr, out, 0, nullptr) != 0;
}

// Encodes a PNG with talvek-tool: "bpx encode ... --mode 3" or "msk encode ... --mode 5".
std::vector<u8> Encode(const std::vector<u8>& png, const char* kind, int mode) {
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvek-bench-XXXXXX";
    // mkdtemp replaces the six X's in place, so dir holds the real directory name from here on.
    if (!mkdtemp(dir.data())) return {};
    std::string in = dir + "/in.png", out = dir + "/out";
    FILE* f = fopen(in.c_str(), "wb");
    if (f) {
        fwrite(png.data(), 1, png.size(), f);
        fclose(f);
    }
    std::string cmd = std::string(TALVEK_BUILD_DIR) + "/talvek-tool " + kind + " encode " + in + " " + out +
                      " --mode " + std::to_string(mode);
    std::vector<u8> file;
    // If the tool fails or leaves no output, file stays empty, and Prepare tests the result before
    // anything is timed.
    if (system(cmd.c_str()) == 0 && (f = fopen(out.c_str(), "rb"))) {
        u8 buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
        fclose(f);
    }
    // rmdir removes only an empty directory, so both files go first.
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir.c_str());
    return file;
}

// One image in both encodings. Only the picture case fills pic, and outBytes sizes every buffer in
// RunBeside.
struct Subject {
    bool mask;
    std::vector<u8> png, file;
    BpxPicture pic;
    u32 outBytes;
};

bool Prepare(bool mask, Subject* s) {
    s->mask = mask;
    if (mask) {
        std::vector<u8> grey = Wipe();
        s->png = PngBytes(grey.data(), true);
        s->file = Encode(s->png, "msk", 5);
        s->outBytes = MASK_BYTES;
        return s->file.size() > BPX_HEADER_SIZE && DISP_CheckMask(s->file.data(), (u32)s->file.size()) == BPX_OK;
    }
    std::vector<u32> figure = Figure();
    s->png = PngBytes(figure.data(), false);
    s->file = Encode(s->png, "bpx", 3);
    s->outBytes = 640 * 480 * 4;
    // The pixel count must match because the output buffer is sized from outBytes, not from the
    // file's header.
    return DISP_CheckPicture(s->file.data(), (u32)s->file.size(), &s->pic) == BPX_OK && s->pic.PixelCount == 640 * 480;
}

bool Unpack(Subject& s, u8* out) {
    if (s.mask) return DISP_DecodeMask(&UnpackGameParams, s.file.data(), (u32)s.file.size(), out) == BPX_OK;
    return DISP_DecodePicture(&UnpackGameParams, s.file.data(), (u32)s.file.size(), &s.pic, out) == BPX_OK;
}

void RunBeside(benchmark::State& state, bool mask) {
    Subject s;
    if (!Prepare(mask, &s)) {
        state.SkipWithError("the test file could not be made");
        return;
    }
    std::vector<u8> out(s.outBytes), copySrc(s.outBytes, 0x5A), pngOut(s.outBytes);
    double unpackNs = 0, copyNs = 0, pngNs = 0;
    bool ok = true;
    // Each pass times all three jobs in turn, so the benchmark's own time is their sum; only the
    // counters tell them apart.
    for (auto _ : state) {
        double t0 = NowNs();
        // The &= form still runs the decode after an earlier failure, so every pass does the same
        // work.
        ok &= Unpack(s, out.data());
        benchmark::ClobberMemory();
        double t1 = NowNs();
        memcpy(out.data(), copySrc.data(), s.outBytes);
        benchmark::ClobberMemory();
        double t2 = NowNs();
        ok &= PngDecode(s.png, mask, pngOut.data());
        benchmark::ClobberMemory();
        double t3 = NowNs();
        unpackNs += t1 - t0;
        copyNs += t2 - t1;
        pngNs += t3 - t2;
    }
    if (!ok) state.SkipWithError("a decode failed");
    // A megabyte is 1e6 bytes: a picture of 1228800 bytes unpacked in 1 ms gives 1228.8 MB/s.
    double mb = (double)s.outBytes * (double)state.iterations() / 1e6;
    double unpack = mb / (unpackNs * 1e-9), copy = mb / (copyNs * 1e-9), png = mb / (pngNs * 1e-9);
    state.counters["unpack_MBps"] = unpack;
    state.counters["copy_MBps"] = copy;
    state.counters["libpng_MBps"] = png;
    state.counters["speed_vs_copy"] = unpack / copy;
    state.counters["speed_vs_libpng"] = unpack / png;
    state.counters["file_bytes"] = (double)s.file.size();
    state.counters["png_bytes"] = (double)s.png.size();
}

void BM_UnpackPictureMode3(benchmark::State& state) { RunBeside(state, false); }
BENCHMARK(BM_UnpackPictureMode3)->Unit(benchmark::kMicrosecond);

void BM_UnpackMaskMode5(benchmark::State& state) { RunBeside(state, true); }
BENCHMARK(BM_UnpackMaskMode5)->Unit(benchmark::kMicrosecond);

}  // namespace
