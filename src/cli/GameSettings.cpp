/*
 * Validates, reads and writes a game's settings file. Loading goes from file text through a depth
 * check and a non-throwing parse to per-member checks, and any failure comes back as a message
 * instead of an exception. The name and identifier rules are also usable on their own, and the
 * default identifier is built to satisfy them.
 */
#include "cli/GameSettings.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"
#include "platform/system/FileRead.h"

namespace zeb::cli {

namespace {

bool IsWordChar(char c) {
    // The cast matters: a negative char passed to isalnum is undefined behaviour, and bytes of
    // UTF-8 text can be negative.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsValidVersion(const std::string& v) {
    if (v.empty() || v.size() > 32) return false;
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+') return false;
    return true;
}

}  // namespace

bool IsValidGameName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!IsWordChar(c) && c != '-') return false;
    return true;
}

bool IsValidIdentifier(const std::string& identifier) {
    if (identifier.empty() || identifier.size() > 128) return false;
    int parts = 0;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing dot yields one last empty part and is refused: in
    // "com.example." the final start is 12, equal to the size.
    while (start <= identifier.size()) {
        std::size_t end = identifier.find('.', start);
        if (end == std::string::npos) end = identifier.size();
        std::string part = identifier.substr(start, end - start);
        if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0]))) return false;
        for (char c : part)
            if (!IsWordChar(c)) return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

std::string DefaultIdentifier(const std::string& name) {
    std::string id = "com.example.";
    // "My-Game" becomes "com.example.my_game". Hyphens must be replaced because identifier parts
    // don't allow them; a valid name of 64 characters gives 76 in all, within the identifier's
    // limit of 128.
    for (char c : name) id += c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

std::optional<std::string> ApplyGameSettings(const std::filesystem::path& content,
                                             engine::ApplicationSettings& settings) {
    const std::filesystem::path file = content / kGameSettingsFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::string why;
    std::optional<std::string> text = engine::ReadWholeFile(file.string(), &why);
    if (!text) return why;
    if (auto deep = engine::JsonDepthError(*text)) return file.string() + ": " + *deep;
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // reports together with valid JSON that isn't an object.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return file.string() + " is not a JSON object";
    // Checks one optional member: an absent key leaves the target as it is, while a value that
    // isn't a string or breaks the rule returns an error naming the file and key. The target is
    // written only after the check passes.
    auto member = [&](const char* key, bool (*valid)(const std::string&), std::string& out,
                      const char* rule) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end()) return std::nullopt;
        if (!it->is_string() || !valid(it->get<std::string>()))
            return file.string() + ": \"" + key + "\" must be " + rule;
        out = it->get<std::string>();
        return std::nullopt;
    };
    // Members are applied to a copy, so a good name followed by a bad version leaves the caller's
    // settings wholly unchanged.
    engine::ApplicationSettings changed = settings;
    if (auto e = member("name", IsValidGameName, changed.productName,
                        "a letter, then letters, digits, '_' or '-' (at most 64)"))
        return e;
    if (auto e = member("identifier", IsValidIdentifier, changed.identifier,
                        "a reverse-DNS name such as \"com.example.game\""))
        return e;
    if (auto e = member("version", IsValidVersion, changed.version,
                        "letters, digits, '.', '-' or '+' (at most 32)"))
        return e;
    settings = std::move(changed);
    return std::nullopt;
}

std::string GameSettingsText(const std::string& name, const std::string& identifier,
                             const std::string& version) {
    // The ordered type keeps insertion order; the plain one would sort the keys and put the
    // identifier before the name.
    nlohmann::ordered_json json;
    json["name"] = name;
    json["identifier"] = identifier;
    json["version"] = version;
    return json.dump(2) + "\n";
}

}  // namespace zeb::cli
