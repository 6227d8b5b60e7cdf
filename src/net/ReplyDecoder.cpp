#include "net/ReplyDecoder.h"

#include <simdjson.h>

#include <stdexcept>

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
    GzipInflater inflater;
    std::string compressed;  // Base64-decoded body (raw storage, never shrinks)
    std::string json;        // inflated or copied body, with padding behind it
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

}  // namespace

ReplyDecoder::ReplyDecoder(GzipInflater::Engine engine) : impl_(std::make_unique<Impl>(engine)) {
    if (impl_->parser.allocate(4096, engine::kMaxJsonDepth) != simdjson::SUCCESS)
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

bool ReplyDecoder::ParseJson(const char* json, std::size_t size, std::optional<ResponseMsg>& msg,
                             std::string& error) {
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
