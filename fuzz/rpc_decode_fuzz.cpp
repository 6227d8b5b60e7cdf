// The reply decoder on arbitrary bytes: the first byte picks the body mode,
// the second where the stream is cut into two reads. Decoding in one piece
// and in two pieces (the remainder carried over, as the client does) must
// agree; neither may crash. ReadGzip gets the bytes too.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "net/ReplyDecoder.h"

using ZebFramework::DecodeResult;
using ZebFramework::ReplyDecoder;
using ZebFramework::ResponseMsg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const ReplyDecoder::Settings settings{8, (data[0] & 1) != 0};
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t cut = input.empty() ? 0 : data[1] % (input.size() + 1);

    static ReplyDecoder whole, pieces;  // reused, as a connection reuses its decoder
    std::vector<ResponseMsg> once, twice;
    DecodeResult a = whole.Decode(input, settings, once);

    std::string pending(input.substr(0, cut));
    DecodeResult b = pieces.Decode(pending, settings, twice);
    std::size_t consumed = b.consumed;
    if (b.ok()) {
        pending.erase(0, b.consumed);
        pending.append(input.substr(cut));
        b = pieces.Decode(pending, settings, twice);
        consumed += b.consumed;
    }
    if (a.ok() != b.ok() || once != twice || a.consumed != consumed) __builtin_trap();

    try {
        ReplyDecoder::ReadGzip(input, "UTF-8");
    } catch (const std::exception&) {
    }
    return 0;
}
