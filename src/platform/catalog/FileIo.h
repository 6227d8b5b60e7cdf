#pragma once
// Crash-safe writes (temporary file, flushed to disk,
// renamed over the target), for catalogs, hashes and build outputs.
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/FileRead.h"

namespace engine::content {

using engine::ReadWholeFile;
// False, with the reason, and the target untouched, when it cannot be written.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Removes the temporary files interrupted writes and downloads left in a folder.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace engine::content
