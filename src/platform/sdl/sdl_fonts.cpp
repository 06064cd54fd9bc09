// The fonts the menus, dialogs and text boxes are drawn with: the IPA Gothic
// faces found through fontconfig, at a few pixel sizes, with the Japanese
// characters of the program's texts.  Sizes and characters that are asked for
// later are added by rebuilding the atlas between two frames.
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/os_file.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Keeps ImGui's font atlas in step with the fonts and characters the program turns out to need.
// SDLB_FontsInit finds the font files, marks a base set of characters and builds the atlas, so it
// has to run before the others. Afterwards SDLB_Font and SDLB_FontsNoteText only record what is
// lacking, in Slots and Wanted, and raise Rebuild. SDLB_FontsUpdate then rebuilds the whole atlas
// from those two records, and until it does, text is drawn with the nearest font already loaded.
const u8 Sizes[] = {10, 12, 14, 16, 18, 20, 24, 28, 32};

struct Slot {
    SDLB_FontKey key;
    ImFont* font = nullptr;
};

std::string FaceFile[2];  // proportional, fixed
std::vector<Slot> Slots;
bool Rebuild = false;
std::vector<bool> Wanted;  // characters asked for, by code point (BMP)
// Lives at file scope because ImGui keeps the pointer handed to AddFontFromFileTTF and reads the
// ranges only when the atlas is built.
ImVector<ImWchar> Ranges;

// A font file of a family that holds Japanese, by fontconfig.
std::string FindFace(const char* family) {
    std::string found;
    FcPattern* pat = FcNameParse((const FcChar8*)family);
    if (!pat) return found;
    FcPatternAddString(pat, FC_LANG, (const FcChar8*)"ja");
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        FcCharSet* cs = nullptr;
        // Fontconfig answers with its closest match even when the family is not installed, so the
        // face is tested for あ and 漢. The family name is not compared: another face that has both
        // is accepted.
        bool japanese = FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && cs &&
                        FcCharSetHasChar(cs, 0x3042) && FcCharSetHasChar(cs, 0x6F22);
        if (japanese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found = (const char*)file;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return found;
}

void MarkRange(u32 lo, u32 hi) {
    // The size test also stops the loop at the end of Wanted, so a range reaching past it is cut
    // short.
    for (u32 c = lo; c <= hi && c < Wanted.size(); c++) Wanted[c] = true;
}

void BuildRanges() {
    ImFontGlyphRangesBuilder b;
    b.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesJapanese());
    for (u32 c = 0x20; c < Wanted.size(); c++)
        if (Wanted[c]) b.AddChar((ImWchar)c);
    Ranges.clear();
    b.BuildRanges(&Ranges);
}

void Build() {
    ImGuiIO& io = ImGui::GetIO();
    // Destroys the ImFont objects, so pointers got from SDLB_Font earlier are dead from here on;
    // each slot receives a new one below.
    io.Fonts->Clear();
    BuildRanges();
    for (Slot& s : Slots) {
        const std::string& file = FaceFile[s.key.face].empty() ? FaceFile[0] : FaceFile[s.key.face];
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        cfg.FontBuilderFlags = s.key.bold ? ImGuiFreeTypeBuilderFlags_Bold : 0;
        snprintf(cfg.Name, sizeof cfg.Name, "%s %d%s", s.key.face ? "fixed" : "proportional", s.key.size,
                 s.key.bold ? " bold" : "");
        s.font = nullptr;
        if (!file.empty()) s.font = io.Fonts->AddFontFromFileTTF(file.c_str(), (float)s.key.size, &cfg, Ranges.Data);
        // ImGui's built-in font stands in when no file was found or loading failed, so that the
        // slot still has a font. It takes its size from the config, not from an argument.
        if (!s.font) {
            cfg.SizePixels = (float)s.key.size;
            s.font = io.Fonts->AddFontDefault(&cfg);
        }
    }
    io.Fonts->Build();
    Rebuild = false;
}

// "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "MS PGothic": proportional faces carry a
// P (full-width in CP932) before their family name.
bool Proportional(const std::string& face) {
    if (face.find("PGothic") != std::string::npos || face.find("PMincho") != std::string::npos) return true;
    const u8* p = (const u8*)face.c_str();
    while (*p) {
        // Steps over double-byte characters whole, so a trail byte is never mistaken for the start
        // of another character.
        if (OS_IsLeadByte(*p) && p[1]) {
            if (p[0] == 0x82 && p[1] == 0x6F) return true;  // Ｐ
            p += 2;
        } else {
            p++;
        }
    }
    return false;
}

u8 NearestSize(i32 px) {
    u8 best = Sizes[0];
    for (u8 s : Sizes)
        if (std::abs((int)s - px) < std::abs((int)best - px)) best = s;
    return best;
}

}  // namespace

bool SDLB_FontsInit(void) {
    FcInit();
    FaceFile[SDLB_FACE_PROPORTIONAL] = FindFace("IPAPGothic");
    FaceFile[SDLB_FACE_FIXED] = FindFace("IPAGothic");
    if (FaceFile[0].empty()) FaceFile[0] = FaceFile[1];
    if (FaceFile[0].empty())
        fprintf(stderr, "talvek: no Japanese font found (fonts-ipafont-gothic); texts show without it\n");
    Wanted.assign(0x10000, false);
    // Characters of CP932 beyond ImGui's Japanese set: half-width katakana,
    // Greek, Cyrillic, punctuation, arrows, mathematical signs, box drawing,
    // circled numbers and the other symbols of the code page.
    MarkRange(0x00A0, 0x00FF);
    MarkRange(0x0391, 0x03C9);
    MarkRange(0x0401, 0x0451);
    MarkRange(0x2010, 0x2312);
    MarkRange(0x2460, 0x2473);
    MarkRange(0x2500, 0x254B);
    MarkRange(0x25A0, 0x266F);
    MarkRange(0x3000, 0x30FF);
    MarkRange(0x3231, 0x33CD);
    MarkRange(0xFF01, 0xFFE5);
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    Slots.clear();
    // This slot comes first and so becomes Fonts[0], the last resort of SDLB_Font; its key equals
    // a default SDLB_FontKey.
    Slots.push_back(Slot{SDLB_FontKey{SDLB_FACE_PROPORTIONAL, 12, 0}, nullptr});
    Slots.push_back(Slot{SDLB_FontKey{SDLB_FACE_PROPORTIONAL, 12, 1}, nullptr});
    Build();
    return true;
}

SDLB_FontKey SDLB_FontKeyFor(OS_HFONT font) {
    SDLB_FontKey k;
    std::string face;
    i32 height = 0, weight = 0;
    if (!font || !OSI_FontInfo(font, &face, &height, &weight)) return k;
    k.face = Proportional(face) ? SDLB_FACE_PROPORTIONAL : SDLB_FACE_FIXED;
    // Snapping to the nine entries of Sizes limits the keys made here to 36 (two faces, two
    // weights), and with them the fonts in the atlas.
    k.size = NearestSize(OSI_ControlTextHeight(font));
    k.bold = weight >= 600;
    return k;
}

ImFont* SDLB_Font(SDLB_FontKey key) {
    ImFont* nearest = nullptr;
    int dist = 1 << 20;
    for (const Slot& s : Slots) {
        if (s.key == key && s.font) return s.font;
        // A wrong face weighs as much as 4 pixels, a wrong weight as 1. For fixed 16 regular,
        // proportional 12 regular scores 4 + 4 = 8 and its bold 9, so the regular one stands in.
        int d = std::abs((int)s.key.size - (int)key.size) + (s.key.face != key.face) * 4 + (s.key.bold != key.bold);
        if (s.font && d < dist) {
            dist = d;
            nearest = s.font;
        }
    }
    bool listed = false;
    // A key waiting for its rebuild is listed without a font; this check keeps it from being added
    // again on each call.
    for (const Slot& s : Slots) listed |= s.key == key;
    if (!listed) {
        Slots.push_back(Slot{key, nullptr});
        Rebuild = true;
    }
    return nearest ? nearest : ImGui::GetIO().Fonts->Fonts[0];
}

void SDLB_FontsNoteText(const std::string& s) {
    const u8* p = (const u8*)s.c_str();
    while (*p) {
        u32 c;
        if (*p < 0x80) {
            p++;
            continue;
        } else if ((*p & 0xE0) == 0xC0 && p[1]) {
            c = ((u32)(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((*p & 0xF0) == 0xE0 && p[1] && p[2]) {
            // For example, E3 81 82 gives 0x3000 + 0x40 + 0x02 = 0x3042.
            c = ((u32)(p[0] & 0x0F) << 12) | ((u32)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else {
            // Four-byte sequences, which lie beyond Wanted, and malformed bytes are skipped along
            // with their continuation bytes.
            p++;
            while ((*p & 0xC0) == 0x80) p++;
            continue;
        }
        if (c < Wanted.size() && !Wanted[c]) {
            // Characters of ImGui's own Japanese set are in the atlas already.
            const ImWchar* r = ImGui::GetIO().Fonts->GetGlyphRangesJapanese();
            bool have = false;
            for (; r[0]; r += 2)
                if (c >= r[0] && c <= r[1]) {
                    have = true;
                    break;
                }
            // Marked even when the atlas has it, so that the range search runs once per character.
            Wanted[c] = true;
            if (!have) Rebuild = true;
        }
    }
}

void SDLB_FontsUpdate(void) {
    if (Rebuild) SDLB_FontTextureRebuild(Build);
}

void SDLB_FontsShutdown(void) { Slots.clear(); }
