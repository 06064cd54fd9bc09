// talvek-tool dat: the engine configuration file "TALVEK35.DAT".
//
//   dat build IN.json OUT.DAT   compiles a description into the file; refuses
//                               what the runtime refuses (the shared rule of
//                               the loader) and warns about values that the
//                               runtime only truncates or that lie outside
//                               what a game uses
//   dat dump IN.DAT             prints the description of a file; building
//                               what it prints gives the same bytes again
//
// The description is JSON (UTF-8).  Strings hold the stored bytes, escapes
// included ("\\S" is the stored backslash and S); a string whose bytes are
// not CP932 text is given as {"hex": "..."}.  Colours are "#RRGGBB".
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "script/sub_globals.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"
#include "tools/tool.h"

using Json = nlohmann::ordered_json;

namespace {

// ---- the layout ----------------------------------------------------------------------

struct GeometryField {
    // The JSON name, also searched by CheckGeometry for "Src", "Area" and "Panel" to tell
    // rectangles from panels, so renaming a key can change its checks.
    const char* key;
    // How many 16-bit numbers the field takes in the file. 13 marks a choice bar, whose numbers
    // are split up by BarFields.
    int count;
};
// UiGeometry in file order; the choice bars are written as their own objects.
const GeometryField Geometry[] = {
    {"nameText", 2},         {"nameBox", 2},          {"nameBoxHeight", 1},  {"namePlateLeftSrc", 4},
    {"namePlateLeftPos", 2}, {"namePlateMidSrc", 4},  {"namePlateMidPos", 2}, {"namePlateExtraSrc", 4},
    {"namePlateRightSrc", 4}, {"msgTextPos", 2},      {"msgPanelA", 4},      {"msgFrameSrc", 4},
    {"msgFramePos", 2},      {"msgDragArea", 4},      {"waitIconTop", 1},    {"msgPanelB", 4},
    {"msgButtonASrc", 4},    {"msgButtonAHotSrc", 4}, {"msgButtonAPos", 2},  {"msgButtonAArea", 4},
    {"msgButtonBSrc", 4},    {"msgButtonBHotSrc", 4}, {"msgButtonBPos", 2},  {"msgButtonBArea", 4},
    {"choiceBarSrc", 13},    {"choiceHiBarSrc", 13},
};
// The counts add up to 13 (2 + 2 + 2 + 2 + 4 + 1), the count that stands for a bar in Geometry.
// Build and Dump both walk this table, so its order is the order in the file.
const GeometryField BarFields[] = {{"leftEnd", 2}, {"mid", 2}, {"rightEnd", 2}, {"rows", 2}, {"inner", 4}, {"textTop", 1}};

// The members of each object of a description; any other is refused.
const char* const TopKeys[] = {
    "tag", "reserved3", "gameTitle", "shortTitle", "productKey", "reserved6", "reserved7",
    "defaultSkipUnreadAllowed", "defaultSkipThroughChoices", "defaultStartupScreenMode", "defaultTextSpeed",
    "defaultAutoSpeed", "defaultWindowColor", "defaultWindowOpacity", "defaultFontFace", "msgLinesPerPage",
    "msgCharsPerLine", "fontSize", "sampleRate44k", "hasVoice", "defaultVoiceDucking", "readFlagBytes",
    "titleSceneNumber", "titleOverlayName", "titleTransition", "noTitleScenes", "saveFilePrefix", "thumbnailCode",
    "saveSceneNumber", "loadSceneNumber", "uiGeometry", "choiceHoverSe", "choiceClickSe", "names", "nameColors",
    "transitions", "hasSnowOption", "defaultSnowAnimation", "snow", "bgm", "trailing", nullptr};
const char* const TransitionKeys[] = {"type", "mask", "duration", "soft", nullptr};
const char* const SnowKeys[] = {"sprites", "layer", "density", "fall", "sway", "angle", "interval", nullptr};
const char* const HexKeys[] = {"hex", nullptr};

struct StringLimit {
    const char* rule;  // "plain", "text" or "key"
    u32 max;           // bytes of the value after the rule
};

// ---- errors ----------------------------------------------------------------------------

struct Errors {
    std::vector<std::string> list, warnings;
    void Add(const std::string& where, const std::string& what) { list.push_back(where + ": " + what); }
    void Warn(const std::string& where, const std::string& what) { warnings.push_back(where + ": " + what); }
    // A member that no field reads: a misspelt name would otherwise build a
    // file without the value it was meant to set.
    void Unknown(const Json& object, const char* const* known, const std::string& where) {
        if (const std::string* key = TOOL_UnknownKey(object, known))
            Add(where.empty() ? *key : where + "." + *key, "unknown member");
    }
};

// The names of a table of fields, null-ended.
template <size_t N>
std::vector<const char*> KeysOf(const GeometryField (&fields)[N]) {
    std::vector<const char*> keys;
    for (const GeometryField& f : fields) keys.push_back(f.key);
    keys.push_back(nullptr);
    return keys;
}

// Writes two lower-case digits a byte, high half first: 74 becomes "4a".
std::string Hex(const u8* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

// Takes digits of either case, so "4A" gives 4 * 16 + 10 = 74. The empty string is valid and gives
// no bytes. After a bad digit *out holds what was decoded up to there, so callers must go by the
// result.
bool Unhex(const std::string& s, std::vector<u8>* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out->push_back((u8)(a * 16 + b));
    }
    return true;
}

// ---- building ------------------------------------------------------------------------------

struct Builder {
    // Grows strictly in file order. After an error a value may be left out and the bytes no longer
    // line up, which does no harm because Run writes nothing once an error is listed.
    std::vector<u8> out;
    // Borrowed from the caller of Build, who reads the lists afterwards.
    Errors* err;

    // Keeps the low eight bits; the range has to be checked before, usually by NumAt.
    void U8(u32 v) { out.push_back((u8)v); }
    void BE16(u32 v) {
        out.push_back((u8)(v >> 8));
        out.push_back((u8)v);
    }
    void BE32(u32 v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back((u8)(v >> s));
    }
    // Strings carry no length in the file. The zero byte ends them, which is why Stored refuses a
    // zero inside.
    void Bytes(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }

    // Returns a pointer into obj, or null after recording the error. Num, Stored, Color and Array
    // accept that null silently, so calls can be nested and an absent key is reported once.
    const Json* Get(const Json& obj, const std::string& key, const std::string& where) {
        if (!obj.is_object() || !obj.contains(key)) {
            err->Add(where.empty() ? key : where + "." + key, "missing");
            return nullptr;
        }
        // On a const object this access requires the key to exist, so the contains test above must
        // stay in front of it.
        return &obj[key];
    }

    // Leaves *out alone on failure, so callers set it to 0 first. Fractions are refused, even 1.0.
    // An unsigned number too large for i64 turns negative in the conversion and fails the test
    // against 0.
    bool Num(const Json* v, const std::string& where, u64 max, u32* out) {
        if (!v) return false;
        if (!v->is_number_integer() || v->get<i64>() < 0 || (u64)v->get<i64>() > max) {
            err->Add(where, "must be an integer from 0 to " + std::to_string(max));
            return false;
        }
        *out = (u32)v->get<i64>();
        return true;
    }
    // A number of the stored width max; above usual (what games use) it is
    // written with a warning.
    u32 NumAt(const Json& obj, const std::string& key, const std::string& where, u64 max, u64 usual = ~0ull) {
        // Stays 0 when the key is absent or bad, so the caller can write a value of the right
        // width and go on to find further errors. The default for usual exceeds any u32 and thus
        // never warns.
        u32 v = 0;
        std::string w = where.empty() ? key : where + "." + key;
        if (Num(Get(obj, key, where), w, max, &v) && v > usual)
            err->Warn(w, std::to_string(v) + " is above " + std::to_string(usual));
        return v;
    }

    // A string's stored bytes (CP932), from text or {"hex": ...}.
    bool Stored(const Json* v, const std::string& where, std::string* bytes) {
        if (!v) return false;
        if (v->is_object() && v->contains("hex") && (*v)["hex"].is_string()) {
            err->Unknown(*v, HexKeys, where);
            std::vector<u8> b;
            if (!Unhex((*v)["hex"].get<std::string>(), &b)) {
                err->Add(where, "bad hex");
                return false;
            }
            bytes->assign(b.begin(), b.end());
        } else if (v->is_string()) {
            std::string utf8 = v->get<std::string>();
            std::vector<char> cp(utf8.size() * 2 + 4);
            if (OS_Utf8ToCp932(utf8.c_str(), cp.data(), (u32)cp.size()) < 0) {
                err->Add(where, "has characters that CP932 cannot hold");
                return false;
            }
            *bytes = cp.data();
        } else {
            err->Add(where, "must be a string");
            return false;
        }
        if (bytes->find('\0') != std::string::npos) {
            err->Add(where, "holds a NUL byte");
            return false;
        }
        return true;
    }

    // Writes a string after checking its stored length (at most 127 bytes
    // for the strings the runtime reads through its string buffer) and the
    // length of its value after the copy rule.
    void String(const Json* v, const std::string& where, const char* rule, u32 max, u32 storedMax = 127) {
        std::string b;
        // The reason has already been recorded, by Stored or by the Get that supplied v.
        if (!Stored(v, where, &b)) return;
        if (b.size() > storedMax) {
            err->Add(where, "longer than " + std::to_string(storedMax) + " bytes");
            return;
        }
        // The converted copy serves only to measure the value; the bytes written below are the
        // stored ones, escapes included.
        std::vector<char> conv(b.size() + 1);
        u32 len = !strcmp(rule, "text")  ? SYS_CopyText(conv.data(), b.c_str())
                  : !strcmp(rule, "key") ? SYS_CopyKey(conv.data(), b.c_str())
                                         : (u32)b.size();
        // No return is needed here: the error alone keeps the file from being written.
        if (len > max) err->Add(where, "longer than " + std::to_string(max) + " bytes");
        Bytes(b);
    }
    // For top-level keys only, as the empty path shows; the stored length keeps its default limit
    // of 127 bytes.
    void StringAt(const Json& obj, const std::string& key, const char* rule, u32 max) {
        String(Get(obj, key, ""), key, rule, max);
    }

    // Writes three bytes in the order red, green, blue: "#FF8000" gives 255, 128, 0.
    bool Color(const Json* v, const std::string& where) {
        if (!v) return false;
        std::vector<u8> b;
        // The type test must come first, because get<std::string>() throws on other types. The
        // length of 7 leaves six digits after the #, so a successful Unhex gives exactly three
        // bytes.
        if (!v->is_string() || v->get<std::string>().size() != 7 || v->get<std::string>()[0] != '#' ||
            !Unhex(v->get<std::string>().substr(1), &b)) {
            err->Add(where, "must be a colour \"#RRGGBB\"");
            return false;
        }
        out.insert(out.end(), b.begin(), b.end());
        return true;
    }

    // The length must match exactly because the file stores no counts: one entry more or less
    // would shift everything after it.
    const Json* Array(const Json* v, const std::string& where, size_t n) {
        if (!v) return nullptr;
        if (!v->is_array() || v->size() != n) {
            err->Add(where, "must be an array of " + std::to_string(n));
            return nullptr;
        }
        return v;
    }
};

struct Geometry100 {
    // The values of Geometry end to end; 100 is the sum of its counts. CheckGeometry also uses
    // fixed positions in here, so a change to the table has to be carried over to both.
    u16 v[100];
};

// What a sound geometry keeps to: every position, rectangle and panel inside
// the 640 by 480 screen, rectangles ordered, the text grid and the wait-icon
// strip on the screen and the sheet.  The runtime loads a file that breaks
// these (its values are truncated and the drawing clips), so they are
// warnings.
void CheckGeometry(const Geometry100& g, u32 lines, u32 chars, u32 font, Errors* err) {
    // Index of the current field's first value, moved on by its count at the end of each round.
    size_t i = 0;
    for (const GeometryField& f : Geometry) {
        const u16* v = g.v + i;
        std::string w = std::string("uiGeometry.") + f.key;
        // These flags matter only for fields of four numbers: rectangles are left, right, top,
        // bottom, while panels are x, y, width, height. The bars also have "Src" in their names
        // but are caught by their count of 13.
        bool rect = strstr(f.key, "Src") || strstr(f.key, "Area");
        bool panel = strstr(f.key, "Panel") != nullptr;
        // Every field of two numbers is an x, y position. Single numbers match no branch here;
        // waitIconTop is tested after the loop.
        if (f.count == 2) {
            if (v[0] > 640 || v[1] > 480) err->Warn(w, "outside the 640 by 480 screen");
        } else if (f.count == 4 && rect) {
            if (v[0] > v[1] || v[2] > v[3]) err->Warn(w, "Left must not exceed Right, nor Top Bottom");
            if (v[1] > 640 || v[3] > 480) err->Warn(w, "outside the 640 by 480 screen");
        } else if (f.count == 4 && panel) {
            // A panel at x 40 with width 600 just fits, since 40 + 600 is 640; width 601 draws the
            // warning.
            if (v[0] + v[2] > 640 || v[1] + v[3] > 480) err->Warn(w, "outside the 640 by 480 screen");
        } else if (f.count == 13) {
            // left end, middle, right end, rows: ordered ranges; the inner area
            // inside the bar and the end pieces; the text row inside the bar.
            for (int k = 0; k < 8; k += 2)
                if (v[k] > v[k + 1]) err->Warn(w, "a range runs backwards");
            // Only the far ends are compared with the sheet; the loop above has already warned if
            // a near end lies beyond its far end.
            if (v[1] > 640 || v[3] > 640 || v[5] > 640 || v[7] > 480) err->Warn(w, "outside the 640 by 480 sheet");
            if (v[8] < v[0] || v[8] > v[1]) err->Warn(w, "inner left must lie in the left end piece");
            if (v[9] < v[4] || v[9] > v[5]) err->Warn(w, "inner right must lie in the right end piece");
            if (v[10] < v[6] || v[10] > v[11] || v[11] > v[7]) err->Warn(w, "inner rows must lie inside the bar");
            // The text starts at v[12] and takes font rows. In a bar with rows 0 to 40 and text
            // row 10, size 26 ends at 36 and fits; with text row 16 it would end at 42.
            if (v[12] < v[6] || v[12] + font > v[7]) err->Warn(w, "the text row and the font must fit in the bar");
            if (v[7] - v[6] > 102) err->Warn(w, "bars are at most 102 rows high");
        }
        i += f.count;
    }
    // Offsets found by adding the counts in Geometry: msgTextPos begins at 25 and waitIconTop is
    // number 41. Inserting a field ahead of them moves these numbers.
    const u16 textX = g.v[25], textY = g.v[26], waitTop = g.v[41];
    // The grid is taken one column wider than chars and each line one row taller than the font.
    // With x 100, 25 characters and size 20 the width ends at 100 + 26 * 20 = 620; with y 380 and
    // 3 lines the height ends at 380 + 3 * 21 = 443. Both fit.
    if (textX + (chars + 1) * font > 640 || textY + lines * (font + 1) > 480)
        err->Warn("uiGeometry.msgTextPos", "the text grid does not fit on the screen");
    // The strip is measured as eight cells of the font size side by side, so sizes above 80 are
    // too wide for the sheet.
    if (waitTop + font > 480 || 8 * font > 640)
        err->Warn("uiGeometry.waitIconTop", "the wait-icon strip is outside the sheet");
    // 74 and 87 are the starts of the normal and the highlighted bar; +6 and +7 are the first and
    // last row within a bar.
    if (g.v[87 + 7] - g.v[87 + 6] < g.v[74 + 7] - g.v[74 + 6])
        err->Warn("uiGeometry.choiceHiBarSrc", "the highlighted bar must be at least as high as the normal bar");
    const u16 nameTextX = g.v[0], nameBoxX = g.v[2];
    if (nameTextX < nameBoxX) err->Warn("uiGeometry.nameText", "must not lie left of the name box");
}

std::vector<u8> Build(const Json& d, Errors* err) {
    Builder b{{}, err};
    err->Unknown(d, TopKeys, "");
    // The tag's bytes as they stand: a text, or {"hex": ...} for bytes above 0x7F.
    std::string tag = "DAT";
    if (d.contains("tag")) {
        const Json& t = d["tag"];
        std::vector<u8> bytes;
        if (t.is_string()) {
            tag = t.get<std::string>();
        } else if (t.is_object() && t.contains("hex") && t["hex"].is_string() &&
                   Unhex(t["hex"].get<std::string>(), &bytes)) {
            tag.assign(bytes.begin(), bytes.end());
            err->Unknown(t, HexKeys, "tag");
        } else {
            tag.clear();
        }
    }
    if (tag.size() != 3) err->Add("tag", "must be 3 bytes (a text or {\"hex\": ...})");
    tag.resize(3, ' ');
    b.out.insert(b.out.end(), tag.begin(), tag.end());
    b.U8(b.NumAt(d, "reserved3", "", 255));
    b.StringAt(d, "gameTitle", "text", 127);
    b.StringAt(d, "shortTitle", "text", 127);
    b.StringAt(d, "productKey", "key", 127 - 23);
    b.U8(b.NumAt(d, "reserved6", "", 255));
    b.BE16(b.NumAt(d, "reserved7", "", 65535));
    b.U8(b.NumAt(d, "defaultSkipUnreadAllowed", "", 255, 1));
    b.U8(b.NumAt(d, "defaultSkipThroughChoices", "", 255, 1));
    b.U8(b.NumAt(d, "defaultStartupScreenMode", "", 255, 2));
    b.U8(b.NumAt(d, "defaultTextSpeed", "", 255, 100));
    b.U8(b.NumAt(d, "defaultAutoSpeed", "", 255, 100));
    b.Color(b.Get(d, "defaultWindowColor", ""), "defaultWindowColor");
    b.U8(b.NumAt(d, "defaultWindowOpacity", "", 255, 100));
    b.StringAt(d, "defaultFontFace", "text", 127);
    u32 lines = b.NumAt(d, "msgLinesPerPage", "", 255);
    u32 chars = b.NumAt(d, "msgCharsPerLine", "", 255);
    u32 font = b.NumAt(d, "fontSize", "", 255);
    b.U8(lines);
    b.U8(chars);
    b.U8(font);
    // The runtime's own rule on the message geometry.
    if (const char* why = SYS_ConfigRefusal(lines, chars, font))
        err->Add("msgLinesPerPage, msgCharsPerLine, fontSize", why);
    if (font != 16 && font != 20 && font != 26)
        err->Warn("fontSize", "the glyph rasteriser draws 16, 20 and 26; it draws other sizes as 26");
    b.U8(b.NumAt(d, "sampleRate44k", "", 255, 1));
    b.U8(b.NumAt(d, "hasVoice", "", 255, 1));
    b.U8(b.NumAt(d, "defaultVoiceDucking", "", 255, 1));
    u32 flagBytes = b.NumAt(d, "readFlagBytes", "", 65535);
    if (flagBytes < 1) err->Warn("readFlagBytes", "0 bytes of marks per scene: no message is ever marked read");
    b.BE16(flagBytes);
    b.BE16(b.NumAt(d, "titleSceneNumber", "", 65535, 9999));
    b.StringAt(d, "titleOverlayName", "plain", SHORT_NAME_MAX);
    b.U8(b.NumAt(d, "titleTransition", "", 255, TRANS_PRESET_COUNT - 1));
    if (const Json* a = b.Array(b.Get(d, "noTitleScenes", ""), "noTitleScenes", NO_TITLE_SCENE_COUNT))
        for (size_t i = 0; i < a->size(); i++) {
            u32 v = 0;
            b.Num(&(*a)[i], "noTitleScenes[" + std::to_string(i) + "]", 65535, &v);
            b.BE16(v);
        }
    b.StringAt(d, "saveFilePrefix", "plain", SHORT_NAME_MAX);
    b.U8(b.NumAt(d, "thumbnailCode", "", 255));
    b.BE16(b.NumAt(d, "saveSceneNumber", "", 65535, 9999));
    b.BE16(b.NumAt(d, "loadSceneNumber", "", 65535, 9999));

    Geometry100 geom{};
    if (const Json* g = b.Get(d, "uiGeometry", "")) {
        err->Unknown(*g, KeysOf(Geometry).data(), "uiGeometry");
        size_t i = 0;
        for (const GeometryField& f : Geometry) {
            std::string w = std::string("uiGeometry.") + f.key;
            const Json* v = b.Get(*g, f.key, "uiGeometry");
            if (f.count == 13) {
                if (v) err->Unknown(*v, KeysOf(BarFields).data(), w);
                for (const GeometryField& bf : BarFields) {
                    const Json* p = v ? b.Get(*v, bf.key, w) : nullptr;
                    std::string bw = w + "." + bf.key;
                    if (bf.count == 1) {
                        u32 x = 0;
                        b.Num(p, bw, 65535, &x);
                        geom.v[i++] = (u16)x;
                    } else if (const Json* a = b.Array(p, bw, bf.count)) {
                        for (int k = 0; k < bf.count; k++) {
                            u32 x = 0;
                            b.Num(&(*a)[k], bw, 65535, &x);
                            geom.v[i++] = (u16)x;
                        }
                    } else {
                        i += bf.count;
                    }
                }
            } else if (f.count == 1) {
                u32 x = 0;
                b.Num(v, w, 65535, &x);
                geom.v[i++] = (u16)x;
            } else if (const Json* a = b.Array(v, w, f.count)) {
                for (int k = 0; k < f.count; k++) {
                    u32 x = 0;
                    b.Num(&(*a)[k], w, 65535, &x);
                    geom.v[i++] = (u16)x;
                }
            } else {
                i += f.count;
            }
        }
        for (u16 v : geom.v) b.BE16(v);
        CheckGeometry(geom, lines, chars, font, err);
    }

    b.StringAt(d, "choiceHoverSe", "text", SHORT_NAME_MAX);
    b.StringAt(d, "choiceClickSe", "text", SHORT_NAME_MAX);

    const char* tables[2] = {"names", "nameColors"};
    for (const char* t : tables)
        if (const Json* a = b.Array(b.Get(d, t, ""), t, NAME_COUNT))
            for (size_t i = 0; i < a->size(); i++) {
                std::string w = std::string(t) + "[" + std::to_string(i) + "]";
                const Json& r = (*a)[i];
                if (!r.is_array() || r.size() != 2) {
                    err->Add(w, "must be [text, \"#RRGGBB\"]");
                    continue;
                }
                b.String(&r[0], w, "plain", 79, 79);
                b.Color(&r[1], w);
            }

    if (const Json* a = b.Array(b.Get(d, "transitions", ""), "transitions", TRANS_PRESET_COUNT))
        for (size_t i = 0; i < a->size(); i++) {
            std::string w = "transitions[" + std::to_string(i) + "]";
            const Json& p = (*a)[i];
            err->Unknown(p, TransitionKeys, w);
            u32 type = b.NumAt(p, "type", w, 255);
            if (type > 4) err->Warn(w + ".type", "0 cut, 1 dither, 2 fade, 3 white or 4 mask; others draw nothing");
            b.U8(type);
            if (type == 4)
                b.String(b.Get(p, "mask", w), w + ".mask", "plain", MASK_NAME_MAX);
            else if (p.is_object() && p.contains("mask"))
                err->Add(w + ".mask", "only a mask wipe (type 4) stores a mask name");
            b.BE32(b.NumAt(p, "duration", w, 0xFFFFFFFFu));
            b.U8(b.NumAt(p, "soft", w, 255));
        }

    b.U8(b.NumAt(d, "hasSnowOption", "", 1));
    b.U8(b.NumAt(d, "defaultSnowAnimation", "", 1));

    if (const Json* a = b.Array(b.Get(d, "snow", ""), "snow", SNOW_PRESET_COUNT))
        for (size_t i = 0; i < a->size(); i++) {
            std::string w = "snow[" + std::to_string(i) + "]";
            const Json& p = (*a)[i];
            err->Unknown(p, SnowKeys, w);
            if (const Json* s = b.Array(b.Get(p, "sprites", w), w + ".sprites", 3))
                for (int g = 0; g < 3; g++) b.String(&(*s)[g], w + ".sprites", "plain", SPRITE_NAME_MAX);
            const char* triples[2] = {"layer", "density"};
            for (const char* t : triples)
                if (const Json* s = b.Array(b.Get(p, t, w), w + "." + t, 3))
                    for (int g = 0; g < 3; g++) {
                        u32 v = 0;
                        b.Num(&(*s)[g], w + "." + t, 65535, &v);
                        if (!strcmp(t, "layer") && v > 127)
                            err->Warn(w + ".layer", "layers of 128 and above belong to the system scene; the group "
                                                    "is refused");
                        b.BE16(v);
                    }
            const char* ranges[2] = {"fall", "sway"};
            for (const char* t : ranges)
                if (const Json* s = b.Array(b.Get(p, t, w), w + "." + t, 3))
                    for (int g = 0; g < 3; g++) {
                        const Json* mm = b.Array(&(*s)[g], w + "." + t, 2);
                        for (int k = 0; k < 2; k++) {
                            u32 v = 0;
                            if (mm) b.Num(&(*mm)[k], w + "." + t, 65535, &v);
                            b.BE16(v);
                        }
                    }
            if (const Json* s = b.Array(b.Get(p, "angle", w), w + ".angle", 3))
                for (int g = 0; g < 3; g++) {
                    const Json* rd = b.Array(&(*s)[g], w + ".angle", 2);
                    u32 rev = 0, deg = 0;
                    if (rd) {
                        b.Num(&(*rd)[0], w + ".angle reverse", 255, &rev);
                        b.Num(&(*rd)[1], w + ".angle degrees", 65535, &deg);
                    }
                    b.U8(rev);
                    b.BE16(deg);
                }
            if (const Json* s = b.Array(b.Get(p, "interval", w), w + ".interval", 3))
                for (int g = 0; g < 3; g++) {
                    u32 v = 0;
                    b.Num(&(*s)[g], w + ".interval", 65535, &v);
                    b.BE16(v);
                }
        }

    if (const Json* a = b.Array(b.Get(d, "bgm", ""), "bgm", BGM_ENTRY_COUNT))
        for (size_t i = 0; i < a->size(); i++) {
            std::string w = "bgm[" + std::to_string(i) + "]";
            const Json& r = (*a)[i];
            if (!r.is_array() || r.size() != 2) {
                err->Add(w, "must be [name, loop start]");
                continue;
            }
            b.String(&r[0], w, "plain", BGM_NAME_MAX);
            u32 loop = 0;
            b.Num(&r[1], w, 0xFFFFFFFFu, &loop);
            b.BE32(loop);
        }

    if (d.contains("trailing")) {
        std::vector<u8> t;
        if (!d["trailing"].is_string() || !Unhex(d["trailing"].get<std::string>(), &t))
            err->Add("trailing", "must be a hex string");
        b.out.insert(b.out.end(), t.begin(), t.end());
    }

    // Whatever the checks above let through must load.
    if (err->list.empty() && !SYS_ParseConfig(b.out.data(), (u32)b.out.size()))
        err->Add("file", std::string("the runtime would not load it: ") + SYS_ConfigProblem());
    return b.out;
}

// ---- dumping -----------------------------------------------------------------------------------

struct Reader {
    // A reference, not a copy: the vector must outlive the reader.
    const std::vector<u8>& d;
    size_t pos;
    // Goes false at the first read past the end and is never set back, so one test after a long
    // series of reads is enough.
    bool ok = true;

    u32 U8() {
        if (pos + 1 > d.size()) return Fail();
        return d[pos++];
    }
    u32 BE16() {
        if (pos + 2 > d.size()) return Fail();
        // The high byte comes first, matching the builder: 02 80 reads as 640.
        u32 v = (u32)d[pos] << 8 | d[pos + 1];
        pos += 2;
        return v;
    }
    u32 BE32() {
        if (pos + 4 > d.size()) return Fail();
        u32 v = (u32)d[pos] << 24 | (u32)d[pos + 1] << 16 | (u32)d[pos + 2] << 8 | d[pos + 3];
        pos += 4;
        return v;
    }
    // Moving pos to the end makes every later read fail too and give 0 or an empty string. Dump
    // can therefore read straight through a short file without testing each step.
    u32 Fail() {
        ok = false;
        pos = d.size();
        return 0;
    }
    Json String() {
        size_t end = pos;
        while (end < d.size() && d[end]) end++;
        // A string needs its zero byte inside the data; running into the end means the file was
        // cut short.
        if (end >= d.size()) {
            Fail();
            return "";
        }
        std::string bytes((const char*)d.data() + pos, end - pos);
        pos = end + 1;
        // A single CP932 byte, such as half-width katakana, can need three bytes in UTF-8, hence
        // the factor 3. The text is converted back and shown as text only if the same bytes
        // return; otherwise the hex form is used, so that building restores the string exactly.
        std::vector<char> utf8(bytes.size() * 3 + 4), back(bytes.size() * 2 + 4);
        if (OS_Cp932ToUtf8(bytes.c_str(), utf8.data(), (u32)utf8.size()) >= 0 &&
            OS_Utf8ToCp932(utf8.data(), back.data(), (u32)back.size()) >= 0 && bytes == back.data())
            return std::string(utf8.data());
        Json h;
        h["hex"] = Hex((const u8*)bytes.data(), bytes.size());
        return h;
    }
    std::string Color() {
        u8 c[3];
        // Past the end the reads yield 0, so a short file gives black here and is refused later
        // through ok.
        for (u8& x : c) x = (u8)U8();
        return "#" + Hex(c, 3);
    }
};

bool Dump(const std::vector<u8>& data, Json* d) {
    if (data.size() < 3) return false;
    Reader r{data, 3};
    Json& j = *d;
    // JSON holds ASCII as text (control bytes as escapes); other bytes as hex.
    if (data[0] < 0x80 && data[1] < 0x80 && data[2] < 0x80)
        j["tag"] = std::string((const char*)data.data(), 3);
    else
        j["tag"]["hex"] = Hex(data.data(), 3);
    j["reserved3"] = r.U8();
    j["gameTitle"] = r.String();
    j["shortTitle"] = r.String();
    j["productKey"] = r.String();
    j["reserved6"] = r.U8();
    j["reserved7"] = r.BE16();
    j["defaultSkipUnreadAllowed"] = r.U8();
    j["defaultSkipThroughChoices"] = r.U8();
    j["defaultStartupScreenMode"] = r.U8();
    j["defaultTextSpeed"] = r.U8();
    j["defaultAutoSpeed"] = r.U8();
    j["defaultWindowColor"] = r.Color();
    j["defaultWindowOpacity"] = r.U8();
    j["defaultFontFace"] = r.String();
    j["msgLinesPerPage"] = r.U8();
    j["msgCharsPerLine"] = r.U8();
    j["fontSize"] = r.U8();
    j["sampleRate44k"] = r.U8();
    j["hasVoice"] = r.U8();
    j["defaultVoiceDucking"] = r.U8();
    j["readFlagBytes"] = r.BE16();
    j["titleSceneNumber"] = r.BE16();
    j["titleOverlayName"] = r.String();
    j["titleTransition"] = r.U8();
    Json scenes = Json::array();
    for (int i = 0; i < NO_TITLE_SCENE_COUNT; i++) scenes.push_back(r.BE16());
    j["noTitleScenes"] = scenes;
    j["saveFilePrefix"] = r.String();
    j["thumbnailCode"] = r.U8();
    j["saveSceneNumber"] = r.BE16();
    j["loadSceneNumber"] = r.BE16();
    Json g = Json::object();
    for (const GeometryField& f : Geometry) {
        if (f.count == 1) {
            g[f.key] = r.BE16();
        } else if (f.count == 13) {
            Json bar = Json::object();
            for (const GeometryField& bf : BarFields) {
                if (bf.count == 1) {
                    bar[bf.key] = r.BE16();
                } else {
                    Json a = Json::array();
                    for (int k = 0; k < bf.count; k++) a.push_back(r.BE16());
                    bar[bf.key] = a;
                }
            }
            g[f.key] = bar;
        } else {
            Json a = Json::array();
            for (int k = 0; k < f.count; k++) a.push_back(r.BE16());
            g[f.key] = a;
        }
    }
    j["uiGeometry"] = g;
    j["choiceHoverSe"] = r.String();
    j["choiceClickSe"] = r.String();
    const char* tables[2] = {"names", "nameColors"};
    for (const char* t : tables) {
        Json a = Json::array();
        for (int i = 0; i < NAME_COUNT; i++) {
            Json text = r.String();
            a.push_back(Json::array({text, r.Color()}));
        }
        j[t] = a;
    }
    Json trans = Json::array();
    for (int i = 0; i < TRANS_PRESET_COUNT; i++) {
        Json p = Json::object();
        u32 type = r.U8();
        p["type"] = type;
        if (type == 4) p["mask"] = r.String();
        p["duration"] = r.BE32();
        p["soft"] = r.U8();
        trans.push_back(p);
    }
    j["transitions"] = trans;
    j["hasSnowOption"] = r.U8();
    j["defaultSnowAnimation"] = r.U8();
    Json snow = Json::array();
    for (int i = 0; i < SNOW_PRESET_COUNT; i++) {
        Json p = Json::object();
        Json sprites = Json::array();
        for (int g3 = 0; g3 < 3; g3++) sprites.push_back(r.String());
        p["sprites"] = sprites;
        const char* triples[2] = {"layer", "density"};
        for (const char* t : triples) {
            Json a = Json::array();
            for (int g3 = 0; g3 < 3; g3++) a.push_back(r.BE16());
            p[t] = a;
        }
        const char* ranges[2] = {"fall", "sway"};
        for (const char* t : ranges) {
            Json a = Json::array();
            for (int g3 = 0; g3 < 3; g3++) {
                u32 lo = r.BE16();
                a.push_back(Json::array({lo, r.BE16()}));
            }
            p[t] = a;
        }
        Json angle = Json::array();
        for (int g3 = 0; g3 < 3; g3++) {
            u32 rev = r.U8();
            angle.push_back(Json::array({rev, r.BE16()}));
        }
        p["angle"] = angle;
        Json interval = Json::array();
        for (int g3 = 0; g3 < 3; g3++) interval.push_back(r.BE16());
        p["interval"] = interval;
        snow.push_back(p);
    }
    j["snow"] = snow;
    Json bgm = Json::array();
    for (int i = 0; i < BGM_ENTRY_COUNT; i++) {
        Json name = r.String();
        bgm.push_back(Json::array({name, r.BE32()}));
    }
    j["bgm"] = bgm;
    if (r.ok && r.pos < data.size()) j["trailing"] = Hex(data.data() + r.pos, data.size() - r.pos);
    return r.ok;
}

// Top-level members one per line; the tables one record per line.
std::string Print(const Json& d) {
    auto compact = [](const Json& v) { return v.dump(-1, ' ', false); };
    std::string s = "{\n";
    size_t n = 0;
    for (auto it = d.begin(); it != d.end(); ++it, ++n) {
        // The key goes through Json as well, which adds the quotes and any escapes.
        s += "  " + compact(Json(it.key())) + ": ";
        const Json& v = it.value();
        // Looks at the first element: names, nameColors, transitions, snow and bgm hold arrays or
        // objects and get a line per record. noTitleScenes holds plain numbers and stays on one
        // line. uiGeometry is an object and has to be named.
        if ((v.is_array() && !v.empty() && v[0].is_structured()) || it.key() == "uiGeometry") {
            s += v.is_array() ? "[\n" : "{\n";
            size_t k = 0;
            for (auto e = v.begin(); e != v.end(); ++e, ++k) {
                s += "    ";
                // Only objects have keys; asking an array's iterator for one throws.
                if (v.is_object()) s += compact(Json(e.key())) + ": ";
                s += compact(e.value());
                s += k + 1 < v.size() ? ",\n" : "\n";
            }
            s += v.is_array() ? "  ]" : "  }";
        } else {
            s += compact(v);
        }
        // JSON allows no comma after the last member, which is why the loop counts along with the
        // iterator.
        s += n + 1 < d.size() ? ",\n" : "\n";
    }
    return s + "}\n";
}

int Run(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "build")) {
        std::vector<u8> text;
        if (!TOOL_ReadFile(argv[2], &text)) return 1;
        Json d;
        if (!TOOL_ParseJsonObject(argv[2], text, &d)) return 1;
        Errors err;
        std::vector<u8> out = Build(d, &err);
        for (const std::string& w : err.warnings) TOOL_Fail("%s: warning: %s", argv[2], w.c_str());
        for (const std::string& e : err.list) TOOL_Fail("%s: %s", argv[2], e.c_str());
        if (!err.list.empty()) return 1;
        return TOOL_WriteFile(argv[3], out) ? 0 : 1;  // the helper has said why
    }
    if (argc == 3 && !strcmp(argv[1], "dump")) {
        std::vector<u8> data;
        if (!TOOL_ReadFile(argv[2], &data)) return 1;
        Json d = Json::object();
        if (!Dump(data, &d)) return TOOL_Fail("%s: the file ends before the music table does", argv[2]);
        fputs(Print(d).c_str(), stdout);
        return 0;
    }
    return 2;
}

}  // namespace

extern const char TOOL_DatUsage[] =
    "  dat build IN.json OUT.DAT   compile an engine configuration description\n"
    "  dat dump IN.DAT             print the description of an engine configuration file\n";

int TOOL_DatRun(int argc, char** argv) { return Run(argc, argv); }
