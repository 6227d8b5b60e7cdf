#pragma once
// Fetching content files over HTTP(S) (libcurl) or from the file system.
// A file is written to a temporary name beside its target, checked against
// the expected size and SHA-256, and renamed into place only when whole and
// correct: an interrupted, truncated or corrupted transfer never replaces
// or half-writes the target. Blocking; called on background threads.
//
// A remote file with an expected SHA-256 is written to "<target>.partial",
// with "<target>.partial.meta" holding that hash and the server's validator
// (ETag, else Last-Modified). A cut transfer keeps both; the next attempt
// for the same hash asks for the rest with Range and If-Range, so a server
// whose file changed answers with the whole file and the download starts
// over. A partial file of another hash is thrown away.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine::content {

struct DownloadRequest {
    std::string source;              // http(s) URL, "file://" URL or path
    std::string targetPath;          // where the checked file ends up
    std::int64_t expectedSize = -1;  // -1: not checked
    std::string expectedSha256;      // empty: not checked
    // Bytes arrived since the last call (transfer thread).
    std::function<void(std::int64_t)> onBytes;
    // Polled during the transfer; true stops it.
    std::function<bool()> cancelled;
};

struct DownloadResult {
    bool ok = false;
    std::string error;  // what went wrong, naming the source
    std::int64_t bytes = 0;
};

DownloadResult DownloadToFile(const DownloadRequest& request);

// Removes the partial downloads (".partial" and ".partial.meta") directly
// in `folder` whose target file name `keep` refuses. Links are removed,
// never followed; a partial file a transfer holds is left alone.
void RemovePartialDownloads(const std::string& folder, const std::function<bool(const std::string&)>& keep);

// Also removes the whole downloaded files directly in `folder` that `keep`
// refuses (a link itself, never what it names; in-flight temporaries are
// left). Only safe while nothing may open them: at start, before loads.
void RemoveUnusedDownloads(const std::string& folder, const std::function<bool(const std::string&)>& keep);

// Tests: called with the name of each durable step of a download or a
// catalog update ("bundle partial", "bundle done", "catalog staged", ...)
// right after it reached the disk, on the thread that made it. Empty: none.
void SetUpdateStepHook(std::function<void(const char* step)> hook);
void ReportUpdateStep(const char* step);

// A small document (a catalog hash) into memory; at most `limit` bytes.
std::optional<std::string> FetchText(const std::string& source, std::string* error,
                                     std::size_t limit = 1 << 20);

}  // namespace engine::content
