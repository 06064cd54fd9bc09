// Glyphs for OS_TextOutA and the font list: faces found through fontconfig,
// rasterised by FreeType, kept per face and size so that a character is
// rasterised once.
//
// Fonts are matched as GDI matches a Shift-JIS request: the face by name
// ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝" and "ＭＳ Ｐ明朝" stand for the
// IPA faces), and a face that is unknown or holds no Japanese falls back to
// a Japanese face without a word.  A positive height is the cell height
// (ascent plus descent, split as the face splits them), a negative one the
// em height.  Glyphs are rendered in
// FreeType's monochrome mode (a pixel is ink when its centre lies inside the
// hinted outline), so the same face and size always give the same bits.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

std::atomic<u32> OSI_GlyphsRasterised{0};

struct OSI_RealFont {
    FT_Face face = nullptr;
    bool embolden = false;
    i32 ascent = 0, descent = 0;
    struct Cached {
        OSI_GlyphImage image;
        std::vector<u8> bits;
    };
    std::unordered_map<u32, Cached> glyphs;
    ~OSI_RealFont() {
        if (face) FT_Done_Face(face);
    }
};

namespace {

std::mutex Lock;
FT_Library Library = nullptr;
bool Ready = false;

// Font requests seen, each with its face; the oldest go when there are many.
struct Request {
    std::string face;
    i32 height, weight;
    std::unique_ptr<OSI_RealFont> font;
};
std::deque<Request> Requests;
const size_t MaxRequests = 24;
const size_t MaxGlyphsPerFont = 8192;  // more than the characters of CP932

const u32 Hiragana_A = 0x3042, Kanji_Kan = 0x6F22;

// The faces, FreeType and fontconfig go at the end of the process.
struct AtExit {
    ~AtExit() {
        std::lock_guard<std::mutex> g(Lock);
        Requests.clear();
        if (Library) FT_Done_FreeType(Library);
        Library = nullptr;
        if (Ready) FcFini();
    }
} CloseAtExit;

bool Init() {
    if (Ready) return Library != nullptr;
    Ready = true;
    FcInit();
    if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
    return Library != nullptr;
}

// "ＭＳ ゴシック" and its spellings: names compared without spaces (ASCII or
// ideographic) and without case.
std::string Squeeze(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = (unsigned char)utf8[i];
        if (c == ' ') continue;
        if (c == 0xE3 && i + 2 < utf8.size() && (u8)utf8[i + 1] == 0x80 && (u8)utf8[i + 2] == 0x80) {
            i += 2;
            continue;
        }
        out.push_back(c >= 'A' && c <= 'Z' ? (char)(c + 32) : (char)c);
    }
    return out;
}

struct Alias {
    const char* name;    // UTF-8, as the program names the face
    const char* family;  // what stands in for it here
    bool listed;         // shown in the font list (the Japanese names)
};
const Alias Aliases[] = {
    {"ＭＳ ゴシック", "IPAGothic", true}, {"ＭＳ Ｐゴシック", "IPAPGothic", true}, {"ＭＳ 明朝", "IPAMincho", true},
    {"ＭＳ Ｐ明朝", "IPAPMincho", true},  {"MS Gothic", "IPAGothic", false},      {"MS PGothic", "IPAPGothic", false},
    {"MS Mincho", "IPAMincho", false},    {"MS PMincho", "IPAPMincho", false},
};

bool Japanese(FcPattern* p) {
    FcCharSet* cs = nullptr;
    return FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs && FcCharSetHasChar(cs, Hiragana_A) &&
           FcCharSetHasChar(cs, Kanji_Kan);
}

bool HasFamily(FcPattern* p, const std::string& squeezed) {
    FcChar8* fam = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &fam) == FcResultMatch; i++)
        if (Squeeze((const char*)fam) == squeezed) return true;
    return false;
}

// The file of a scalable Japanese face; with a family, only a face of that
// family (fontconfig would otherwise hand back its default face).
bool Match(const char* family, std::string* file, int* index) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    if (family) FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcPatternAddString(pat, FC_LANG, (const FcChar8*)"ja");
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    bool ok = false;
    if (m) {
        FcChar8* f = nullptr;
        FcBool scalable = FcFalse;
        ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f &&
             FcPatternGetBool(m, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable && Japanese(m) &&
             (!family || HasFamily(m, Squeeze(family)));
        if (ok) {
            *file = (const char*)f;
            if (FcPatternGetInteger(m, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        }
        FcPatternDestroy(m);
    }
    return ok;
}

bool FindFile(const std::string& faceCp932, std::string* file, int* index) {
    char utf8[256];
    std::string name;
    if (!faceCp932.empty() && OS_Cp932ToUtf8(faceCp932.c_str(), utf8, sizeof utf8) >= 0) name = utf8;
    std::string squeezed = Squeeze(name);
    for (const Alias& a : Aliases)
        if (Squeeze(a.name) == squeezed) {
            name = a.family;
            break;
        }
    if (!name.empty() && Match(name.c_str(), file, index)) return true;
    // Unknown faces: the stand-in of "ＭＳ ゴシック", else any Japanese face.
    return Match("IPAGothic", file, index) || Match(nullptr, file, index);
}

std::unique_ptr<OSI_RealFont> Open(const std::string& faceCp932, i32 height, i32 weight) {
    std::string file;
    int index = 0;
    if (!FindFile(faceCp932, &file, &index)) {
        // No Japanese face at all: whatever fontconfig has.
        FcPattern* pat = FcPatternCreate();
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* m = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        FcChar8* f = nullptr;
        if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f) file = (const char*)f;
        if (m) FcPatternDestroy(m);
    }
    auto font = std::make_unique<OSI_RealFont>();
    if (file.empty() || FT_New_Face(Library, file.c_str(), index, &font->face) != 0) {
        font->face = nullptr;
        return font;
    }
    FT_Face f = font->face;
    if (height == 0) height = 12;
    height = std::clamp(height, -1024, 1024);  // a glyph stays a small bitmap
    // The cell: the face's ascent and descent.  Those of the IPA faces add
    // up to their em, as the cells of the faces they stand in for do, so a
    // full-width character fills its square cell.
    double up = f->units_per_EM ? f->units_per_EM : 1000;
    double asc = f->ascender, desc = -f->descender;
    if (asc + desc <= 0) {
        if (TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(f, FT_SFNT_OS2)) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
    }
    if (asc + desc <= 0) {
        asc = up;
        desc = 0;
    }
    double ppem;
    if (height > 0) {
        ppem = height * up / (asc + desc);
        font->ascent = (i32)std::lround(height * asc / (asc + desc));
        font->descent = height - font->ascent;
    } else {
        ppem = -(double)height;
        font->ascent = (i32)std::lround(asc * ppem / up);
        font->descent = (i32)std::lround(desc * ppem / up);
    }
    FT_Set_Char_Size(f, 0, (FT_F26Dot6)std::lround(ppem * 64), 72, 72);
    font->embolden = weight >= 600 && !(f->style_flags & FT_STYLE_FLAG_BOLD);
    return font;
}

// The Unicode character of a CP932 code; 0 when it has none.
u32 Unicode(u32 code) {
    char in[3] = {0, 0, 0};
    if (code > 0xFF) {
        in[0] = (char)(code >> 8);
        in[1] = (char)(code & 0xFF);
    } else {
        in[0] = (char)code;
    }
    char out[8];
    if (in[0] == 0 || OS_Cp932ToUtf8(in, out, sizeof out) <= 0) return 0;
    const u8* p = (const u8*)out;
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0) return ((u32)(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0) return ((u32)(p[0] & 0x0F) << 12) | ((u32)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 0;
}

// Loads and renders one character into the face's slot.
bool Render(OSI_RealFont* font, u32 code) {
    FT_Face f = font->face;
    u32 cp = Unicode(code);
    FT_UInt gi = cp ? FT_Get_Char_Index(f, cp) : 0;
    if (FT_Load_Glyph(f, gi, FT_LOAD_TARGET_MONO) != 0) return false;
    if (font->embolden) FT_GlyphSlot_Embolden(f->glyph);
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) != 0) return false;
    return true;
}

}  // namespace

std::mutex& OSI_GlyphLock(void) { return Lock; }

OSI_RealFont* OSI_RealiseFont(const std::string& face, i32 height, i32 weight) {
    if (!Init()) return nullptr;
    for (Request& r : Requests)
        if (r.height == height && r.weight == weight && r.face == face) {
            // Emptied here, between two texts, so that no image in use goes.
            if (r.font->glyphs.size() >= MaxGlyphsPerFont) r.font->glyphs.clear();
            return r.font->face ? r.font.get() : nullptr;
        }
    if (Requests.size() >= MaxRequests) Requests.pop_front();
    Requests.push_back(Request{face, height, weight, Open(face, height, weight)});
    OSI_RealFont* f = Requests.back().font.get();
    return f->face ? f : nullptr;
}

void OSI_FontCell(const OSI_RealFont* font, i32* ascent, i32* descent) {
    *ascent = font ? font->ascent : 0;
    *descent = font ? font->descent : 0;
}

int OSI_Glyph(OSI_RealFont* font, u32 code, OSI_GlyphImage* out) {
    if (!font || !font->face) return 0;
    auto it = font->glyphs.find(code);
    if (it != font->glyphs.end()) {
        *out = it->second.image;
        out->bits = it->second.bits.data();
        return 1;
    }
    OSI_RealFont::Cached c;
    FT_GlyphSlot s = font->face->glyph;
    OSI_GlyphsRasterised++;
    if (Render(font, code)) {
        c.image.advance = (i32)((s->advance.x + 32) >> 6);
        const FT_Bitmap& b = s->bitmap;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO && b.rows > 0 && b.width > 0) {
            c.image.left = s->bitmap_left;
            c.image.top = s->bitmap_top;
            c.image.width = (i32)b.width;
            c.image.rows = (i32)b.rows;
            c.image.pitch = (i32)((b.width + 7) / 8);
            c.bits.resize((size_t)c.image.pitch * b.rows);
            for (u32 r = 0; r < b.rows; r++) {
                const u8* from = b.pitch >= 0 ? b.buffer + (size_t)r * (size_t)b.pitch
                                              : b.buffer + (size_t)(b.rows - 1 - r) * (size_t)(-b.pitch);
                memcpy(&c.bits[(size_t)r * c.image.pitch], from, (size_t)c.image.pitch);
            }
        }
    }
    auto& kept = font->glyphs[code] = std::move(c);
    *out = kept.image;
    out->bits = kept.bits.data();
    return 1;
}

u32 OSI_RasteriseUncached(OSI_RealFont* font, const u32* codes, u32 count) {
    if (!font || !font->face) return 0;
    u32 ink = 0;
    for (u32 i = 0; i < count; i++) {
        if (!Render(font, codes[i])) continue;
        const FT_Bitmap& b = font->face->glyph->bitmap;
        for (u32 r = 0; r < b.rows; r++)
            ink += b.buffer[(size_t)r * (size_t)std::abs(b.pitch)] != 0;
    }
    return ink;
}

u32 OSI_GlyphCodes(const char* text, i32 count, u32* codes, u32 max) {
    u32 n = 0;
    const u8* p = (const u8*)text;
    for (i32 i = 0; i < count && n < max;) {
        if (OS_IsLeadByte(p[i]) && i + 1 < count) {
            codes[n++] = (u32)p[i] << 8 | p[i + 1];
            i += 2;
        } else {
            codes[n++] = p[i];
            i++;
        }
    }
    return n;
}

// ---- the font list -----------------------------------------------------------------------------

int OS_EnumFontFamiliesEx(OS_HDC, const OS_LOGFONT* want, OS_FONTENUMPROC proc, OS_LPARAM param, u32) {
    if (!proc) return 0;
    struct Face {
        std::string name;  // CP932
        bool fixed;
    };
    std::vector<Face> faces;
    {
        std::lock_guard<std::mutex> g(Lock);
        if (!Init()) return 1;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_CHARSET, (char*)nullptr);
        FcFontSet* fs = pat && os ? FcFontList(nullptr, pat, os) : nullptr;
        std::vector<std::pair<std::string, bool>> found;  // UTF-8 family, fixed
        for (int i = 0; fs && i < fs->nfont; i++) {
            FcPattern* p = fs->fonts[i];
            if (!Japanese(p)) continue;
            int spacing = FC_PROPORTIONAL;
            if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) != FcResultMatch) spacing = FC_PROPORTIONAL;
            // The family's Japanese name where it has one, as a Japanese
            // system lists it.
            FcChar8* fam = nullptr;
            FcChar8* lang = nullptr;
            std::string name;
            for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &fam) == FcResultMatch; k++) {
                if (name.empty()) name = (const char*)fam;
                if (FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && !strcmp((const char*)lang, "ja")) {
                    name = (const char*)fam;
                    break;
                }
            }
            if (!name.empty()) found.push_back({name, spacing >= FC_DUAL});
            // The names the program knows stand for the faces found here.
            for (const Alias& a : Aliases)
                if (a.listed && HasFamily(p, Squeeze(a.family))) found.push_back({a.name, spacing >= FC_DUAL});
        }
        if (fs) FcFontSetDestroy(fs);
        if (os) FcObjectSetDestroy(os);
        if (pat) FcPatternDestroy(pat);
        for (auto& [utf8, fixed] : found) {
            char cp[LF_FACESIZE * 2];
            if (OS_Utf8ToCp932(utf8.c_str(), cp, sizeof cp) <= 0 || strlen(cp) >= LF_FACESIZE || cp[0] == '@') continue;
            bool dup = false;
            for (const Face& f : faces) dup |= f.name == cp;
            if (!dup) faces.push_back(Face{cp, fixed});
        }
    }
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.name < b.name; });
    int result = 1;
    for (const Face& f : faces) {
        if (want && want->lfFaceName[0] && strcmp(want->lfFaceName, f.name.c_str()) != 0) continue;
        OS_LOGFONT lf;
        memset(&lf, 0, sizeof lf);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        lf.lfPitchAndFamily = f.fixed ? FIXED_PITCH : VARIABLE_PITCH;
        memcpy(lf.lfFaceName, f.name.c_str(), f.name.size() + 1);
        result = proc(&lf, TRUETYPE_FONTTYPE, param);
        if (!result) break;
    }
    return result;
}
