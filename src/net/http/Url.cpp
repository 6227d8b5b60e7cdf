/*
 * Splits a URL into scheme and host with libcurl's parser, and strips IPv6 brackets where a bare
 * address is needed.
 */
#include "net/http/Url.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace ZebFramework::http {

namespace {

std::string Part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    // A part that the URL does not have comes back as an empty string, not as an error.
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    // libcurl allocated the string, so it has to be released with curl_free once copied.
    curl_free(value);
    return out;
}

}  // namespace

UrlParts ParseUrl(const std::string& url) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed) throw std::runtime_error("out of memory while parsing a URL");
    // The flag lets schemes unknown to libcurl parse too; the caller sees them in `scheme`.
    CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) throw std::invalid_argument(std::string("malformed URL: ") + curl_url_strerror(rc));
    UrlParts parts{Part(parsed.get(), CURLUPART_SCHEME), Part(parsed.get(), CURLUPART_HOST)};
    for (char& c : parts.scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (parts.host.empty()) throw std::invalid_argument("malformed URL: no host");
    return parts;
}

std::string BareHost(const std::string& host) {
    // "[::1]" gives "::1"; the size test keeps a lone bracket from matching both ends.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace ZebFramework::http
