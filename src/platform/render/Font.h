#pragma once
// A font: the TrueType or OpenType data it was made from, its family names
// and a default size. Glyph rasterising is left to the renderer that uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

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

  private:
    std::vector<std::uint8_t> data_;
    std::vector<std::string> fontNames_;
    int fontSize_;
};

}  // namespace engine
