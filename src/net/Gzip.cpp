#include "net/Gzip.h"

#include <libdeflate.h>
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

std::string TooLarge(std::size_t limit) {
    return "gzip: the body inflates to more than " + std::to_string(limit) + " bytes";
}

}  // namespace

GzipInflater::GzipInflater(Engine engine) {
    if (engine == Engine::kWholeBuffer) {
        decompressor_ = libdeflate_alloc_decompressor();
        if (!decompressor_) throw std::runtime_error("gzip: cannot initialise the inflater");
        return;
    }
    stream_ = new z_stream{};
    if (inflateInit2(stream_, kGzipWindow) != Z_OK) {
        delete stream_;
        throw std::runtime_error("gzip: cannot initialise the inflater");
    }
}

GzipInflater::~GzipInflater() {
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
    if (stream_) {
        inflateEnd(stream_);
        delete stream_;
    }
}

std::size_t GzipInflater::Inflate(std::string_view gzip, std::string& out, std::size_t padding,
                                  std::string& error, std::size_t limit) {
    if (gzip.empty()) {
        if (out.size() < padding) out.resize(padding);
        return 0;
    }
    limit = std::min(limit, kNoLimit);
    return decompressor_ ? InflateWhole(gzip, out, padding, error, limit)
                         : InflateStream(gzip, out, padding, error, limit);
}

// Member by member into the room the trailer announces. A trailer that
// understates (a bomb's may) only costs a retry with twice the room, up to
// the limit: the output never holds more than `limit` bytes.
std::size_t GzipInflater::InflateWhole(std::string_view gzip, std::string& out, std::size_t padding,
                                       std::string& error, std::size_t limit) {
    // libdeflate's fast loop stops about 300 bytes short of the output's end
    // and finishes byte by byte: room past the announced size keeps it fast
    // to the last byte (a few percent of a 4 KB body).
    constexpr std::size_t kFastLoopRoom = 512;
    std::size_t room = std::min(SizeHint(gzip) + kFastLoopRoom, limit);
    if (out.size() < room + padding) out.resize(room + padding);
    std::size_t written = 0;
    const char* in = gzip.data();
    std::size_t left = gzip.size();
    while (left > 0) {
        std::size_t used = 0, produced = 0;
        const libdeflate_result rc = libdeflate_gzip_decompress_ex(
            decompressor_, in, left, out.data() + written, out.size() - padding - written, &used, &produced);
        if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) {
            const std::size_t capacity = out.size() - padding;
            if (capacity >= limit) {
                error = TooLarge(limit);
                return kFailed;
            }
            out.resize(std::min(std::max<std::size_t>(capacity * 2, 4096), limit) + padding);
            continue;
        }
        if (rc != LIBDEFLATE_SUCCESS) {
            error = "gzip: bad or incomplete data";
            return kFailed;
        }
        written += produced;
        in += used;
        left -= used;  // another member may follow
    }
    return written;
}

std::size_t GzipInflater::InflateStream(std::string_view gzip, std::string& out, std::size_t padding,
                                        std::string& error, std::size_t limit) {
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
            error = TooLarge(limit);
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
