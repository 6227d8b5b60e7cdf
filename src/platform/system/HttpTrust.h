#pragma once
// What every libcurl transfer of the process shares: the extra CA file of
// NetworkSettings added to the system's store, and the proxy rule.
#include <curl/curl.h>

#include <string>

namespace engine {

// Trusts the PEM file in addition to the system's store (nothing when it
// is empty). The string must outlive the transfer.
void TrustCaFile(CURL* easy, const std::string& pemFile);
// Why the file cannot serve as a CA file (empty: it holds at least one
// PEM certificate), for a clear error before the first transfer.
std::string CaFileProblem(const std::string& pemFile);
// "host:port" (or empty: none) as libcurl's proxy; the environment's
// proxy variables are never used. https goes through it with CONNECT.
void UseProxy(CURL* easy, const std::string& hostPort);

}  // namespace engine
