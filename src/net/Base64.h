#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) for reply bodies. The
// decoder accepts what the game servers' runtime accepts: blanks (space, tab,
// CR, LF) anywhere, padding only at the end, a length that is a multiple of
// four once the blanks are gone.
#include <cstddef>
#include <string>
#include <string_view>

namespace ZebFramework::Base64 {

inline constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);

// Room that Decode needs for `textSize` characters of input.
constexpr std::size_t MaxDecodedSize(std::size_t textSize) {
    return textSize / 4 * 3 + 3;
}

// Decodes into out (at least MaxDecodedSize(text.size()) bytes); answers
// the number of bytes written, or kInvalid for text that is not Base64.
std::size_t Decode(std::string_view text, char* out);

// Convenience form; false for text that is not Base64.
bool Decode(std::string_view text, std::string& out);

std::string Encode(std::string_view bytes);

}  // namespace ZebFramework::Base64
