/*
 * Turns download reports into text on a stream, either as one terminal line redrawn in place or as
 * separate log lines. The installed observer passes each report to the view, which formats it
 * first and then takes the mutex to decide whether to write it. The mutex guards the stream, the
 * open-line flag and the last draw time, since reports may come from several threads.
 */
#include "cli/DownloadProgressView.h"

#include <cstdio>

namespace zeb::cli {

using engine::content::DownloadProgress;
using Stage = DownloadProgress::Stage;

namespace {
// Redraws of the terminal line at most this often: the bytes arrive far faster.
constexpr auto kRedraw = std::chrono::milliseconds(100);
}  // namespace

std::shared_ptr<DownloadProgressView> DownloadProgressView::Install(std::ostream& out, bool terminal) {
    auto view = std::make_shared<DownloadProgressView>(out, terminal);
    // The observer's copy of the pointer shares ownership of the view, but the stream is held by
    // reference and must outlive both.
    engine::content::SetDownloadObserver([view](const DownloadProgress& p) { view->OnProgress(p); });
    return view;
}

void DownloadProgressView::Uninstall() {
    engine::content::SetDownloadObserver({});
    std::lock_guard lock(mutex_);
    if (lineOpen_) out_ << "\n" << std::flush;
    lineOpen_ = false;
}

std::string DownloadProgressView::Bytes(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Stops at the last unit, so huge values stay in TiB; 1536 is divided once and prints as "1.5
    // KiB".
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f %s", bytes, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}

std::string DownloadProgressView::Describe(const DownloadProgress& p) {
    std::string text = std::to_string(p.filesDone) + "/" + std::to_string(p.filesTotal) + " files, " +
                       Bytes(static_cast<double>(p.bytesDone));
    if (p.bytesTotal > 0) {
        text += " of " + Bytes(static_cast<double>(p.bytesTotal));
        const double percent = 100.0 * static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
        // Capped at 100 in case more bytes arrive than the total announced; the cast truncates, so
        // 2 of 3 bytes shows 66%.
        text += ", " + std::to_string(static_cast<int>(percent > 100 ? 100 : percent)) + "%";
    }
    if (p.bytesDone > 0 && p.seconds > 0)
        text += ", " + Bytes(static_cast<double>(p.bytesDone) / p.seconds) + "/s";
    return text;
}

void DownloadProgressView::OnProgress(const DownloadProgress& p) {
    const bool last = p.stage == Stage::Finished || p.stage == Stage::Failed;
    std::string line = "download " + p.what + ": " + Describe(p);
    if (p.stage == Stage::Finished) line += ", done";
    if (p.stage == Stage::Failed) line += ", failed: " + p.error;
    std::lock_guard lock(mutex_);
    if (!terminal_) {
        // The last file's line would only repeat the end's.
        const bool lastFile = p.stage == Stage::FileDone && p.filesDone == p.filesTotal;
        if (p.stage != Stage::Bytes && !lastFile) out_ << line << "\n" << std::flush;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Only byte reports are throttled, and only while a line is open, so the first draw and every
    // change of stage appear at once.
    if (p.stage == Stage::Bytes && lineOpen_ && now - lastDraw_ < kRedraw) return;
    lastDraw_ = now;
    // Returns to the line's start and erases it, or a shorter text would leave the tail of the
    // longer one behind.
    out_ << "\r\033[K" << line;
    if (last) out_ << "\n";
    lineOpen_ = !last;
    out_ << std::flush;
}

}  // namespace zeb::cli
