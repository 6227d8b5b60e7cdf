#pragma once
// Script exposure of the TCP client family (src/net/bind_net.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// What every client's GetNet answers (TCP, KCP, HTTP).
inline constexpr const char* kGetNetDoc =
    "The simulated network's settings, as SetNet takes them (\"\" for none)";

// Registers ZebFramework.ESocketState, RPCRequest, AsynchronousClient,
// SocketClient and ScriptKit.NetworkManager.
void BindNet(engine::lua::Binder& binder);

}  // namespace ZebFramework
