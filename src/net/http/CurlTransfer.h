#pragma once
// The direct mode's exchange through libcurl. Built on the main thread when
// the request starts (a URL of another scheme is the caller's error there),
// performed on the request's background thread, abortable from any thread.
//
// Timeouts: the response headers must arrive within timeoutMs of the start,
// and then the body may pause for at most timeoutMs between two blocks
// (timeoutMs <= 0: no limit). Redirects are followed (http and https only,
// at most 10). The body is read in blocks of 2048 bytes into memory, up to
// maxResponseBytes.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/HTTPResponse.h"

namespace ZebFramework::http {

struct DirectOptions {
    std::string url;
    std::string method;  // upper case
    int timeoutMs = 0;
    std::string proxyHost;  // the request's own proxy; empty: defaultProxy
    int proxyPort = 0;
    // NetworkSettings::proxy ("host:port"; empty: none). The environment's
    // proxy variables are never used.
    std::string defaultProxy;
    std::optional<std::string> contentType;         // the Content-Type header; none is sent when absent
    std::optional<std::vector<std::uint8_t>> body;  // POST only
    std::string extraCaFile;                        // NetworkSettings::caFile
    std::int64_t maxResponseBytes = 0;              // <= 0: no limit
};

// The failure kind name of a libcurl result ("Timeout", "ConnectFailure"...).
const char* FailureKindName(CURLcode code);

class CurlTransfer {
  public:
    // Throws std::invalid_argument for a malformed URL or one whose scheme is
    // neither http nor https.
    explicit CurlTransfer(DirectOptions options);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Runs the exchange (once) and tells its outcome; see docs/http.md for
    // the results. Releases the connection before it returns.
    HTTPResponse Perform();
    // Ends a running Perform with "RequestCanceled" (or keeps a later one from
    // starting). Any thread.
    void Abort();

  private:
    enum class Ending { Finished, Canceled, TimedOut };

    void Configure();
    void ConfigureMethod();
    void ConfigureHeaders();
    Ending Drive(CURLcode& result);
    int PollMilliseconds(std::chrono::steady_clock::time_point start) const;
    HTTPResponse Interpret(Ending ending, CURLcode result);
    HTTPResponse StatusResult();
    void Release();

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    long ResponseCode() const;

    DirectOptions options_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::mutex multiMutex_;  // guards multi_ between Perform and Abort
    CURLM* multi_ = nullptr;
    std::atomic<bool> aborted_{false};
    bool performed_ = false;

    // Touched only by the thread inside Perform.
    std::vector<std::uint8_t> received_;
    bool headersDone_ = false;
    bool stoppedOnStatus_ = false;
    bool limitExceeded_ = false;
    bool outOfMemory_ = false;
    std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace ZebFramework::http
