/*
 * Walks UTF-8 text one sequence at a time to validate it, repair it or measure it in UTF-16 code
 * units. SequenceAt holds the rules for well-formed sequences, and the two measuring functions,
 * the validator and the sanitizer all build on it. Except for the sanitizer, these skip plain
 * ASCII eight bytes at a time. A bad byte counts as one unit when measured and becomes one U+FFFD
 * when repaired, so both views of a broken text agree on its length.
 */
#include "net/TextDecoding.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ZebFramework::TextDecoding {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (1..4), 0 when the bytes
// there are invalid, or kShort when the text ends inside the sequence.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // Reads the byte at i without a check, so the caller must make sure that i is inside the text.
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (c == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // The end of the text is tested byte by byte, so an earlier bad byte wins: a final E2 82
        // is kShort, but a final E2 28 is 0.
        if (i + k >= s.size()) return kShort;
        unsigned char f = b(k);
        if (k == 1 ? (f < lo || f > hi) : (f < 0x80 || f > 0xBF)) return 0;
    }
    return len;
}

// The bytes from i on are ASCII for at least 8 more: a fast skip.
bool Ascii8(std::string_view s, std::size_t i) {
    // The caller must have checked that eight bytes remain. memcpy allows a read from an unaligned
    // address, and the mask tests the top bit of all eight bytes at once, so byte order does not
    // matter.
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    return (w & 0x8080808080808080ull) == 0;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Writes at most two bytes, so cp must be below 0x800; Latin-1 stays within 0xFF. For example 0xE9
// becomes C3 A9.
void AppendCodePoint(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::size_t Utf16Prefix(std::string_view utf8, std::size_t units) {
    std::size_t i = 0, counted = 0;
    while (counted < units) {
        // The second test keeps the skip from running past the requested count: with 5 units left,
        // the bytes are taken singly.
        if (i + 8 <= utf8.size() && units - counted >= 8 && Ascii8(utf8, i)) {
            i += 8;
            counted += 8;
            continue;
        }
        if (i >= utf8.size()) return kShort;
        std::size_t len = SequenceAt(utf8, i);
        if (len == kShort) return kShort;
        if (len == 4) {
            // A four-byte character is two units. For "a" followed by U+1F600, 2 units would end
            // inside the pair, while 3 units give 5 bytes.
            if (counted + 1 == units) return kSplitsCharacter;
            counted += 2;
        } else {
            counted += 1;
        }
        i += len == 0 ? 1 : len;
    }
    return i;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t i = 0, units = 0;
    while (i < utf8.size()) {
        if (i + 8 <= utf8.size() && Ascii8(utf8, i)) {
            i += 8;
            units += 8;
            continue;
        }
        std::size_t len = SequenceAt(utf8, i);
        // Unlike Utf16Prefix, a sequence cut off by the end is not reported here: its bytes count
        // one each, so a final E2 82 adds 2.
        if (len == kShort || len == 0) len = 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (i + 8 <= bytes.size() && Ascii8(bytes, i)) {
            i += 8;
            continue;
        }
        std::size_t len = SequenceAt(bytes, i);
        if (len == 0 || len == kShort) return false;
        i += len;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = SequenceAt(bytes, i);
        if (len == 0 || len == kShort) {
            // These are the bytes of U+FFFD. Moving on by a single byte gives a cut-off E2 82 two
            // replacements, matching the 2 units that Utf16Length counts for it.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string Decode(std::string_view bytes, std::string_view encoding) {
    std::string name = Lower(encoding);
    if (name == "utf-8" || name == "utf8")
        return IsValidUtf8(bytes) ? std::string(bytes) : SanitizeUtf8(bytes);
    if (name == "us-ascii" || name == "ascii") {
        std::string out(bytes);
        for (char& c : out)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        return out;
    }
    if (name == "iso-8859-1" || name == "latin1") {
        std::string out;
        out.reserve(bytes.size());
        // The cast to unsigned char is needed where char is signed; without it, bytes from 0x80 up
        // would turn into huge code points.
        for (char c : bytes) AppendCodePoint(out, static_cast<unsigned char>(c));
        return out;
    }
    throw std::invalid_argument("'" + std::string(encoding) + "' is not a supported encoding name");
}

}  // namespace ZebFramework::TextDecoding
