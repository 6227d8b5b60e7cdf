/*
 * Downloads one URL to a target file and reports through raise_ on the thread that calls Run.
 * While bytes arrive, each report carries the average speed since the start; a completed transfer
 * ends with one UpdateDownload event. A refused URL or a failed transfer raises no such event and
 * is only logged, or passes silently after Close.
 */
#include "managers/FileDownloadTask.h"

#include <algorithm>

#include "core/TextFormat.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/DownloadProgress.h"
#include "platform/core/Debug.h"

namespace ScriptKit {

FileDownloadTask::FileDownloadTask(std::string url, std::string targetFile, Raise raise)
    : url_(std::move(url)), currDownFile(std::move(targetFile)), raise_(std::move(raise)) {}

// Example: 2048 bytes in 0.5 seconds are 2 / 0.5, "4.00 kb/s". Zero seconds count as a
// millisecond, which avoids a division by zero.
std::string FileDownloadTask::SpeedText(double bytes, double seconds) {
    // A first report can come before the clock has moved.
    const double speed = bytes / 1024.0 / std::max(seconds, 1e-3);
    return TextFormat::Format("{0} kb/s", {FormatArg(speed).ToString("0.00")});
}

void FileDownloadTask::Run() {
    // Script-given URLs: web protocols only (the transfer also keeps
    // redirects to them).
    if (url_.rfind("http://", 0) != 0 && url_.rfind("https://", 0) != 0) {
        engine::Debug::LogError("UpdateDownload failed: " + currDownFile +
                                ": not an http or https URL: " + url_);
        return;
    }
    sw = std::chrono::steady_clock::now();
    std::int64_t received = 0;
    engine::content::DownloadBatch batch(currDownFile, 1, -1);
    engine::content::DownloadRequest request;
    request.source = url_;
    request.targetPath = currDownFile;
    // Close only sets the flag; the transfer polls it here.
    request.cancelled = [this] { return closed_.load(); };
    request.onBytes = [&](std::int64_t bytes) {
        received += bytes;
        batch.AddBytes(bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sw).count();
        raise_(NotiData("UpdateProgress", SpeedText(static_cast<double>(received), seconds)));
    };
    const engine::content::DownloadResult result = engine::content::DownloadToFile(request);
    if (!result.ok) {
        batch.Finish(result.error);
        // A transfer stopped by Close is no error, so it isn't logged.
        if (!closed_) engine::Debug::LogError("UpdateDownload failed: " + currDownFile + ": " + result.error);
        return;
    }
    batch.FileDone();
    batch.Finish();
    raise_(NotiData("UpdateDownload", currDownFile));
}

}  // namespace ScriptKit
