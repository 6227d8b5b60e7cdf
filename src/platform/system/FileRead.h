#pragma once
// The one whole-file read of the engine and the framework: every reader of
// a file as a whole goes through it, so a failure reads the same everywhere.
#include <optional>
#include <string>

namespace engine {

// The file's bytes; nothing when it cannot be opened or read (a folder
// cannot), with
// "cannot read <path>: <reason>" in *error when error is given.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

}  // namespace engine
