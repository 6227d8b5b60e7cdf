/*
 * Validates a request on the caller's thread, runs its exchange on a background task and hands one
 * result to the main thread. Start builds either the curl transfer or the TLS proxy exchange, then
 * queues the object; Run reaches that choice through Exchange and adds simulated waits when net_
 * is active. Failures during the exchange become responses with ERR_EXCEPTION, and outcomes leave
 * through Complete, where an atomic flag lets only the first one pass. Close may come from another
 * thread and ends the waits through closed_, guarded by closeMutex_.
 */
#include "net/HTTPRequest.h"
#include "net/NetStats.h"

#include <cstring>
#include <stdexcept>

#include "core/MultiThreadManager.h"
#include "core/TextFormat.h"
#include "net/http/CurlTransfer.h"
#include "net/http/HttpSettings.h"
#include "net/http/RequestBodies.h"
#include "net/http/TlsProxyExchange.h"
#include "net/http/Url.h"
#include "platform/system/NetworkSettings.h"

namespace ZebFramework {

namespace {

// Changes ASCII letters only, whatever the locale; the later comparisons with "POST" and "HEAD"
// rely on the upper case.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// strchr also finds the string's terminating zero, so '\0' would pass here; CheckRequestLine tests
// for it first.
bool IsTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The method and the URL go on the request line: nothing in them may end it
// early or add a header.
void CheckRequestLine(const std::string& url, const std::string& method) {
    if (method.empty()) throw std::invalid_argument("HTTPRequest: the method is empty");
    for (char c : method)
        if (c == '\0' || !IsTokenChar(c))
            throw std::invalid_argument("HTTPRequest: invalid method \"" + method + "\"");
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and be
    // refused as a control character.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            throw std::invalid_argument("HTTPRequest: the URL contains a blank or a control character");
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> out;
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    out.reserve(total);
    for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// The tunnel setting is copied at construction so that set_ProxyTunnel can override it for this
// request; the CA file and the size limit are read in Start.
HTTPRequest::HTTPRequest(std::string url, std::string method, int timeout, Callback callback)
    : url(std::move(url)),
      method(Upper(std::move(method))),
      timeout(timeout),
      callback(std::move(callback)),
      proxyTunnel_(engine::NetworkSettings::proxyTunnel) {}

// Defined here because the header only forward-declares the two exchange classes, and unique_ptr
// needs their full types to delete them.
HTTPRequest::~HTTPRequest() = default;

void HTTPRequest::SetPostData(const std::string& data) {
    if (!postBuilder) postBuilder.emplace();
    if (!postBuilder->empty()) *postBuilder += '&';
    *postBuilder += data;
}

// The key goes in as given and only the value is encoded: with "a=1" in the body, key "b" makes it
// "a=1&b=" plus the encoded value.
void HTTPRequest::AddPostData(const std::string& key, const std::string& value) {
    if (!postBuilder) postBuilder.emplace();
    if (!postBuilder->empty()) *postBuilder += '&';
    *postBuilder += key;
    *postBuilder += '=';
    *postBuilder += http::UrlEncodeAllBytes(value);
}

void HTTPRequest::SetPostFileData(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                  const std::string& fileContentType) {
    // Kept in the object because DirectContentType must announce the same boundary that the body
    // uses. The encoding is read now, so a later set_Encoding doesn't change this part.
    _boundary = http::TicksBoundary();
    postData = http::MultipartFilePart(_boundary, bytes, fileName, fileContentType, encoding_);
}

void HTTPRequest::SetProxy(const std::string& ip, int port) {
    proxy = {ip, port};
}

std::string HTTPRequest::ProxyRequestText(const std::string& host) const {
    std::string text = TextFormat::Format("{0} {1} HTTP/1.1\nHost: {2}\n", {method, url, host});
    if (method == "POST" && postBuilder && !postBuilder->empty()) {
        text += TextFormat::Format(
            "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\nContent-Length: {0}\n\n{1}",
            {postBuilder->size(), *postBuilder});
    } else {
        text += "\r\n";
    }
    return text;
}

void HTTPRequest::Start() {
    if (started_)
        throw std::logic_error("HTTPRequest: a request is used for one exchange; this one was started");
    // Queue needs shared_from_this; checking ownership here makes a missing owner the caller's
    // error instead of a failed response.
    if (weak_from_this().expired())
        throw std::logic_error("HTTPRequest: a request must be owned by a std::shared_ptr to start");
    CheckRequestLine(url, method);
    extraCaFile_ = engine::NetworkSettings::caFile;
    maxResponseBytes_ = http::HttpSettings::maxResponseBytes;
    if (url.starts_with("https") && proxy.first && !proxy.first->empty() && !proxyTunnel_) {
        httpsProxyMode = true;
        proxyExchange_ = std::make_unique<http::TlsProxyExchange>();
    } else {
        StartDirect();
    }
    // Set only once the checks and StartDirect have succeeded, so a throw from them does not use
    // up the request.
    started_ = true;
    // Counted before Queue, since the task may finish at once and Complete reports the reply under
    // this same id.
    statsId_ = ++nextStatsId_;
    NetStats::Current().Sent(NetProtocol::Http, statsId_);
    Queue();
}

void HTTPRequest::StartDirect() {
    http::DirectOptions options;
    options.url = url;
    options.method = method;
    options.timeoutMs = timeout;
    if (proxy.first && !proxy.first->empty()) {
        options.proxyHost = *proxy.first;
        options.proxyPort = proxy.second;
    }
    options.defaultProxy = engine::NetworkSettings::proxy;
    options.contentType = DirectContentType();
    // Form or file data set on a request with another method is not sent.
    if (method == "POST") options.body = DirectBody();
    options.extraCaFile = extraCaFile_;
    options.maxResponseBytes = maxResponseBytes_;
    try {
        // Built on the caller's thread, so a URL the transfer refuses throws out of Start and
        // nothing is queued.
        request = std::make_unique<http::CurlTransfer>(std::move(options));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("HTTPRequest: ") + e.what());
    }
}

std::optional<std::string> HTTPRequest::DirectContentType() const {
    if (!contentType) return std::nullopt;
    // The match is exact: a value that already carries parameters goes out unchanged.
    if (*contentType == "multipart/form-data") return "multipart/form-data;boundary=" + _boundary;
    return contentType;
}

std::optional<std::vector<std::uint8_t>> HTTPRequest::DirectBody() const {
    // The multipart body wins over the form body; with neither, none is sent.
    if (postData && !postData->empty()) return Joined(*postData);
    if (postBuilder && !postBuilder->empty())
        return std::vector<std::uint8_t>(postBuilder->begin(), postBuilder->end());
    return std::nullopt;
}

void HTTPRequest::Queue() {
    try {
        MultiThreadManager::AddAsyncTask(shared_from_this());
    } catch (const std::exception& e) {
        // By now the request counts as sent, so a failure to queue reaches the callback as a
        // response instead of being thrown from Start.
        Close();
        Complete(HTTPResponse(ERR_EXCEPTION, std::optional<std::string>(e.what())));
    }
}

void HTTPRequest::Run() {
    if (!net_.Active()) return Complete(Exchange());
    // Only body bytes count towards the simulated upload; the URL and headers add nothing.
    std::size_t up = 0;
    if (auto body = DirectBody()) up = body->size();
    WaitUntil(net_.Stream(NetConditioner::Direction::Up, up, NetConditioner::Clock::now()));
    HTTPResponse response = Exchange();
    std::size_t down = response.responseBytes ? response.responseBytes->size() : 0;
    if (response.error) down += response.error->size();
    WaitUntil(net_.Stream(NetConditioner::Direction::Down, down, NetConditioner::Clock::now()));
    Complete(std::move(response));
}

void HTTPRequest::WaitUntil(NetConditioner::Clock::time_point at) {
    std::unique_lock lock(closeMutex_);
    // closed_ stays true after a Close, so a later wait returns at once. A Close ends only the
    // wait: Run still goes on to the exchange and the completion.
    closeSignal_.wait_until(lock, at, [this] { return closed_; });
}

HTTPResponse HTTPRequest::Exchange() {
    if (httpsProxyMode) return ProxyExchange();
    // Nothing may escape on the background thread, or the callback would never get its result.
    try {
        if (!request) throw std::logic_error("HTTPRequest: Run without Start");
        return request->Perform();
    } catch (const std::exception& e) {
        return HTTPResponse(ERR_EXCEPTION, std::optional<std::string>(e.what()));
    }
}

void HTTPRequest::RunHttpsProxy() {
    Complete(ProxyExchange());
}

HTTPResponse HTTPRequest::ProxyExchange() {
    try {
        // This check also covers the proxy host read below: Start creates proxyExchange_ only when
        // a non-empty host is set.
        if (!proxyExchange_) throw std::logic_error("HTTPRequest: RunHttpsProxy without Start");
        http::UrlParts parts = http::ParseUrl(url);
        http::ProxyOptions options;
        options.proxyHost = *proxy.first;
        options.urlHost = http::BareHost(parts.host);
        options.requestText = ProxyRequestText(parts.host);
        // A HEAD reply may announce a length, but no body follows, so waiting for one would stall.
        options.expectBody = method != "HEAD";
        options.timeoutMs = timeout;
        options.extraCaFile = extraCaFile_;
        options.maxResponseBytes = maxResponseBytes_;
        return proxyExchange_->Perform(options);
    } catch (const std::exception& e) {
        return HTTPResponse(ERR_EXCEPTION, std::optional<std::string>(e.what()));
    }
}

void HTTPRequest::Close() {
    {
        // Changing the flag under the lock keeps a waiter from missing the signal between testing
        // closed_ and going to sleep.
        std::lock_guard lock(closeMutex_);
        closed_ = true;
    }
    closeSignal_.notify_all();
    // Start sets at most one of these and nothing replaces it afterwards, so other threads may
    // read both once Start has returned.
    if (request) request->Abort();
    if (proxyExchange_) proxyExchange_->Abort();
}

void HTTPRequest::Complete(HTTPResponse response) {
    // A second outcome is dropped here, before it could touch the callback that the first one
    // moved away.
    if (completed_.exchange(true)) return;
    // The callback leaves the request here, so that it (and the script handle
    // it may hold) is released on the main thread after its one call.
    MultiThreadManager::RunOnMainThread([done = std::move(callback), id = statsId_,
                                         result = std::make_shared<HTTPResponse>(std::move(response))] {
        // The lambda uses only what it captured, never the request, which may be gone by the time
        // the main thread runs it.
        NetStats& stats = NetStats::Current();
        stats.Replied(NetProtocol::Http, id);
        // Only a missing HTTP status counts as a failure: a 404 is just a reply, while -1 is
        // counted as both.
        if (result->statusCode < 0) stats.Failed(NetProtocol::Http);
        if (done) done(result);
    });
}

}  // namespace ZebFramework
