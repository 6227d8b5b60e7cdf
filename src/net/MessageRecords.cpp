/*
 * Turns the parameter records into JSON text and back, using ordered_json so that members keep the
 * order written here. The FromJson functions share ParseObject, which throws on unusable text, and
 * Member, which is lenient about single fields.
 */
#include "net/MessageRecords.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/core/JsonDepth.h"

namespace ZebFramework {
namespace {

using Json = nlohmann::ordered_json;

Json ParseObject(const std::string& text) {
    // Nesting depth is checked on the raw text, before the parser works through it. Malformed JSON
    // throws the parser's own exception type, not std::invalid_argument.
    if (auto deep = engine::JsonDepthError(text)) throw std::invalid_argument(*deep);
    Json j = Json::parse(text);
    if (!j.is_object()) throw std::invalid_argument("a JSON object was expected");
    return j;
}

// A member of another type counts as missing: {"SID":5} gives an empty SID, not an exception.
std::string Member(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string LoginMsg::ToJson() const {
    return Json{{"Account", Account}, {"Token", Token}, {"Version", Version}}.dump();
}

LoginMsg LoginMsg::FromJson(const std::string& json) {
    Json j = ParseObject(json);
    return {Member(j, "Account"), Member(j, "Token"), Member(j, "Version")};
}

std::string HelloMsg::ToJson() const {
    return Json{{"Content", Content}}.dump();
}

HelloMsg HelloMsg::FromJson(const std::string& json) {
    return {Member(ParseObject(json), "Content")};
}

std::string FetchEventMsg::ToJson() const {
    return Json{{"UserName", UserName}, {"SID", SID}, {"MSGACK", MSGACK}}.dump();
}

std::string MethodCallMsg::ToJson() const {
    // ParaMap becomes a nested object with its keys in sorted order.
    return Json{
        {"URL", URL}, {"UserName", UserName}, {"SID", SID}, {"GameHost", GameHost}, {"ParaMap", ParaMap}}
        .dump();
}

std::string UserData::ToJson() const {
    return Json{{"UserName", UserName}, {"SID", SID}, {"GameHost", GameHost}}.dump();
}

UserData UserData::FromJson(const std::string& json) {
    Json j = ParseObject(json);
    return {Member(j, "UserName"), Member(j, "SID"), Member(j, "GameHost")};
}

std::string UserInfo::ToJson() const {
    return Json{{"UserName", UserName}, {"SID", SID}}.dump();
}

}  // namespace ZebFramework
