#pragma once
// A game's own settings: "game.json" at the top of its content folder, read
// by `zeb run` and written by `zeb new`. Every member is optional; a missing
// file or member keeps the engine's default.
//
//   {"name": "Lumen", "identifier": "com.example.lumen", "version": "0.1.0"}
//
// name -> Application.productName, identifier -> Application.identifier,
// version -> Application.version.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/Application.h"

namespace zeb::cli {

inline constexpr const char* kGameSettingsFile = engine::Application::kGameFileName;

// A letter, then letters, digits, '_' or '-'; at most 64 characters.
bool IsValidGameName(const std::string& name);
// Reverse-DNS: two or more dot-separated parts, each a letter then letters,
// digits or '_'; at most 128 characters.
bool IsValidIdentifier(const std::string& identifier);
// The identifier `zeb new` gives a game of that name.
std::string DefaultIdentifier(const std::string& name);

// Applies <content>/game.json to the settings; the error when it is not
// valid JSON or a member is not valid (the settings are then unchanged).
std::optional<std::string> ApplyGameSettings(const std::filesystem::path& content,
                                             engine::ApplicationSettings& settings);
// The file's text for a game: name, identifier and version.
std::string GameSettingsText(const std::string& name, const std::string& identifier,
                             const std::string& version);

}  // namespace zeb::cli
