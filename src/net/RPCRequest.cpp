#include "net/RPCRequest.h"

#include "core/TextFormat.h"

namespace ZebFramework {

std::string RPCRequest::Envelope() const {
    // The braces stay outside the format text, where they would read as
    // placeholders.
    return "{" +
           TextFormat::Format("\"id\": {0}, \"method\": \"{1}\", \"params\": [{2}]",
                              {Id, Method, JsonParams}) +
           "}";
}

}  // namespace ZebFramework
