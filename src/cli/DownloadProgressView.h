#pragma once
// Draws content downloads for `zeb run`: on a terminal one line redrawn in
// place (files done of total, bytes, percent, rate); otherwise plain lines
// at the start, after each file and at the end, fit for a log. Fed by the
// content system's progress observer, from any thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "platform/catalog/DownloadProgress.h"

namespace zeb::cli {

class DownloadProgressView {
  public:
    // `terminal` picks the form.
    DownloadProgressView(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
    DownloadProgressView(const DownloadProgressView&) = delete;
    DownloadProgressView& operator=(const DownloadProgressView&) = delete;

    // A view installed as the content system's observer; a report already
    // under way keeps it alive.
    static std::shared_ptr<DownloadProgressView> Install(std::ostream& out, bool terminal);
    // Removes the observer and ends a line still being drawn.
    void Uninstall();

    void OnProgress(const engine::content::DownloadProgress& p);

    // "2/5 files, 1.5 MiB of 3.0 MiB, 50%, 512.0 KiB/s" (no total: no percent).
    static std::string Describe(const engine::content::DownloadProgress& p);
    // "512 B", "1.5 KiB", "3.0 MiB", "1.2 GiB".
    static std::string Bytes(double bytes);

  private:
    std::ostream& out_;
    const bool terminal_;
    std::mutex mutex_;
    bool lineOpen_ = false;  // a terminal line is being drawn
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace zeb::cli
