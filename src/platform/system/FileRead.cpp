#include "platform/system/FileRead.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    auto fail = [&](int err) -> std::optional<std::string> {
        if (error) *error = "cannot read " + path + ": " + std::strerror(err ? err : EIO);
        return std::nullopt;
    };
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
