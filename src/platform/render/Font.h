#pragma once
// A font: the TrueType or OpenType data it was made from, its family names
// and a default size, with glyph metrics read through FreeType. A font may
// name fallbacks: a character it lacks is measured in the first fallback
// that has it (Chinese text in a Latin font). Glyph rasterising is left to
// the renderer that uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

// Metrics of one glyph at 1 pixel per em: multiply by the font size.
struct GlyphMetrics {
    float advance = 0;
    float bearingX = 0, bearingY = 0;  // from the pen to the box's left and top
    float width = 0, height = 0;
    bool found = false;  // false: the font (and its fallbacks) lack it
};

class Font : public Object {
  public:
    Font(std::string name, std::vector<std::uint8_t> data, std::vector<std::string> fontNames,
         int fontSize = 16);

    static const char* StaticTypeName() { return "Font"; }
    const char* TypeName() const override { return StaticTypeName(); }

    // Makes a font from TrueType/OpenType bytes (a .ttf, .otf or .ttc file),
    // reading the family name from its name table. Null with *error set when
    // the bytes are not such a font.
    static std::unique_ptr<Font> FromData(std::string name, std::string_view bytes,
                                          std::string* error = nullptr);

    const std::vector<std::uint8_t>& data() const { return data_; }
    const std::vector<std::string>& fontNames() const { return fontNames_; }
    int fontSize() const { return fontSize_; }
    bool dynamic() const { return true; }
    ~Font() override;

    // Per em: the line's height, the ascent above and descent below the baseline.
    float lineHeight() const;
    float ascent() const;
    float descent() const;
    bool HasCharacter(char32_t c) const;
    // Whether FreeType reads the bytes (a sniffed header can still hide junk).
    bool readable() const { return FaceOf() != nullptr; }
    // This font's glyph, else the first fallback's that has it.
    GlyphMetrics Glyph(char32_t c) const;
    // The font that draws c: this one, else the first fallback that has it;
    // null when none has it.
    const Font* FontFor(char32_t c) const;
    // Measured when this font lacks a character; kept weakly.
    void AddFallback(Font* font);

    // A system font by family name through fontconfig (the closest match);
    // null with *error when none can be read.
    static std::unique_ptr<Font> CreateDynamicFontFromOSFont(const std::string& family, int size,
                                                             std::string* error = nullptr);
    // The interface's default font: ZEB_UI_FONT (a file) or DejaVu Sans, with
    // ZEB_UI_FALLBACK_FONT or WenQuanYi Micro Hei behind it for Chinese.
    // Null when neither can be found (text then measures as empty).
    static Font* Default();

  private:
    struct Face;
    Face* FaceOf() const;
    GlyphMetrics OwnGlyph(char32_t c) const;
    std::vector<std::uint8_t> data_;
    std::vector<std::string> fontNames_;
    int fontSize_;
    mutable std::unique_ptr<Face> face_;
    mutable bool faceTried_ = false;
    mutable std::unordered_map<char32_t, GlyphMetrics> glyphs_;
    std::vector<Ref<Font>> fallbacks_;
};

}  // namespace engine
