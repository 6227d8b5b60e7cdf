/*
 * Sets up a curl handle's trust and proxy before its transfer. Setup does not read the CA file:
 * curl calls back once it has built its TLS context, and the file is loaded then. A separate check
 * parses the file beforehand and returns the reason it is unusable.
 */
#include "platform/system/HttpTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <memory>

namespace engine {

namespace {
CURLcode AddCaFile(CURL*, void* sslContext, void* file) {
    const auto* path = static_cast<const std::string*>(file);
    // Adds to the context's store rather than replacing it; a failure here ends the transfer.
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

std::string CaFileProblem(const std::string& pemFile) {
    std::error_code ec;
    if (!std::filesystem::exists(pemFile, ec)) return "no such file";
    if (!std::filesystem::is_regular_file(pemFile, ec)) return "not a file";
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(pemFile.c_str(), "r"), BIO_free);
    if (!in) return "cannot be read";
    std::unique_ptr<STACK_OF(X509_INFO), void (*)(STACK_OF(X509_INFO)*)> infos(
        PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr),
        [](STACK_OF(X509_INFO) * s) { sk_X509_INFO_pop_free(s, X509_INFO_free); });
    // A failed parse can leave entries on the thread's OpenSSL error queue, which a later TLS call
    // could take for its own.
    ERR_clear_error();
    int certificates = 0;
    // A null list counts as no certificate, and so does an entry holding just a key.
    for (int i = 0; infos && i < sk_X509_INFO_num(infos.get()); ++i)
        if (sk_X509_INFO_value(infos.get(), i)->x509) ++certificates;
    return certificates > 0 ? std::string() : "holds no PEM certificate (-----BEGIN CERTIFICATE-----)";
}

void UseProxy(CURL* easy, const std::string& hostPort) {
    // An empty text switches off the environment's proxies as well.
    curl_easy_setopt(easy, CURLOPT_PROXY, hostPort.empty() ? "" : ("http://" + hostPort).c_str());
    if (!hostPort.empty()) curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
}

}  // namespace engine
