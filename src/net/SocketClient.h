#pragma once
// SocketClient: what scripts hold for a TCP server connection. It owns one
// AsynchronousClient at a time and keeps the script's functions so that a
// rebuilt connection calls the same ones. Main thread only.
#include <memory>
#include <string>

#include "net/AsynchronousClient.h"
#include "net/FrameClient.h"
#include "platform/core/Ref.h"

namespace ScriptKit {
class NetworkManager;
}

namespace ZebFramework {

class SocketClient : public FrameClient, public std::enable_shared_from_this<SocketClient> {
  public:
    // Makes the client with a fresh AsynchronousClient and registers it as
    // the NetworkManager's socket client. Throws std::runtime_error when no
    // "NetworkManager" is registered.
    static std::shared_ptr<SocketClient> New();

    // `host` is a name or a literal address; a failed connect reaches the
    // loss function. Throws when there is no client.
    bool SendConnect(const std::string& host, int port);
    // False when there is no client.
    bool SendMessage(const RPCRequest& request);
    void Update() override;
    void CloseSocket();
    void OnDestroy();
    // Replaces the client by a new one (close the old one first), gives it
    // the stored functions and connects it.
    bool RebuildSocket(const std::string& host, int port);
    void RebindLuaFunctions();

    // Each stores the function, then hands it to the current client; with
    // no client it stays stored for the next rebuild and the call throws.
    void SetOnSocketCallFunc(ReplyCallback f);
    void SetExceptionCallFunc(ExceptionCallback f);
    void SetSocketUnaskedCloseCallFunc(CloseCallback f);
    void RegPushCallback(const std::string& JsonParams, ReplyCallback f);

    // The simulated network of this connection and of every rebuilt one.
    void SetNet(const NetProfile& profile);
    const NetProfile& Net() const { return net_; }

    engine::Ref<ScriptKit::NetworkManager> networkMgr;
    std::shared_ptr<AsynchronousClient> client;
    ReplyCallback onSocketFunc;
    ExceptionCallback exceptionFunc;
    CloseCallback unAskedCloseFunc;
    ReplyCallback onPushFunc;

  private:
    SocketClient() = default;
    AsynchronousClient& RequireClient(const char* operation) const;
    NetProfile net_ = NetConditioner::DefaultProfile();
};

}  // namespace ZebFramework
