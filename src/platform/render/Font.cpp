/*
 * Loads fonts from memory, files or the system's font list and answers metric questions about
 * their characters. FromData checks the header and reads the family name by hand; FreeType opens
 * the kept bytes only when a metric is first asked for. Metrics are fractions of the em, so
 * callers scale them by their own text size. Characters a font lacks are looked up in its
 * fallbacks, and Default builds one shared font with such a fallback.
 */
#include "platform/render/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/core/Debug.h"
#include "platform/render/BinaryReader.h"

namespace engine {

namespace {

constexpr std::uint16_t kFamilyNameId = 1;

// UTF-16BE (the Windows platform's names) to UTF-8, basic plane only.
std::string Utf16BeToUtf8(std::string_view s) {
    std::string out;
    // Takes two bytes at a time and drops an odd last byte. The bytes 00 E9 make 0xE9, written as
    // C3 A9; surrogate halves match no branch and are left out.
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
    // The table directory holds its count at byte 4 and 16-byte records from byte 12: tag,
    // checksum, offset, length.
    const std::uint16_t tables = r.U16(base + 4);
    for (std::uint16_t t = 0; t < tables && !r.failed(); ++t) {
        const std::size_t record = base + 12 + std::size_t(t) * 16;
        if (r.Tag(record) != "name") continue;
        // Table offsets count from the start of the file even inside a collection, so base is not
        // added.
        const std::size_t table = r.U32(record + 8);
        const std::uint16_t count = r.U16(table + 2);
        const std::size_t strings = table + r.U16(table + 4);
        for (std::uint16_t n = 0; n < count && !r.failed(); ++n) {
            const std::size_t rec = table + 6 + std::size_t(n) * 12;
            const std::uint16_t platform = r.U16(rec), nameId = r.U16(rec + 6);
            const std::size_t length = r.U16(rec + 8), offset = strings + r.U16(rec + 10);
            // The offset is compared first so that the subtraction cannot wrap below zero.
            if (nameId != kFamilyNameId || offset > r.size() || r.size() - offset < length) continue;
            std::string_view raw = r.bytes().substr(offset, length);
            // Platforms 3 and 0 store UTF-16BE, platform 1 single bytes. The first family record
            // of a known platform decides, whatever its language.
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

// Returns null and fills error, if given, when the header is not a known one. A damaged name table
// does not reject the font: the caller's name then stands in as the family name.
std::unique_ptr<Font> Font::FromData(std::string name, std::string_view bytes, std::string* error) {
    BinaryReader r(bytes);
    const std::uint32_t tag = r.U32(0);
    std::size_t base = 0;
    if (tag == 0x74746366) base = r.U32(12);  // "ttcf": a collection, its first font
    const std::uint32_t version = r.U32(base);
    const bool sfnt =
        version == 0x00010000 || version == 0x4F54544F || version == 0x74727565;  // 1.0, "OTTO", "true"
    // Data too short for the header reads as zero and fails here as well.
    if (!sfnt || r.failed()) {
        if (error) *error = "not a TrueType or OpenType font";
        return nullptr;
    }
    std::vector<std::string> names;
    if (std::string family = FamilyName(r, base); !family.empty()) names.push_back(std::move(family));
    if (names.empty()) names.push_back(name);
    // The font needs its own copy, because the view's bytes may be gone by the time FaceOf opens
    // them.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    return std::make_unique<Font>(std::move(name), std::move(data), std::move(names));
}

}  // namespace engine

// ---- glyph metrics ----

namespace engine {

namespace {
// Started once, at first use. A failed start leaves null, and fonts then report the fixed default
// metrics.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file fontconfig picks for a family name, or empty.
std::string MatchFontFile(const std::string& family) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static FcConfig* config = [] {
        // Static so that the exit handler, which must be a plain function and cannot capture, can
        // still reach it.
        static FcConfig* c = FcInitLoadConfigAndFonts();
        // Released at exit so leak checkers see fontconfig's caches freed.
        if (c)
            std::atexit([] {
                FcConfigDestroy(c);
                FcFini();
            });
        return c;
    }();
    if (!config) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return {};
    // Both substitutions must come before the match, which expects a completed pattern. Fontconfig
    // returns the nearest font, so an unknown family usually still yields a file.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    // The path belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

std::unique_ptr<Font> LoadFontFile(const std::string& path, const std::string& name, int size,
                                   std::string* error) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        if (error) *error = "cannot read font file " + path;
        return nullptr;
    }
    auto font = Font::FromData(name, *bytes, error);
    if (!font) return nullptr;
    // FromData takes no size, so the font is built again from its parsed parts with the wanted
    // one.
    return std::make_unique<Font>(name, font->data(), font->fontNames(), size);
}
}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Defined after Face, since destroying the owned face needs the complete type.
Font::~Font() = default;

// Opens the face on the first call and remembers a failure too, so bad data is tried only once.
// FreeType reads from data_ without copying it, so those bytes must stay unchanged while the face
// is open.
Font::Face* Font::FaceOf() const {
    if (!faceTried_) {
        faceTried_ = true;
        FT_Library lib = Library();
        FT_Face face = nullptr;
        if (lib && !data_.empty() &&
            FT_New_Memory_Face(lib, data_.data(), static_cast<FT_Long>(data_.size()), 0, &face) == 0) {
            face_ = std::make_unique<Face>();
            face_->face = face;
        }
    }
    return face_ && face_->face ? face_.get() : nullptr;
}

// With 1000 units per em a height of 1200 gives 1.2. The default covers a missing face and fonts
// that state no em size.
float Font::lineHeight() const {
    Face* f = FaceOf();
    return f && f->face->units_per_EM ? float(f->face->height) / f->face->units_per_EM : 1.2f;
}
float Font::ascent() const {
    Face* f = FaceOf();
    return f && f->face->units_per_EM ? float(f->face->ascender) / f->face->units_per_EM : 0.9f;
}
float Font::descent() const {
    // FreeType gives the descender as negative below the baseline; the sign is turned, so -200 of
    // 1000 becomes 0.2.
    Face* f = FaceOf();
    return f && f->face->units_per_EM ? float(-f->face->descender) / f->face->units_per_EM : 0.3f;
}

bool Font::HasCharacter(char32_t c) const {
    Face* f = FaceOf();
    return f && FT_Get_Char_Index(f->face, c) != 0;
}

// Looks only in this font, not in its fallbacks.
GlyphMetrics Font::OwnGlyph(char32_t c) const {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    GlyphMetrics m;
    Face* f = FaceOf();
    FT_UInt index = f ? FT_Get_Char_Index(f->face, c) : 0;
    // Unscaled loading gives font units and needs no pixel size set on the face; dividing by the
    // em below makes them fractions.
    if (index != 0 && FT_Load_Glyph(f->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        float em = f->face->units_per_EM ? float(f->face->units_per_EM) : 1.0f;
        const FT_Glyph_Metrics& g = f->face->glyph->metrics;
        m.advance = float(g.horiAdvance) / em;
        m.bearingX = float(g.horiBearingX) / em;
        m.bearingY = float(g.horiBearingY) / em;
        m.width = float(g.width) / em;
        m.height = float(g.height) / em;
        m.found = true;
    }
    // Misses are stored as well, with found false, so a lacking character is not looked up again.
    glyphs_[c] = m;
    return m;
}

// This font wins, then the fallbacks in the order added. Their own fallbacks are not followed, so
// two fonts that name each other cannot loop.
const Font* Font::FontFor(char32_t c) const {
    if (HasCharacter(c)) return this;
    for (const auto& fallback : fallbacks_)
        if (Font* f = fallback.get(); f && f != this && f->HasCharacter(c)) return f;
    return nullptr;
}

GlyphMetrics Font::Glyph(char32_t c) const {
    GlyphMetrics m = OwnGlyph(c);
    if (m.found) return m;
    for (const auto& fallback : fallbacks_)
        if (Font* f = fallback.get(); f && f != this) {
            GlyphMetrics g = f->OwnGlyph(c);
            if (g.found) return g;
        }
    // Missing everywhere: this font's "missing glyph" box (index 0) keeps
    // widths real rather than zero.
    Face* f = FaceOf();
    if (f && FT_Load_Glyph(f->face, 0, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        float em = f->face->units_per_EM ? float(f->face->units_per_EM) : 1.0f;
        // Only the advance is filled in; found stays false, so callers can still tell that the
        // character is missing.
        m.advance = float(f->face->glyph->metrics.horiAdvance) / em;
    }
    return m;
}

void Font::AddFallback(Font* font) {
    if (font && font != this) fallbacks_.emplace_back(font);
}

std::unique_ptr<Font> Font::CreateDynamicFontFromOSFont(const std::string& family, int size,
                                                        std::string* error) {
    std::string file = MatchFontFile(family);
    if (file.empty()) {
        if (error) *error = "no system font matches \"" + family + "\"";
        return nullptr;
    }
    return LoadFontFile(file, family, size, error);
}

// Tries once per process and keeps the result, even a null one. The statics own both fonts;
// callers must not delete the pointer.
Font* Font::Default() {
    static std::unique_ptr<Font> primary, fallback;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // A font named by the environment that cannot be read is said once:
        // the texts it would draw show as magenta boxes.
        auto load = [](const char* env, const char* family) -> std::unique_ptr<Font> {
            std::string error;
            // An empty variable counts as unset. A named file that fails gives null and does not
            // turn to the system's fonts.
            if (const char* file = std::getenv(env); file && *file) {
                auto font = LoadFontFile(file, family, 14, &error);
                if (!font) Debug::LogWarning(std::string(env) + ": " + error);
                return font;
            }
            return CreateDynamicFontFromOSFont(family, 14);
        };
        primary = load("ZEB_UI_FONT", "DejaVu Sans");
        fallback = load("ZEB_UI_FALLBACK_FONT", "WenQuanYi Micro Hei");
        // The move leaves fallback null, so the next line does not add the font to itself.
        if (!primary) primary = std::move(fallback);
        if (primary && fallback) primary->AddFallback(fallback.get());
    }
    return primary.get();
}

}  // namespace engine
