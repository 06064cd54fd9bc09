// Headless: where the layer puts a control's text and ticks, as the real
// back end draws them, with the advances of the control's own font.
#include <functional>

#include "platform/common/os_internal.h"
#include "platform/headless/os_headless.h"
#include "platform/os_file.h"

namespace {

// The control's font: its own, else its dialog's.
OS_HFONT FontOf(const OSI_Window& w) {
    if (w.font) return w.font;
    const OSI_Window* parent = OSI_GetWindow(w.parent);
    return parent ? parent->font : 0;
}

// Width in pixels of the characters of UTF-8 text, one at a time, in a font.
struct Advances {
    OSI_RealFont* real = nullptr;
    explicit Advances(OS_HFONT font) {
        std::string face;
        i32 height = 0, weight = 0;
        if (!OSI_FontInfo(font, &face, &height, &weight)) height = 12, weight = FW_NORMAL;
        real = OSI_RealiseFont(face, height, weight);
    }
    float operator()(u32 unicode) const {
        char utf8[5] = {}, cp[4] = {};
        if (unicode < 0x80) {
            utf8[0] = (char)unicode;
        } else if (unicode < 0x800) {
            utf8[0] = (char)(0xC0 | (unicode >> 6)), utf8[1] = (char)(0x80 | (unicode & 0x3F));
        } else {
            utf8[0] = (char)(0xE0 | (unicode >> 12)), utf8[1] = (char)(0x80 | ((unicode >> 6) & 0x3F));
            utf8[2] = (char)(0x80 | (unicode & 0x3F));
        }
        if (!real || OS_Utf8ToCp932(utf8, cp, sizeof cp) <= 0) return 0;
        u32 code = cp[1] ? ((u32)(u8)cp[0] << 8 | (u8)cp[1]) : (u8)cp[0];
        OSI_GlyphImage g;
        return OSI_Glyph(real, code, &g) ? (float)g.advance : 0;
    }
};

// What the drawing of a control starts from: its text (UTF-8), font, size
// and style.  0 for an unknown control or text that cannot be converted.
struct ControlText {
    std::string utf8;
    OS_HFONT font = 0;
    i32 width = 0, height = 0;
    u32 style = 0;
};
int TakeControlText(OS_HWND ctrl, ControlText* out) {
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        const OSI_Window* w = OSI_GetWindow(ctrl);
        if (!w) return 0;
        text = w->text;
        out->font = FontOf(*w);
        out->width = w->rect.right - w->rect.left;
        out->height = w->rect.bottom - w->rect.top;
        out->style = w->style;
    }
    std::vector<char> utf8(text.size() * 3 + 1);
    if (OS_Cp932ToUtf8(text.c_str(), utf8.data(), (u32)utf8.size()) < 0) return 0;
    out->utf8 = utf8.data();
    return 1;
}

}  // namespace

std::vector<std::string> HL_StaticLines(OS_HWND ctrl, std::vector<i32>* tops) {
    if (tops) tops->clear();
    ControlText t;
    if (!TakeControlText(ctrl, &t)) return {};
    std::lock_guard<std::mutex> g(OSI_GlyphLock());
    Advances advance(t.font);
    std::vector<std::string> lines;
    for (const OSI_TextLine& l : OSI_StaticLines(t.utf8, t.width, t.height, t.font, std::ref(advance))) {
        lines.push_back(l.text);
        if (tops) tops->push_back(l.top);
    }
    return lines;
}

i32 HL_ControlTextHeight(OS_HWND ctrl) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    const OSI_Window* w = OSI_GetWindow(ctrl);
    return w ? OSI_ControlTextHeight(FontOf(*w)) : 0;
}

float HL_GroupCaptionLeft(OS_HWND ctrl, float* captionWidthOut) {
    ControlText t;
    if (!TakeControlText(ctrl, &t)) return 0;
    std::lock_guard<std::mutex> g(OSI_GlyphLock());
    Advances advance(t.font);
    float captionWidth = OSI_TextWidth(t.utf8, std::ref(advance));
    if (captionWidthOut) *captionWidthOut = captionWidth;
    return OSI_GroupCaptionLeft(t.style, (float)t.width, captionWidth);
}

std::vector<i32> HL_TrackbarTicks(OS_HWND ctrl) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    const OSI_Window* w = OSI_GetWindow(ctrl);
    return w ? OSI_TrackbarTicks(*w) : std::vector<i32>();
}
