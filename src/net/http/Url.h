#pragma once
// The parts of a request URL the client needs, parsed by libcurl's URL
// parser so that both modes read a URL the same way.
#include <string>

namespace ZebFramework::http {

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // as written; an IPv6 literal keeps its brackets
};

// Throws std::invalid_argument for a URL that does not parse or has no host.
UrlParts ParseUrl(const std::string& url);

// `host` without the brackets of an IPv6 literal.
std::string BareHost(const std::string& host);

}  // namespace ZebFramework::http
