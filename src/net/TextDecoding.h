#pragma once
// Character-level helpers for the wire texts. The servers count lengths in
// UTF-16 code units (their strings' lengths), while the wire carries UTF-8;
// these map one onto the other, and decode bytes the way the servers' runtime
// decodes them (invalid sequences become U+FFFD, never an error).
#include <cstddef>
#include <string>
#include <string_view>

namespace ZebFramework::TextDecoding {

inline constexpr std::size_t kShort = static_cast<std::size_t>(-1);
inline constexpr std::size_t kSplitsCharacter = static_cast<std::size_t>(-2);

// Bytes taken by the first `units` UTF-16 code units of `utf8`: kShort when
// the text holds fewer (or ends inside a character), kSplitsCharacter when
// the count ends between the two halves of a surrogate pair. An invalid byte
// counts as one unit, as its replacement character does.
std::size_t Utf16Prefix(std::string_view utf8, std::size_t units);

// Length of `utf8` in UTF-16 code units (invalid bytes count one each).
std::size_t Utf16Length(std::string_view utf8);

// Whether `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// Decodes `bytes` in the named encoding into UTF-8 text: "UTF-8" (also
// "utf8"), "us-ascii" ("ascii"), "iso-8859-1" ("latin1"), any letter case.
// Throws std::invalid_argument for another name.
std::string Decode(std::string_view bytes, std::string_view encoding);

}  // namespace ZebFramework::TextDecoding
