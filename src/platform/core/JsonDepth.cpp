/*
 * One pass tracks the count of open brackets and whether it is inside a string, and stops at the
 * first bracket beyond the limit.
 */
#include "platform/core/JsonDepth.h"

namespace engine {

std::string JsonTooDeepMessage(std::size_t maxDepth) {
    return "the JSON document nests deeper than " + std::to_string(maxDepth) + " levels";
}

std::optional<std::string> JsonDepthError(std::string_view json, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[[" makes depth 3 at the third bracket and is refused there.
            if (++depth > maxDepth) return JsonTooDeepMessage(maxDepth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace engine
