#pragma once
// Process-wide settings of the HTTP client, written by the host on the main
// thread; a request copies them when it starts.
#include <cstdint>
#include <string>

namespace ZebFramework::http {

struct HttpSettings {
    // A PEM file of certificates trusted in addition to the system's store
    // (a private CA, or a certificate made for tests). Empty: the system's
    // store alone. Verification itself is never switched off.
    static inline std::string extraCaFile;
    // The largest response body a request holds in memory; a larger one ends
    // the request with "MessageLengthLimitExceeded" (direct mode) or an error
    // message (proxy mode) instead of exhausting memory.
    static inline std::int64_t maxResponseBytes = 64LL * 1024 * 1024;
};

}  // namespace ZebFramework::http
