#pragma once
// One download of the worker events: fetches a URL over HTTP(S) into a
// temporary file next to the target and renames it into place once the whole
// body has arrived, so a reader never sees a half-written target. Runs as an
// AsyncTask (a background thread of its own); reports through `raise` on
// that thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "core/AsyncTask.h"
#include "core/NotiData.h"

namespace ScriptKit {

class FileDownloadTask : public ZebFramework::AsyncTask {
  public:
    using Raise = std::function<void(NotiData)>;
    FileDownloadTask(std::string url, std::string targetFile, Raise raise);

    // Aborts the transfer at its next progress check; nothing is renamed.
    void Close() override { closed_ = true; }
    void Run() override;
    std::string ToString() const override { return "ScriptKit.FileDownloadTask"; }

    // The download's progress text: bytes / 1024 / seconds, "{0} kb/s".
    static std::string SpeedText(double bytes, double seconds);

  private:
    std::string url_;
    std::string currDownFile;
    Raise raise_;
    std::atomic<bool> closed_{false};
    std::chrono::steady_clock::time_point sw;
};

}  // namespace ScriptKit
