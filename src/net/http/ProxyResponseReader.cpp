/*
 * Collects a response block by block in one string and cuts it into status, reason and body. Add
 * searches for the blank line that ends the headers, has ParseHeaderBlock read the status and
 * length, and from then on only appends and compares sizes. bodyStart_ marks the switch between
 * these two phases. Finish turns what was collected into the HTTPResponse and is meant to be
 * called once Add answers true or the stream ends.
 */
#include "net/http/ProxyResponseReader.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "net/TextDecoding.h"

namespace ZebFramework::http {

namespace {

constexpr std::size_t kInitialCapacity = 256;
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthField = "Content-Length:";

// Runs of blanks yield no empty words, so "HTTP/1.1  200 OK" still gives three.
std::vector<std::string_view> BlankSeparatedWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// The whole text must be a number that fits T: "12a", "+5" and an empty text throw. A minus sign
// is accepted, which is why ParseHeaderBlock checks the length's sign itself.
template <class T>
T DecimalOrThrow(std::string_view text, const char* what) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::runtime_error(std::string("malformed ") + what + " \"" + std::string(text) +
                                 "\" in the response");
    return value;
}

std::string_view LengthValue(std::string_view headers) {
    std::size_t at = headers.find(kLengthField);
    if (at == std::string_view::npos)
        throw std::runtime_error("the response has no \"Content-Length:\" header");
    std::size_t from = at + kLengthField.size();
    std::size_t to = headers.find("\r\n", from);
    std::string_view value =
        headers.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

}  // namespace

ProxyResponseReader::ProxyResponseReader(bool expectBody, std::int64_t maxBodyBytes)
    : expectBody_(expectBody), maxBodyBytes_(maxBodyBytes) {
    received_.reserve(kInitialCapacity);
}

bool ProxyResponseReader::Add(std::string_view block) {
    if (bodyStart_ != std::string::npos) {
        received_.append(block);
        return Complete();
    }
    // Look for the header end again only where it can newly appear.
    std::size_t searchFrom = received_.size() >= 3 ? received_.size() - 3 : 0;
    // searchFrom has to be taken before this append. With 100 bytes held the search starts at 97,
    // so an end split as "\r\n\r" and "\n" over two blocks is still found.
    received_.append(block);
    std::size_t end = received_.find(kHeaderEnd, searchFrom);
    if (end == std::string::npos) {
        if (received_.size() > kMaxHeaderBytes)
            throw std::runtime_error("the response header block exceeds " + std::to_string(kMaxHeaderBytes) +
                                     " bytes");
        return false;
    }
    // The block keeps the line break of the last header but not the blank line: with the end found
    // at 40, it is 42 bytes long and the body starts at 44.
    ParseHeaderBlock(std::string_view(received_).substr(0, end + 2));
    bodyStart_ = end + kHeaderEnd.size();
    return Complete();
}

void ProxyResponseReader::ParseHeaderBlock(std::string_view block) {
    std::string_view statusLine = block.substr(0, block.find("\r\n"));
    auto words = BlankSeparatedWords(statusLine);
    if (words.size() < 3)
        throw std::runtime_error("malformed status line \"" + std::string(statusLine) + "\" in the response");
    status_ = DecimalOrThrow<int>(words[1], "status code");
    reason_ = std::string(words[2]);
    bodyLength_ = DecimalOrThrow<std::int64_t>(LengthValue(block), "Content-Length");
    if (bodyLength_ < 0) throw std::runtime_error("negative Content-Length in the response");
    // Refuses an oversized body from its declared length, before waiting for the rest, but only
    // where Finish would use the body; a 404 with a huge length still reports its status.
    if (maxBodyBytes_ > 0 && bodyLength_ > maxBodyBytes_ && expectBody_ && status_ == 200)
        throw std::runtime_error("the response body of " + std::to_string(bodyLength_) +
                                 " bytes exceeds the limit of " + std::to_string(maxBodyBytes_) + " bytes");
}

bool ProxyResponseReader::Complete() const {
    if (bodyStart_ == std::string::npos) return false;
    // Only a 200 response's body is used.
    if (status_ != 200 || !expectBody_) return true;
    // More bytes than declared may have arrived, so this is not a test for equality; a length of 0
    // is complete at once.
    return static_cast<std::int64_t>(BodyBytes()) >= bodyLength_;
}

HTTPResponse ProxyResponseReader::Finish() const {
    // This test must come first, because BodyBytes means nothing while bodyStart_ is npos.
    if (bodyStart_ == std::string::npos) return HTTPResponse(-1, std::optional<std::string>());
    if (status_ != 200) return HTTPResponse(status_, std::optional<std::string>(reason_));
    if (!expectBody_) return HTTPResponse(200, std::optional<std::string>(""));
    if (!Complete())
        throw std::runtime_error("the connection closed after " + std::to_string(BodyBytes()) + " of " +
                                 std::to_string(bodyLength_) + " body bytes");
    // Bytes past the declared length are dropped: with 12 held and 10 declared, the body is the
    // first 10.
    std::string_view body =
        std::string_view(received_).substr(bodyStart_, static_cast<std::size_t>(bodyLength_));
    return HTTPResponse(200, std::optional<std::string>(TextDecoding::SanitizeUtf8(body)));
}

}  // namespace ZebFramework::http
