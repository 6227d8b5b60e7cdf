// The proxy mode's response reader, fed the blocks a TLS stream may deliver.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http/ProxyResponseReader.h"

namespace {

using ZebFramework::http::ProxyResponseReader;

// One row feeds its blocks to a fresh reader. `failure` decides how the row is judged: when null,
// the code and text must match; otherwise an exception is required and both are ignored.
struct Case {
    const char* name;
    std::vector<std::string> blocks;
    // False stands for a request such as HEAD, whose reply may announce a length but carries no
    // body.
    bool expectBody;
    bool completes;  // Add reports completion on the last block (else: the stream ends there)
    int code;
    // Compared with the response's `error`, the field that carries the body text in this mode.
    std::optional<std::string> text;
    const char* failure = nullptr;  // a part of the error message, when the response is refused
};

// The split row completes on its fourth block, since the blank line ends there and the one body
// byte follows. Bytes past the announced length are dropped, so "hiEXTRA" with length 2 gives
// "hi". The header name is matched by exact case and within the header block alone: a lower-case
// name, or one found in the body, counts as absent. The HEAD row finishes at the blank line
// despite its length of 99.
const Case kCases[] = {
    {"one block", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"}, true, true, 200, "hi"},
    {"header end split in every place",
     {"HTTP/1.1 200 OK\r\nContent-Length: 1\r", "\n", "\r", "\nx"},
     true,
     true,
     200,
     "x"},
    {"character split between blocks",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\xC3", "\xA9"},
     true,
     true,
     200,
     "\xC3\xA9"},
    {"extra bytes past the length",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiEXTRA"},
     true,
     true,
     200,
     "hi"},
    {"invalid bytes", {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n\xFF"}, true, true, 200, "\xEF\xBF\xBD"},
    {"reason word", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n"}, true, true, 404, "Not"},
    {"head has no body", {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n"}, false, true, 200, ""},
    {"ended before the headers", {"HTTP/1.1 200 OK\r\nContent-"}, true, false, -1, std::nullopt},
    {"ended in the body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab"},
     true,
     false,
     0,
     {},
     "after 2 of 5"},
    {"no Content-Length",
     {"HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhi"},
     true,
     false,
     0,
     {},
     "Content-Length:"},
    {"Content-Length only in the body",
     {"HTTP/1.1 200 OK\r\n\r\nContent-Length: 1\r\n"},
     true,
     false,
     0,
     {},
     "Content-Length:"},
    {"two-word status line",
     {"HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n"},
     true,
     false,
     0,
     {},
     "status line"},
    {"status that is no number",
     {"HTTP/1.1 OK fine\r\nContent-Length: 0\r\n\r\n"},
     true,
     false,
     0,
     {},
     "status code"},
    {"length that is no number",
     {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n"},
     true,
     false,
     0,
     {},
     "Content-Length"},
    {"header block without end",
     {std::string(ProxyResponseReader::kMaxHeaderBytes + 1, 'a')},
     true,
     false,
     0,
     {},
     "header block exceeds"},
    {"body over the limit",
     {"HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n"},
     true,
     false,
     0,
     {},
     "exceeds the limit"},
};

TEST(ProxyResponseReader, BlocksToOutcome) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The body limit is 1000, so the row announcing 1001 is refused on its header, before any
        // body arrives.
        ProxyResponseReader reader(c.expectBody, 1000);
        try {
            bool complete = false;
            for (std::size_t i = 0; i < c.blocks.size(); ++i) {
                complete = reader.Add(c.blocks[i]);
                // Completion before the last block would make a client stop reading too soon.
                if (i + 1 < c.blocks.size()) {
                    EXPECT_FALSE(complete) << "complete early at block " << i;
                }
            }
            EXPECT_EQ(complete, c.completes);
            // Called even when Add never reported completion, which plays the part of the stream
            // ending there. Cut within the headers, it returns -1; cut within the body, it throws.
            auto response = reader.Finish();
            EXPECT_EQ(c.failure, nullptr) << "accepted";
            EXPECT_EQ(response.statusCode, c.code);
            EXPECT_EQ(response.error, c.text);
            EXPECT_FALSE(response.responseBytes.has_value());
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.failure, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.failure), std::string::npos) << e.what();
        }
    }
}

}  // namespace
