// The KCP client's reply decoding on arbitrary messages: the length header
// read as the client reads it, the body decoded in both modes, invalid UTF-8
// replaced first as the client does. Nothing may crash; a body that decodes
// must have been cut within the message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/ReplyDecoder.h"
#include "net/TextDecoding.h"

using ZebFramework::ReplyDecoder;
using ZebFramework::ResponseMsg;
namespace TextDecoding = ZebFramework::TextDecoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string message =
        TextDecoding::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::size_t length = message.size();
    message.resize(length + ReplyDecoder::kPadding);
    std::string_view text(message.data(), length);

    static ReplyDecoder decoder;  // one per client, reused
    ReplyDecoder::Settings settings;
    settings.gzip = (data[0] & 1) != 0;
    settings.maxInflated = 1 << 20;
    const std::size_t headerBytes = TextDecoding::Utf16Prefix(text, 8);
    if (headerBytes == TextDecoding::kShort || headerBytes == TextDecoding::kSplitsCharacter) return 0;
    if (!ReplyDecoder::ParseLength(text.substr(0, headerBytes))) return 0;
    std::string_view body = text.substr(headerBytes);
    std::optional<ResponseMsg> reply;
    std::string error;
    if (decoder.DecodeBody(body, message.size() - headerBytes, settings, reply, error) != error.empty())
        __builtin_trap();
    if (reply) (void)reply->IdAsInt32();
    return 0;
}
