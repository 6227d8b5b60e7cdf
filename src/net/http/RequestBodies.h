#pragma once
// The request bodies an HTTPRequest can send: the URL-encoded form value and
// the one-part multipart body with its tick-based boundary.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/TextEncoding.h"

namespace ZebFramework::http {

// Every byte of `value` as "%" and two lower-case hex digits, letters and
// digits included ("a b" -> "%61%20%62").
std::string UrlEncodeAllBytes(std::string_view value);

// Local date and time in ticks: 100-nanosecond units since 0001-01-01.
std::int64_t LocalTicks(std::chrono::system_clock::time_point now);
// The multipart boundary: LocalTicks(now) in upper-case hex, no leading zeros.
std::string TicksBoundary(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// One file part, as the pieces the body is written from: the part header,
// the file bytes, "\r\n" and the closing delimiter. Texts are in `encoding`;
// an empty content type gives "application/octet-stream".
std::vector<std::vector<std::uint8_t>> MultipartFilePart(const std::string& boundary,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         const std::string& fileName,
                                                         const std::string& contentType,
                                                         TextEncoding encoding);

}  // namespace ZebFramework::http
