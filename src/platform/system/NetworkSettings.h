#pragma once
// Process-wide HTTP(S) settings that every outgoing request honours: the
// content downloads and the scripts' HTTPRequest alike (docs/http.md).
// Written by the host before the first request (the command line's
// --ca-file and --proxy); a request reads them when it starts.
#include <string>

namespace engine {

struct NetworkSettings {
    // A PEM file of certificates trusted in addition to the system's store
    // (a studio's private CA). Empty: the system's store alone. Certificate
    // and host name checks are never switched off.
    static inline std::string caFile;
    // "host:port" of a forward HTTP proxy for every request that names none
    // itself; https goes through it with CONNECT. Empty: no proxy. The
    // http_proxy family of environment variables is ignored everywhere, so
    // a run behaves the same whatever shell started it.
    static inline std::string proxy;
    // Scripts' SetProxy with an https URL: false keeps the TLS-to-the-proxy
    // gateway mode; true tunnels with CONNECT through the proxy at its port.
    static inline bool proxyTunnel = false;
};

}  // namespace engine
