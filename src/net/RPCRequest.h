#pragma once
// One JSON-RPC request as scripts build it, and the envelope that carries it
// on the wire (TCP and KCP alike).
#include <cstdint>
#include <string>

namespace ZebFramework {

class RPCRequest {
  public:
    RPCRequest() = default;
    RPCRequest(std::uint32_t id, std::string method, std::string jsonParams)
        : Id(id), Method(std::move(method)), JsonParams(std::move(jsonParams)) {}

    // The request text: {"id": 7, "method": "ClientRPC.Login", "params": [...]}.
    // Method and JsonParams go in as they are, unescaped: scripts hand over
    // ready JSON for the parameters, and method names are plain identifiers.
    std::string Envelope() const;

    std::uint32_t Id = 0;
    std::string Method;
    std::string JsonParams;
};

}  // namespace ZebFramework
