/*
 * Turns a client's bytes into method calls and the results into framed replies. RequestSplitter
 * cuts the stream into JSON objects; GameSession::Answer parses one and passes it to Handle, which
 * picks the method by name. The result or error then goes through ReplyJson and FrameReply into
 * the Outcome that the endpoint sends. A session keeps the account set by Login, and Hello is
 * refused until there is one.
 */
#include "GameProtocol.h"

#include <cstdio>
#include <random>

#include "net/Base64.h"
#include "net/Gzip.h"
#include "net/MessageRecords.h"
#include "net/TextDecoding.h"
#include "platform/core/JsonDepth.h"

namespace zebserver {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// One format for the whole process, changed by the option callbacks. Each GameSession copies the
// format it is given, so a later change does not reach existing sessions.
ReplyFormat& SharedReplyFormat() {
    static ReplyFormat format;
    return format;
}

void AddReplyFormatOptions(CLI::App& app) {
    // CLI11 throws when an option name is added twice. The two flags are added together, so
    // finding one is enough.
    if (app.get_option_no_throw("--plain")) return;
    app.add_flag_callback(
        "--plain", [] { SharedReplyFormat().compress = false; },
        "Reply bodies as plain JSON (default: Base64 of gzip)");
    app.add_flag_callback(
        "--lower-hex", [] { SharedReplyFormat().header = HeaderStyle::Lower; },
        "Lower-case hexadecimal length headers");
}

// The widths are minimums. A Prefixed length of 0x1000000 needs seven digits and makes the header
// nine characters long instead of eight.
std::string FrameHeader(std::size_t length, HeaderStyle style) {
    char header[16];
    const char* pattern = style == HeaderStyle::Lower      ? "%08zx"
                          : style == HeaderStyle::Prefixed ? "0x%06zX"
                                                           : "%08zX";
    std::snprintf(header, sizeof header, pattern, length);
    return header;
}

std::string FrameReply(std::string_view text, const ReplyFormat& format) {
    // Plain JSON may hold characters outside ASCII, whose UTF-8 byte count differs from the UTF-16
    // count: "é" is two bytes but one unit. Base64 is pure ASCII, so its size serves directly.
    if (!format.compress)
        return FrameHeader(ZebFramework::TextDecoding::Utf16Length(text), format.header) + std::string(text);
    std::string body = ZebFramework::Base64::Encode(ZebFramework::GzipCompress(text));
    return FrameHeader(body.size(), format.header) + body;
}

// The id is parsed rather than quoted, so 7 goes back as a number and "7" as a string. The result
// becomes a JSON string even when it holds JSON text, so the client has to decode it a second
// time.
std::string ReplyJson(std::string_view idJson, const std::optional<std::string>& result,
                      const std::optional<std::string>& error) {
    ordered reply = ordered::object();
    reply["id"] = ordered::parse(idJson.empty() ? std::string_view("null") : idJson);
    reply["error"] = error ? ordered(*error) : ordered(nullptr);
    reply["result"] = result ? ordered(*result) : ordered(nullptr);
    return reply.dump();
}

// Braces inside strings do not count, so {"a":"}"} ends at its last character. Both bracket kinds
// share one depth and are not matched against each other; a mismatch such as "{]" is left for
// ParseRequest to refuse.
bool RequestSplitter::Scan(char c) {
    if (inString_) {
        if (escaped_)
            escaped_ = false;
        else if (c == '\\')
            escaped_ = true;
        else if (c == '"')
            inString_ = false;
        return false;
    }
    if (c == '"')
        inString_ = true;
    else if (c == '{' || c == '[')
        ++depth_;
    else if (c == '}' || c == ']')
        return --depth_ == 0;
    return false;
}

// All state lives in the members, so an object may arrive spread over several calls. When this
// returns false, objects completed earlier in the same bytes are already in `requests`.
bool RequestSplitter::Feed(std::string_view bytes, std::vector<std::string>& requests) {
    for (char c : bytes) {
        if (depth_ == 0 && buffer_.empty()) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (c != '{') return false;
        }
        buffer_ += c;
        if (Scan(c)) {
            requests.push_back(std::move(buffer_));
            // A moved-from string has unspecified contents, and the test for being between objects
            // relies on an empty buffer.
            buffer_.clear();
        } else if (buffer_.size() > kMaxRequest) {
            return false;
        }
    }
    return true;
}

std::optional<GameRequest> ParseRequest(std::string_view text, std::string& error) {
    // Nesting is checked on the raw text, before a JSON tree is built from it.
    if (auto deep = engine::JsonDepthError(text)) {
        error = "the request is refused: " + *deep;
        return std::nullopt;
    }
    // With exceptions off, broken text yields a discarded value, which is not an object, so the
    // next check covers both cases.
    json request = json::parse(text, nullptr, false);
    if (!request.is_object()) {
        error = "the request is not a JSON object";
        return std::nullopt;
    }
    GameRequest out;
    // A missing id leaves idJson empty, which ReplyJson writes as null. A method that is not a
    // string stays empty and ends as an unknown method; params that are not an array stay an empty
    // array.
    if (auto id = request.find("id"); id != request.end()) out.idJson = id->dump();
    if (auto method = request.find("method"); method != request.end() && method->is_string())
        out.method = method->get<std::string>();
    if (auto params = request.find("params"); params != request.end() && params->is_array())
        out.params = *params;
    return out;
}

GameSession::GameSession(ReplyFormat format, std::string gameHost)
    : format_(format), gameHost_(std::move(gameHost)) {}

Outcome GameSession::Reply(const GameRequest& request, const std::optional<std::string>& result,
                           const std::optional<std::string>& error) const {
    return Outcome{{Write{FrameReply(ReplyJson(request.idJson, result, error), format_)}}};
}

Outcome GameSession::ErrorReply(std::string_view idJson, const std::string& error) const {
    return Outcome{{Write{FrameReply(ReplyJson(idJson, std::nullopt, error), format_)}}};
}

// Text that cannot be parsed has no known id, so its error carries null. If the method throws, the
// id is known and the client can match the error to its request.
Outcome GameSession::Answer(std::string_view requestText) {
    std::string error;
    std::optional<GameRequest> request = ParseRequest(requestText, error);
    if (!request) return ErrorReply("null", error);
    try {
        return Handle(*request);
    } catch (const std::exception& e) {
        return ErrorReply(request->idJson, e.what());
    }
}

std::string GameSession::Push(std::uint32_t id, std::string_view result) const {
    return FrameReply(ReplyJson(std::to_string(id), std::string(result)), format_);
}

Outcome GameSession::Handle(const GameRequest& request) {
    std::optional<std::string> error;
    if (request.method == "ClientRPC.Login") {
        std::string result = Login(request.params, error);
        // Once an error is set the result is dropped, so just one of the two is filled in the
        // reply.
        return Reply(request, error ? std::nullopt : std::optional(result), error);
    }
    if (request.method == "ClientRPC.Hello") {
        std::string result = Hello(request.params, error);
        return Reply(request, error ? std::nullopt : std::optional(result), error);
    }
    if (request.method == "ClientRPC.Echo") return Reply(request, request.params.dump());
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (request.method.rfind("Test.", 0) == 0) return TestControl(request);
    return Reply(request, std::nullopt, "unknown method \"" + request.method + "\"");
}

// Any account with a token is welcome: this server checks no credentials,
// it gives the session a fresh id and says where the game runs.
std::string GameSession::Login(const json& params, std::optional<std::string>& error) {
    // The empty test comes first because params[0] needs an element to exist.
    if (params.empty() || !params[0].is_object()) {
        error = "ClientRPC.Login expects one LoginMsg";
        return {};
    }
    ZebFramework::LoginMsg login = ZebFramework::LoginMsg::FromJson(params[0].dump());
    if (login.Account.empty() || login.Token.empty()) {
        error = "ClientRPC.Login needs an Account and a Token";
        return {};
    }
    std::random_device random;
    // Two 32-bit numbers of eight hexadecimal digits each, plus the terminator.
    char sid[17];
    std::snprintf(sid, sizeof sid, "%08x%08x", random(), random());
    // Stored only after the checks, so a refused login keeps the earlier account. The account is
    // not empty here, which LoggedIn relies on.
    account_ = login.Account;
    sid_ = sid;
    return ZebFramework::UserData{account_, sid_, gameHost_}.ToJson();
}

std::string GameSession::Hello(const json& params, std::optional<std::string>& error) const {
    if (!LoggedIn()) {
        error = "ClientRPC.Hello before ClientRPC.Login";
        return {};
    }
    std::string content;
    // Absent or non-object params are no error; the greeting then ends after the colon and space.
    if (!params.empty() && params[0].is_object())
        content = ZebFramework::HelloMsg::FromJson(params[0].dump()).Content;
    return ZebFramework::HelloMsg{"Hello " + account_ + ": " + content}.ToJson();
}

}  // namespace zebserver
