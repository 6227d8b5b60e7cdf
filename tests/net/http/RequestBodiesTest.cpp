// Request bodies and texts, byte for byte: the form encoding, the multipart
// part, its tick boundary and encodings, and the proxy mode's request text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "net/HTTPRequest.h"
#include "net/http/RequestBodies.h"
#include "net/http/TextEncoding.h"

namespace {

using ZebFramework::HTTPRequest;
using ZebFramework::http::TextEncoding;
using Bytes = std::vector<std::uint8_t>;

// Built from the string's length, but a literal passed in stops at its first zero byte; data
// containing zeros has to be written as a byte list.
Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(FormBody, PiecesJoinWithAmpersandAndValuesEncodeEveryByte) {
    // The requests in these tests are never started, so the null callback and the unreachable host
    // don't matter.
    HTTPRequest request("http://h/", "post", 0, nullptr);
    EXPECT_EQ(request.Method(), "POST");
    EXPECT_FALSE(request.FormBody().has_value());
    request.AddPostData("k", "\xC3\xA9");
    EXPECT_EQ(request.FormBody(), "k=%c3%a9");
    request.AddPostData("k2", "a b");
    // Even plain letters are escaped: "a b" becomes %61%20%62, in lower-case hex. Keys stay as
    // given.
    EXPECT_EQ(request.FormBody(), "k=%c3%a9&k2=%61%20%62");
    request.SetPostData("raw=a b&c");  // as is
    EXPECT_EQ(request.FormBody(), "k=%c3%a9&k2=%61%20%62&raw=a b&c");

    HTTPRequest first("http://h/", "POST", 0, nullptr);
    first.SetPostData("x=1");
    EXPECT_EQ(first.FormBody(), "x=1");  // no leading "&"
}

// The part comes as four pieces: header, file bytes, line break and closing boundary. The file
// holds a zero and 0xFF to show that its bytes pass through without text conversion.
TEST(Multipart, PartBytesInTheRequestedEncoding) {
    const Bytes file = {0x00, 0xFF, 'z'};
    // The empty content type selects application/octet-stream in the expected header.
    auto pieces = ZebFramework::http::MultipartFilePart("B1", file, "\xC3\xA9.txt", "", TextEncoding::UTF8());
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0],
              B("--B1\r\nContent-Disposition: form-data; name=\"file\";filename=\"\xC3\xA9.txt\"\r\n"
                "Content-Type:application/octet-stream\r\n\r\n"));
    EXPECT_EQ(pieces[1], file);
    EXPECT_EQ(pieces[2], B("\r\n"));
    EXPECT_EQ(pieces[3], B("--B1--\r\n"));

    // The encoding applies to the header text: the accented letter in the file name shrinks from
    // two UTF-8 bytes to the single Latin-1 byte E9.
    auto latin = ZebFramework::http::MultipartFilePart("B1", file, "\xC3\xA9.txt", "text/plain",
                                                       TextEncoding::FromName("ISO-8859-1"));
    EXPECT_EQ(latin[0], B("--B1\r\nContent-Disposition: form-data; name=\"file\";filename=\"\xE9.txt\"\r\n"
                          "Content-Type:text/plain\r\n\r\n"));
    // A character outside ASCII becomes one question mark, not one for each of its two UTF-8
    // bytes.
    EXPECT_EQ(TextEncoding::FromName("ascii").GetBytes("\xC3\xA9!"), B("?!"));
    EXPECT_THROW(TextEncoding::FromName("ebcdic"), std::invalid_argument);
}

TEST(Multipart, BoundaryIsLocalTicksInUpperHex) {
    const char* savedTz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = savedTz ? savedTz : "";
    auto epoch = std::chrono::system_clock::from_time_t(0);
    setenv("TZ", "UTC", 1);
    // TZ is process-wide and local-time conversion may use cached rules, so tzset follows each
    // change.
    tzset();
    EXPECT_EQ(ZebFramework::http::LocalTicks(epoch), 621355968000000000LL);
    EXPECT_EQ(ZebFramework::http::TicksBoundary(epoch), "89F7FF5F7B58000");
    setenv("TZ", "Asia/Shanghai", 1);  // eight hours ahead, no daylight saving
    tzset();
    // There are ten million ticks to a second, so eight hours add 288,000,000,000.
    EXPECT_EQ(ZebFramework::http::LocalTicks(epoch), 621355968000000000LL + 8LL * 3600 * 10'000'000);
    // An unset TZ differs from an empty one, so the two cases are restored separately.
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    HTTPRequest request("http://h/", "POST", 0, nullptr);
    request.SetPostFileData(B("x"), "f", "");
    // This boundary depends on the current time, so just its form is checked: upper-case hex
    // without a leading zero.
    const std::string& boundary = request.Boundary();
    ASSERT_FALSE(boundary.empty());
    EXPECT_NE(boundary.front(), '0');
    EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEF"), std::string::npos) << boundary;
}

TEST(ProxyRequestText, GetAndPostLines) {
    HTTPRequest get("https://zeb.test/a?b=1", "get", 0, nullptr);
    EXPECT_EQ(get.ProxyRequestText("zeb.test"), "GET https://zeb.test/a?b=1 HTTP/1.1\nHost: zeb.test\n\r\n");

    HTTPRequest post("https://zeb.test/a", "POST", 0, nullptr);
    // Without form data, a POST has no content headers and ends like the GET above.
    EXPECT_EQ(post.ProxyRequestText("zeb.test"), "POST https://zeb.test/a HTTP/1.1\nHost: zeb.test\n\r\n");
    // With a form, the header block ends in two bare line feeds and the body follows: "v=" plus
    // six escaped characters, 8 bytes.
    post.AddPostData("v", "\xC3\xA9");
    EXPECT_EQ(
        post.ProxyRequestText("zeb.test"),
        "POST https://zeb.test/a HTTP/1.1\nHost: zeb.test\n"
        "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\nContent-Length: 8\n\nv=%c3%a9");
    post.SetPostFileData(B("x"), "f", "");  // the proxy mode sends forms only
    EXPECT_NE(post.ProxyRequestText("zeb.test").find("v=%c3%a9"), std::string::npos);
}

}  // namespace
