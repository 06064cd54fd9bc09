// talvek-tool ani: animated cursors (RIFF "ACON").
//
// build: each PNG becomes one frame, stored as a .CUR image with a 32-bit
// bitmap (colour with alpha, and an AND mask that marks the fully transparent
// pixels for systems without alpha cursors).
// info: reads a file back through the platform layer's own parser.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/os_headless.h"
#include "tools/tool.h"

namespace {

void Put16(std::vector<u8>* v, u32 x) {
    v->push_back((u8)x);
    v->push_back((u8)(x >> 8));
}

void Put32(std::vector<u8>* v, u32 x) {
    for (int i = 0; i < 4; i++) v->push_back((u8)(x >> (8 * i)));
}

void PutId(std::vector<u8>* v, const char* id) {
    for (int i = 0; i < 4; i++) v->push_back((u8)id[i]);
}

// A chunk: id, size, body and the pad byte that keeps chunks on even offsets.
void PutChunk(std::vector<u8>* v, const char* id, const std::vector<u8>& body) {
    PutId(v, id);
    Put32(v, (u32)body.size());
    v->insert(v->end(), body.begin(), body.end());
    if (body.size() & 1) v->push_back(0);
}

// One frame as a .CUR file: a directory of one entry and its 32-bit bitmap.
std::vector<u8> MakeCur(int w, int h, const std::vector<u32>& px, int hotX, int hotY) {
    u32 xorSize = (u32)(w * h * 4);
    u32 andStride = (u32)((w + 31) / 32 * 4);
    u32 andSize = andStride * (u32)h;
    u32 imageSize = 40 + xorSize + andSize;
    std::vector<u8> v;
    Put16(&v, 0);
    Put16(&v, 2);  // cursor
    Put16(&v, 1);
    v.push_back((u8)(w >= 256 ? 0 : w));
    v.push_back((u8)(h >= 256 ? 0 : h));
    v.push_back(0);  // colours
    v.push_back(0);
    Put16(&v, (u32)hotX);
    Put16(&v, (u32)hotY);
    Put32(&v, imageSize);
    Put32(&v, 22);  // offset: right after the directory
    Put32(&v, 40);
    Put32(&v, (u32)w);
    Put32(&v, (u32)(h * 2));
    Put16(&v, 1);
    Put16(&v, 32);
    Put32(&v, 0);  // BI_RGB
    Put32(&v, xorSize + andSize);
    for (int i = 0; i < 4; i++) Put32(&v, 0);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) Put32(&v, px[(size_t)y * w + x]);
    for (int y = h - 1; y >= 0; y--) {
        std::vector<u8> row(andStride, 0);
        for (int x = 0; x < w; x++)
            if ((px[(size_t)y * w + x] >> 24) == 0) row[x >> 3] |= (u8)(0x80 >> (x & 7));
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

bool ParseInt(const char* s, int* out) {
    char* end;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 0 || v > 65535) return false;
    *out = (int)v;
    return true;
}

int Build(int argc, char** argv) {
    // argv: ani build OUT FRAME... [--rate N] [--hotspot X,Y]
    if (argc < 4) return 2;
    std::string out = argv[2];
    std::vector<std::string> frames;
    int rate = 8, hotX = 0, hotY = 0;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--rate")) {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], &rate)) return TOOL_Fail("ani build: --rate needs a number");
            i++;
        } else if (!strcmp(argv[i], "--hotspot")) {
            const char* comma = i + 1 < argc ? strchr(argv[i + 1], ',') : nullptr;
            if (!comma) return TOOL_Fail("ani build: --hotspot needs X,Y");
            std::string xs(argv[i + 1], comma - argv[i + 1]);
            if (!ParseInt(xs.c_str(), &hotX) || !ParseInt(comma + 1, &hotY))
                return TOOL_Fail("ani build: --hotspot needs X,Y");
            i++;
        } else {
            frames.push_back(argv[i]);
        }
    }
    if (frames.empty()) return TOOL_Fail("ani build: no frames");
    std::vector<u8> fram;
    PutId(&fram, "fram");
    for (const std::string& f : frames) {
        int w, h;
        std::vector<u32> px;
        if (!TOOL_ReadPng(f, TOOL_PngLimit{256, 256, 256 * 256}, &w, &h, &px)) return 1;
        if (w < 1 || h < 1) return TOOL_Fail("%s: not 1 to 256 pixels a side", f.c_str());
        if (hotX >= w || hotY >= h) return TOOL_Fail("%s: the hotspot lies outside the picture", f.c_str());
        PutChunk(&fram, "icon", MakeCur(w, h, px, hotX, hotY));
    }
    std::vector<u8> anih;
    Put32(&anih, 36);
    Put32(&anih, (u32)frames.size());  // frames
    Put32(&anih, (u32)frames.size());  // steps
    for (int i = 0; i < 4; i++) Put32(&anih, 0);  // width, height, bits, planes: taken from the frames
    Put32(&anih, (u32)rate);
    Put32(&anih, 1);  // the frames are icon resources
    std::vector<u8> body;
    PutId(&body, "ACON");
    PutChunk(&body, "anih", anih);
    PutChunk(&body, "LIST", fram);
    std::vector<u8> file;
    PutId(&file, "RIFF");
    Put32(&file, (u32)body.size());
    file.insert(file.end(), body.begin(), body.end());
    if (!TOOL_WriteFile(out, file)) return 1;
    return 0;
}

int Info(int argc, char** argv) {
    if (argc != 3) return 2;
    std::vector<u8> data;
    if (!TOOL_ReadFile(argv[2], &data)) return 1;
    HL_CursorData c;
    if (!HL_ParseCursorBytes(data.data(), data.size(), &c)) return TOOL_Fail("%s: not a valid cursor", argv[2]);
    printf("frames %zu\n", c.frames.size());
    printf("steps %zu\n", c.sequence.size());
    for (size_t i = 0; i < c.frames.size(); i++)
        printf("frame %zu: %dx%d hotspot %d,%d\n", i, c.frames[i].width, c.frames[i].height, c.frames[i].hotX,
               c.frames[i].hotY);
    printf("rates");
    for (u32 r : c.rates) printf(" %u", r);
    printf("\nsequence");
    for (u32 s : c.sequence) printf(" %u", s);
    printf("\n");
    return 0;
}

}  // namespace

extern const char TOOL_AniUsage[];
const char TOOL_AniUsage[] =
    "  ani build OUT.ANI FRAME.png... [--rate JIFFIES] [--hotspot X,Y]\n"
    "  ani info IN.ANI\n";

int TOOL_Ani(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "build")) return Build(argc, argv);
    if (argc >= 2 && !strcmp(argv[1], "info")) return Info(argc, argv);
    return 2;
}
