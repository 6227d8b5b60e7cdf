#pragma once
// SHA-256 through OpenSSL's EVP interface, as lowercase hex: incremental
// (downloads hash what they write) or of a whole buffer or file.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace engine::content {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    void Update(std::string_view data) { Update(data.data(), data.size()); }
    // The digest of everything given so far; the hasher is spent after it.
    std::string FinalHex();

    static std::string Of(std::string_view data);
    // Nothing when the file cannot be read.
    static std::optional<std::string> OfFile(const std::string& path);

  private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

}  // namespace engine::content
