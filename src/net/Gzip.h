#pragma once
// gzip for reply bodies: a reusable inflater (one per connection, so steady
// traffic allocates nothing) and a one-shot compressor for servers and tests.
// A whole body in memory is inflated by libdeflate, faster than zlib for
// buffers; the zlib engine inflates step by step into a growing buffer (for
// streams, and as the benchmarks' baseline). Both decode the same bytes and
// stop at the same limit.
#include <cstddef>
#include <string>
#include <string_view>

struct z_stream_s;
struct libdeflate_decompressor;

namespace ZebFramework {

class GzipInflater {
  public:
    enum class Engine { kWholeBuffer, kZlibStream };
    explicit GzipInflater(Engine engine = Engine::kWholeBuffer);
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Inflates a whole gzip stream (one member or several back to back) into
    // `out`, used as raw storage from offset 0: it grows as needed and keeps
    // at least `padding` allocated bytes behind the data. Answers the size
    // of the data, or sets `error` and answers kFailed for data that is not
    // a complete gzip stream or that inflates to more than `limit` bytes
    // (inflating stops there: `out` never grows much past the limit).
    // Empty input inflates to nothing.
    static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1) / 2;
    std::size_t Inflate(std::string_view gzip, std::string& out, std::size_t padding, std::string& error,
                        std::size_t limit = kNoLimit);

  private:
    std::size_t InflateWhole(std::string_view gzip, std::string& out, std::size_t padding, std::string& error,
                             std::size_t limit);
    std::size_t InflateStream(std::string_view gzip, std::string& out, std::size_t padding,
                              std::string& error, std::size_t limit);

    z_stream_s* stream_ = nullptr;                     // kZlibStream
    libdeflate_decompressor* decompressor_ = nullptr;  // kWholeBuffer
};

// The gzip stream of `data` (for servers, tests and benchmarks).
std::string GzipCompress(std::string_view data, int level = 6);

}  // namespace ZebFramework
