#pragma once
// The character encodings a request can write its multipart header and
// trailer in. Texts are UTF-8 in memory; a character the target encoding
// cannot represent becomes "?", as the usual replacement fallback does.
#include <cstdint>
#include <string_view>
#include <vector>

namespace ZebFramework::http {

class TextEncoding {
  public:
    static TextEncoding UTF8() { return TextEncoding(Kind::Utf8); }
    // "utf-8" ("utf8"), "us-ascii" ("ascii"), "iso-8859-1" ("latin1"), any
    // letter case. Throws std::invalid_argument for another name.
    static TextEncoding FromName(std::string_view name);

    // The canonical name ("utf-8", "us-ascii", "iso-8859-1").
    const char* WebName() const;
    // `text` (UTF-8; invalid sequences count as U+FFFD) in this encoding.
    std::vector<std::uint8_t> GetBytes(std::string_view text) const;

    friend bool operator==(TextEncoding a, TextEncoding b) { return a.kind_ == b.kind_; }

  private:
    enum class Kind { Utf8, Ascii, Latin1 };
    explicit TextEncoding(Kind kind) : kind_(kind) {}
    Kind kind_;
};

}  // namespace ZebFramework::http
