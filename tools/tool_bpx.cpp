// talvek-tool bpx and msk: pictures (".bpx") and wipe masks (".msk").
//
// encode: a PNG becomes a picture in modes 0 to 3, 6 or 7 (optionally only a
// stored part of it), or a 640x480 grey PNG a mask in mode 4 or 5.  Rows are
// written bottom-up, as the system keeps them; the escape value of the coded
// modes is the byte value the planes use least.
// decode: the system's own checks and unpacker turn a file into the whole
// canvas as PNG.  info: the header, and whether the system reads the file.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/disp.h"
#include "tools/tool.h"

namespace {

// Filled by ParsePart, which leaves each number between 0 and 65535. EncodePicture still has to
// compare the part with the picture, because the size is not known while the arguments are read.
struct Part {
    int x, y, w, h;  // PNG pixels from the top left
};

// Big-endian, and only the low 16 bits are kept: 640 (0x0280) becomes 02 80. Callers must hold
// values to 65535.
void Put16(std::vector<u8>* v, u32 x) {
    v->push_back((u8)(x >> 8));
    v->push_back((u8)x);
}

// Sixteen bytes in all: three zeros, the mode, then six 16-bit numbers. sy counts rows from the
// bottom of the canvas, so a caller with a top-left position has to convert it first.
void PutHeader(std::vector<u8>* v, u8 mode, u32 w, u32 h, u32 sx, u32 sy, u32 sw, u32 sh) {
    v->insert(v->end(), {0, 0, 0, mode});
    Put16(v, w);
    Put16(v, h);
    Put16(v, sx);
    Put16(v, sy);
    Put16(v, sw);
    Put16(v, sh);
}

// The byte value that occurs least in the planes: the escape.
u8 ChooseEscape(const std::vector<std::vector<u8>>& planes) {
    // Counts run over all planes together because one escape serves the whole file. The strict
    // comparison below lets the lowest value win a tie, so equal input gives equal output.
    std::vector<u64> count(256, 0);
    for (const auto& p : planes)
        for (u8 b : p) count[b]++;
    u32 best = 0;
    for (u32 b = 1; b < 256; b++)
        if (count[b] < count[best]) best = b;
    return (u8)best;
}

// One plane in escape coding: runs of four or more equal values, and every
// value equal to the escape, as escape, count, value.
void PutPlane(std::vector<u8>* out, const std::vector<u8>& plane, u8 e) {
    // A run of three is copied as it is, since the coded form takes three bytes too. A lone escape
    // value must still be coded, or a decoder would take it for the start of a triple. The count
    // is one byte, so runs stop at 255: 300 values of 7 with escape 0 become 0,255,7 and 0,45,7.
    size_t i = 0, n = plane.size();
    while (i < n) {
        u8 v = plane[i];
        size_t run = 1;
        while (i + run < n && plane[i + run] == v && run < 255) run++;
        if (run >= 4 || v == e) {
            out->insert(out->end(), {e, (u8)run, v});
        } else {
            out->insert(out->end(), plane.begin() + (long)i, plane.begin() + (long)(i + run));
        }
        i += run;
    }
}

// The escape is stored once, ahead of the first plane. Each plane is coded by its own call, so a
// run never crosses from one plane into the next.
void PutCoded(std::vector<u8>* out, const std::vector<std::vector<u8>>& planes) {
    u8 e = ChooseEscape(planes);
    out->push_back(e);
    for (const auto& p : planes) PutPlane(out, p, e);
}

// Takes exactly four comma-separated decimal numbers, and writes *p only when all of them pass. A
// width or height of 0 is accepted here.
bool ParsePart(const char* s, Part* p) {
    char* end;
    long v[4];
    for (int k = 0; k < 4; k++) {
        v[k] = strtol(s, &end, 10);
        // strtol leaves end at s when it finds no digits, which catches an empty field such as
        // "1,,3,4".
        if (end == s || v[k] < 0 || v[k] > 65535) return false;
        if (k < 3 && *end != ',') return false;
        s = end + 1;
    }
    // The fourth number must end the text, so "0,0,64,64,5" is refused.
    if (*end) return false;
    *p = Part{(int)v[0], (int)v[1], (int)v[2], (int)v[3]};
    return true;
}

// Accepts any value that fits the header's mode byte. The encoders narrow it further: 9 passes
// here and is then refused by EncodePicture as an unknown mode.
bool ParseMode(const char* s, int* mode) {
    char* end;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 0 || v > 255) return false;
    *mode = (int)v;
    return true;
}

// A wrong call: the tool's main prints the kind's usage.
int Usage(const char*) { return 2; }

// The system's verdict on a picture or mask file.
u32 SystemCheck(const std::vector<u8>& file, std::vector<u8>* decoded, BpxPicture* pic, bool* mask) {
    // The header comes first because its mode decides between the mask and the picture path. After
    // a short header *mask is left unset, so callers must look at the result before they use any
    // of the outputs.
    BpxHeader h;
    if (!DISP_ReadBpxHeader(file.data(), (u32)file.size(), &h)) return BPX_SHORT_HEADER;
    *mask = h.Mode == 4 || h.Mode == 5;
    if (*mask) {
        u32 problem = DISP_CheckMask(file.data(), (u32)file.size());
        if (problem != BPX_OK) return problem;
        decoded->assign(MASK_BYTES, 0);
        return DISP_DecodeMask(&UnpackGameParams, file.data(), (u32)file.size(), decoded->data());
    }
    // The check has to run before the decoder: it fills pic, and pic->PixelCount gives the buffer
    // size at four bytes a pixel.
    u32 problem = DISP_CheckPicture(file.data(), (u32)file.size(), pic);
    if (problem != BPX_OK) return problem;
    decoded->assign((size_t)pic->PixelCount * 4, 0);
    return DISP_DecodePicture(&UnpackGameParams, file.data(), (u32)file.size(), pic, decoded->data());
}

// Writes an encoded file once the system has read it back without a problem.
int WriteChecked(const std::string& in, const std::string& out, const std::vector<u8>& file) {
    std::vector<u8> decoded;
    BpxPicture pic;
    bool mask;
    u32 problem = SystemCheck(file, &decoded, &pic, &mask);
    if (problem != BPX_OK) return TOOL_Fail("%s: %s", in.c_str(), DISP_BpxProblemText(problem));
    return TOOL_WriteFile(out, file) ? 0 : 1;  // the helper has said why
}

// Encodes the PNG in memory and writes it like every other output.
int WritePng(const std::string& path, int w, int h, bool grey, const std::vector<u8>& topDown) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)w;
    img.height = (png_uint_32)h;
    img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    std::vector<u8> png;
    bool ok = png_image_write_to_memory(&img, nullptr, &size, 0, topDown.data(), 0, nullptr) != 0;
    if (ok) {
        png.resize(size);
        ok = png_image_write_to_memory(&img, png.data(), &size, 0, topDown.data(), 0, nullptr) != 0;
        png.resize(size);
    }
    if (!ok) {
        TOOL_FailFile(path, img.message[0] ? img.message : "the picture cannot be encoded as PNG");
        png_image_free(&img);
        return 1;
    }
    return TOOL_WriteFile(path, png) ? 0 : 1;  // the helper has said why
}

// ---- bpx encode -----------------------------------------------------------------------------

int EncodePicture(int argc, char** argv) {
    // bpx encode IN.png OUT.bpx --mode N [--part X,Y,W,H]
    std::string in, out;
    int mode = -1;
    bool hasPart = false;
    Part part{};
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--mode") && i + 1 < argc) {
            if (!ParseMode(argv[++i], &mode)) return TOOL_Fail("bpx encode: --mode needs a number");
        } else if (!strcmp(argv[i], "--part") && i + 1 < argc) {
            if (!ParsePart(argv[++i], &part)) return TOOL_Fail("bpx encode: --part needs X,Y,W,H");
            hasPart = true;
        } else if (in.empty()) {
            in = argv[i];
        } else if (out.empty()) {
            out = argv[i];
        } else {
            return TOOL_Fail("bpx encode: unexpected argument %s", argv[i]);
        }
    }
    if (in.empty() || out.empty() || mode < 0) return 2;
    if (mode == 4 || mode == 5) return TOOL_Fail("bpx encode: modes 4 and 5 are masks (use msk encode)");
    if (mode > 7) return TOOL_Fail("bpx encode: %s", DISP_BpxProblemText(BPX_UNKNOWN_MODE));
    int w, h;
    std::vector<u32> px;
    // The header's sides are 16 bits, and the system decodes no larger canvas.
    if (!TOOL_ReadPng(in, TOOL_PngLimit{65535, 65535, BPX_PIXEL_LIMIT}, &w, &h, &px)) return 1;  // said why
    if (!hasPart || mode >= 6) part = Part{0, 0, w, h};
    if (part.x + part.w > w || part.y + part.h > h)
        return TOOL_Fail("%s: the part %d,%d,%d,%d lies outside the %dx%d picture", in.c_str(), part.x, part.y,
                         part.w, part.h, w, h);
    // The stored part, bottom row first.
    u32 subY = (u32)(h - part.y - part.h);
    size_t n = (size_t)part.w * part.h;
    std::vector<std::vector<u8>> planes(4, std::vector<u8>(n));
    for (size_t i = 0; i < n; i++) {
        size_t r = i / (size_t)part.w, c = i % (size_t)part.w;
        u32 p = px[(size_t)(h - 1 - (int)(subY + r)) * (size_t)w + part.x + c];
        for (int k = 0; k < 4; k++) planes[k][i] = (u8)(p >> (8 * k));
    }
    std::vector<u8> file;
    PutHeader(&file, (u8)mode, (u32)w, (u32)h, (u32)part.x, subY, (u32)part.w, (u32)part.h);
    switch (mode) {
        case 0:
            for (int k = 0; k < 3; k++) file.insert(file.end(), planes[k].begin(), planes[k].end());
            break;
        case 1:
            for (size_t i = 0; i < n; i++)
                for (int k = 0; k < 4; k++) file.push_back(planes[k][i]);
            break;
        case 2:
            planes.resize(3);
            PutCoded(&file, planes);
            break;
        case 3:
            PutCoded(&file, planes);
            break;
        default:
            break;
    }
    return WriteChecked(in, out, file);
}

// ---- msk encode -----------------------------------------------------------------------------

int EncodeMask(int argc, char** argv) {
    // msk encode IN.png OUT.msk --mode 4|5
    std::string in, out;
    int mode = -1;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--mode") && i + 1 < argc) {
            if (!ParseMode(argv[++i], &mode)) return TOOL_Fail("msk encode: --mode needs a number");
        } else if (in.empty()) {
            in = argv[i];
        } else if (out.empty()) {
            out = argv[i];
        } else {
            return TOOL_Fail("msk encode: unexpected argument %s", argv[i]);
        }
    }
    if (in.empty() || out.empty() || (mode != 4 && mode != 5)) return 2;
    int w, h;
    std::vector<u32> px;
    if (!TOOL_ReadPng(in, TOOL_PngLimit{MASK_WIDTH, MASK_HEIGHT, MASK_BYTES}, &w, &h, &px)) return 1;  // said why
    if (w != MASK_WIDTH || h != MASK_HEIGHT) return TOOL_Fail("%s: %dx%d pixels, not 640x480", in.c_str(), w, h);
    std::vector<u8> plane(MASK_BYTES);
    for (int r = 0; r < MASK_HEIGHT; r++)
        for (int x = 0; x < MASK_WIDTH; x++) {
            u32 p = px[(size_t)(MASK_HEIGHT - 1 - r) * MASK_WIDTH + x];
            u8 b = (u8)p, g = (u8)(p >> 8), red = (u8)(p >> 16);
            if (b != g || g != red)
                return TOOL_Fail("%s: not grey (pixel %d,%d)", in.c_str(), x, MASK_HEIGHT - 1 - r);
            plane[(size_t)r * MASK_WIDTH + x] = g;
        }
    std::vector<u8> file;
    PutHeader(&file, (u8)mode, MASK_WIDTH, MASK_HEIGHT, 0, 0, MASK_WIDTH, MASK_HEIGHT);
    if (mode == 4)
        file.insert(file.end(), plane.begin(), plane.end());
    else
        PutCoded(&file, {plane});
    return WriteChecked(in, out, file);
}

// ---- bpx decode and info ----------------------------------------------------------------------

int Decode(const char* in, const char* out) {
    std::vector<u8> file;
    if (!TOOL_ReadFile(in, &file)) return 1;  // the helper has said why
    // Comes before SystemCheck, which passes the size on as 32 bits.
    if (file.size() > BPX_FILE_LIMIT) return TOOL_Fail("%s: %s", in, DISP_BpxProblemText(BPX_UNREADABLE));
    std::vector<u8> decoded;
    BpxPicture pic;
    bool mask;
    u32 problem = SystemCheck(file, &decoded, &pic, &mask);
    if (problem != BPX_OK) return TOOL_Fail("%s: %s", in, DISP_BpxProblemText(problem));
    if (mask) {
        // Masks as grey, the top row first.
        std::vector<u8> grey(MASK_BYTES);
        for (int r = 0; r < MASK_HEIGHT; r++)
            memcpy(&grey[(size_t)(MASK_HEIGHT - 1 - r) * MASK_WIDTH], &decoded[(size_t)r * MASK_WIDTH], MASK_WIDTH);
        return WritePng(out, MASK_WIDTH, MASK_HEIGHT, true, grey);
    }
    const BpxHeader& h = pic.Header;
    // A zero side would also leave the vectors below empty while their elements are addressed.
    if (h.Width == 0 || h.Height == 0) return TOOL_Fail("%s: the canvas is empty; PNG cannot hold it", in);
    // The whole canvas, bottom-up: a stored part alone goes to its place on a
    // transparent canvas; pictures without alpha are opaque.
    size_t w = h.Width, ht = h.Height;
    std::vector<u32> canvas(w * ht, 0);
    const u32* src = (const u32*)decoded.data();
    if (pic.WholeCanvas) {
        memcpy(canvas.data(), src, w * ht * 4);
    } else {
        // Puts each stored row at its canvas position and relies on the part lying inside the
        // canvas. With Width 640, SubX 100 and SubY 330, row 0 starts at 330 * 640 + 100 = 211300.
        for (size_t r = 0; r < h.SubH; r++)
            memcpy(&canvas[(h.SubY + r) * w + h.SubX], &src[r * h.SubW], (size_t)h.SubW * 4);
    }
    if (!pic.HasAlpha)
        for (u32& p : canvas) p |= 0xFF000000u;
    std::vector<u8> topDown(w * ht * 4);
    // The canvas is bottom-up and PNG wants the top row first, so row 0 is copied to the last
    // place.
    for (size_t r = 0; r < ht; r++) memcpy(&topDown[(ht - 1 - r) * w * 4], &canvas[r * w], w * 4);
    return WritePng(out, (int)w, (int)ht, false, topDown);
}

// Has an answer for every byte value, since Info calls it before the mode has been checked.
const char* ModeText(u8 mode) {
    switch (mode) {
        case 0: return "picture, three planes";
        case 1: return "picture, pixels with alpha";
        case 2: return "picture, escape-coded planes";
        case 3: return "picture, escape-coded planes with alpha";
        case 4: return "mask, 307200 values";
        case 5: return "mask, escape-coded";
        case 6:
        case 7: return "picture, a transparent canvas";
    }
    return "unknown";
}

int Info(const char* in) {
    std::vector<u8> file;
    if (!TOOL_ReadFile(in, &file)) return 1;  // the helper has said why
    BpxHeader h;
    if (!DISP_ReadBpxHeader(file.data(), (u32)file.size(), &h))
        return TOOL_Fail("%s: %s", in, DISP_BpxProblemText(BPX_SHORT_HEADER));
    // The header is printed before the full check, so a file the system refuses still shows what
    // it claims to be.
    printf("mode %u (%s)\n", h.Mode, ModeText(h.Mode));
    printf("canvas %ux%u\n", h.Width, h.Height);
    printf("stored part x %u y %u w %u h %u (y in rows from the bottom)\n", h.SubX, h.SubY, h.SubW, h.SubH);
    printf("file %zu bytes\n", file.size());
    std::vector<u8> decoded;
    BpxPicture pic;
    bool mask;
    // An oversized file gets its verdict here without being handed to the decoder.
    u32 problem = file.size() > BPX_FILE_LIMIT ? (u32)BPX_UNREADABLE : SystemCheck(file, &decoded, &pic, &mask);
    if (problem != BPX_OK) return TOOL_Fail("%s: %s", in, DISP_BpxProblemText(problem));
    printf("decoded %zu bytes\n", decoded.size());
    return 0;
}

}  // namespace

// A const array at namespace scope is otherwise private to its source file; extern lets the main
// program link to it.
extern const char TOOL_BpxUsage[] =
    "  bpx encode IN.png OUT.bpx --mode N [--part X,Y,W,H]\n"
    "                            encode a picture in mode 0-3, 6 or 7; --part stores only that\n"
    "                            part (PNG pixels from the top left) in modes 0-3\n"
    "  bpx decode IN OUT.png     decode a picture or mask with the system's unpacker\n"
    "  bpx info IN               print the header of a picture or mask\n";
extern const char TOOL_MskUsage[] =
    "  msk encode IN.png OUT.msk --mode 4|5   encode a 640x480 grey picture as a mask\n";

// argv[1] is the command word. Encode is passed on with any number of arguments because it parses
// options itself; decode and info need an exact count.
int TOOL_BpxRun(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "encode")) return EncodePicture(argc, argv);
    if (argc == 4 && !strcmp(argv[1], "decode")) return Decode(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "info")) return Info(argv[2]);
    return Usage(TOOL_BpxUsage);
}

int TOOL_MskRun(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "encode")) return EncodeMask(argc, argv);
    return Usage(TOOL_MskUsage);
}
