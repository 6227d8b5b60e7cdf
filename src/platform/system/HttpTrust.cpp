#include "platform/system/HttpTrust.h"

#include <openssl/ssl.h>

namespace engine {

namespace {
CURLcode AddCaFile(CURL*, void* sslContext, void* file) {
    const auto* path = static_cast<const std::string*>(file);
    if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslContext), path->c_str(), nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}
}  // namespace

void TrustCaFile(CURL* easy, const std::string& pemFile) {
    if (pemFile.empty()) return;
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddCaFile);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &pemFile);
}

void UseProxy(CURL* easy, const std::string& hostPort) {
    // An empty text switches off the environment's proxies as well.
    curl_easy_setopt(easy, CURLOPT_PROXY, hostPort.empty() ? "" : ("http://" + hostPort).c_str());
    if (!hostPort.empty()) curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
}

}  // namespace engine
