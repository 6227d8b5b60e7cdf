#pragma once
// Reads shipped content by URL, as the engine's web request does for local
// content: plain paths, "file://" URLs and "jar:file://<archive>!/<entry>"
// (the Android package, a zip archive). Remote URLs are the content system's.
#include <optional>
#include <string>

namespace engine {

// The bytes at the URL, or nothing (with the reason in *error when given).
std::optional<std::string> ReadLocalUrl(const std::string& url, std::string* error = nullptr);

}  // namespace engine
