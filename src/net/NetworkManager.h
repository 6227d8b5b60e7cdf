#pragma once
// NetworkManager: the manager registered as "NetworkManager". Each frame it
// ticks the registered socket client, then the registered KCP client, so
// replies of both reach the scripts on the main thread, TCP first.
#include <memory>
#include <string>

#include "core/Base.h"
#include "platform/lua/LuaFunction.h"

namespace ZebFramework {
class FrameClient;
class HTTPRequest;
class SocketClient;
}  // namespace ZebFramework

namespace ScriptKit {

class NetworkManager : public Manager {
  public:
    // Replace the registered client; none clears it. A new SocketClient or
    // KCPClient registers itself here.
    void SetSocketClient(std::shared_ptr<ZebFramework::SocketClient> client);
    void SetKCPClient(std::shared_ptr<ZebFramework::FrameClient> client);

    // A request whose completion calls the script function on the main
    // thread; the script starts it.
    std::shared_ptr<ZebFramework::HTTPRequest> CreateHTTPRequest(const std::string& url,
                                                                 const std::string& method,
                                                                 engine::lua::LuaFunction callback,
                                                                 int timeout);

    void Update() override;
    // The socket client's connection ends with the manager.
    void OnDestroy() override;

    std::shared_ptr<ZebFramework::SocketClient> socket;
    std::shared_ptr<ZebFramework::FrameClient> kcpClient;
};

}  // namespace ScriptKit
