// The reply decoder on its own: framing, bodies, and every kind of bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/Base64.h"
#include "net/Gzip.h"
#include "net/ReplyDecoder.h"
#include "net/TextDecoding.h"

namespace {

using ZebFramework::DecodeResult;
using ZebFramework::ReplyDecoder;
using ZebFramework::ResponseMsg;
using zebtest::Frame;

// The result is pasted between the quotes unescaped, so callers can pass JSON escapes and have the
// decoder see them as written.
std::string Reply(int id, const std::string& result) {
    return "{\"id\":" + std::to_string(id) + ",\"error\":null,\"result\":\"" + result + "\"}";
}

// A request-shaped object whose member nests `depth` arrays deep.
std::string Nested(std::size_t depth) {
    // The object itself is one level, so Nested(511) is 512 levels deep in all.
    return "{\"id\":1,\"result\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Keeps the outcome beside the replies, since replies decoded before an error are still delivered.
struct Decoded {
    DecodeResult result;
    std::vector<ResponseMsg> replies;
};

// Uses a fresh decoder for each call, so nothing carries over between cases. The settings not
// given here keep their defaults.
Decoded DecodeAll(const std::string& stream, bool gzip = true, int headerLen = 8) {
    ReplyDecoder decoder;
    Decoded d;
    d.result = decoder.Decode(stream, {headerLen, gzip}, d.replies);
    return d;
}

TEST(ReplyDecoderTest, HeaderLengths) {
    struct Case {
        const char* header;
        // Empty means the text is no length at all. A negative value is a successful parse:
        // FFFFFFFF is taken as 32-bit two's complement and gives -1, which Decode then refuses by
        // itself. 1FFFFFFFF needs 33 bits and is no length.
        std::optional<std::int32_t> length;
    } cases[] = {
        {"0000001A", 26},  {"0000001a", 26},
        {"0x00001A", 26},  {"0X00001a", 26},
        {"00000000", 0},   {"7FFFFFFF", INT_MAX},
        {"FFFFFFFF", -1},  {"80000000", INT_MIN},
        {"zzzzzzzz", {}},  {"0000 01A", {}},
        {"-000001A", {}},  {"+000001A", {}},
        {"", {}},          {"0x", {}},
        {"1FFFFFFFF", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyDecoder::ParseLength(c.header), c.length) << c.header;
}

TEST(ReplyDecoderTest, CutsWholeFramesAndKeepsTheRest) {
    // The second frame has a lower-case header, so both spellings go through the cutting as well.
    std::string a = Frame(Reply(1, "one")), b = Frame(Reply(2, "two"), true, true);
    struct Case {
        std::string stream;
        // Consumed counts the bytes of whole frames only; the caller keeps the rest for its next
        // read. Bodies that are empty, blank or null are consumed but add no reply, so the two
        // numbers need not move together.
        std::size_t replies, consumed;
    } cases[] = {
        {a + b, 2, a.size() + b.size()},
        {a + b.substr(0, 20), 1, a.size()},
        {a + b.substr(0, 5), 1, a.size()},  // ends inside the header
        {"00000000", 0, 0},                 // a lone header waits, even of 0
        {"00000000" + a, 1, 8 + a.size()},  // ... and an empty body yields nothing
        {Frame("null") + a, 1, Frame("null").size() + a.size()},
        {Frame("  ") + a, 1, Frame("  ").size() + a.size()},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeAll(c.stream);
        EXPECT_TRUE(d.result.ok()) << d.result.error;
        EXPECT_EQ(d.replies.size(), c.replies) << c.stream;
        EXPECT_EQ(d.result.consumed, c.consumed) << c.stream;
    }
}

// The stream cut at every position into two reads, carried over the way the
// client carries its remainder, gives each reply exactly once.
TEST(ReplyDecoderTest, EverySplitPointDecodesOnce) {
    for (bool gzip : {true, false}) {
        std::string stream =
            Frame(Reply(1, "one"), gzip) + Frame(Reply(2, "two"), gzip) + Frame(Reply(3, "x"), gzip);
        // Both ends are included, so one of the two reads may be empty, and an empty buffer must
        // decode to nothing without an error.
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            ReplyDecoder decoder;
            std::vector<ResponseMsg> replies;
            std::string pending;
            for (std::string chunk : {stream.substr(0, cut), stream.substr(cut)}) {
                pending += chunk;
                DecodeResult r = decoder.Decode(pending, {8, gzip}, replies);
                ASSERT_TRUE(r.ok()) << r.error;
                // Drops just what was decoded. Without this the next pass would deliver the same
                // replies again; erasing more would lose the start of a split frame.
                pending.erase(0, r.consumed);
            }
            ASSERT_EQ(replies.size(), 3u) << "cut at " << cut;
            EXPECT_EQ(replies[0].result, "one");
            EXPECT_EQ(replies[2].id, "3");
            EXPECT_TRUE(pending.empty());
        }
    }
}

// Each bad frame follows a good one. The good reply must be delivered, and consumed must stop
// exactly in front of the bad frame.
TEST(ReplyDecoderTest, MalformedFramesStopWithAnErrorAndKeepEarlierReplies) {
    std::string good = Frame(Reply(1, "ok"));
    std::string gz = ZebFramework::GzipCompress("{\"id\":1}");
    auto b64 = [](const std::string& s) { return ZebFramework::Base64::Encode(s); };
    // Passing gzip as false makes Frame add only the length, so a deliberately damaged body
    // reaches the decoder unchanged.
    auto framed = [](const std::string& body) { return Frame(body, false); };  // header + body as given
    // The surrogate case announces one UTF-16 unit, but its only character takes two, so the cut
    // would fall in the middle of it.
    struct Case {
        const char* name;
        std::string stream;
        bool gzip;
        const char* error;
    } cases[] = {
        {"bad header", "zzzzzzzz{}", true, "bad frame header"},
        {"negative length", "FFFFFFFFxxxx", true, "bad frame length -1"},
        {"bad Base64", framed("!!!!"), true, "bad Base64"},
        {"Base64 cut short", framed("QUJ"), true, "bad Base64"},
        {"Base64 padding inside", framed("QQ==QUJD"), true, "bad Base64"},
        {"not gzip", framed(b64("plain bytes, no gzip")), true, "gzip"},
        {"gzip cut short", framed(b64(gz.substr(0, gz.size() - 6))), true, "gzip"},
        {"gzip with trailing junk", framed(b64(gz + "junk")), true, "gzip"},
        {"bad JSON", Frame("{\"id\":1,"), true, "bad JSON"},
        {"JSON array", Frame("[1,2]"), true, "not an object"},
        {"JSON string", Frame("\"text\""), true, "not an object"},
        {"plain bad JSON", framed("{bad"), false, "bad JSON"},
        {"length inside a surrogate pair", "00000001\xF0\x9F\x98\x80", false, "inside a character"},
        // Refused on its header, without waiting for the 2 GB it announces.
        {"length beyond the limit", "7FFFFFFFxxxx", true, "exceeds the limit of 16777216"},
        {"nested too deep", Frame(Nested(100000)), true, "nests deeper than 512"},
        {"plain nested too deep", Frame(Nested(100000), false), false, "nests deeper than 512"},
    };
    for (const Case& c : cases) {
        // The leading frame has to match the mode under test, or it would itself be the one that
        // fails.
        std::string before = c.gzip ? good : Frame(Reply(1, "ok"), false);
        Decoded d = DecodeAll(before + c.stream, c.gzip);
        EXPECT_NE(d.result.error.find(c.error), std::string::npos) << c.name << ": " << d.result.error;
        EXPECT_EQ(d.result.consumed, before.size()) << c.name;
        EXPECT_EQ(d.replies.size(), 1u) << c.name;
    }
    // A header length of 0 is refused even though the stream itself is good.
    EXPECT_FALSE(DecodeAll(good, true, 0).result.ok());
}

TEST(ReplyDecoderTest, LimitsBoundTheFrameAndTheInflatedBody) {
    const std::string big = "{\"id\":1,\"result\":\"" + std::string(4 << 20, 'a') + "\"}";
    // In order: header length, gzip, frame limit and inflated limit, the last two at 1 MiB here.
    ReplyDecoder::Settings tight{8, true, 1 << 20, 1 << 20};
    std::vector<ResponseMsg> out;
    ReplyDecoder decoder;
    // A 4 MiB body in a frame of a few kilobytes: the inflated size is what is capped.
    DecodeResult r = decoder.Decode(Frame(big), tight, out);
    EXPECT_NE(r.error.find("inflates to more than 1048576 bytes"), std::string::npos) << r.error;
    EXPECT_TRUE(out.empty());
    // Only the inflated limit is raised, so the same frame passing now shows that this limit had
    // refused it.
    tight.maxInflated = 8 << 20;
    EXPECT_TRUE(decoder.Decode(Frame(big), tight, out).ok());
    ASSERT_EQ(out.size(), 1u);
    // Exactly at the frame limit is fine, one past it is not.
    tight.maxFrame = 4;
    out.clear();
    // The body "null" is exactly 4 long and decodes without a reply. The extra blank in the next
    // one makes it 5, which is refused on length although the JSON is valid.
    EXPECT_TRUE(decoder.Decode("00000004null", {8, false, 4}, out).ok());
    EXPECT_NE(decoder.Decode("00000005null ", {8, false, 4}, out).error.find("exceeds the limit of 4"),
              std::string::npos);
    // The depth limit itself: 512 levels decode, 513 do not.
    EXPECT_TRUE(DecodeAll(Frame(Nested(511))).result.ok());
    // 512 arrays inside the object make 513 levels.
    EXPECT_FALSE(DecodeAll(Frame(Nested(512))).result.ok());
    // Still so once a large body has made the parser grow.
    ReplyDecoder grown;
    const std::string large = "{\"id\":1,\"result\":\"" + std::string(100000, 'x') + "\"}";
    // The large body and the deepest allowed nesting go through one decoder, which then has to
    // refuse the deeper one below.
    EXPECT_TRUE(grown.Decode(Frame(large) + Frame(Nested(511)), {8, true}, out).ok());
    EXPECT_NE(grown.Decode(Frame(Nested(600)), {8, true}, out).error.find("nests deeper than 512"),
              std::string::npos);
}

// Both engines: the whole-buffer one trusts the trailer's size only as a
// first guess, so a forged one changes nothing.
TEST(ReplyDecoderTest, InflatingStopsAtTheLimitWithoutAllocatingTheWhole) {
    using Engine = ZebFramework::GzipInflater::Engine;
    const std::string bomb = ZebFramework::GzipCompress(std::string(64 << 20, ' '));  // 64 MiB of spaces
    std::string forged = bomb;
    // A gzip member ends with its uncompressed size, four bytes with the lowest first, so these
    // read as 16. The explicit count of 4 is needed because the literal contains zero bytes.
    forged.replace(forged.size() - 4, 4, std::string("\x10\0\0\0", 4));  // "16 bytes"
    for (Engine engine : {Engine::kWholeBuffer, Engine::kZlibStream}) {
        SCOPED_TRACE(engine == Engine::kWholeBuffer ? "whole buffer" : "zlib stream");
        ZebFramework::GzipInflater inflater(engine);
        // The cast gives both pointers the same type, without which the braced list has no single
        // element type.
        for (const std::string* body : {&bomb, static_cast<const std::string*>(&forged)}) {
            std::string out, error;
            // 64 is the room wanted behind the output, and the last argument is the limit of 1
            // MiB.
            EXPECT_EQ(inflater.Inflate(*body, out, 64, error, 1 << 20), ZebFramework::GzipInflater::kFailed);
            EXPECT_NE(error.find("more than 1048576"), std::string::npos) << error;
            // Allows the limit, one byte to notice that it was passed, and the 64 bytes of room:
            // 1048641 in all, far below the 64 MiB the data holds.
            EXPECT_LE(out.size(), (1u << 20) + 1 + 64);
        }
        // The same inflater works on at the limit.
        std::string out, error;
        // Exactly 1 MiB is allowed, and the failures before it must not have left the inflater
        // unusable.
        EXPECT_EQ(
            inflater.Inflate(ZebFramework::GzipCompress(std::string(1 << 20, 'x')), out, 64, error, 1 << 20),
            std::size_t{1} << 20)
            << error;
    }
}

TEST(ReplyDecoderTest, BothEnginesDecodeTheSameBytesAndRefuseTheSameFaults) {
    using Engine = ZebFramework::GzipInflater::Engine;
    using ZebFramework::GzipCompress;
    std::string text;
    // The multiplier scatters the numbers, 0, 7919, 5831 and so on, without a repeat in 5000
    // entries, so the text is not one long run.
    for (int i = 0; i < 5000; ++i) text += "player" + std::to_string(i * 7919 % 10007) + ",";
    // The last eight bytes of a member are its checksum and then its size. Cutting them off
    // removes the trailer, and flipping one bit at size - 8 damages the checksum alone.
    const std::string one = GzipCompress(text);
    struct Case {
        const char* name;
        std::string gzip;
        std::optional<std::string> inflated;  // nullopt: refused
    } cases[] = {
        {"one member", one, text},
        {"two members", one + GzipCompress("tail"), text + "tail"},
        {"an empty member", GzipCompress(""), std::string()},
        {"truncated", one.substr(0, one.size() / 2), std::nullopt},
        {"no trailer", one.substr(0, one.size() - 8), std::nullopt},
        {"bad checksum",
         std::string(one).replace(one.size() - 8, 1, 1, static_cast<char>(one[one.size() - 8] ^ 1)),
         std::nullopt},
        {"garbage behind", one + "garbage!", std::nullopt},
        {"not gzip", "plain text that is long enough to hold a header", std::nullopt},
    };
    for (Engine engine : {Engine::kWholeBuffer, Engine::kZlibStream}) {
        // One inflater runs through all the cases, so what one input leaves behind must not change
        // the result of the next.
        ZebFramework::GzipInflater inflater(engine);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (engine == Engine::kWholeBuffer ? ", whole buffer" : ", zlib"));
            std::string out, error;
            // The return value is the inflated size, and kFailed is distinct from 0, which the
            // empty member legitimately gives.
            const std::size_t n = inflater.Inflate(c.gzip, out, 16, error);
            if (!c.inflated) {
                EXPECT_EQ(n, ZebFramework::GzipInflater::kFailed);
                EXPECT_FALSE(error.empty());
                // A refused case has no expected text, so the checks below must not dereference
                // it.
                continue;
            }
            ASSERT_NE(n, ZebFramework::GzipInflater::kFailed) << error;
            // The buffer is longer than the data, so only its first n bytes are compared. The next
            // check makes sure the 16 bytes of room are really there.
            EXPECT_EQ(out.substr(0, n), *c.inflated);
            EXPECT_GE(out.size(), n + 16);
        }
    }
}

TEST(ReplyDecoderTest, MembersBecomeText) {
    // Covers the ways a member turns into text: a number is written out, a string loses its
    // quotes, an object stays as JSON, and null or a missing member gives nullopt. Unknown members
    // such as extra are ignored.
    Decoded d = DecodeAll(Frame(R"({"id":42,"result":null,"error":{"code":1},"extra":[1]})") +
                          Frame(R"({"id":"-1","result":"r","error":null})") + Frame(R"({"result":7})"));
    ASSERT_TRUE(d.result.ok()) << d.result.error;
    ASSERT_EQ(d.replies.size(), 3u);
    EXPECT_EQ(d.replies[0].id, "42");
    EXPECT_EQ(d.replies[0].result, std::nullopt);
    EXPECT_EQ(d.replies[0].error, R"({"code":1})");
    EXPECT_EQ(d.replies[1].id, "-1");
    // The id is kept as text and converted only on request, so the string "-1" still gives the
    // number.
    EXPECT_EQ(d.replies[1].IdAsInt32(), -1);
    EXPECT_EQ(d.replies[2].id, std::nullopt);
    EXPECT_EQ(d.replies[2].result, "7");
}

// Escapes at every offset across the unescaper's 64-byte blocks, alone and
// in runs, with the ones that stand for themselves and the others mixed in.
TEST(ReplyDecoderTest, StringsUnescapeAtEveryOffset) {
    struct Escape {
        const char* json;
        const char* text;
    } escapes[] = {{R"(\")", "\""}, {R"(\\)", "\\"},           {R"(\/)", "/"},
                   {R"(\n)", "\n"}, {R"(\u00e9)", "\xC3\xA9"}, {R"(\\\")", "\\\""}};
    for (const Escape& e : escapes) {
        // 140 offsets span two full blocks of 64 and the start of a third, so each escape also
        // straddles a block boundary.
        for (std::size_t offset = 0; offset < 140; ++offset) {
            std::string json(offset, 'a'), text(offset, 'a');
            // An empty tail puts escapes directly next to each other, the short ones leave a small
            // gap, and the last, 32 characters long, carries the text further through a block.
            for (const char* tail : {"", "b", "cd", "", "efghijklmnopqrstuvwxyz0123456789"}) {
                // JSON and expected text grow side by side. At offset 2, the newline escape with
                // the tail "b" adds aa, the escape, an escaped quote and b, and must read as aa, a
                // line feed, a quote and b.
                json += std::string(e.json) + R"(\")" + tail;
                text += std::string(e.text) + "\"" + tail;
            }
            Decoded d = DecodeAll(Frame(Reply(1, json)));
            ASSERT_TRUE(d.result.ok()) << d.result.error;
            ASSERT_EQ(d.replies.size(), 1u);
            ASSERT_EQ(d.replies[0].result, text) << e.json << " at " << offset;
        }
    }
    for (std::size_t offset = 0; offset < 140; offset += 7) {
        // The valid escape comes first, so unescaping is already under way when it meets \x, which
        // JSON does not have.
        Decoded d = DecodeAll(Frame(Reply(1, std::string(offset, 'a') + R"(\"\x)")));
        // rfind with position 0 tests for a prefix: the message must begin with these words, not
        // merely contain them.
        EXPECT_EQ(d.result.error.rfind("bad JSON body: ", 0), 0u) << offset;
        EXPECT_TRUE(d.replies.empty());
    }
}

// Members read the same whichever parser takes the body: later members of a
// name win, escaped names count, numbers other than plain integers and
// other shapes keep their text as the full parser writes it.
TEST(ReplyDecoderTest, MembersReadTheSameInEveryShape) {
    struct Case {
        const char* json;
        std::optional<std::string> id, result;
    } cases[] = {
        {R"({"result":"a","result":"b","id":3})", "3", "b"},
        {R"({"i\u0064":"x","jsonrpc":"2.0","result":null})", "x", std::nullopt},
        {R"({"id":-12,"result":"r"})", "-12", "r"},
        {R"({"id":0 , "result" : "r" })", "0", "r"},
        {R"({"id":9223372036854775807,"result":"r"})", "9223372036854775807", "r"},
        {R"({"id":1.5,"result":"r"})", "1.5", "r"},
        {R"({"id":-0,"result":"r"})", "0", "r"},
        {R"({"id":1,"extra":true,"result":"r"})", "1", "r"},
        {R"({"id":1,"extra":{"a":[1]},"result":["x"]})", "1", R"(["x"])"},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeAll(Frame(c.json));
        ASSERT_TRUE(d.result.ok()) << c.json << ": " << d.result.error;
        ASSERT_EQ(d.replies.size(), 1u) << c.json;
        EXPECT_EQ(d.replies[0].id, c.id) << c.json;
        EXPECT_EQ(d.replies[0].result, c.result) << c.json;
    }
    // In turn: a missing comma, text behind the object, a trailing comma, a leading zero and a
    // misspelt null.
    for (const char* bad : {R"({"id":1 "result":"r"})", R"({"id":1,"result":"r"} x)", R"({"id":1,})",
                            R"({"id":01})", R"({"id":1,"result":nul})"}) {
        Decoded d = DecodeAll(Frame(bad));
        EXPECT_EQ(d.result.error.rfind("bad JSON body: ", 0), 0u) << bad << ": " << d.result.error;
    }
}

TEST(ReplyDecoderTest, PlainBodiesCountUtf16Units) {
    std::string json = "{\"id\":5,\"result\":\"h\xC3\xA9llo \xF0\x9F\x98\x80\"}";  // é: 1 unit, 😀: 2 units
    std::size_t units = ZebFramework::TextDecoding::Utf16Length(json);
    // The accented letter is 2 bytes but 1 unit, and the emoji 4 bytes but 2 units. The body is
    // therefore 31 bytes long and its header says 28, or 0000001C.
    EXPECT_EQ(units, json.size() - 1 - 2);
    char header[9];
    std::snprintf(header, sizeof header, "%08zX", units);
    std::string frame = header + json;
    // With plain bodies the header counts units while consumed counts bytes. The first frame takes
    // 8 + 31 = 39 bytes; the copy behind it is 2 short and has to wait. Treating 28 as bytes would
    // cut the first body early.
    Decoded d =
        DecodeAll(frame + frame.substr(0, frame.size() - 2), false);  // the second lacks its last bytes
    ASSERT_TRUE(d.result.ok()) << d.result.error;
    ASSERT_EQ(d.replies.size(), 1u);
    EXPECT_EQ(d.replies[0].result, "h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(d.result.consumed, frame.size());
}

TEST(ReplyDecoderTest, InvalidUtf8InABodyBecomesReplacementCharacters) {
    // The literal is split after \xFF because a b directly behind it would be read as another hex
    // digit. The stray byte becomes U+FFFD, EF BF BD in UTF-8, and the text around it survives.
    Decoded d =
        DecodeAll(Frame("{\"id\":1,\"result\":\"a\xFF"
                        "b\"}"));
    ASSERT_TRUE(d.result.ok()) << d.result.error;
    ASSERT_EQ(d.replies.size(), 1u);
    EXPECT_EQ(d.replies[0].result,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ReplyDecoderTest, ReadGzip) {
    std::string text = "{\"k\":\"v\xC3\xA9\"}";
    std::string wire = ZebFramework::Base64::Encode(ZebFramework::GzipCompress(text));
    EXPECT_EQ(ReplyDecoder::ReadGzip(wire, "UTF-8"), text);
    // The accented letter is two bytes on the wire. As ASCII each of them turns into a question
    // mark; as Latin-1 below, each becomes a character of its own and takes two bytes in UTF-8
    // again.
    EXPECT_EQ(ReplyDecoder::ReadGzip(wire, "us-ascii"), "{\"k\":\"v??\"}");
    EXPECT_EQ(ReplyDecoder::ReadGzip(wire, "latin1"), "{\"k\":\"v\xC3\x83\xC2\xA9\"}");
    std::string twoMembers = ZebFramework::GzipCompress("ab") + ZebFramework::GzipCompress("cd");
    EXPECT_EQ(ReplyDecoder::ReadGzip(ZebFramework::Base64::Encode(twoMembers), "utf-8"), "abcd");
    EXPECT_EQ(ReplyDecoder::ReadGzip("", "UTF-8"), "");
    // An unknown encoding and bad Base64 count as invalid arguments, while a body that is not gzip
    // is a runtime error.
    EXPECT_THROW(ReplyDecoder::ReadGzip(wire, "EBCDIC"), std::invalid_argument);
    EXPECT_THROW(ReplyDecoder::ReadGzip("!!!!", "UTF-8"), std::invalid_argument);
    EXPECT_THROW(ReplyDecoder::ReadGzip(ZebFramework::Base64::Encode("not gzip"), "UTF-8"),
                 std::runtime_error);
}

TEST(ReplyDecoderTest, Base64) {
    std::string bytes;
    // The cast keeps the low eight bits, so 37 * 7 = 259 becomes 3. As 7 is odd, the first 256
    // steps hit every byte value once.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
    // Steps of 13 leave remainders 0, 1 and 2 by 3 in turn, so all forms of padding occur, and n =
    // 0 covers the empty text.
    for (std::size_t n = 0; n <= bytes.size(); n += 13) {
        std::string out;
        ASSERT_TRUE(ZebFramework::Base64::Decode(ZebFramework::Base64::Encode(bytes.substr(0, n)), out));
        EXPECT_EQ(out, bytes.substr(0, n));
    }
    // The refused rows have an incomplete group, padding in the wrong place or too much of it, or
    // a character outside the alphabet.
    struct Case {
        const char* text;
        const char* bytes;  // null: invalid
    } cases[] = {
        {"QUJD", "ABC"},      {"QUI=", "AB"},    {"QQ==", "A"},     {" Q U\r\nJ D\t", "ABC"},
        {"QUJDRA==", "ABCD"}, {"QUJ", nullptr},  {"Q===", nullptr}, {"QQ=A", nullptr},
        {"QUJD=", nullptr},   {"QU*D", nullptr}, {"====", nullptr},
    };
    // A blank anywhere changes nothing; any other byte outside the alphabet
    // spoils the text, wherever it falls in a block.
    const std::string text = ZebFramework::Base64::Encode(bytes.substr(0, 150));
    // 150 bytes make 200 characters without padding, so each position tried holds a data
    // character.
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string out;
        ASSERT_TRUE(ZebFramework::Base64::Decode(text.substr(0, at) + "\n" + text.substr(at), out)) << at;
        EXPECT_EQ(out, bytes.substr(0, 150)) << at;
        std::string spoilt = text;
        // Alternates between an ASCII character outside the alphabet and a byte above 7F, which is
        // negative where char is signed.
        spoilt[at] = at % 2 ? '*' : '\xC1';
        EXPECT_FALSE(ZebFramework::Base64::Decode(spoilt, out)) << at;
    }
    for (const Case& c : cases) {
        std::string out;
        bool ok = ZebFramework::Base64::Decode(c.text, out);
        EXPECT_EQ(ok, c.bytes != nullptr) << c.text;
        // For an invalid text only the refusal is checked; what is left in out does not matter.
        if (c.bytes) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

// Blanks around the number and a single sign are accepted. 2147483648 is one past the largest
// value and gives nothing instead of wrapping round; fractions and exponents are refused even
// where the value is whole.
TEST(ReplyDecoderTest, IdsAsInt32) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"42", 42},         {"-1", -1},         {" 7 ", 7},  {"+5", 5},   {"2147483647", INT_MAX},
        {"2147483648", {}}, {"4294967295", {}}, {"1.0", {}}, {"abc", {}}, {"", {}},
        {"+-5", {}},        {"1e3", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResponseMsg::ParseInt32(c.text), c.value) << c.text;
}

TEST(ReplyDecoderTest, RequestEnvelope) {
    using ZebFramework::RPCRequest;
    // The parameter text is placed in the array as it stands, not quoted or escaped, so it has to
    // be JSON already.
    EXPECT_EQ(RPCRequest(7, "ClientRPC.Login", R"({"Account":"a"})").Envelope(),
              R"({"id": 7, "method": "ClientRPC.Login", "params": [{"Account":"a"}]})");
    // Ids are written unsigned, so the largest one does not turn into -1, and empty parameters
    // give an empty array.
    EXPECT_EQ(RPCRequest(4294967295u, "ClientRPC.Hello", "").Envelope(),
              R"({"id": 4294967295, "method": "ClientRPC.Hello", "params": []})");
}

}  // namespace
