/*
 * Holds the current socket and KCP clients by shared pointer and passes the manager's calls on to
 * whichever are set; it also builds HTTP requests that report to a script function.
 */
#include "net/NetworkManager.h"

#include "core/Names.h"
#include "net/HTTPRequest.h"
#include "net/bind_http.h"

#include "net/SocketClient.h"

namespace ScriptKit {

void NetworkManager::SetSocketClient(std::shared_ptr<ZebFramework::SocketClient> client) {
    socket = std::move(client);
}

void NetworkManager::SetKCPClient(std::shared_ptr<ZebFramework::FrameClient> client) {
    kcpClient = std::move(client);
}

void NetworkManager::Update() {
    // Local copies: a script called from a tick may replace either client.
    if (std::shared_ptr<ZebFramework::SocketClient> tcp = socket) tcp->Update();
    // kcpClient is read only after the TCP tick, so a client registered during that tick already
    // runs this frame. The copy keeps a replaced client alive until its Update returns.
    if (std::shared_ptr<ZebFramework::FrameClient> kcp = kcpClient) kcp->Update();
}

void NetworkManager::OnDestroy() {
    if (std::shared_ptr<ZebFramework::SocketClient> tcp = socket) tcp->OnDestroy();
}

std::shared_ptr<ZebFramework::HTTPRequest> NetworkManager::CreateHTTPRequest(
    const std::string& url, const std::string& method, engine::lua::LuaFunction callback, int timeout) {
    // The manager keeps no reference to the request it returns.
    return std::make_shared<ZebFramework::HTTPRequest>(
        url, method, timeout, ZebFramework::http::ScriptCompletion(std::move(callback)));
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::NetworkManager* ManagerAccess::NetManager() {
    return Cached(m_NetMgr, ScriptKit::ManagerName::Network);
}
