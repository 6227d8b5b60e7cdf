/*
 * Builds the byte content of request bodies: a percent-encoded value, and the ordered pieces of a
 * multipart body that carries one file. A boundary is made from a clock reading turned into local
 * ticks, then written in hex. The part builder takes that string as an argument and uses it in
 * both the opening and the closing delimiter, so the two agree.
 */
#include "net/http/RequestBodies.h"

#include <ctime>

namespace ZebFramework::http {

namespace {
// Ticks between 0001-01-01 and the Unix epoch.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
}  // namespace

std::string UrlEncodeAllBytes(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() * 3);
    for (char c : value) {
        // Goes through unsigned char because plain char may be signed: byte 0xE9 has to give index
        // 14, then 9, for "%e9", not a negative index.
        auto b = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

std::int64_t LocalTicks(std::chrono::system_clock::time_point now) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
    // tm_gmtoff is in seconds east of UTC and a second has 10,000,000 ticks, so UTC+1 adds
    // 36,000,000,000.
    return kUnixEpochTicks + sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000LL;
}

std::string TicksBoundary(std::chrono::system_clock::time_point now) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto ticks = static_cast<std::uint64_t>(LocalTicks(now));
    std::string digits;
    // Tests after the first digit, so a tick count of zero still gives "0" and not an empty
    // string.
    do {
        digits.insert(digits.begin(), kHex[ticks & 0x0F]);
        ticks >>= 4;
    } while (ticks != 0);
    return digits;
}

std::vector<std::vector<std::uint8_t>> MultipartFilePart(const std::string& boundary,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         const std::string& fileName,
                                                         const std::string& contentType,
                                                         TextEncoding encoding) {
    const std::string type = contentType.empty() ? "application/octet-stream" : contentType;
    const std::string header = "--" + boundary +
                               "\r\nContent-Disposition: form-data; name=\"file\";filename=\"" + fileName +
                               "\"\r\nContent-Type:" + type + "\r\n\r\n";
    return {encoding.GetBytes(header), bytes, encoding.GetBytes("\r\n"),
            encoding.GetBytes("--" + boundary + "--\r\n")};
}

}  // namespace ZebFramework::http
