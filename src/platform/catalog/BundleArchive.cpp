/*
 * Reads and writes zip bundles through libzip. Open wraps a read-only handle in a shared object,
 * and Has, Read and EntryNames lock that object's mutex before they touch the handle, because one
 * libzip handle must not be used by several threads at once. BundleCache shares open archives by
 * path under a lock of its own, and an archive closes when its last holder lets go. WriteBundle
 * stands apart: it builds a new archive from buffers in memory and removes the file again on
 * failure.
 */
#include "platform/catalog/BundleArchive.h"

#include <zip.h>

#include <ctime>
#include <filesystem>

namespace engine::content {

namespace {
std::string ZipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// 2020-01-01 00:00 local: entry times do not change the bytes of a build.
std::time_t FixedEntryTime() {
    // tm_year counts from 1900, so 120 is 2020, and tm_mon stays 0 for January. Zip entries store
    // local wall-clock time, so a local midnight gives the same stored value in each time zone.
    // The -1 lets mktime work out daylight saving itself.
    std::tm t{};
    t.tm_year = 120;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}
}  // namespace

std::shared_ptr<BundleArchive> BundleArchive::Open(const std::string& path, std::string* error) {
    int code = 0;
    // ZIP_CHECKCONS adds consistency checks on the archive's structure, so a damaged file can be
    // refused here and not halfway through a load.
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        if (error) *error = "cannot open bundle " + path + ": " + ZipError(code);
        return nullptr;
    }
    return std::shared_ptr<BundleArchive>(new BundleArchive(path, archive));
}

BundleArchive::~BundleArchive() {
    // Closes without writing anything back.
    zip_discard(archive_);
}

bool BundleArchive::Has(std::string_view entry) const {
    std::lock_guard lock(mutex_);
    return zip_name_locate(archive_, std::string(entry).c_str(), 0) >= 0;
}

std::optional<std::string> BundleArchive::Read(std::string_view entry, std::string* error) const {
    std::lock_guard lock(mutex_);
    const std::string name(entry);
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = "bundle " + path_ + ", entry \"" + name + "\": " + why;
        return std::nullopt;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, name.c_str(), 0, &st) != 0) return fail("no such entry");
    // The size is what the archive claims, so it is checked before memory is set aside for it.
    // Exactly 512 MiB still passes.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes) return fail("entry too large");
    // Declared after the lock, so it is destroyed first: the entry closes while the mutex is still
    // held.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, name.c_str(), 0), zip_fclose);
    if (!file) return fail(zip_strerror(archive_));
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    std::size_t done = 0;
    // zip_fread may return fewer bytes than asked for. A return of 0 before the claimed size
    // leaves done short, which the check after the loop reports.
    while (done < bytes.size()) {
        zip_int64_t n = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) return fail(zip_file_strerror(file.get()));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size()) return fail("entry is truncated");
    // Reading past the end makes the CRC check run on what was read.
    char extra;
    if (zip_fread(file.get(), &extra, 1) < 0) return fail(zip_file_strerror(file.get()));
    return bytes;
}

std::vector<std::string> BundleArchive::EntryNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* n = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(n);
    return names;
}

std::shared_ptr<BundleArchive> BundleCache::Open(const std::string& path, std::string* error) {
    // The lock is held while the archive opens, so two loads asking for the same path cannot open
    // it twice. A failed open is not stored, and the next call tries again.
    std::lock_guard lock(mutex_);
    for (auto& a : open_)
        if (a->path() == path) return a;
    auto archive = BundleArchive::Open(path, error);
    if (archive) open_.push_back(archive);
    return archive;
}

std::size_t BundleCache::DropUnused() {
    std::lock_guard lock(mutex_);
    // A count of 1 means the cache is the sole owner. Open copies these pointers under the same
    // mutex, so the cache cannot hand one out during the test.
    return std::erase_if(open_, [](const std::shared_ptr<BundleArchive>& a) { return a.use_count() == 1; });
}

std::size_t BundleCache::OpenCount() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

void BundleCache::Clear() {
    std::lock_guard lock(mutex_);
    open_.clear();
}

bool WriteBundle(const std::string& path, const BundleEntries& entries, std::string* error) {
    std::error_code ec;
    // ZIP_EXCL refuses an existing file, so an old archive that could not be removed makes the
    // open fail.
    std::filesystem::remove(path, ec);
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    auto fail = [&](std::string why) {
        if (archive) zip_discard(archive);
        if (error) *error = "cannot write bundle " + path + ": " + why;
        std::filesystem::remove(path, ec);
        return false;
    };
    if (!archive) return fail(ZipError(code));
    const std::time_t when = FixedEntryTime();
    for (const auto& [name, bytes] : entries) {
        // The archive reads the buffers when it is closed, so they must outlive zip_close.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source) return fail(zip_strerror(archive));
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it
            // must be freed here.
            zip_source_free(source);
            return fail(zip_strerror(archive));
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), when, 0);
    }
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        return fail(why);  // a failed close leaves the archive open: fail discards it
    }
    return true;
}

}  // namespace engine::content
