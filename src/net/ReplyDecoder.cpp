#include "net/ReplyDecoder.h"

#include <simdjson.h>

#include <stdexcept>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/TextFormat.h"
#include "net/Base64.h"
#include "net/Gzip.h"
#include "net/TextDecoding.h"
#include "platform/core/JsonDepth.h"

namespace ZebFramework {

static_assert(ReplyDecoder::kPadding >= simdjson::SIMDJSON_PADDING);

struct ReplyDecoder::Impl {
    explicit Impl(GzipInflater::Engine engine) : inflater(engine) {}
    // Minifying an error or result member recurses once per level.
    simdjson::dom::parser parser;
    simdjson::ondemand::parser flatParser;  // the common flat reply, see ParseFlat
    GzipInflater inflater;
    std::string compressed;  // Base64-decoded body (raw storage, never shrinks)
    std::string json;        // inflated or copied body, with padding behind it
    std::string text;        // an unescaped string member (raw storage, never shrinks)
};

namespace {

// A header as it may be quoted in a log line: control and non-ASCII bytes
// shown as '?'.
std::string Printable(std::string_view s) {
    std::string out(s.substr(0, 32));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void Assign(std::optional<std::string>& slot, simdjson::dom::element value) {
    switch (value.type()) {
        case simdjson::dom::element_type::STRING:
            slot = std::string(std::string_view(value));
            break;
        case simdjson::dom::element_type::NULL_VALUE:
            slot.reset();
            break;
        default:
            slot = simdjson::minify(value);
            break;  // numbers (ids), objects (errors)
    }
}

// The one-character escapes by the character after the backslash; 0 for
// the rest (\u and bad ones), which the full parser handles.
struct EscapeTable {
    char to[256] = {};
    constexpr EscapeTable() {
        to[static_cast<unsigned char>('"')] = '"';
        to[static_cast<unsigned char>('\\')] = '\\';
        to[static_cast<unsigned char>('/')] = '/';
        to[static_cast<unsigned char>('b')] = '\b';
        to[static_cast<unsigned char>('f')] = '\f';
        to[static_cast<unsigned char>('n')] = '\n';
        to[static_cast<unsigned char>('r')] = '\r';
        to[static_cast<unsigned char>('t')] = '\t';
    }
};
constexpr EscapeTable kEscapes;
constexpr std::size_t kNotPlain = static_cast<std::size_t>(-1);

// Unescaping a JSON string whose text starts at `in` (just past its opening
// quote) into `out`, up to its closing quote: the count written, or
// kNotPlain when it holds a \u or a bad escape. The parser's first stage has
// found the closing quote and checked the bytes. Reads up to 64 bytes past
// the closing quote and writes up to 80 past the text's end (the body's
// padding and `out`'s room). Replies carry escaped JSON, an escape every few
// bytes, so each 64-byte block is classified once: with AVX-512 VBMI2 a
// block whose escapes are all \" or \/ is one compress; otherwise (\\, \n
// and the rest) its escapes are handled one by one from its masks, with no
// reload per escape.
#if defined(__SSE2__)
void Copy16(char* out, const char* in) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

// Copies n bytes in 16-byte pieces (up to 15 more are written).
void CopyPieces(char* out, const char* in, unsigned n) {
    Copy16(out, in);
    for (unsigned k = 16; k < n; k += 16) Copy16(out + k, in + k);
}

std::uint64_t Mask64(const char* in, __m128i c) {
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
             << (16 * k);
    }
    return m;
}

enum class Block { kMore, kDone, kNotPlain };

// One 64-byte block, escape by escape; `in` moves past it (65 bytes when
// its last byte starts an escape).
Block UnescapeBlock(const char*& in, char*& out) {
    const std::uint64_t quotes = Mask64(in, _mm_set1_epi8('"'));
    std::uint64_t special = quotes | Mask64(in, _mm_set1_epi8('\\'));
    unsigned from = 0;  // the block's first byte not yet written
    while (special != 0) {
        const auto at = static_cast<unsigned>(__builtin_ctzll(special));
        if (at > from) CopyPieces(out, in + from, at - from);
        out += at - from;
        if (quotes >> at & 1) return Block::kDone;
        const char c = kEscapes.to[static_cast<unsigned char>(in[at + 1])];
        if (c == 0) return Block::kNotPlain;
        *out++ = c;
        from = at + 2;
        special &= ~((std::uint64_t{4} << at) - 1);  // the escaped character is no special
    }
    if (from < 64) {
        CopyPieces(out, in + from, 64 - from);
        out += 64 - from;
        from = 64;
    }
    in += from;
    return Block::kMore;
}

std::size_t UnescapeBlocks(const char* in, char* out) {
    char* const start = out;
    for (;;) {
        const Block b = UnescapeBlock(in, out);
        if (b == Block::kDone) return static_cast<std::size_t>(out - start);
        if (b == Block::kNotPlain) return kNotPlain;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZEB_UNESCAPE_AVX512 1
[[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt")]] std::size_t UnescapeAvx512(const char* in, char* out) {
    char* const start = out;
    const __m512i quote = _mm512_set1_epi8('"'), backslash = _mm512_set1_epi8('\\'),
                  slash = _mm512_set1_epi8('/');
    std::uint64_t carry = 0;  // 1: in[0] is escaped by the last byte before it
    for (;;) {
        const __m512i v = _mm512_loadu_si512(in);
        const std::uint64_t quotes = _mm512_cmpeq_epi8_mask(v, quote);
        const std::uint64_t slashes = _mm512_cmpeq_epi8_mask(v, backslash);
        const std::uint64_t starts = slashes & ~carry;  // backslashes that start an escape
        const std::uint64_t escaped = starts << 1 | carry;
        const std::uint64_t selfs = quotes | slashes | _mm512_cmpeq_epi8_mask(v, slash);
        if ((starts & starts << 1) == 0 && (escaped & ~selfs) == 0) {
            const std::uint64_t ends = quotes & ~escaped;
            std::uint64_t keep = ~starts;
            if (ends != 0) keep &= (ends & (0 - ends)) - 1;  // the bytes before the closing quote
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, v));
            out += __builtin_popcountll(keep);
            if (ends != 0) return static_cast<std::size_t>(out - start);
            carry = starts >> 63;
            in += 64;
            continue;
        }
        // Two backslashes in a row, or another escape: one at a time.
        if (carry != 0) {
            const char c = kEscapes.to[static_cast<unsigned char>(*in++)];
            if (c == 0) return kNotPlain;
            *out++ = c;
            carry = 0;
        }
        const Block b = UnescapeBlock(in, out);
        if (b == Block::kDone) return static_cast<std::size_t>(out - start);
        if (b == Block::kNotPlain) return kNotPlain;
    }
}
#endif
#endif

std::size_t UnescapePlain(const char* in, char* out) {
#if defined(ZEB_UNESCAPE_AVX512)
    static const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    if (avx512) return UnescapeAvx512(in, out);
#endif
#if defined(__SSE2__)
    return UnescapeBlocks(in, out);
#else
    char* const start = out;
    for (;;) {
        const char c = *in++;
        if (c == '"') return static_cast<std::size_t>(out - start);
        if (c != '\\') {
            *out++ = c;
            continue;
        }
        const char e = kEscapes.to[static_cast<unsigned char>(*in++)];
        if (e == 0) return kNotPlain;
        *out++ = e;
    }
#endif
}

bool IsJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An integer as the full parser writes it back: digits alone, no leading
// zero, no "-0", short enough for int64.
bool IsPlainInteger(std::string_view token) {
    while (!token.empty() && IsJsonBlank(token.back())) token.remove_suffix(1);
    if (!token.empty() && token.front() == '-') token.remove_prefix(1);
    if (token.empty() || token.size() > 18 || token.front() == '0') return token == "0";
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

ReplyDecoder::ReplyDecoder(GzipInflater::Engine engine) : impl_(std::make_unique<Impl>(engine)) {
    // A flat reply nests two levels; anything deeper goes to the full parser.
    if (impl_->parser.allocate(4096, engine::kMaxJsonDepth) != simdjson::SUCCESS ||
        impl_->flatParser.allocate(4096, 2) != simdjson::SUCCESS)
        throw std::runtime_error("cannot allocate the JSON parser");
}
ReplyDecoder::~ReplyDecoder() = default;

std::optional<std::int32_t> ReplyDecoder::ParseLength(std::string_view header) {
    if (header.size() >= 2 && header[0] == '0' && (header[1] == 'x' || header[1] == 'X'))
        header.remove_prefix(2);
    if (header.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : header) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

ReplyDecoder::Cut ReplyDecoder::CutFrame(std::string_view text, const Settings& settings,
                                         std::string_view& body, std::size_t& frameBytes,
                                         std::string& error) const {
    if (settings.headerLen <= 0) {
        error = TextFormat::Format("the frame header length {0} is not positive", {settings.headerLen});
        return Cut::Malformed;
    }
    auto headerLen = static_cast<std::size_t>(settings.headerLen);
    // A frame needs more than its header before the header is even read,
    // so a lone header of 0 waits for what follows.
    if (text.size() <= headerLen) return Cut::Incomplete;
    std::string_view header = text.substr(0, headerLen);
    std::optional<std::int32_t> length = ParseLength(header);
    if (!length) {
        error = "bad frame header \"" + Printable(header) + "\"";
        return Cut::Malformed;
    }
    if (*length < 0) {
        error = TextFormat::Format("bad frame length {0} in header \"{1}\"", {*length, Printable(header)});
        return Cut::Malformed;
    }
    auto units = static_cast<std::size_t>(*length);
    if (units > settings.maxFrame) {
        error =
            TextFormat::Format("frame length {0} in header \"{1}\" exceeds the limit of {2}",
                               {*length, Printable(header), static_cast<std::int64_t>(settings.maxFrame)});
        return Cut::Malformed;
    }
    std::string_view rest = text.substr(headerLen);
    if (rest.size() < units) return Cut::Incomplete;  // every unit takes a byte at least
    std::size_t bytes = units;
    if (!settings.gzip) {
        // Plain bodies may hold any character; the length counts UTF-16 units.
        bytes = TextDecoding::Utf16Prefix(rest, units);
        if (bytes == TextDecoding::kShort) return Cut::Incomplete;
        if (bytes == TextDecoding::kSplitsCharacter) {
            error = TextFormat::Format("frame length {0} ends inside a character", {*length});
            return Cut::Malformed;
        }
    }
    body = rest.substr(0, bytes);
    frameBytes = headerLen + bytes;
    return Cut::Complete;
}

DecodeResult ReplyDecoder::Decode(std::string_view stream, std::size_t readable, const Settings& settings,
                                  std::vector<ResponseMsg>& out) {
    DecodeResult result;
    std::size_t pos = 0;
    for (;;) {
        std::string_view body;
        std::size_t frameBytes = 0;
        Cut cut = CutFrame(stream.substr(pos), settings, body, frameBytes, result.error);
        if (cut != Cut::Complete) break;
        std::optional<ResponseMsg> msg;
        auto offset = static_cast<std::size_t>(body.data() - stream.data());
        if (!DecodeBody(body, readable - offset, settings, msg, result.error)) break;
        if (msg) out.push_back(std::move(*msg));
        pos += frameBytes;
    }
    result.consumed = pos;
    return result;
}

bool ReplyDecoder::DecodeBody(std::string_view body, std::size_t readable, const Settings& settings,
                              std::optional<ResponseMsg>& msg, std::string& error) {
    msg.reset();
    std::string& json = impl_->json;
    if (!settings.gzip) {
        if (readable >= body.size() + kPadding) return ParseJson(body.data(), body.size(), msg, error);
        if (json.size() < body.size() + kPadding) json.resize(body.size() + kPadding);
        body.copy(json.data(), body.size());
        return ParseJson(json.data(), body.size(), msg, error);
    }
    if (body.empty()) return true;  // no bytes, no JSON: nothing to deliver
    std::string& compressed = impl_->compressed;
    if (compressed.size() < Base64::MaxDecodedSize(body.size()))
        compressed.resize(Base64::MaxDecodedSize(body.size()));
    std::size_t n = Base64::Decode(body, compressed.data());
    if (n == Base64::kInvalid) {
        error = TextFormat::Format("bad Base64 body of {0} characters", {body.size()});
        return false;
    }
    std::size_t size = impl_->inflater.Inflate(std::string_view(compressed.data(), n), json, kPadding, error,
                                               settings.maxInflated);
    if (size == GzipInflater::kFailed) return false;
    return ParseJson(json.data(), size, msg, error);
}

// Replies are nearly always one flat object of strings, integers and nulls.
// Those are read by the on-demand parser: its first stage checks the bytes
// and the strings' bounds as the full parser's does, every member is then
// read (so every token is checked) and the strings are unescaped once,
// straight into the reply. Anything else (another shape, a \u escape, an
// error of any kind) answers false and goes to the full parser, which gives
// the same replies and the same errors as before.
bool ReplyDecoder::ParseFlat(const char* json, std::size_t size, std::optional<ResponseMsg>& msg) {
    using namespace simdjson;
    if (size > kFlatMax) return false;  // the second parser stays small
    std::string& text = impl_->text;
    if (text.size() < size + 2 * kPadding) text.resize(size + 2 * kPadding);
    ondemand::document doc;
    ondemand::object object;
    if (impl_->flatParser.iterate(padded_string_view(json, size, size + kPadding)).get(doc) != SUCCESS ||
        doc.get_object().get(object) != SUCCESS)
        return false;
    ResponseMsg reply;
    for (auto member : object) {
        ondemand::field field;
        std::string_view key;
        if (std::move(member).get(field) != SUCCESS || field.unescaped_key().get(key) != SUCCESS)
            return false;
        std::optional<std::string>* slot = key == "id"       ? &reply.id
                                           : key == "error"  ? &reply.error
                                           : key == "result" ? &reply.result
                                                             : nullptr;
        ondemand::value value = field.value();
        ondemand::json_type type;
        if (value.type().get(type) != SUCCESS) return false;
        if (type == ondemand::json_type::string) {
            ondemand::raw_json_string raw;
            if (value.get_raw_json_string().get(raw) != SUCCESS) return false;
            const std::size_t n = UnescapePlain(raw.raw(), text.data());
            if (n == kNotPlain) return false;
            if (slot) slot->emplace(text.data(), n);
        } else if (type == ondemand::json_type::null) {
            bool null = false;
            if (value.is_null().get(null) != SUCCESS || !null) return false;
            if (slot) slot->reset();
        } else if (type == ondemand::json_type::number && slot) {
            std::int64_t number = 0;
            if (!IsPlainInteger(value.raw_json_token()) || value.get_int64().get(number) != SUCCESS)
                return false;
            *slot = std::to_string(number);
        } else {
            return false;  // objects, arrays, booleans, other numbers
        }
    }
    if (doc.current_location().error() != OUT_OF_BOUNDS) return false;  // trailing tokens
    msg.emplace(std::move(reply));
    return true;
}

bool ReplyDecoder::ParseJson(const char* json, std::size_t size, std::optional<ResponseMsg>& msg,
                             std::string& error) {
    if (ParseFlat(json, size, msg)) return true;
    simdjson::dom::element root;
    simdjson::error_code rc = impl_->parser.parse(json, size, false).get(root);
    std::string sanitized;
    if (rc == simdjson::UTF8_ERROR) {
        // The servers' runtime decodes bad bytes to U+FFFD rather than
        // failing; so do we, off the fast path.
        sanitized = TextDecoding::SanitizeUtf8(std::string_view(json, size));
        rc = impl_->parser.parse(sanitized).get(root);
    }
    if (rc == simdjson::EMPTY) return true;  // blank text parses to nothing
    if (rc != simdjson::SUCCESS) {
        error = std::string("bad JSON body: ") +
                (rc == simdjson::DEPTH_ERROR ? engine::JsonTooDeepMessage() : simdjson::error_message(rc));
        return false;
    }
    if (root.is_null()) return true;
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) {
        error = "bad JSON body: the reply is not an object";
        return false;
    }
    ResponseMsg& reply = msg.emplace();
    for (auto field : object) {
        if (field.key == "id")
            Assign(reply.id, field.value);
        else if (field.key == "error")
            Assign(reply.error, field.value);
        else if (field.key == "result")
            Assign(reply.result, field.value);
    }
    return true;
}

std::string ReplyDecoder::ReadGzip(std::string_view gzipstr, std::string_view encoding) {
    std::string bytes;
    if (!Base64::Decode(gzipstr, bytes))
        throw std::invalid_argument("The input is not a valid Base-64 string");
    std::string inflated, error;
    GzipInflater inflater;
    std::size_t size = inflater.Inflate(bytes, inflated, 0, error, kDefaultMaxInflated);
    if (size == GzipInflater::kFailed) throw std::runtime_error(error);
    inflated.resize(size);
    return TextDecoding::Decode(inflated, encoding);
}

}  // namespace ZebFramework
