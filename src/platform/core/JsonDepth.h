#pragma once
// How deep a JSON document from outside may nest. The JSON libraries recurse
// per level (or build a tree that later code walks recursively), so a small
// document nested very deep would exhaust the stack; every parse of outside
// JSON refuses documents deeper than this before or while parsing them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects inside one another, the outermost counting as 1.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The error text for a document deeper than `maxDepth`.
std::string JsonTooDeepMessage(std::size_t maxDepth = kMaxJsonDepth);

// Nothing when `json` nests at most `maxDepth` deep, else JsonTooDeepMessage.
// One pass, no recursion; brackets inside strings do not count. Says nothing
// about whether the text is valid JSON: the parser decides that.
std::optional<std::string> JsonDepthError(std::string_view json, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace engine
