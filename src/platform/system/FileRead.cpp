#include "platform/system/FileRead.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    auto fail = [&](int err) -> std::optional<std::string> {
        if (error) *error = "cannot read " + path + ": " + std::strerror(err ? err : EIO);
        return std::nullopt;
    };
    // A folder opens as a stream that reads nothing: refuse it as the error it is.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return fail(EISDIR);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(errno);
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file leaves failbit set without being an error; badbit is one.
    if (in.bad()) return fail(errno);
    return std::move(out).str();
}

}  // namespace engine
