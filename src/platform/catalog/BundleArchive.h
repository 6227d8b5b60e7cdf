#pragma once
// Bundles are zip archives whose entry names are content keys. Reading is
// thread-safe (one lock per archive); writing makes a whole archive at once
// with fixed entry times, so the same input gives the same bytes.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;

namespace engine::content {

class BundleArchive {
  public:
    // Nothing, with the reason, when the file is not a readable zip archive.
    static std::shared_ptr<BundleArchive> Open(const std::string& path, std::string* error);
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    const std::string& path() const { return path_; }
    bool Has(std::string_view entry) const;
    // The entry's bytes (checked against its CRC), or nothing with the reason.
    std::optional<std::string> Read(std::string_view entry, std::string* error) const;
    std::vector<std::string> EntryNames() const;

    // Largest entry read, so a hostile archive cannot exhaust memory.
    static constexpr std::uint64_t kMaxEntryBytes = 512ull << 20;

  private:
    BundleArchive(std::string path, zip* archive) : path_(std::move(path)), archive_(archive) {}
    std::string path_;
    zip* archive_;
    mutable std::mutex mutex_;
};

// The archives opened so far, shared by the loads that read them. Loaded
// assets hold their archive; DropUnused closes those nothing holds any more.
// Thread-safe.
class BundleCache {
  public:
    std::shared_ptr<BundleArchive> Open(const std::string& path, std::string* error);
    std::size_t DropUnused();
    std::size_t OpenCount() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<BundleArchive>> open_;
};

using BundleEntries = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// Writes a new archive at path (replacing it). False with the reason.
bool WriteBundle(const std::string& path, const BundleEntries& entries, std::string* error);

}  // namespace engine::content
