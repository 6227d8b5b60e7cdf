/*
 * Runs one HTTP or HTTPS exchange through libcurl and turns its outcome into an HTTPResponse. The
 * constructor checks the URL and sets the options on an easy handle; Perform then attaches that
 * handle to a multi handle and drives it in a loop, so that cancelling and timeouts can be checked
 * between steps. During the loop libcurl calls OnHeader and OnBody on the same thread, and they
 * collect the body and set flags that say why they stopped. Interpret reads those flags together
 * with libcurl's result code. Abort touches only aborted_ and, under multiMutex_, multi_.
 */
#include "net/http/CurlTransfer.h"

#include "platform/system/HttpTrust.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

#include "net/http/Url.h"

namespace ZebFramework::http {

namespace {

constexpr long kBlockBytes = 2048;
constexpr long kMaxRedirects = 10;
// The longest single wait in Drive, also used when no timeout is set; a longer deadline is reached
// over several waits.
constexpr int kIdlePollMs = 1000;

// The global setup must come before the first easy handle, and call_once keeps transfers built on
// different threads from running it twice.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host must come without a port, since a colon is taken as the sign of IPv6: "::1" becomes
// "[::1]", while "[::1]" stays as it is.
std::string ProxyAddress(const std::string& host) {
    // An IPv6 literal needs its brackets in a proxy address.
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

}  // namespace

// Results without a case, CURLE_WRITE_ERROR among them, give "UnknownError"; that is why Interpret
// looks at the callbacks' own flags before it comes here.
const char* FailureKindName(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "NameResolutionFailure";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "ProxyNameResolutionFailure";
        case CURLE_COULDNT_CONNECT:
            return "ConnectFailure";
        case CURLE_OPERATION_TIMEDOUT:
            return "Timeout";
        case CURLE_SEND_ERROR:
            return "SendFailure";
        case CURLE_RECV_ERROR:
            return "ReceiveFailure";
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return "ConnectionClosed";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return "ServerProtocolViolation";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return "TrustFailure";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return "SecureChannelFailure";
        case CURLE_ABORTED_BY_CALLBACK:
            return "RequestCanceled";
        case CURLE_FILESIZE_EXCEEDED:
            return "MessageLengthLimitExceeded";
        case CURLE_TOO_MANY_REDIRECTS:
            return "ProtocolError";
        default:
            return "UnknownError";
    }
}

CurlTransfer::CurlTransfer(DirectOptions options) : options_(std::move(options)) {
    UrlParts url = ParseUrl(options_.url);
    if (url.scheme != "http" && url.scheme != "https")
        throw std::invalid_argument("the URL scheme \"" + url.scheme + "\" is not http or https");
    GlobalInitOnce();
    easy_ = curl_easy_init();
    if (!easy_) throw std::runtime_error("cannot create an HTTP transfer");
    Configure();
}

// The multi handle refers to the easy one, and the easy one to the header list, which libcurl does
// not copy; hence this order.
CurlTransfer::~CurlTransfer() {
    Release();
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

void CurlTransfer::Configure() {
    curl_easy_setopt(easy_, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kBlockBytes);
    // Refuses a response whose declared length is over the limit; OnBody counts the bytes for
    // those that declare none.
    if (options_.maxResponseBytes > 0)
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options_.maxResponseBytes));
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    engine::TrustCaFile(easy_, options_.extraCaFile);
    // The script's proxy, else the process-wide one; https goes through
    // either with CONNECT, the certificate checked against the URL's host.
    if (options_.proxyHost.empty()) {
        engine::UseProxy(easy_, options_.defaultProxy);
    } else {
        curl_easy_setopt(easy_, CURLOPT_PROXY, ProxyAddress(options_.proxyHost).c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(options_.proxyPort));
        curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
    ConfigureMethod();
    ConfigureHeaders();
}

void CurlTransfer::ConfigureMethod() {
    const std::string& method = options_.method;
    if (method == "HEAD") {
        // NOBODY also tells libcurl to expect no body; HEAD as a custom request would leave it
        // waiting for the bytes Content-Length announces.
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        static const char kEmpty[] = "";
        const auto& body = options_.body;
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body ? body->size() : 0));
        // libcurl keeps this pointer instead of copying the bytes, so options_.body must stay
        // unchanged until the transfer ends. A null pointer would make it ask a read callback for
        // data, hence the static empty string for a missing or empty body.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS,
                         body && !body->empty() ? body->data() : (const void*)kEmpty);
    } else {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

void CurlTransfer::ConfigureHeaders() {
    // No "Expect: 100-continue" round trip, and no Content-Type of libcurl's
    // own choosing: the request's content type is the only one sent.
    headers_ = curl_slist_append(headers_, "Expect:");
    if (options_.contentType)
        headers_ = curl_slist_append(headers_, ("Content-Type: " + *options_.contentType).c_str());
    else if (options_.method == "POST")
        headers_ = curl_slist_append(headers_, "Content-Type:");
    if (!headers_) throw std::runtime_error("cannot create an HTTP transfer");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

HTTPResponse CurlTransfer::Perform() {
    {
        // Abort sets aborted_ before it takes this lock. So either the flag is seen here and
        // nothing starts, or Abort gets the lock later, finds multi_ set and wakes the loop.
        std::lock_guard lock(multiMutex_);
        if (performed_) throw std::logic_error("the HTTP transfer was already performed");
        // Set before the abort check, so a cancelled attempt uses up the single run too.
        performed_ = true;
        if (aborted_) return HTTPResponse(-1, std::string("RequestCanceled"));
        multi_ = curl_multi_init();
        if (!multi_ || curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            throw std::runtime_error("cannot start an HTTP transfer");
    }
    // Its destructor runs after the returned HTTPResponse is built, and also when Drive throws.
    struct ReleaseOnExit {
        CurlTransfer* self;
        ~ReleaseOnExit() { self->Release(); }
    } releaseOnExit{this};
    CURLcode result = CURLE_OK;
    Ending ending = Drive(result);
    return Interpret(ending, result);
}

CurlTransfer::Ending CurlTransfer::Drive(CURLcode& result) {
    const auto start = std::chrono::steady_clock::now();
    lastActivity_ = start;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi_, &running);
        if (mc != CURLM_OK) throw std::runtime_error(curl_multi_strerror(mc));
        // Completion is tested before cancelling and timeouts, so an exchange that finished in
        // this pass keeps its real result.
        if (running == 0) break;
        if (aborted_) return Ending::Canceled;
        int waitMs = PollMilliseconds(start);
        if (waitMs <= 0) return Ending::TimedOut;
        // Returns early on socket activity or a wakeup, so Abort need not wait out waitMs.
        curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    return Ending::Finished;
}

// Before the headers are done the deadline counts from start, afterwards from the last block, so
// it moves with each block. With 300.7 ms left the cast gives 300 and the wait is 301, rounded up
// so as not to wake just short of the deadline; with 4200 ms left the wait is capped at 1000.
int CurlTransfer::PollMilliseconds(std::chrono::steady_clock::time_point start) const {
    if (options_.timeoutMs <= 0) return kIdlePollMs;
    auto from = headersDone_ ? lastActivity_ : start;
    auto deadline = from + std::chrono::milliseconds(options_.timeoutMs);
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return static_cast<int>(std::min<long long>(left.count() + 1, kIdlePollMs));
}

// The order matters: a callback that returns 0 makes libcurl report CURLE_WRITE_ERROR whatever the
// cause, so the limit and memory flags are checked before the code. With stoppedOnStatus_ that
// same error is a normal end, and the HTTP status is the answer.
HTTPResponse CurlTransfer::Interpret(Ending ending, CURLcode result) {
    using Text = std::optional<std::string>;
    if (ending == Ending::Canceled) return HTTPResponse(-1, Text("RequestCanceled"));
    if (ending == Ending::TimedOut) return HTTPResponse(-1, Text("Timeout"));
    if (limitExceeded_) return HTTPResponse(-1, Text("MessageLengthLimitExceeded"));
    if (outOfMemory_) return HTTPResponse(-1, Text("out of memory while reading the response body"));
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && stoppedOnStatus_)) return StatusResult();
    if (result == CURLE_TOO_MANY_REDIRECTS)
        return HTTPResponse(static_cast<int>(ResponseCode()), Text("ProtocolError"));
    return HTTPResponse(-1, Text(FailureKindName(result)));
}

// A HEAD request answers with the length as text, "-1" if the server declared none. Other codes
// carry no body: 204 gives an empty text, 404 gives "ProtocolError". The body is moved out of
// received_, so this can serve only one call.
HTTPResponse CurlTransfer::StatusResult() {
    const int code = static_cast<int>(ResponseCode());
    if (code == 200) {
        if (options_.method != "HEAD") return HTTPResponse(200, std::move(received_));
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return HTTPResponse(200, std::optional<std::string>(std::to_string(length)));
    }
    return HTTPResponse(code, std::optional<std::string>(code >= 400 ? "ProtocolError" : ""));
}

void CurlTransfer::Abort() {
    aborted_ = true;
    std::lock_guard lock(multiMutex_);
    if (multi_) curl_multi_wakeup(multi_);
}

// Does nothing when multi_ is already null, so both Perform's exit and the destructor may call it.
// Clearing multi_ under the lock keeps Abort from waking a destroyed handle.
void CurlTransfer::Release() {
    std::lock_guard lock(multiMutex_);
    if (!multi_) return;
    curl_multi_remove_handle(multi_, easy_);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

long CurlTransfer::ResponseCode() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    t->lastActivity_ = std::chrono::steady_clock::now();
    std::string_view line(data, n);
    // The blank line ends a header block; 1xx blocks are followed by another.
    if ((line == "\r\n" || line == "\n") && t->ResponseCode() >= 200) t->headersDone_ = true;
    return n;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    t->lastActivity_ = std::chrono::steady_clock::now();
    // Only a 200 response's body is used: stop reading any other.
    if (t->ResponseCode() != 200) {
        // Returning less than n makes libcurl end the transfer; the flag lets Interpret tell this
        // stop from a real write failure.
        t->stoppedOnStatus_ = true;
        return 0;
    }
    const std::int64_t limit = t->options_.maxResponseBytes;
    // Checked before the append, so received_ never grows past the limit: with a limit of 4096, a
    // total of 4096 passes and 4097 is refused.
    if (limit > 0 && static_cast<std::int64_t>(t->received_.size() + n) > limit) {
        t->limitExceeded_ = true;
        return 0;
    }
    // The caller is C code, which an exception must not cross, so the failure is passed on as a
    // flag.
    try {
        t->received_.insert(t->received_.end(), data, data + n);
    } catch (const std::bad_alloc&) {
        t->outOfMemory_ = true;
        return 0;
    }
    return n;
}

}  // namespace ZebFramework::http
