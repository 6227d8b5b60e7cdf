#pragma once
// A text asset: the raw bytes of a content entry, readable as text.
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace engine {

class TextAsset : public Object {
  public:
    TextAsset(std::string name, std::string bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}

    static const char* StaticTypeName() { return "TextAsset"; }
    const char* TypeName() const override { return StaticTypeName(); }

    // The bytes as UTF-8 text (a leading byte-order mark is not part of it).
    std::string_view text() const;
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace engine
