#include "platform/catalog/Download.h"

#include <curl/curl.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/catalog/Location.h"
#include "platform/catalog/Sha256.h"

namespace fs = std::filesystem;

namespace engine::content {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Receives the body: counts, hashes and passes it to a sink, and refuses
// bytes beyond the expected size.
struct Transfer {
    std::function<bool(const char*, std::size_t)> sink;  // false: stop (write error)
    const DownloadRequest* request = nullptr;
    Sha256 hash;
    std::int64_t received = 0;
    std::int64_t limit = -1;
    std::string stopReason;

    bool Accept(const char* data, std::size_t size) {
        if (limit >= 0 && received + static_cast<std::int64_t>(size) > limit) {
            stopReason = "more bytes than the expected " + std::to_string(limit);
            return false;
        }
        if (!sink(data, size)) return false;
        hash.Update(data, size);
        received += static_cast<std::int64_t>(size);
        if (request && request->onBytes) request->onBytes(static_cast<std::int64_t>(size));
        return true;
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return t->Accept(data, size * count) ? size * count : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->request && t->request->cancelled && t->request->cancelled() ? 1 : 0;
}

// Runs one transfer into t; empty on success, else the reason.
std::string RunCurl(const std::string& url, Transfer& t) {
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return "cannot start a transfer";
    char message[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // A stalled server ends the transfer instead of hanging it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Zeb-Content/1");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return {};
    if (!t.stopReason.empty()) return t.stopReason;
    return *message ? std::string(message) : std::string(curl_easy_strerror(code));
}

std::string ReadLocal(const std::string& path, Transfer& t) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0 && !t.Accept(buffer.data(), static_cast<std::size_t>(in.gcount())))
            return t.stopReason.empty() ? "write failed" : t.stopReason;
        if (t.request && t.request->cancelled && t.request->cancelled()) return "cancelled";
    }
    return in.bad() ? "read failed: " + path : std::string();
}

std::string Fetch(const std::string& source, Transfer& t) {
    return IsRemoteId(source) ? RunCurl(source, t) : ReadLocal(LocalPath(source), t);
}

std::string TempName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Writes the body to an open file; remembers the first write error.
struct FileSink {
    std::FILE* file = nullptr;
    int error = 0;
    bool Write(const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file) == size) return true;
        error = errno ? errno : EIO;
        return false;
    }
    // Flushes to the disk so the rename publishes whole bytes.
    void Close() {
        if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) error = error ? error : errno;
        if (std::fclose(file) != 0) error = error ? error : (errno ? errno : EIO);
        file = nullptr;
    }
};

std::string Verify(const DownloadRequest& r, Transfer& t) {
    if (r.expectedSize >= 0 && t.received != r.expectedSize)
        return "got " + std::to_string(t.received) + " of " + std::to_string(r.expectedSize) + " bytes";
    if (!r.expectedSha256.empty()) {
        std::string actual = t.hash.FinalHex();
        if (actual != r.expectedSha256)
            return "SHA-256 mismatch (expected " + r.expectedSha256 + ", got " + actual + ")";
    }
    return {};
}

}  // namespace

DownloadResult DownloadToFile(const DownloadRequest& request) {
    DownloadResult result;
    std::error_code ec;
    fs::create_directories(fs::path(request.targetPath).parent_path(), ec);
    const std::string temp = TempName(request.targetPath);
    FileSink sink{std::fopen(temp.c_str(), "wb")};
    if (!sink.file) {
        result.error = "cannot write " + temp + ": " + std::strerror(errno);
        return result;
    }
    Transfer t;
    t.request = &request;
    t.limit = request.expectedSize;
    t.sink = [&sink](const char* d, std::size_t n) { return sink.Write(d, n); };
    std::string why = Fetch(request.source, t);
    sink.Close();
    // A failed write (a full or read-only disk) is why a transfer stopped.
    if (sink.error) why = std::string("cannot write ") + temp + ": " + std::strerror(sink.error);
    if (why.empty()) why = Verify(request, t);
    if (why.empty()) {
        fs::rename(temp, request.targetPath, ec);
        if (ec) why = "cannot move the download into place: " + ec.message();
    }
    if (!why.empty()) {
        fs::remove(temp, ec);
        result.error = request.source + ": " + why;
        return result;
    }
    result.ok = true;
    result.bytes = t.received;
    return result;
}

std::optional<std::string> FetchText(const std::string& source, std::string* error, std::size_t limit) {
    std::string body;
    Transfer t;
    t.limit = static_cast<std::int64_t>(limit);
    t.sink = [&body](const char* d, std::size_t n) { return body.append(d, n), true; };
    std::string why = Fetch(source, t);
    if (!why.empty()) {
        if (error) *error = source + ": " + why;
        return std::nullopt;
    }
    return body;
}

}  // namespace engine::content
