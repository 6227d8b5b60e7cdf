#pragma once
// Process-wide settings of the HTTP client, written by the host on the main
// thread; a request copies them when it starts.
#include <cstdint>
#include <string>

namespace ZebFramework::http {

struct HttpSettings {
    // The trusted CA file and the proxy are engine::NetworkSettings, shared
    // with the content downloads.
    // The largest response body a request holds in memory; a larger one ends
    // the request with "MessageLengthLimitExceeded" (direct mode) or an error
    // message (proxy mode) instead of exhausting memory.
    static inline std::int64_t maxResponseBytes = 64LL * 1024 * 1024;
};

}  // namespace ZebFramework::http
