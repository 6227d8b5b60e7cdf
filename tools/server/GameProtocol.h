#pragma once
// The game protocol of zeb-server, shared by its TCP and KCP endpoints:
// cutting requests written back to back, the game methods, reply bodies and
// their framing, and the test controls ("Test.*" methods) through which a
// test makes the server split, batch, corrupt, push or drop on purpose.
// docs/server.md lists the methods and their parameters.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zebserver {

// How reply bodies go on the wire.
enum class HeaderStyle { Upper, Lower, Prefixed };  // "0000001A", "0000001a", "0x00001A"
struct ReplyFormat {
    bool compress = true;  // Base64 of gzip; false: the JSON text itself
    HeaderStyle header = HeaderStyle::Upper;
};

// The format both endpoints use, set by the shared options ("--plain").
ReplyFormat& SharedReplyFormat();
// Adds the shared options once, whichever endpoint asks first.
void AddReplyFormatOptions(CLI::App& app);

// The length header of a body of `length` characters.
std::string FrameHeader(std::size_t length, HeaderStyle style);
// Header and body of one reply whose JSON is `json`. Lengths count UTF-16
// code units, as the clients count them.
std::string FrameReply(std::string_view json, const ReplyFormat& format);

// {"id": <idJson>, "error": <error or null>, "result": <result or null>}
std::string ReplyJson(std::string_view idJson, const std::optional<std::string>& result,
                      const std::optional<std::string>& error = std::nullopt);

// Cuts JSON objects written back to back ("{...}{...}") out of a stream.
class RequestSplitter {
  public:
    // Adds bytes and appends every object they complete to `requests`.
    // False once the stream holds anything but objects, or one object grows
    // past the limit: the connection is then beyond repair.
    bool Feed(std::string_view bytes, std::vector<std::string>& requests);

    static constexpr std::size_t kMaxRequest = 1 << 20;

  private:
    bool Scan(char c);  // true when c closes an object

    std::string buffer_;  // the object being read
    int depth_ = 0;
    bool inString_ = false, escaped_ = false;
};

struct GameRequest {
    std::string idJson;  // the id as written, "7"
    std::string method;
    nlohmann::json params = nlohmann::json::array();
};
// Nothing (with `error`) for text that is not a request object.
std::optional<GameRequest> ParseRequest(std::string_view text, std::string& error);

// What an endpoint sends, in order: each write is one write on the socket
// (one message on KCP), after its pause.
struct Write {
    std::string bytes;
    std::chrono::milliseconds pause{0};
};
struct Outcome {
    std::vector<Write> writes;
    bool drop = false;  // close the connection after the writes
};

// One client's session: the login state and the methods.
class GameSession {
  public:
    GameSession(ReplyFormat format, std::string gameHost);

    Outcome Handle(const GameRequest& request);
    // Parses and handles one request; text that is no request, or a method
    // that throws, still gets an error reply, so one bad request never
    // silences the connection.
    Outcome Answer(std::string_view requestText);
    // An unsolicited message, framed like a reply.
    std::string Push(std::uint32_t id, std::string_view result) const;
    bool LoggedIn() const { return !account_.empty(); }

  private:
    std::string Login(const nlohmann::json& params, std::optional<std::string>& error);
    std::string Hello(const nlohmann::json& params, std::optional<std::string>& error) const;
    Outcome TestControl(const GameRequest& request);
    Outcome Reply(const GameRequest& request, const std::optional<std::string>& result,
                  const std::optional<std::string>& error = std::nullopt) const;
    Outcome ErrorReply(std::string_view idJson, const std::string& error) const;

    ReplyFormat format_;
    std::string gameHost_;
    std::string account_, sid_;
};

}  // namespace zebserver
