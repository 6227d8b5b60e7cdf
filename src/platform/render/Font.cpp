#include "platform/render/Font.h"

#include "platform/render/BinaryReader.h"

namespace engine {

namespace {

constexpr std::uint16_t kFamilyNameId = 1;

// UTF-16BE (the Windows platform's names) to UTF-8, basic plane only.
std::string Utf16BeToUtf8(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned c = (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The family name from the "name" table of the font at `base`, or empty.
std::string FamilyName(BinaryReader& r, std::size_t base) {
    const std::uint16_t tables = r.U16(base + 4);
    for (std::uint16_t t = 0; t < tables && !r.failed(); ++t) {
        const std::size_t record = base + 12 + std::size_t(t) * 16;
        if (r.Tag(record) != "name") continue;
        const std::size_t table = r.U32(record + 8);
        const std::uint16_t count = r.U16(table + 2);
        const std::size_t strings = table + r.U16(table + 4);
        for (std::uint16_t n = 0; n < count && !r.failed(); ++n) {
            const std::size_t rec = table + 6 + std::size_t(n) * 12;
            const std::uint16_t platform = r.U16(rec), nameId = r.U16(rec + 6);
            const std::size_t length = r.U16(rec + 8), offset = strings + r.U16(rec + 10);
            if (nameId != kFamilyNameId || offset > r.size() || r.size() - offset < length) continue;
            std::string_view raw = r.bytes().substr(offset, length);
            if (platform == 3 || platform == 0) return Utf16BeToUtf8(raw);
            if (platform == 1) return std::string(raw);
        }
    }
    return {};
}

}  // namespace

Font::Font(std::string name, std::vector<std::uint8_t> data, std::vector<std::string> fontNames, int fontSize)
    : Object(std::move(name)),
      data_(std::move(data)),
      fontNames_(std::move(fontNames)),
      fontSize_(fontSize) {}

std::unique_ptr<Font> Font::FromData(std::string name, std::string_view bytes, std::string* error) {
    BinaryReader r(bytes);
    const std::uint32_t tag = r.U32(0);
    std::size_t base = 0;
    if (tag == 0x74746366) base = r.U32(12);  // "ttcf": a collection, its first font
    const std::uint32_t version = r.U32(base);
    const bool sfnt =
        version == 0x00010000 || version == 0x4F54544F || version == 0x74727565;  // 1.0, "OTTO", "true"
    if (!sfnt || r.failed()) {
        if (error) *error = "not a TrueType or OpenType font";
        return nullptr;
    }
    std::vector<std::string> names;
    if (std::string family = FamilyName(r, base); !family.empty()) names.push_back(std::move(family));
    if (names.empty()) names.push_back(name);
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    return std::make_unique<Font>(std::move(name), std::move(data), std::move(names));
}

}  // namespace engine
