#pragma once
// Script exposure of the TCP client family (src/net/bind_net.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// Registers ZebFramework.ESocketState, RPCRequest, AsynchronousClient,
// SocketClient and ScriptKit.NetworkManager.
void BindNet(engine::lua::Binder& binder);

}  // namespace ZebFramework
