// The "Test.*" methods of GameSession: replies shaped on purpose so that
// tests can see how a client copes with split, batched, broken or pushed
// frames and with a dropped connection.
#include <string>

#include "GameProtocol.h"
#include "net/Base64.h"

namespace zebserver {

using nlohmann::json;

namespace {

// An empty or unknown name keeps the fallback, so a test that names no style gets the configured
// one.
HeaderStyle StyleNamed(const std::string& name, HeaderStyle fallback) {
    if (name == "lower") return HeaderStyle::Lower;
    if (name == "upper") return HeaderStyle::Upper;
    if (name == "0x") return HeaderStyle::Prefixed;
    return fallback;
}

// A string gives its own text without JSON quotes, null gives no text, and other values give their
// JSON form, so the number 5 becomes "5".
std::optional<std::string> TextOrNull(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return std::nullopt;
    return value.dump();
}

// `bytes` cut at the given offsets into writes spaced by `pause`.
std::vector<Write> Pieces(const std::string& bytes, const json& cuts, std::chrono::milliseconds pause) {
    // Cuts must rise: one that is not an unsigned number, or not past the previous cut, is
    // skipped, and one past the end is clamped. Ten bytes with cuts 3, 2, 7 give bytes 0-2, 3-6
    // and 7-9; only the first leaves without a pause.
    std::vector<Write> writes;
    std::size_t from = 0;
    for (const json& cut : cuts) {
        std::size_t at =
            cut.is_number_unsigned() ? std::min<std::size_t>(cut.get<std::size_t>(), bytes.size()) : from;
        if (at <= from) continue;
        writes.push_back(
            {bytes.substr(from, at - from), writes.empty() ? std::chrono::milliseconds(0) : pause});
        from = at;
    }
    writes.push_back({bytes.substr(from), writes.empty() ? std::chrono::milliseconds(0) : pause});
    return writes;
}

}  // namespace

Outcome GameSession::TestControl(const GameRequest& request) {
    const json options =
        !request.params.empty() && request.params[0].is_object() ? request.params[0] : json::object();
    const std::chrono::milliseconds pause(options.value("pauseMs", 30));
    const std::string& method = request.method;
    const std::string& id = request.idJson;

    if (method == "Test.Body") {
        // A copy, so the header override lasts for this reply only.
        ReplyFormat format = format_;
        format.header = StyleNamed(options.value("header", ""), format.header);
        // The text is framed without ReplyJson, so a test can send a body that is not a valid
        // reply.
        return {{Write{FrameReply(options.value("json", ""), format)}}};
    }
    if (method == "Test.Batch") {
        std::string frames;
        for (const json& result : options.value("results", json::array()))
            frames += FrameReply(ReplyJson(id, TextOrNull(result)), format_);
        // All frames share one write and the same request id, so the client can receive several in
        // a single read.
        return {{Write{frames}}};
    }
    if (method == "Test.Split") {
        std::string frame = FrameReply(ReplyJson(id, TextOrNull(options.value("result", json()))), format_);
        // Without cuts the frame is halved: 40 bytes leave as 20 and 20.
        json cuts = options.value("at", json::array({frame.size() / 2}));
        return {Pieces(frame, cuts, pause)};
    }
    if (method == "Test.Raw") {
        Outcome out;
        // Chunks go out unframed, exactly as given.
        for (const json& chunk : options.value("chunks", json::array()))
            out.writes.push_back(
                {chunk.get<std::string>(), out.writes.empty() ? std::chrono::milliseconds(0) : pause});
        return out;
    }
    if (method == "Test.Push") {
        Outcome out;
        int count = options.value("count", 1);
        auto pushId = options.value("id", std::uint32_t{0});
        std::string text = options.value("result", std::string("push"));
        // Pushes are queued ahead of the reply, which therefore confirms them after they were
        // sent. A count of 0 leaves just the reply.
        for (int i = 0; i < count; ++i) out.writes.push_back({Push(pushId, text)});
        out.writes.push_back({FrameReply(ReplyJson(id, "pushed " + std::to_string(count)), format_)});
        return out;
    }
    if (method == "Test.BadHeader") return {{Write{"zzzzzzzz{}"}}};
    // The announced length matches the four characters, but none belongs to the Base64 alphabet,
    // so only decoding fails.
    if (method == "Test.BadBase64") return {{Write{FrameHeader(4, format_.header) + "!!!!"}}};
    if (method == "Test.BadGzip") {
        // Length and Base64 are both valid here, leaving the gzip step as the one that fails.
        std::string body = ZebFramework::Base64::Encode("these bytes are no gzip stream");
        return {{Write{FrameHeader(body.size(), format_.header) + body}}};
    }
    // No reply at all: the session closes once earlier writes are done.
    if (method == "Test.Drop") return {{}, true};
    return Reply(request, std::nullopt, "unknown test control \"" + method + "\"");
}

}  // namespace zebserver
