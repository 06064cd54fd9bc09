// Where the text of a static control, the caption of a group box and the
// ticks of a trackbar go inside their control.  The real back end draws
// them there; the headless one reports the same places to tests.
#include <algorithm>
#include <cmath>

#include "platform/common/os_internal.h"

size_t OSI_NextUtf8(const std::string& s, size_t i, u32* code) {
    u8 b = (u8)s[i];
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    u32 c = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (size_t k = 1; k < len; k++) {
        u8 t = (u8)s[i + k];
        if ((t & 0xC0) != 0x80) {
            *code = b;
            return 1;
        }
        c = (c << 6) | (t & 0x3Fu);
    }
    *code = c;
    return len;
}

i32 OSI_ControlTextHeight(OS_HFONT font) {
    i32 height = 0;
    if (!font || !OSI_FontInfo(font, nullptr, &height, nullptr)) return 12;
    if (height < 0) height = -height;
    return height ? height : 12;
}

std::vector<OSI_TextLine> OSI_StaticLines(const std::string& utf8, i32 width, i32 height, OS_HFONT font,
                                          const std::function<float(u32)>& advance) {
    // Lines follow each other at the cell height, so a control as high as
    // n cells holds n lines whole.
    i32 lineHeight = OSI_ControlTextHeight(font);
    std::vector<OSI_TextLine> lines;
    i32 top = 0;
    auto add = [&](std::string text) {
        if (top >= height) return false;
        lines.push_back(OSI_TextLine{std::move(text), top});
        top += lineHeight;
        return true;
    };
    size_t para = 0;
    while (para <= utf8.size()) {
        size_t nl = utf8.find('\n', para);
        std::string p = utf8.substr(para, nl == std::string::npos ? std::string::npos : nl - para);
        if (!p.empty() && p.back() == '\r') p.pop_back();
        size_t start = 0, i = 0, lastSpace = std::string::npos;
        float w = 0;
        while (i < p.size()) {
            u32 c = 0;
            size_t len = OSI_NextUtf8(p, i, &c);
            float adv = advance(c);
            if (w + adv > (float)width && i > start) {
                size_t cut = (lastSpace != std::string::npos && lastSpace > start) ? lastSpace : i;
                if (!add(p.substr(start, cut - start))) return lines;
                start = cut == lastSpace ? cut + 1 : cut;
                i = start;
                w = 0;
                lastSpace = std::string::npos;
                continue;
            }
            if (c == ' ') lastSpace = i;
            w += adv;
            i += len;
        }
        if (!add(p.substr(start))) return lines;
        if (nl == std::string::npos) break;
        para = nl + 1;
    }
    return lines;
}

float OSI_TextWidth(const std::string& utf8, const std::function<float(u32)>& advance) {
    float w = 0;
    u32 c = 0;
    for (size_t i = 0; i < utf8.size();) {
        i += OSI_NextUtf8(utf8, i, &c);
        w += advance(c);
    }
    return w;
}

float OSI_GroupCaptionLeft(u32 style, float width, float captionWidth) {
    if (style & SS_CENTER) return std::floor((width - captionWidth) / 2);
    return 8;
}

std::vector<i32> OSI_TrackbarTicks(const OSI_Window& w) {
    std::vector<i32> ticks;
    i32 lo = w.trackMin, hi = std::max(w.trackMin, w.trackMax);
    ticks.push_back(lo);
    // A step so small that the ticks would touch draws only the ends.
    if ((w.style & TBS_AUTOTICKS) && w.trackTicFreq > 0 && (hi - lo) / w.trackTicFreq <= 512)
        for (i32 p = lo + w.trackTicFreq; p < hi; p += w.trackTicFreq) ticks.push_back(p);
    if (hi != lo) ticks.push_back(hi);
    return ticks;
}
