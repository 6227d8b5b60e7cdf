/*
 * Gives a response's bytes to callers as cleaned text or as a file on disk. Saving vets the name
 * before touching the file system and throws when opening, writing or closing fails.
 */
#include "net/HTTPResponse.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "core/BuildConstants.h"
#include "net/TextDecoding.h"

namespace ZebFramework {

namespace {

// A script-supplied name must not reach outside the folder: a relative path
// whose steps never climb above it.
std::filesystem::path CheckedRelativeName(const std::string& fileName) {
    std::filesystem::path name(fileName);
    // On Windows "C:x" and "\x" are not absolute, yet joining either would discard some or all of
    // the base folder.
    if (fileName.empty() || name.is_absolute() || name.has_root_name() || name.has_root_directory())
        throw std::invalid_argument(
            "SaveResponseToFile: the file name must be relative to the streaming-assets "
            "folder: \"" +
            fileName + "\"");
    // Whole steps are compared, so "a..b" passes while "a/../b" is refused.
    for (const auto& step : name)
        if (step == "..")
            throw std::invalid_argument(
                "SaveResponseToFile: the file name must not leave the streaming-assets "
                "folder: \"" +
                fileName + "\"");
    return name;
}

}  // namespace

std::optional<std::string> HTTPResponse::GetResponseText() const {
    if (!responseBytes) return std::nullopt;
    std::string_view raw(reinterpret_cast<const char*>(responseBytes->data()), responseBytes->size());
    return TextDecoding::SanitizeUtf8(raw);
}

void HTTPResponse::SaveResponseToFile(const std::string& fileName) const {
    // Comes before the name check, so without bytes even a bad name passes silently.
    if (!responseBytes) return;
    std::filesystem::path name = CheckedRelativeName(fileName);
    ZebConst::Initialize();
    std::filesystem::path target = std::filesystem::path(ZebConst::ABOutputPath) / name;
    // Creates no directories: for "a/b.bin", folder "a" must already exist.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("SaveResponseToFile: cannot create " + target.string() + ": " +
                                 std::strerror(errno));
    out.write(reinterpret_cast<const char*>(responseBytes->data()),
              static_cast<std::streamsize>(responseBytes->size()));
    // Closing flushes buffered bytes, so a full disk may only show up here; the test below covers
    // both write and close.
    out.close();
    if (!out) throw std::runtime_error("SaveResponseToFile: cannot write " + target.string());
}

}  // namespace ZebFramework
