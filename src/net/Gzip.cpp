#include "net/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace ZebFramework {
namespace {

constexpr int kGzipWindow = 16 + MAX_WBITS;  // gzip wrapper only, as the servers send
constexpr std::size_t kMaxRatio = 1032;      // deflate cannot expand further than this

// The size recorded in the last member's trailer, bounded by what deflate
// can produce, as a first guess for the output buffer.
std::size_t SizeHint(std::string_view gzip) {
    if (gzip.size() < 18) return 256;
    const auto* t = reinterpret_cast<const unsigned char*>(gzip.data() + gzip.size() - 4);
    std::size_t recorded = std::uint32_t{t[0]} | (std::uint32_t{t[1]} << 8) | (std::uint32_t{t[2]} << 16) |
                           (std::uint32_t{t[3]} << 24);
    return std::min(recorded, gzip.size() * kMaxRatio) + 1;
}

}  // namespace

GzipInflater::GzipInflater() : stream_(new z_stream{}) {
    if (inflateInit2(stream_, kGzipWindow) != Z_OK) {
        delete stream_;
        throw std::runtime_error("gzip: cannot initialise the inflater");
    }
}

GzipInflater::~GzipInflater() {
    inflateEnd(stream_);
    delete stream_;
}

std::size_t GzipInflater::Inflate(std::string_view gzip, std::string& out, std::size_t padding,
                                  std::string& error, std::size_t limit) {
    if (gzip.empty()) {
        if (out.size() < padding) out.resize(padding);
        return 0;
    }
    limit = std::min(limit, kNoLimit);
    inflateReset(stream_);
    // Never more than one byte past the limit: that byte proves it exceeded.
    const std::size_t hint = std::min(SizeHint(gzip), limit + 1);
    if (out.size() < hint + padding) out.resize(hint + padding);
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream_->avail_in = static_cast<uInt>(gzip.size());
    std::size_t written = 0;
    for (;;) {
        if (written + padding >= out.size())
            out.resize(std::min(std::max<std::size_t>(out.size() * 2, 4096), limit + 1) + padding);
        stream_->next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream_->avail_out = static_cast<uInt>(
            std::min<std::size_t>({out.size() - padding - written, limit + 1 - written, 1u << 30}));
        uInt before = stream_->avail_out;
        int rc = inflate(stream_, Z_NO_FLUSH);
        written += before - stream_->avail_out;
        if (written > limit) {
            error = "gzip: the body inflates to more than " + std::to_string(limit) + " bytes";
            return kFailed;
        }
        if (rc == Z_STREAM_END) {
            if (stream_->avail_in == 0) return written;
            inflateReset(stream_);  // another member follows
            continue;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && stream_->avail_out == 0) continue;
        if (rc == Z_BUF_ERROR)
            error = "gzip: the stream ends before its last block";
        else
            error = std::string("gzip: ") + (stream_->msg ? stream_->msg : "bad data");
        return kFailed;
    }
}

std::string GzipCompress(std::string_view data, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot initialise the compressor");
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip: compression failed");
    return out;
}

}  // namespace ZebFramework
