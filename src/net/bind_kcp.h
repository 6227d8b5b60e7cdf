#pragma once
// Script exposure of the KCP client (src/net/bind_kcp.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// Registers ZebFramework.KCPClient and adds SetKCPClient and kcpClient to
// ScriptKit.NetworkManager. Call after BindNet, which registers RPCRequest
// and the manager.
void BindKcp(engine::lua::Binder& binder);

}  // namespace ZebFramework
