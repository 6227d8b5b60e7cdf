// Script exposure of the KCP client: short glue, names as the scripts know them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/KCPClient.h"
#include "net/NetworkManager.h"
#include "net/ScriptCallbackStack.h"
#include "net/bind_kcp.h"
#include "net/bind_net.h"
#include "platform/lua/Binder.h"

namespace ZebFramework {

using engine::lua::Binder;

namespace {

// Exposes the KCP client. Members bound through an instance act on that client alone, while the
// static properties load and store values shared by all KCP clients, so a script that changes one
// changes it for clients that already exist. The two size limits pass through
// detail::PositiveLimit before the store: a value of 0 or less throws, and the previous limit
// stays. SetNet parses the profile text first and then gives the result to this client's
// conditioner.
void BindKcpClient(Binder& b) {
    using K = KCPClient;
    // Construction goes through K::New instead of a plain constructor, so a client made by a
    // script is registered with the manager from the start. The networkMgr property has a getter
    // and no setter, so scripts can look at that link but not move it.
    b.Class<K>("ZebFramework", "KCPClient", "JSON-RPC over KCP on UDP, one message per request and reply")
        .New([](std::uint32_t conv) { return K::New(conv); }, "New(conv): registers with the NetworkManager")
        .Method("Connect", &K::Connect,
                "Connect(host, port): opens the socket, starts the timer and receive loops; a host name "
                "is looked up in the background")
        .Method("SendMessage", &K::SendMessage, "Sends an RPCRequest as one KCP message; nothing when closed")
        .Method("Update", &K::Update, "Delivers the complete replies")
        .Method("Close", &K::Close, "Stops the loops, releases the session and the socket")
        .Method("SetOnSocketCallFunc", &K::SetOnSocketCallFunc, "function(id, result) for every reply")
        .Method(
            "SetNet", [](K& k, const std::string& profile) { k.Net().Set(NetProfile::Parse(profile)); },
            "Simulates a network on this client's datagrams, both ways, at once: \"latency=80ms,"
            "jitter=20ms,loss=3%,dup=1%,reorder=2%,bandwidth=256kbit\" (any subset; \"off\" for none)")
        .Method(
            "GetNet", [](K& k) { return k.Net().Profile().Text(); }, kGetNetDoc)
        .Method("SetOnFailureCallFunc", &K::SetOnFailureCallFunc,
                "function(reason), once, when the connect fails (no such host, refused, no answer)")
        .Static(
            "ReadGzip", [](const std::string& s, const std::string& e) { return K::ReadGzip(s, e); },
            "Base64, gunzip, then the named encoding")
        .Method(
            "Output",
            [](K& k, const std::vector<std::uint8_t>& buffer, int avalidLength) {
                // The count arrives signed, so it is raised to 0 before the cast. Without that, -1
                // would become the largest std::size_t and ask for far more bytes than the buffer
                // holds. A count of 0 or less therefore reaches Output as 0.
                k.Output(buffer, static_cast<std::size_t>(std::max(avalidLength, 0)));
            },
            "Output(bytes, n): the first n bytes as one datagram to the server")
        .Field("conv", &K::conv, "The KCP conversation id")
        .Property(
            "networkMgr", [](const K& k) { return k.networkMgr.get(); },
            "The network manager that updates it")
        .StaticProperty(
            "responseHeaderLen", [] { return K::responseHeaderLen.load(); },
            [](std::int32_t n) { K::responseHeaderLen.store(n); }, "Characters of each reply's length header")
        .StaticProperty(
            "connectTimeoutMs", [] { return K::connectTimeoutMs.load(); },
            [](std::int64_t ms) { K::connectTimeoutMs.store(ms); },
            "How long the server may stay silent after the first datagram before the connect fails")
        .StaticProperty(
            "maxFrameLength", [] { return K::maxFrameLength.load(); },
            [](std::int64_t n) { K::maxFrameLength.store(detail::PositiveLimit("maxFrameLength", n)); },
            "The largest body a reply header may announce (16 MiB); a reply beyond is dropped")
        .StaticProperty(
            "maxInflatedSize", [] { return K::maxInflatedSize.load(); },
            [](std::int64_t n) { K::maxInflatedSize.store(detail::PositiveLimit("maxInflatedSize", n)); },
            "The largest JSON text a reply may inflate to (64 MiB); a reply beyond is dropped")
        .StaticProperty(
            "tickOnly", [] { return K::tickOnly.load(); }, [](bool on) { K::tickOnly.store(on); },
            "Flush only on the 10 ms ticks instead of at each send and receive (false)");
}

// The manager's KCP side lives here, where the client's type is known.
void BindNetworkManagerKcp(Binder& b) {
    using M = ScriptKit::NetworkManager;
    // This names the class that BindNetworkManager also registers and adds the KCP members to it,
    // which is why no description is given here. The manager holds its client under a more general
    // type, so the getter casts down and yields nil when there is none or when it is not a
    // KCPClient. Assigning the property goes through SetKCPClient, so both ways of replacing the
    // client behave alike.
    b.Class<M>("ScriptKit", "NetworkManager")
        .Method(
            "SetKCPClient", [](M& m, std::shared_ptr<KCPClient> k) { m.SetKCPClient(std::move(k)); },
            "Replaces the registered KCP client; nil clears it")
        .Property(
            "kcpClient", [](const M& m) { return std::dynamic_pointer_cast<KCPClient>(m.kcpClient); },
            [](M& m, std::shared_ptr<KCPClient> k) { m.SetKCPClient(std::move(k)); },
            "The registered KCP client, nil for none");
}

}  // namespace

// BindNetworkManagerKcp uses KCPClient as a parameter and as a property type, so the client class
// is registered before the manager members that mention it.
void BindKcp(Binder& binder) {
    BindKcpClient(binder);
    BindNetworkManagerKcp(binder);
}

}  // namespace ZebFramework
