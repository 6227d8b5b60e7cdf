#pragma once
// One HTTP request for scripts: GET, POST with a URL-encoded form or one
// multipart file part, HEAD or any other method, optionally through a proxy.
// Configured and started on the main thread; the exchange runs as an
// AsyncTask on a background thread of its own; the outcome reaches the
// completion on the main thread, exactly once per started request.
//
// Two modes. Direct (libcurl): every URL, through an HTTP proxy when one is
// set (the request's own, else NetworkSettings::proxy; https with CONNECT).
// Proxy mode: a URL starting with "https" while a proxy host is set and
// ProxyTunnel is off is sent as HTTP/1.1 text over TLS to that host on port
// 443, the server authenticated as the URL's host. docs/http.md has the
// results table and the proxy rule.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/AsyncTask.h"
#include "net/HTTPResponse.h"
#include "net/NetConditioner.h"
#include "net/http/TextEncoding.h"

namespace ZebFramework {

namespace http {
class CurlTransfer;
class TlsProxyExchange;
}  // namespace http

class HTTPRequest : public AsyncTask {
  public:
    // The status code reported when there is no HTTP status.
    static constexpr int ERR_EXCEPTION = -1;
    using Callback = std::function<void(std::shared_ptr<HTTPResponse>)>;

    // `method` is stored upper-cased; `timeout` in milliseconds (<= 0: no
    // limit). The callback may be empty: the request then completes silently.
    HTTPRequest(std::string url, std::string method, int timeout, Callback callback);
    ~HTTPRequest() override;

    // Appends `data` as is to the form body, after "&" when it is not empty.
    void SetPostData(const std::string& data);
    // Appends key "=" value to the form body (after "&" when it is not
    // empty), every byte of the value percent-encoded.
    void AddPostData(const std::string& key, const std::string& value);
    // Replaces the multipart body with one file part under a new boundary.
    // An empty content type stands for "application/octet-stream".
    void SetPostFileData(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                         const std::string& fileContentType);
    void SetProxy(const std::string& ip, int port);
    // With a proxy set, an https URL goes through it with CONNECT (true) or
    // takes the proxy mode (false). Starts as NetworkSettings::proxyTunnel.
    bool ProxyTunnel() const { return proxyTunnel_; }
    void set_ProxyTunnel(bool tunnel) { proxyTunnel_ = tunnel; }
    // Exactly "multipart/form-data" gains the boundary; absent: no header.
    void set_ContentType(std::optional<std::string> value) { contentType = std::move(value); }
    const std::optional<std::string>& ContentType() const { return contentType; }
    // The multipart header and trailer encoding, by name (see TextEncoding).
    std::string Encoding() const { return encoding_.WebName(); }
    void set_Encoding(const std::string& name) { encoding_ = http::TextEncoding::FromName(name); }

    // Main thread. Throws (the caller's error) for a URL that is not http or
    // https in the direct mode, a method or URL that cannot go on a request
    // line, a second start, or a request not owned by a std::shared_ptr.
    void Start();
    // Background thread: the exchange of the mode Start chose, then the
    // completion.
    void Run() override;
    void RunHttpsProxy();
    // Aborts a running exchange, which then completes with "RequestCanceled"
    // (direct) or an "operation aborted" error (proxy mode). Main thread, or
    // any thread once Start has returned.
    void Close() override;

    // The simulated network of this request (docs/network-conditioner.md):
    // the request waits out the way up before the exchange, the reply the way
    // down after it. It starts with the process's default profile.
    NetConditioner& Net() { return net_; }

    const std::string& Url() const { return url; }
    const std::string& Method() const { return method; }
    int Timeout() const { return timeout; }
    bool HttpsProxyMode() const { return httpsProxyMode; }
    const std::string& Boundary() const { return _boundary; }
    // The form body so far (nothing before the first form call).
    const std::optional<std::string>& FormBody() const { return postBuilder; }
    // The proxy mode's request text for the URL's host.
    std::string ProxyRequestText(const std::string& host) const;

  private:
    void StartDirect();
    std::optional<std::vector<std::uint8_t>> DirectBody() const;
    std::optional<std::string> DirectContentType() const;
    void Queue();
    void Complete(HTTPResponse response);
    HTTPResponse Exchange();
    HTTPResponse ProxyExchange();
    // Waits until `at` or a Close, whichever comes first.
    void WaitUntil(NetConditioner::Clock::time_point at);

    std::string url;
    std::string method;
    int timeout;
    Callback callback;
    std::unique_ptr<http::CurlTransfer> request;
    std::unique_ptr<http::TlsProxyExchange> proxyExchange_;
    std::optional<std::string> contentType;
    std::pair<std::optional<std::string>, int> proxy;
    bool httpsProxyMode = false;
    bool proxyTunnel_ = false;
    std::optional<std::string> postBuilder;
    std::optional<std::vector<std::vector<std::uint8_t>>> postData;
    http::TextEncoding encoding_ = http::TextEncoding::UTF8();
    std::string _boundary;

    // Settings copied when the request starts.
    std::string extraCaFile_;
    std::int64_t maxResponseBytes_ = 0;
    bool started_ = false;
    std::atomic<bool> completed_{false};
    std::uint32_t statsId_ = 0;  // the request's id in NetStats
    static inline std::atomic<std::uint32_t> nextStatsId_{0};
    NetConditioner net_;
    std::mutex closeMutex_;
    std::condition_variable closeSignal_;
    bool closed_ = false;  // guarded by closeMutex_
};

}  // namespace ZebFramework
