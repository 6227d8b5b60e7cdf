#pragma once
// Messages from the Android side: JSON objects with a text "action". Parsed
// with a bounded nesting depth and size, so a hostile message costs little.
#include <optional>
#include <string>
#include <string_view>

namespace ScriptKit {

struct NativeMessage {
    std::string action;
    // "hasFocus" when it is a JSON string; other members stay in the raw text.
    std::optional<std::string> hasFocus;
};

inline constexpr std::size_t kMaxNativeMessageBytes = 1 << 20;
inline constexpr std::size_t kMaxNativeMessageDepth = 32;

// Nothing, with the reason in error, for text that is not a JSON object with
// a text "action" (or too large or too deeply nested).
std::optional<NativeMessage> ParseNativeMessage(std::string_view data, std::string& error);

// The application-state event of an action ("onResume" -> "enterForeground");
// nothing for an action without one, or a "focusChanged" whose hasFocus is
// not "true" or "false" (any case, blanks around allowed).
std::optional<std::string> AppStateEventOf(const NativeMessage& message);

}  // namespace ScriptKit
