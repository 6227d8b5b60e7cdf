#pragma once
// The outcome of one HTTP request, handed to its completion on the main
// thread and visible to scripts. Which fields are set depends on how the
// exchange ended (see docs/http.md): a body read in the direct mode fills
// responseBytes; everything else reports through error.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZebFramework {

class HTTPResponse {
  public:
    HTTPResponse() = default;
    HTTPResponse(int code, std::optional<std::string> text) : statusCode(code), error(std::move(text)) {}
    HTTPResponse(int code, std::vector<std::uint8_t> bytes)
        : statusCode(code), responseBytes(std::move(bytes)) {}

    // The bytes decoded as UTF-8 (invalid sequences become U+FFFD), or
    // nothing when there are no bytes.
    std::optional<std::string> GetResponseText() const;

    // Writes the bytes to `fileName` inside the streaming-assets folder of
    // the application data path, creating or truncating it; does nothing
    // without bytes. The name must stay inside that folder (no absolute path,
    // no ".." step). Throws std::runtime_error (std::invalid_argument for a
    // bad name) with the reason.
    void SaveResponseToFile(const std::string& fileName) const;

    int statusCode = -1;
    std::optional<std::vector<std::uint8_t>> responseBytes;
    std::optional<std::string> error;
};

}  // namespace ZebFramework
