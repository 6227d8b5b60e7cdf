/*
 * Fetches a remote or local source into a file or a string and cleans up what downloads leave
 * behind. The bytes pass through Transfer::Accept, which enforces the size limit, writes to the
 * sink, then hashes and counts. DownloadToFile resumes a remote file whose SHA-256 is known
 * through a locked .partial file and its .meta note; other sources, and a file already being
 * fetched, go through a temporary file of their own. Either way the target is put in place by a
 * rename after Verify has passed. RunCurl and ReadLocal return a text that is empty on success.
 */
#include "platform/catalog/Download.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/catalog/FileIo.h"
#include "platform/catalog/Location.h"
#include "platform/catalog/Sha256.h"
#include "platform/system/HttpTrust.h"
#include "platform/system/NetworkSettings.h"

namespace fs = std::filesystem;

namespace engine::content {

namespace {

// curl's global set-up must run once before the first transfer, and transfers may start on several
// threads; call_once makes the others wait for the first.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::function<void(const char*)>& StepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

// Receives the body: counts, hashes and passes it to a sink, and refuses
// bytes beyond the expected size.
struct Transfer {
    std::function<bool(const char*, std::size_t)> sink;  // false: stop (write error)
    const DownloadRequest* request = nullptr;
    std::unique_ptr<Sha256> hash = std::make_unique<Sha256>();
    // Counts the resumed bytes too, so the limit and the final size check apply to the whole file.
    std::int64_t received = 0;
    std::int64_t limit = -1;
    std::string stopReason;
    // Called once, before the first body bytes (the status is known then);
    // false stops the transfer.
    std::function<bool()> beforeBody;
    bool bodyStarted = false;
    // Once, when half the expected bytes have arrived (tests kill there).
    std::function<void()> atHalf;
    // Response headers of the final response.
    std::string validator, contentRange;

    // False ends the transfer. A refusal or a cancel leaves its text in stopReason; a failed write
    // leaves that empty, and the file sink keeps the error.
    bool Accept(const char* data, std::size_t size) {
        if (!bodyStarted) {
            bodyStarted = true;
            if (beforeBody && !beforeBody()) return false;
        }
        // Tested before the sink sees the bytes: with a limit of 100 and 90 received, a block of
        // 20 is refused whole and the file stays at 90.
        if (limit >= 0 && received + static_cast<std::int64_t>(size) > limit) {
            stopReason = "more bytes than the expected " + std::to_string(limit);
            return false;
        }
        if (!sink(data, size)) return false;
        hash->Update(data, size);
        received += static_cast<std::int64_t>(size);
        if (request && request->onBytes) request->onBytes(static_cast<std::int64_t>(size));
        if (request && request->cancelled && request->cancelled()) {
            stopReason = "cancelled";
            return false;
        }
        // With a limit of 100, going from 40 to 60 fires it (120 >= 100), while a block that takes
        // the count from 40 to 100 does not. The exchange clears the hook before calling it, which
        // makes it fire once.
        if (atHalf && limit > 0 && received * 2 >= limit && received < limit)
            std::exchange(atHalf, nullptr)();
        return true;
    }

    void Header(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        // Forgets what an earlier response said, so validator and range describe the response
        // whose body is stored.
        if (line.starts_with("HTTP/")) {  // a new response (a redirect, 100 Continue)
            validator.clear();
            contentRange.clear();
            return;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // A value that could break a header line is no validator.
        if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            return;
        // A weak ETag cannot validate a range; Last-Modified serves then.
        if (name == "etag" && !value.starts_with("W/")) validator = value;
        // A strong ETag wins in either order: it overwrites a date seen earlier, and a date does
        // not overwrite it.
        if (name == "last-modified" && validator.empty()) validator = value;
        if (name == "content-range") contentRange = value;
    }
};

// curl takes a return other than the size it passed as a write error and ends the transfer.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return t->Accept(data, size * count) ? size * count : 0;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->Header(std::string_view(data, size * count));
    return size * count;
}

// curl calls this also while no data arrives, so a cancelled request ends during a stall too; a
// nonzero result aborts.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->request && t->request->cancelled && t->request->cancelled() ? 1 : 0;
}

// Runs one transfer into t; empty on success, else the reason. `resume`
// asks for the bytes from an offset, if the server still has `validator`.
struct RangeAsk {
    std::int64_t from = 0;
    std::string validator;
};
// A resume.from of 0 asks for the whole file. status gets the response code before the first body
// byte is handled, or after the transfer when there was no body.
std::string RunCurl(const std::string& url, Transfer& t, const RangeAsk& resume = {},
                    long* status = nullptr) {
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return "cannot start a transfer";
    char message[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    const std::string caFile = NetworkSettings::caFile, proxy = NetworkSettings::proxy;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Keeps the transfer, and with the next line its redirects, to http and https, so a redirect
    // cannot lead to a local file or another scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Turns a response code of 400 or more into a failed transfer, so an error page is not written
    // as content.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // A stalled server ends the transfer instead of hanging it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte a second for 30 seconds counts as stalled. Total time is not limited here,
    // so a slow large file can finish.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Zeb-Content/1");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // curl calls the progress callback only with this at 0.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    TrustCaFile(c, caFile);
    UseProxy(c, proxy);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    const std::string range = std::to_string(resume.from) + "-";
    // For from = 500 the request asks for bytes 500 onwards under If-Range: a server whose file
    // still matches the validator answers 206 with the rest, otherwise 200 with the whole file.
    if (resume.from > 0) {
        curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
        headers.reset(curl_slist_append(nullptr, ("If-Range: " + resume.validator).c_str()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    // Wraps the caller's check so that the status is stored before it runs; the resume logic
    // decides by it.
    t.beforeBody = [c, status, inner = std::move(t.beforeBody)] {
        if (status) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, status);
        return !inner || inner();
    };
    CURLcode code = curl_easy_perform(c);
    if (status && !t.bodyStarted) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, status);
    if (code == CURLE_OK) return {};
    // A stop from inside the body callback reaches curl just as a write error, so the more exact
    // reason goes first.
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

// The process id keeps two processes apart and the counter two calls in one process, as in
// data.bundle.part-4711-0. RemoveUnusedDownloads knows these files by ".part-".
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

// A negative size or an empty hash skips that check. The size test goes first and gives the
// clearer message for a file cut short.
std::string Verify(const DownloadRequest& r, Transfer& t) {
    if (r.expectedSize >= 0 && t.received != r.expectedSize)
        return "got " + std::to_string(t.received) + " of " + std::to_string(r.expectedSize) + " bytes";
    if (!r.expectedSha256.empty()) {
        std::string actual = t.hash->FinalHex();
        if (actual != r.expectedSha256)
            return "SHA-256 mismatch (expected " + r.expectedSha256 + ", got " + actual + ")";
    }
    return {};
}

DownloadResult DownloadOnce(const DownloadRequest& request) {
    DownloadResult result;
    std::error_code ec;
    fs::create_directories(fs::path(request.targetPath).parent_path(), ec);
    // Lies beside the target, so the rename below stays within one folder and replaces the target
    // in one step.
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

// The note beside a .partial file: the hash of the wanted file and the validator its bytes came
// with. Each value must fit on one line, which holds for the validator because Header drops values
// with control characters.
struct PartialMeta {
    std::string sha256, validator;
    std::string Serialize() const { return "sha256 " + sha256 + "\nvalidator " + validator + "\n"; }
    static PartialMeta Read(const std::string& path) {
        PartialMeta m;
        auto text = ReadWholeFile(path);
        if (!text) return m;
        for (std::size_t at = 0; at < text->size();) {
            std::size_t end = text->find('\n', at);
            if (end == std::string::npos) end = text->size();
            std::string_view line(text->data() + at, end - at);
            if (line.starts_with("sha256 ")) m.sha256 = line.substr(7);
            if (line.starts_with("validator ")) m.validator = line.substr(10);
            at = end + 1;
        }
        return m;
    }
};

// Hashes the first `size` bytes of fd; false when they cannot be read.
bool HashPrefix(int fd, std::int64_t size, Sha256& hash) {
    std::vector<char> buffer(64 * 1024);
    for (std::int64_t at = 0; at < size;) {
        // pread leaves the file position alone and may return less than asked, so the offset moves
        // by what came. 150000 bytes take at least three reads: 65536, 65536 and 18928.
        ssize_t n = ::pread(fd, buffer.data(), std::min<std::int64_t>(size - at, buffer.size()), at);
        if (n <= 0) return false;
        hash.Update(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

DownloadResult DownloadResumable(const DownloadRequest& request) {
    DownloadResult result;
    std::error_code ec;
    fs::create_directories(fs::path(request.targetPath).parent_path(), ec);
    const std::string partial = request.targetPath + ".partial", metaPath = partial + ".meta";
    // Never through a link: one found in its place is removed, not followed.
    int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP && fs::remove(partial, ec))
        fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        result.error = request.source + ": cannot write " + partial + ": " + std::strerror(errno);
        return result;
    }
    // Another transfer of the same file (this process or another) owns the
    // partial file: this one goes its own way.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return DownloadOnce(request);
    }
    Transfer t;
    t.request = &request;
    t.limit = request.expectedSize;
    struct stat st {};
    const PartialMeta meta = PartialMeta::Read(metaPath);
    std::int64_t have = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    // The kept bytes count only if they were fetched for this hash, have a validator for If-Range
    // and are fewer than a known full size, as a complete file would leave no range to ask for.
    // HashPrefix runs last because it reads them all, and it leaves the hash ready for the next
    // byte.
    const bool resumable = have > 0 && meta.sha256 == request.expectedSha256 && !meta.validator.empty() &&
                           (request.expectedSize < 0 || have < request.expectedSize) &&
                           HashPrefix(fd, have, *t.hash);
    if (!resumable) {
        have = 0;
        // HashPrefix may have fed the old hash part of the file before failing, so a fresh one is
        // needed.
        t.hash = std::make_unique<Sha256>();
        if (::ftruncate(fd, 0) != 0) have = 0;
        fs::remove(metaPath, ec);
    }
    // The stream takes over fd, and with it the lock, which lasts until Close. "r+b" opens without
    // cutting the kept bytes.
    FileSink sink{::fdopen(fd, "r+b")};
    if (!sink.file) {
        ::close(fd);
        result.error = request.source + ": cannot write " + partial + ": " + std::strerror(errno);
        return result;
    }
    std::fseek(sink.file, static_cast<long>(have), SEEK_SET);
    t.received = have;
    t.sink = [&sink](const char* d, std::size_t n) { return sink.Write(d, n); };
    long status = 0;
    // True from the start for a resumed file, so a connection that fails before any response keeps
    // the old bytes and their note.
    bool metaWritten = resumable;
    t.beforeBody = [&] {
        if (have > 0 && status == 206) {
            // Bytes from another offset would be joined at the wrong place: with 500 kept, the
            // header must begin with "bytes 500-".
            if (!t.contentRange.starts_with("bytes " + std::to_string(have) + "-")) {
                t.stopReason = "the server sent another range (" + t.contentRange + ")";
                return false;
            }
            if (request.onBytes) request.onBytes(have);  // the resumed bytes count as arrived
            return true;
        }
        // The whole file: what was kept belongs to another version of it.
        if (have > 0) {
            // Count, hash and file restart together; otherwise the final check would judge a mix
            // of old and new bytes.
            have = 0;
            t.received = 0;
            t.hash = std::make_unique<Sha256>();
            std::fflush(sink.file);
            if (::ftruncate(::fileno(sink.file), 0) != 0 || std::fseek(sink.file, 0, SEEK_SET) != 0) {
                sink.error = errno ? errno : EIO;
                return false;
            }
        }
        // Written before the body, so a process killed midway leaves bytes that can be resumed.
        // Without a validator, or if the note cannot be written, none is left and the next attempt
        // starts over.
        metaWritten = !t.validator.empty() &&
                      WriteFileAtomic(metaPath, PartialMeta{request.expectedSha256, t.validator}.Serialize());
        if (!metaWritten) fs::remove(metaPath, ec);
        return true;
    };
    t.atHalf = [&sink] {
        std::fflush(sink.file);
        ::fsync(::fileno(sink.file));
        ReportUpdateStep("bundle partial");
    };
    std::string why = RunCurl(request.source, t, {have, meta.validator}, &status);
    sink.Close();  // also releases the lock
    bool keep = false;
    if (sink.error) {
        why = "cannot write " + partial + ": " + std::strerror(sink.error);
    } else if (!why.empty()) {
        // A cut transfer: the bytes so far are the file's. A refusal (a 416
        // for a range the file no longer has) drops them.
        keep = metaWritten && status < 400;
    } else {
        // A file that fails here was received to its end but is wrong, so keep stays false and
        // both files go; there is nothing worth resuming.
        why = Verify(request, t);
        if (why.empty()) {
            fs::rename(partial, request.targetPath, ec);
            if (ec) why = "cannot move the download into place: " + ec.message();
        }
    }
    if (!keep || why.empty()) fs::remove(metaPath, ec);
    if (!why.empty()) {
        if (!keep) fs::remove(partial, ec);
        result.error = request.source + ": " + why;
        return result;
    }
    result.ok = true;
    result.bytes = t.received;
    return result;
}

}  // namespace

DownloadResult DownloadToFile(const DownloadRequest& request) {
    // Resuming needs the hash: it ties the kept bytes to the file wanted and checks the joined
    // result.
    if (IsRemoteId(request.source) && !request.expectedSha256.empty()) return DownloadResumable(request);
    return DownloadOnce(request);
}

void RemovePartialDownloads(const std::string& folder, const std::function<bool(const std::string&)>& keep) {
    std::error_code ec;
    // Names are collected first and removed after the walk, so the folder does not change under
    // the iterator. A .partial and its .partial.meta give the same target, which sort and unique
    // reduce to one.
    std::vector<std::string> targets;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (std::string_view suffix : {".partial", ".partial.meta"})
            if (name.ends_with(suffix)) {
                name.resize(name.size() - suffix.size());
                if (!keep(name)) targets.push_back(name);
                break;
            }
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (const std::string& target : targets) {
        const fs::path partial = fs::path(folder) / (target + ".partial");
        const fs::path meta = fs::path(folder) / (target + ".partial.meta");
        const auto kind = fs::symlink_status(partial, ec).type();
        if (kind == fs::file_type::regular) {
            // A transfer of it holds the lock: it goes on, and cleans up itself.
            const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            const bool idle = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (idle) fs::remove(partial, ec);
            ::close(fd);
            if (!idle) continue;
        } else if (kind == fs::file_type::symlink) {
            fs::remove(partial, ec);  // the link itself, not what it names
        } else if (kind != fs::file_type::not_found) {
            continue;  // a folder or a device: nothing a download made
        }
        // Reached also when the .partial is gone, so a note left alone is cleared.
        if (const auto metaKind = fs::symlink_status(meta, ec).type();
            metaKind == fs::file_type::regular || metaKind == fs::file_type::symlink)
            fs::remove(meta, ec);
    }
}

void RemoveUnusedDownloads(const std::string& folder, const std::function<bool(const std::string&)>& keep) {
    std::error_code ec;
    std::vector<fs::path> unused;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".partial") || name.ends_with(".partial.meta") ||
            name.find(".part-") != std::string::npos || keep(name))
            continue;
        std::error_code kindError;
        const auto kind = it->symlink_status(kindError).type();
        if (kind == fs::file_type::regular || kind == fs::file_type::symlink) unused.push_back(it->path());
    }
    for (const fs::path& path : unused) fs::remove(path, ec);
    RemovePartialDownloads(folder, keep);
}

void SetUpdateStepHook(std::function<void(const char* step)> hook) {
    StepHook() = std::move(hook);
}

void ReportUpdateStep(const char* step) {
    if (StepHook()) StepHook()(step);
}

// Collects the body in memory, with limit as the bound on its size. The Transfer has no request
// behind it, so it cannot be cancelled, reports no bytes and compares no hash. On failure the text
// received so far is dropped.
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
