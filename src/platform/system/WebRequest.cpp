/*
 * Turns a local URL into bytes by its prefix: a jar URL is split into archive and entry and read
 * through libzip, while a file URL or a plain path goes to ReadWholeFile. Failures come back as an
 * empty optional, with the reason written when the caller passed a string for it.
 */
#include "platform/system/WebRequest.h"

#include <zip.h>

#include <memory>

#include "platform/system/FileRead.h"

namespace engine {

namespace {

std::optional<std::string> ReadZipEntry(const std::string& archive, const std::string& entry,
                                        std::string* error) {
    int code = 0;
    std::unique_ptr<zip_t, int (*)(zip_t*)> zip(zip_open(archive.c_str(), ZIP_RDONLY, &code), zip_close);
    if (!zip) {
        if (error) *error = "cannot open archive " + archive;
        return std::nullopt;
    }
    zip_stat_t st;
    // libzip can find an entry without knowing its size, and the buffer below is sized from it.
    if (zip_stat(zip.get(), entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (error) *error = "no entry " + entry + " in " + archive;
        return std::nullopt;
    }
    // Declared after the archive handle, so it is destroyed first: the entry closes before its
    // archive.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(zip.get(), entry.c_str(), 0),
                                                           zip_fclose);
    if (!file) {
        if (error) *error = "cannot read " + entry;
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t n = zip_fread(file.get(), bytes.data(), st.size);
    // A partial read is refused whole; an entry of size 0 passes and gives an empty string.
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
        if (error) *error = "short read of " + entry;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::string> ReadLocalUrl(const std::string& url, std::string* error) {
    const std::string jar = "jar:file://";
    if (url.rfind(jar, 0) == 0) {
        auto bang = url.find("!/", jar.size());
        if (bang == std::string::npos) {
            if (error) *error = "malformed jar URL " + url;
            return std::nullopt;
        }
        return ReadZipEntry(url.substr(jar.size(), bang - jar.size()), url.substr(bang + 2), error);
    }
    const std::string file = "file://";
    if (url.rfind(file, 0) == 0) return ReadWholeFile(url.substr(file.size()), error);
    if (url.find("://") != std::string::npos) {
        if (error) *error = "not a local URL: " + url;
        return std::nullopt;
    }
    return ReadWholeFile(url, error);
}

}  // namespace engine
