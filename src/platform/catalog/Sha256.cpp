/*
 * Hashes data through an OpenSSL digest context: the constructor starts it, Update feeds it and
 * FinalHex ends it. Of and OfFile run that sequence on a hasher of their own.
 */
#include "platform/catalog/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace engine::content {

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const {
    EVP_MD_CTX_free(ctx);
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    if (size) EVP_DigestUpdate(ctx_.get(), data, size);
}

std::string Sha256::FinalHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0xA5 gives "a5", and the 32 digest bytes give 64
        // characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::string Sha256::Of(std::string_view data) {
    Sha256 h;
    h.Update(data);
    return h.FinalHex();
}

std::optional<std::string> Sha256::OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 h;
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read is usually short, so gcount gives the valid bytes: 100 KiB arrives as 64
        // and then 36.
        h.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also stops the loop; only a read error sets bad.
    if (in.bad()) return std::nullopt;
    return h.FinalHex();
}

}  // namespace engine::content
