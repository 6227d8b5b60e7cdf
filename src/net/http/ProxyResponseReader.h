#pragma once
// Reads the proxy mode's response from the blocks the TLS stream delivers:
// the header block may arrive over several blocks, the body is counted in
// bytes against "Content-Length:" and decoded as UTF-8 once it is complete
// (so a character split between two blocks stays whole).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/HTTPResponse.h"

namespace ZebFramework::http {

class ProxyResponseReader {
  public:
    // expectBody: false for a HEAD request, whose response has no body
    // whatever its Content-Length says. maxBodyBytes <= 0: no limit.
    ProxyResponseReader(bool expectBody, std::int64_t maxBodyBytes);

    // Adds one received block; answers whether the response is complete.
    // Throws std::runtime_error for a malformed header block (a status line
    // of fewer than three words, no "Content-Length:", a value that is no
    // number) or a response too large to hold.
    bool Add(std::string_view block);

    // The outcome when Add said complete, or when the stream ended: before
    // the header block, -1 without text. A body cut short throws
    // std::runtime_error: partial data is not a success.
    HTTPResponse Finish() const;

    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

  private:
    void ParseHeaderBlock(std::string_view block);
    bool Complete() const;
    std::size_t BodyBytes() const { return received_.size() - bodyStart_; }

    bool expectBody_;
    std::int64_t maxBodyBytes_;
    std::string received_;
    std::size_t bodyStart_ = std::string::npos;  // npos until the header block has ended
    int status_ = -1;
    std::string reason_;
    std::int64_t bodyLength_ = 0;
};

}  // namespace ZebFramework::http
