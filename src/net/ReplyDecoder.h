#pragma once
// Decoding of the reply stream: frames of a length header (hexadecimal, in
// characters) and a body (Base64 of gzip of JSON, or the JSON itself), each
// body parsed into a ResponseMsg. One decoder per connection: it keeps its
// buffers, its inflater and its JSON parser, so steady traffic allocates
// nothing. The body is never copied except where the format itself
// transforms it (Base64 decoding, inflating); plain bodies are parsed in
// place when the caller's buffer has kPadding readable bytes behind them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Gzip.h"
#include "net/ResponseMsg.h"

namespace ZebFramework {

struct DecodeResult {
    std::size_t consumed = 0;  // bytes of whole frames cut off the front
    std::string error;         // a malformed frame: decoding stopped there
    bool ok() const { return error.empty(); }
};

class ReplyDecoder {
  public:
    // Readable bytes the JSON parser may touch behind a body it parses in place.
    static constexpr std::size_t kPadding = 64;

    // Generous bounds on what one reply may take, so a hostile or broken
    // server cannot make the client allocate without end.
    static constexpr std::size_t kDefaultMaxFrame = 16u << 20;     // 16 MiB
    static constexpr std::size_t kDefaultMaxInflated = 64u << 20;  // 64 MiB

    struct Settings {
        int headerLen = 8;  // characters of the length header
        bool gzip = true;   // bodies are Base64 of gzip
        // The largest body length a header may announce: beyond it the frame
        // is malformed as soon as its header is read.
        std::size_t maxFrame = kDefaultMaxFrame;
        // The largest JSON text a gzip body may inflate to: inflating stops
        // as soon as it is passed and the body is malformed.
        std::size_t maxInflated = kDefaultMaxInflated;
    };

    // The default inflates each body whole with libdeflate; the zlib engine
    // is the benchmarks' baseline.
    explicit ReplyDecoder(GzipInflater::Engine engine = GzipInflater::Engine::kWholeBuffer);
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder&) = delete;
    ReplyDecoder& operator=(const ReplyDecoder&) = delete;

    // Cuts every complete frame off the front of `stream` and appends its
    // reply to `out` (bodies that parse to nothing, such as null, are
    // dropped). `readable` (>= stream.size()) is how many bytes from
    // stream.data() may be read. Stops at the first malformed frame; the
    // replies before it are kept.
    DecodeResult Decode(std::string_view stream, std::size_t readable, const Settings& settings,
                        std::vector<ResponseMsg>& out);
    DecodeResult Decode(std::string_view stream, const Settings& settings, std::vector<ResponseMsg>& out) {
        return Decode(stream, stream.size(), settings, out);
    }

    // One body, without its header: gunzipped when `settings.gzip` (at most
    // to settings.maxInflated bytes), then parsed. True with `msg` set, true
    // with `msg` empty for a body that parses to nothing, false with `error`
    // set for a malformed body. `readable` as above, counted from body.data().
    bool DecodeBody(std::string_view body, std::size_t readable, const Settings& settings,
                    std::optional<ResponseMsg>& msg, std::string& error);

    // The body length a header announces: its hexadecimal digits (either
    // case, "0x" allowed) read as a 32-bit two's-complement number, so eight
    // digits from 80000000 up are negative. Nothing for a header that is not
    // hexadecimal or does not fit 32 bits.
    static std::optional<std::int32_t> ParseLength(std::string_view header);

    // Base64, gunzip (at most kDefaultMaxInflated bytes), then the named
    // character encoding; throws std::invalid_argument (Base64, encoding) or
    // std::runtime_error (gzip).
    static std::string ReadGzip(std::string_view gzipstr, std::string_view encoding);

  private:
    // How a frame at the front of `text` stands.
    enum class Cut { Incomplete, Complete, Malformed };
    Cut CutFrame(std::string_view text, const Settings& settings, std::string_view& body,
                 std::size_t& frameBytes, std::string& error) const;
    bool ParseJson(const char* json, std::size_t size, std::optional<ResponseMsg>& msg, std::string& error);
    static constexpr std::size_t kFlatMax = 1u << 20;  // larger bodies go to the full parser alone
    bool ParseFlat(const char* json, std::size_t size, std::optional<ResponseMsg>& msg);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ZebFramework
