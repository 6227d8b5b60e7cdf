/*
 * Keeps the running totals of a batch of downloads and hands a copy of them to one process-wide
 * observer at each step. AddBytes, FileDone and Finish change the state under the batch's mutex,
 * release it, and then call Report, which locks again only to copy. The observer itself runs with
 * neither mutex held.
 */
#include "platform/catalog/DownloadProgress.h"

#include <chrono>

namespace engine::content {

namespace {

std::mutex observerMutex;
std::shared_ptr<const DownloadObserver> observer;

std::shared_ptr<const DownloadObserver> CurrentObserver() {
    // The caller shares ownership, so an observer replaced during a call lives until that call
    // returns.
    std::lock_guard lock(observerMutex);
    return observer;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void SetDownloadObserver(DownloadObserver next) {
    std::lock_guard lock(observerMutex);
    // An empty function is stored as null, which lets Report skip all work with one test.
    observer = next ? std::make_shared<const DownloadObserver>(std::move(next)) : nullptr;
}

DownloadBatch::DownloadBatch(std::string what, std::size_t files, std::int64_t bytesTotal)
    : startedNs_(NowNs()) {
    state_.what = std::move(what);
    state_.filesTotal = files;
    state_.bytesTotal = bytesTotal;
    Report(DownloadProgress::Stage::Started);
}

DownloadBatch::~DownloadBatch() {
    // Has no effect after an earlier Finish, because finished_ is already set.
    Finish("stopped before the end");
}

void DownloadBatch::AddBytes(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        state_.bytesDone += bytes;
    }
    Report(DownloadProgress::Stage::Bytes);
}

void DownloadBatch::FileDone() {
    {
        std::lock_guard lock(mutex_);
        ++state_.filesDone;
    }
    Report(DownloadProgress::Stage::FileDone);
}

void DownloadBatch::Finish(const std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
    }
    Report(error.empty() ? DownloadProgress::Stage::Finished : DownloadProgress::Stage::Failed, error);
}

void DownloadBatch::Report(DownloadProgress::Stage stage, const std::string& error) {
    std::shared_ptr<const DownloadObserver> tell = CurrentObserver();
    if (!tell) return;
    DownloadProgress snapshot;
    {
        // The mutex is not recursive, so callers must have released it before they get here.
        std::lock_guard lock(mutex_);
        snapshot = state_;
    }
    snapshot.stage = stage;
    snapshot.error = error;
    snapshot.seconds = static_cast<double>(NowNs() - startedNs_) / 1e9;
    (*tell)(snapshot);
}

}  // namespace engine::content
