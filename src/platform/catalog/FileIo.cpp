/*
 * Writes a file by filling a sibling under another name and renaming it over the target, and
 * sweeps up siblings that were left behind.
 */
#include "platform/catalog/FileIo.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace engine::content {

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The process id separates processes and the counter separates calls within one, as in
    // "a.json.part-812-0".
    const std::string temp = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    int err = f ? 0 : errno;
    if (f) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 ||
            ::fsync(::fileno(f)) != 0)
            err = errno ? errno : EIO;
        // Closes even after a failed write, keeping the first error.
        if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    }
    if (!err) {
        fs::rename(temp, path, ec);
        if (!ec) return true;
        err = ec.value();
    }
    fs::remove(temp, ec);
    if (error) *error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

void RemoveStaleTemporaries(const std::string& folder) {
    std::error_code ec;
    // Matches ".part-" with the hyphen, so resumable ".partial" downloads are not touched.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".part-") != std::string::npos) fs::remove(it->path(), ec);
}

}  // namespace engine::content
