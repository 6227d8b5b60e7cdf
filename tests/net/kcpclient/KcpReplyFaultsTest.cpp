// Replies that break the framing or the decoding: each case is sent by the
// server as one message, followed by a good reply in a second message of the
// same batch. The bad one is logged as it should be, and delivery goes on:
// in the same frame when the message only gave no record, in the next one
// when it was malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KcpClientFixture.h"
#include "core/BuildConstants.h"
#include "core/TextFormat.h"
#include "net/Base64.h"
#include "net/TextDecoding.h"

namespace {

using zebtest::GzipReply;
using zebtest::KcpClientTest;
using zebtest::KcpReply;

// Builds an uncompressed reply: eight hexadecimal digits with the body's length in UTF-16 units,
// then the body. The 22 units of kGoodJson give the header 00000016.
std::string PlainReply(const std::string& json) {
    return TextFormat::Format("{0:X8}", {ZebFramework::TextDecoding::Utf16Length(json)}) + json;
}

// One bad message with what it must log and deliver. The flag gzip sets the decoding mode and also
// picks the encoding of the good reply that follows.
struct FaultCase {
    const char* name;
    bool gzip;
    std::string message;
    // Entries may be just part of a line, such as a shared prefix. An empty list demands that no
    // [kcp] error is logged.
    std::vector<std::string> errors;  // error lines, each expected once
    bool sameFrame;                   // the good reply comes in the same Update()
    std::vector<KcpReply> delivered;  // everything the script gets, in order
};

// The record that kGoodJson decodes to; change the two together.
const KcpReply kGood{9, "ok"};
const std::string kGoodJson = R"({"id":9,"result":"ok"})";

// A body longer than announced is cut and still read, while a shorter one is malformed. In
// 00000005null xy the header promises 8 + 5 = 13 characters and 15 arrive, so the five characters
// after the header are parsed as null. In 00000010{} the header is 16 in decimal, so 24 are needed
// and 10 are there.
std::vector<FaultCase> Cases() {
    // Valid Base64 around bytes that are not gzip, so decoding passes the Base64 stage and fails
    // at inflation. The text is ASCII, so size() equals its UTF-16 length.
    std::string badGzip = ZebFramework::Base64::Encode("these bytes are no gzip stream");
    // The limit cases are sized to reach one limit each: 520 arrays inside the object nest 521
    // deep, yet that body has 1058 characters and stays under the frame limit of 1100. In the last
    // case é counts one unit and the emoji two, although they take six bytes in UTF-8.
    return {
        {"NullBody",
         true,
         GzipReply("null"),
         {"[kcp]无法将回包json格式化：" + GzipReply("null")},
         true,
         {kGood}},
        {"SizeMismatchUsesTheAnnouncedBody",
         false,
         "00000005null xy",
         {"[kcp]包的大小异常：15!=13", "[kcp]无法将回包json格式化：00000005null xy"},
         true,
         {kGood}},
        {"ExtraCharactersAreIgnored",
         false,
         R"(00000008{"id":3}zz)",
         {"[kcp]包的大小异常：18!=16"},
         true,
         {{3, std::nullopt}, kGood}},
        {"ShorterThanItsHeaderSays",
         false,
         "00000010{}",
         {"[kcp]包的大小异常：10!=24", "[kcp]reply dropped:"},
         false,
         {kGood}},
        {"HeaderNotHexadecimal", true, "zzzzzzzz{}", {"[kcp]reply dropped:the reply header"}, false, {kGood}},
        {"ShorterThanAHeader", true, "0000", {"[kcp]reply dropped:"}, false, {kGood}},
        {"BadBase64", true, "00000004!!!!", {"[kcp]reply dropped:bad Base64"}, false, {kGood}},
        {"BadGzip",
         true,
         TextFormat::Format("{0:X8}", {badGzip.size()}) + badGzip,
         {"[kcp]reply dropped:"},
         false,
         {kGood}},
        {"MalformedJson", false, "00000003{x}", {"[kcp]reply dropped:bad JSON"}, false, {kGood}},
        {"IdNotDecimal",
         true,
         GzipReply(R"({"id":"abc","result":"r"})"),
         {"[kcp]response id is not a 32-bit integer:abc,result:r"},
         false,
         {kGood}},
        {"NegativeIdArrivesUnsigned",
         true,
         GzipReply(R"({"id":"-1","result":"r"})"),
         {},
         true,
         {{4294967295u, "r"}, kGood}},
        {"InflatesPastTheLimit",
         true,
         GzipReply(R"({"id":5,"result":")" + std::string(128 << 10, 'a') + "\"}"),
         {"[kcp]reply dropped:gzip: the body inflates to more than 65536 bytes"},
         false,
         {kGood}},
        {"LengthPastTheLimit",
         false,
         PlainReply(R"({"id":7,"result":")" + std::string(1100, 'a') + "\"}"),
         {"[kcp]reply dropped:the reply length 1120 exceeds the limit of 1100"},
         false,
         {kGood}},
        {"NestedTooDeep",
         false,
         PlainReply(R"({"id":6,"result":)" + std::string(520, '[') + std::string(520, ']') + "}"),
         {"[kcp]reply dropped:bad JSON body: the JSON document nests deeper than 512 levels"},
         false,
         {kGood}},
        {"PlainLengthsCountUtf16Units",
         false,
         PlainReply(R"({"id":4,"result":"é😀"})"),
         {},
         true,
         {{4, "é😀"}, kGood}},
    };
}

class KcpReplyFaultTest : public KcpClientTest, public ::testing::WithParamInterface<FaultCase> {
  protected:
    void SetUp() override {
        KcpClientTest::SetUp();
        // 65536 bytes, the number quoted in the expected inflation error.
        ZebFramework::KCPClient::maxInflatedSize = 64 << 10;
        ZebFramework::KCPClient::maxFrameLength = 1100;  // each case stays one segment
    }
    // These settings are static and outlive the test, so they are put back here, which also runs
    // after a failed assertion. GZipCompress is changed in the test body, not in SetUp.
    void TearDown() override {
        ZebFramework::ZebConst::GZipCompress = true;
        ZebFramework::KCPClient::maxInflatedSize = ZebFramework::ReplyDecoder::kDefaultMaxInflated;
        ZebFramework::KCPClient::maxFrameLength = ZebFramework::ReplyDecoder::kDefaultMaxFrame;
        KcpClientTest::TearDown();
    }
};

TEST_P(KcpReplyFaultTest, IsLoggedAndDeliveryGoesOn) {
    const FaultCase& c = GetParam();
    ZebFramework::ZebConst::GZipCompress = c.gzip;
    ConnectThroughRelay();
    Send(1, "Test.Raw",
         zebtest::RawChunks({c.message, c.gzip ? GzipReply(kGoodJson) : PlainReply(kGoodJson)}));
    // Both messages must be waiting before the first Update(), or a late good reply could be
    // mistaken for one held back by the bad message.
    ASSERT_TRUE(AwaitWaiting(2));
    manager->Update();
    for (const std::string& line : c.errors)
        EXPECT_EQ(console.Count(line, engine::LogType::Error), 1u) << line;
    if (c.errors.empty()) {
        EXPECT_EQ(console.Count("[kcp]", engine::LogType::Error), 0u);
    }
    // A malformed message ends delivery for its frame, so nothing has reached the script yet and
    // the good reply needs a second Update().
    if (!c.sameFrame) {
        EXPECT_TRUE(replies.empty());
        manager->Update();
    }
    EXPECT_EQ(replies, c.delivered);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Replies, KcpReplyFaultTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Reply 1 is expected in replies although the script fails on it, and one Update() must still hand
// over reply 2.
TEST_F(KcpClientTest, AScriptErrorIsLoggedWithTheResultAndDeliveryGoesOn) {
    failOn = {1};
    ConnectThroughRelay();
    Send(1, "ClientRPC.Echo", "\"a\"");
    Send(2, "ClientRPC.Echo", "\"b\"");
    ASSERT_TRUE(AwaitWaiting(2));
    manager->Update();
    EXPECT_EQ(console.Count("[kcp]response error:script failed on 1,result:[\"a\"]", engine::LogType::Error),
              1u);
    EXPECT_EQ(replies, (std::vector<KcpReply>{{1, "[\"a\"]"}, {2, "[\"b\"]"}}));

    client->SetOnSocketCallFunc({});  // no function: logged per reply
    Send(3, "ClientRPC.Echo", "\"c\"");
    ASSERT_TRUE(FramesUntil(
        [&] { return console.Count("[kcp]response error:no script function set,result:[\"c\"]") == 1; }));
}

}  // namespace
