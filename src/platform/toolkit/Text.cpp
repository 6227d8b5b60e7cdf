/*
 * Turns a string with simple colour tags into placed, coloured characters and then into quads.
 * Parse strips the tags and decodes UTF-8, Layout sets pen positions line by line and wraps, and a
 * second pass aligns the lines in the rectangle, which needs every line's width first.
 * PopulateMesh and the preferred sizes all go through Layout, so drawing and measuring agree on
 * the breaks. Glyph metrics are in units of the font size and y grows upward.
 */
#include "platform/toolkit/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

struct RichChar {
    char32_t code;
    Color color;
};

// UTF-8 to code points; a bad byte becomes U+FFFD.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a
        // character. The next test also catches a sequence cut off by the end of the string.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F = 3, and 3 << 6
        // | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only one byte is skipped, so a valid character that starts right
        // behind it is still found.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// Takes a listed name in lower case, or # with 6 or 8 hex digits; without the last pair alpha is
// 1. out is written only on success. #FF8000 gives 1, 128 / 255 = 0.502, 0, 1.
bool ParseColor(std::string_view v, Color& out) {
    static const std::pair<const char*, Color> named[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},  {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},     {"yellow", {1, 0.92f, 0.016f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}}};
    for (auto& [name, c] : named)
        if (v == name) return out = c, true;
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    float parts[4] = {0, 0, 0, 1};
    for (std::size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
        char buf[3] = {v[i], v[i + 1], 0};
        char* end = nullptr;
        long n = std::strtol(buf, &end, 16);
        if (end != buf + 2) return false;
        parts[k] = float(n) / 255.0f;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// Strips the tags it knows; anything else stays as written.
std::vector<RichChar> Parse(const std::string& text, bool rich, Color base) {
    std::vector<RichChar> out;
    // A stack for nested colour tags. The base colour at the bottom is never popped, so a stray
    // closing tag does no harm.
    std::vector<Color> colors{base};
    std::size_t i = 0;
    std::string plain;
    // Gives the collected bytes the colour in force, so it must run before the stack changes.
    // Collecting first also keeps multi-byte characters whole for Decode.
    auto flush = [&] {
        for (char32_t c : Decode(plain)) out.push_back({c, colors.back()});
        plain.clear();
    };
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            std::size_t close = text.find('>', i);
            if (close != std::string::npos) {
                std::string_view tag(text.data() + i + 1, close - i - 1);
                bool known = true;
                Color c;
                if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c)) {
                    flush();
                    // Multiplied with the base colour, not with the enclosing tag's, so fading the
                    // base alpha fades tagged text as well.
                    colors.push_back(Color{c.r * base.r, c.g * base.g, c.b * base.b, c.a * base.a});
                } else if (tag == "/color") {
                    flush();
                    if (colors.size() > 1) colors.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" ||
                           tag.rfind("size=", 0) == 0) {
                    flush();
                } else {
                    // The bracket then falls through as an ordinary character, and the rest of the
                    // unknown tag follows it.
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        plain += text[i++];
    }
    flush();
    return out;
}

// Characters a line may break before or after on their own.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

}  // namespace

void Text::set_fontSize(int v) {
    fontSize_ = std::clamp(v, 1, 1000);
}

void Text::set_lineSpacing(float v) {
    // NaN or infinity leaves the old spacing, since it would spread into every line position.
    lineSpacing_ = std::isfinite(v) ? v : lineSpacing_;
}

// Can still be null when there is no default font; Layout then uses 1.2 and 0.9 for line height
// and ascent.
Font* Text::activeFont() const {
    if (Font* f = font.get()) return f;
    return Font::Default();
}

std::u32string Text::VisibleText() const {
    std::u32string out;
    for (auto& c : Parse(shownText(), supportRichText, color)) out.push_back(c.code);
    return out;
}

TextLayoutResult Text::Layout() const {
    RectTransform* rt = rectTransform();
    return Layout(rt ? rt->rect() : Rect{});
}

TextLayoutResult Text::Layout(const Rect& area) const {
    TextLayoutResult result;
    Font* f = activeFont();
    auto chars = Parse(shownText(), supportRichText, color);
    float size = float(fontSize_);
    float lineHeight = (f ? f->lineHeight() : 1.2f) * size * lineSpacing_;
    float ascent = (f ? f->ascent() : 0.9f) * size;
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    float maxWidth = std::max(0.0f, area.width);

    // Pen positions per line first, then alignment.
    struct Placed {
        RichChar c;
        GlyphMetrics g;
        float x;
        int line;
    };
    std::vector<Placed> placed;
    placed.reserve(chars.size());
    std::vector<float> widths{0};
    int line = 0;
    float pen = 0;
    std::size_t lineStart = 0;  // index into placed of the line's first character
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const RichChar& rc = chars[i];
        if (rc.code == '\n') {
            // The newline takes a place in the result with no advance, so indices into the
            // characters still match VisibleText as long as no line is truncated.
            placed.push_back({rc, GlyphMetrics{}, pen, line});
            widths[line] = pen;
            ++line;
            widths.push_back(0);
            pen = 0;
            lineStart = placed.size();
            continue;
        }
        GlyphMetrics g = f ? f->Glyph(rc.code) : GlyphMetrics{};
        float advance = g.advance * size;
        // Demanding pen > 0 puts at least one character on a line, however narrow. A space never
        // starts a wrap; it hangs past the edge.
        if (wrap && pen > 0 && pen + advance > maxWidth && rc.code != ' ') {
            // Break at the last space (or before a character that breaks
            // anywhere); a word longer than the line breaks where it is.
            std::size_t breakAt = placed.size();
            // Walks back over the current line only. With advances of 10 and a width of 50, "aaa
            // bbb" overflows at the second b: the break falls after the space, the first line is
            // 30 wide, and the b at 40 moves to 0 on the next line, leaving the pen at 10.
            for (std::size_t k = placed.size(); k > lineStart; --k) {
                char32_t prev = placed[k - 1].c.code;
                if (prev == ' ' || BreaksAnywhere(prev) || (k == placed.size() && BreaksAnywhere(rc.code))) {
                    breakAt = k;
                    break;
                }
            }
            // With no break point found, shift equals the pen, so nothing moves and the current
            // character opens the new line.
            float shift = breakAt < placed.size() ? placed[breakAt].x : pen;
            float lineWidth = shift;
            // Trailing spaces do not count toward the width.
            for (std::size_t k = breakAt; k > lineStart && placed[k - 1].c.code == ' '; --k)
                lineWidth = placed[k - 1].x;
            widths[line] = lineWidth;
            ++line;
            widths.push_back(0);
            for (std::size_t k = breakAt; k < placed.size(); ++k) {
                placed[k].x -= shift;
                placed[k].line = line;
            }
            pen -= shift;
            lineStart = breakAt;
        }
        placed.push_back({rc, g, pen, line});
        pen += advance;
    }
    widths[line] = pen;
    result.lineCount = line + 1;
    result.lineWidths = widths;
    result.height = lineHeight * result.lineCount;

    // The alignment value is read as a 3 by 3 grid: the remainder picks left, centre or right, the
    // quotient top, middle or bottom. A value of 5 gives 1 and 0.5, the right edge at middle
    // height.
    float alignX = (static_cast<int>(alignment) % 3) * 0.5f;
    float alignY = (static_cast<int>(alignment) / 3) * 0.5f;
    // Truncation keeps the lines that fit (at least the first), aligned as a block.
    int visibleLines = result.lineCount;
    // The extra 0.5 forgives rounding in the rectangle: with lines of 24, a height of 47.6 still
    // shows two.
    if (verticalOverflow == VerticalWrapMode::Truncate && lineHeight > 0)
        visibleLines =
            std::clamp(static_cast<int>(std::floor((area.height + 0.5f) / lineHeight)), 1, result.lineCount);
    float top = area.yMax() - (area.height - lineHeight * visibleLines) * alignY;
    result.characters.reserve(placed.size());
    for (const Placed& p : placed) {
        if (p.line >= visibleLines) continue;
        float lineTop = top - lineHeight * p.line;
        // Half of the space added by line spacing goes above the text. At size 20 and a font line
        // height of 1.2, spacing 1.5 makes lines of 36 instead of 24, so the baseline drops by 6.
        float baseline = lineTop - ascent - (lineHeight - size * (f ? f->lineHeight() : 1.2f)) * 0.5f;
        float x = area.xMin() + (maxWidth - widths[p.line]) * alignX + p.x;
        TextCharacter tc;
        tc.code = p.c.code;
        tc.color = p.c.color;
        tc.line = p.line;
        tc.advance = p.g.advance * size;
        tc.origin = {x, baseline};
        tc.lineTop = lineTop;
        tc.lineBottom = lineTop - lineHeight;
        if (p.g.width > 0 && p.g.height > 0) {
            tc.min = {x + p.g.bearingX * size, baseline + (p.g.bearingY - p.g.height) * size};
            tc.max = {tc.min.x + p.g.width * size, baseline + p.g.bearingY * size};
        } else {
            tc.min = tc.max = {x, baseline};  // spaces and newlines: an empty quad at the pen
        }
        result.characters.push_back(tc);
    }
    return result;
}

void Text::PopulateMesh(std::vector<UIVertex>& out) const {
    TextLayoutResult r = Layout();
    // Six vertices per quad are reserved behind whatever out already holds; the quads are
    // appended, not swapped in.
    out.reserve(out.size() + r.characters.size() * 6);
    for (const TextCharacter& c : r.characters) AddQuad(out, c.min, c.max, {0, 0}, {1, 1}, c.color);
}

float Text::preferredWidth() const {
    // The widest line without wrapping.
    auto* self = const_cast<Text*>(this);
    // The mode is changed only for the Layout call and then put back, so nothing may return in
    // between. Just the line widths are used, as they come from the pen and do not suffer from the
    // huge area.
    HorizontalWrapMode keep = self->horizontalOverflow;
    self->horizontalOverflow = HorizontalWrapMode::Overflow;
    TextLayoutResult r = Layout(Rect{0, 0, 1e9f, 1e9f});
    self->horizontalOverflow = keep;
    float w = 0;
    for (float lw : r.lineWidths) w = std::max(w, lw);
    return w;
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    Rect area = rt ? rt->rect() : Rect{};
    // The width stays the rectangle's own, because it decides where lines wrap and so how many
    // there are.
    area.height = 1e9f;
    auto* self = const_cast<Text*>(this);
    VerticalWrapMode keep = self->verticalOverflow;
    self->verticalOverflow = VerticalWrapMode::Overflow;
    float h = Layout(area).height;
    self->verticalOverflow = keep;
    return h;
}

}  // namespace engine
