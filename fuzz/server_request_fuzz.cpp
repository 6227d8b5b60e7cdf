// zeb-server's request side on arbitrary bytes: the splitter cuts objects
// out of the stream (fed in two pieces), each object is parsed and answered.
// Every answer is one framed reply; nothing may crash. The test controls
// (Test.*) only shape replies for tests and are parsed but not run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GameProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = input.empty() ? 0 : data[0] % (input.size() + 1);
    zebserver::RequestSplitter splitter;
    std::vector<std::string> requests;
    if (splitter.Feed(input.substr(0, cut), requests)) splitter.Feed(input.substr(cut), requests);
    zebserver::GameSession session(zebserver::ReplyFormat{}, "127.0.0.1");
    for (const std::string& text : requests) {
        std::string error;
        auto request = zebserver::ParseRequest(text, error);
        if (request && request->method.rfind("Test.", 0) == 0) continue;
        zebserver::Outcome out = session.Answer(text);
        if (out.writes.empty()) __builtin_trap();
    }
    return 0;
}
