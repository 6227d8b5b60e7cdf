#include "net/RPCRequest.h"

#include "core/TextFormat.h"

namespace ZebFramework {

std::string RPCRequest::Envelope() const {
    // The braces stay outside the format text, where they would read as
    // placeholders. Appended, not "{" + ...: GCC 12 at -O3 reports a false
    // -Wrestrict on prepending to a temporary string.
    std::string envelope = "{";
    envelope +=
        TextFormat::Format("\"id\": {0}, \"method\": \"{1}\", \"params\": [{2}]", {Id, Method, JsonParams});
    envelope += "}";
    return envelope;
}

}  // namespace ZebFramework
