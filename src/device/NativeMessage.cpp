/*
 * Turns JSON text from the Android side into a NativeMessage and maps its action to an
 * application-state event. ParseNativeMessage checks size, nesting and shape in turn and reports
 * the first failure in error. AppStateEventOf then works on the parsed result alone and uses
 * hasFocus just for "focusChanged".
 */
#include "device/NativeMessage.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace ScriptKit {

std::optional<NativeMessage> ParseNativeMessage(std::string_view data, std::string& error) {
    // The limit itself is accepted: 1048576 bytes pass, 1048577 do not. Checking first avoids
    // allocating for an oversized message.
    if (data.size() > kMaxNativeMessageBytes) {
        error = "the message has " + std::to_string(data.size()) + " bytes, more than " +
                std::to_string(kMaxNativeMessageBytes);
        return std::nullopt;
    }
    simdjson::dom::parser parser;
    // Allocating by hand is what sets the nesting limit; the floor of 64 gives an empty or very
    // short message a usable capacity.
    if (auto rc = parser.allocate(std::max<std::size_t>(data.size(), 64), kMaxNativeMessageDepth); rc) {
        error = std::string("the message cannot be parsed: ") + simdjson::error_message(rc);
        return std::nullopt;
    }
    // simdjson may read past the end of its input, and a string_view promises no room there, so
    // the text is copied into a padded buffer.
    simdjson::padded_string padded(data);
    simdjson::dom::element root;
    if (auto rc = parser.parse(padded).get(root); rc) {
        error = rc == simdjson::DEPTH_ERROR
                    ? "the message nests deeper than " + std::to_string(kMaxNativeMessageDepth) + " levels"
                    : std::string("the message is not JSON: ") + simdjson::error_message(rc);
        return std::nullopt;
    }
    simdjson::dom::object object;
    if (root.get_object().get(object)) {
        error = "the message is not a JSON object";
        return std::nullopt;
    }
    std::string_view action;
    // A missing member and one that is not a string both end here.
    if (object["action"].get_string().get(action)) {
        error = "the message has no text \"action\"";
        return std::nullopt;
    }
    // The views point into memory owned by the local parser, so the text must be copied before
    // returning.
    NativeMessage out{std::string(action), std::nullopt};
    std::string_view focus;
    // A JSON true without quotes is not a string and leaves hasFocus empty, so such a
    // "focusChanged" yields no event.
    if (!object["hasFocus"].get_string().get(focus)) out.hasFocus = std::string(focus);
    return out;
}

namespace {

std::optional<bool> ParseBool(std::string text) {
    // Taking unsigned char matters, since isspace is undefined for negative char values. " True "
    // is trimmed and lowered to "true"; "1" gives nothing.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    text.erase(0, start);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AppStateEventOf(const NativeMessage& message) {
    static const std::map<std::string, std::string, std::less<>> events = {
        {"becomeActive", "becomeActive"},
        {"enterForeground", "enterForeground"},
        {"onResume", "enterForeground"},
        {"networkChanged", "networkChanged"},
        {"enterBackground", "enterBackground"},
        {"resignActive", "resignActive"},
        {"onPause", "resignActive"},
        {"memoryWarning", "memoryWarning"},
    };
    // This action is handled ahead of the table because its event depends on hasFocus: "true"
    // gives becomeActive, "false" gives resignActive.
    if (message.action == "focusChanged") {
        if (!message.hasFocus) return std::nullopt;
        auto focus = ParseBool(*message.hasFocus);
        if (!focus) return std::nullopt;
        return *focus ? "becomeActive" : "resignActive";
    }
    auto it = events.find(message.action);
    if (it == events.end()) return std::nullopt;
    return it->second;
}

}  // namespace ScriptKit
