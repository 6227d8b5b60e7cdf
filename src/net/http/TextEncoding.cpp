/*
 * Turns UTF-8 text into the bytes of one of three encodings, chosen by name or through the UTF-8
 * factory. Conversion first repairs the input, then either copies it unchanged or decodes it one
 * code point at a time and narrows each to a single byte.
 */
#include "net/http/TextEncoding.h"

#include <stdexcept>
#include <string>

#include "net/TextDecoding.h"

namespace ZebFramework::http {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Code point of the well-formed sequence at text[i]; advances i past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char lead = byte(0);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For C3 A9, len is 2 and the mask 0x1F,
    // which leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    i += len;
    return cp;
}

}  // namespace

TextEncoding TextEncoding::FromName(std::string_view name) {
    std::string n = Lower(name);
    if (n == "utf-8" || n == "utf8") return TextEncoding(Kind::Utf8);
    if (n == "us-ascii" || n == "ascii") return TextEncoding(Kind::Ascii);
    if (n == "iso-8859-1" || n == "latin1") return TextEncoding(Kind::Latin1);
    throw std::invalid_argument("unsupported encoding \"" + std::string(name) +
                                "\" (utf-8, us-ascii or iso-8859-1)");
}

const char* TextEncoding::WebName() const {
    switch (kind_) {
        case Kind::Ascii:
            return "us-ascii";
        case Kind::Latin1:
            return "iso-8859-1";
        case Kind::Utf8:
            break;
    }
    return "utf-8";
}

std::vector<std::uint8_t> TextEncoding::GetBytes(std::string_view text) const {
    // Has to come before decoding: NextCodePoint trusts the lead byte for the length and does not
    // check the end of the text.
    std::string valid = TextDecoding::SanitizeUtf8(text);
    if (kind_ == Kind::Utf8) return {valid.begin(), valid.end()};
    // First code point that does not fit. Below it, the code point and the byte value are the same
    // in both encodings.
    const char32_t limit = kind_ == Kind::Ascii ? 0x80 : 0x100;
    std::vector<std::uint8_t> out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        char32_t cp = NextCodePoint(valid, i);
        out.push_back(cp < limit ? static_cast<std::uint8_t>(cp) : static_cast<std::uint8_t>('?'));
    }
    return out;
}

}  // namespace ZebFramework::http
