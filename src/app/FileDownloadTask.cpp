/*
 * Downloads one URL to a file and reports progress and completion through the raise_ callback. Run
 * drives the work: Transfer writes to a side file, curl calls OnProgress during the transfer, and
 * a rename puts the finished file in place. Failures travel as text, with an empty string meaning
 * success, and end up in the log instead of the callback.
 */
#include "app/FileDownloadTask.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/TextFormat.h"
#include "platform/core/Debug.h"

namespace ScriptKit {

namespace {

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

}  // namespace

FileDownloadTask::FileDownloadTask(std::string url, std::string targetFile, Raise raise)
    : url_(std::move(url)), currDownFile(std::move(targetFile)), raise_(std::move(raise)) {}

// For example, 2048 bytes in 0.5 seconds gives "4.00 kb/s". The floor of one millisecond also
// avoids a division by zero.
std::string FileDownloadTask::SpeedText(double bytes, double seconds) {
    // A first report can come before the clock has moved.
    const double speed = bytes / 1024.0 / std::max(seconds, 1e-3);
    return TextFormat::Format("{0} kb/s", {FormatArg(speed).ToString("0.00")});
}

int FileDownloadTask::OnProgress(void* self, long long, long long now, long long, long long) {
    auto& task = *static_cast<FileDownloadTask*>(self);
    // A nonzero return makes curl abort the transfer, which is how closing the task stops a
    // running download.
    if (task.closed_) return 1;
    // curl also calls while idle; only a change in bytes is a report.
    if (now <= 0 || now == task.reported_) return 0;
    task.reported_ = now;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - task.sw).count();
    task.raise_(NotiData("UpdateProgress", SpeedText(static_cast<double>(now), seconds)));
    return 0;
}

std::string FileDownloadTask::Transfer(const std::string& partFile) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(partFile.c_str(), "wb"), &std::fclose);
    if (!out) return "cannot write " + partFile;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return "cannot create a transfer";
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    // Script-given URLs: web protocols only, also after redirects.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // Makes HTTP statuses of 400 and above fail the transfer, so a server's error page is not
    // saved as the file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, out.get());
    // Curl calls the progress function only when this option is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    const CURLcode rc = curl_easy_perform(c);
    // fwrite may only fill the stream's buffer, so a full disk can first show up here. The result
    // is kept until curl's own error has been considered.
    const bool flushed = std::fflush(out.get()) == 0;
    if (rc != CURLE_OK) return error[0] ? error : curl_easy_strerror(rc);
    return flushed ? "" : "cannot write " + partFile;
}

void FileDownloadTask::Run() {
    namespace fs = std::filesystem;
    const std::string partFile = currDownFile + ".download";
    std::error_code ec;
    // The error code is not checked here; if the folder is missing, opening the part file fails
    // and reports it.
    if (fs::path(currDownFile).has_parent_path()) fs::create_directories(fs::path(currDownFile).parent_path(), ec);
    sw = std::chrono::steady_clock::now();
    std::string failure = Transfer(partFile);
    if (failure.empty()) {
        // Transfer has closed the file by now. Renaming only after success means a failed transfer
        // leaves an existing target untouched.
        fs::rename(partFile, currDownFile, ec);
        if (ec) failure = "cannot replace " + currDownFile + ": " + ec.message();
    }
    if (!failure.empty()) {
        fs::remove(partFile, ec);
        // A closed task ends quietly, since its abort also arrives here as a failure.
        if (!closed_) engine::Debug::LogError("UpdateDownload failed: " + currDownFile + ": " + failure);
        return;
    }
    raise_(NotiData("UpdateDownload", currDownFile));
}

}  // namespace ScriptKit
