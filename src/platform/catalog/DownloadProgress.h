#pragma once
// Progress of content downloads, reported to one observer that the host
// installs (the command line draws it on the terminal). The content system
// only reports: it never prints progress itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine::content {

struct DownloadProgress {
    enum class Stage { Started, Bytes, FileDone, Finished, Failed };
    Stage stage = Stage::Started;
    std::string what;  // the batch: "bundles of \"Assets/Res/...\"", a file's name
    std::size_t filesDone = 0, filesTotal = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = -1;  // -1: not known
    double seconds = 0;            // since the batch started
    std::string error;             // Failed only
};

// Called on the transfer threads, often (every chunk that arrives): it must
// be quick and safe from any thread.
using DownloadObserver = std::function<void(const DownloadProgress&)>;

// Installs the observer (empty: none); any thread.
void SetDownloadObserver(DownloadObserver observer);

// One batch of files fetched one after another, reporting as it goes: the
// start at construction, then bytes and finished files, then the end (a
// batch dropped without Finish reports a failure).
class DownloadBatch {
  public:
    DownloadBatch(std::string what, std::size_t files, std::int64_t bytesTotal);
    ~DownloadBatch();
    DownloadBatch(const DownloadBatch&) = delete;
    DownloadBatch& operator=(const DownloadBatch&) = delete;

    void AddBytes(std::int64_t bytes);
    void FileDone();
    // Empty error: finished; otherwise failed. Only the first call counts.
    void Finish(const std::string& error = {});

  private:
    void Report(DownloadProgress::Stage stage, const std::string& error = {});

    std::mutex mutex_;
    DownloadProgress state_;
    std::int64_t startedNs_ = 0;
    bool finished_ = false;
};

}  // namespace engine::content
