/*
 * Keeps a script's TCP connection object usable while the client inside it is closed and replaced.
 * The setters store a function here before passing it to the current client, and RebuildSocket
 * hands the stored functions and network profile to a fresh client before connecting it. Update
 * drives the current client and does nothing without one. After CloseSocket or OnDestroy there is
 * no client: SendMessage answers false, while SendConnect and the setters throw until one is put
 * in place again.
 */
#include "net/SocketClient.h"

#include <stdexcept>

#include "core/Facade.h"
#include "core/Names.h"
#include "log/Log.h"
#include "net/NetworkManager.h"

namespace ZebFramework {

std::shared_ptr<SocketClient> SocketClient::New() {
    auto* manager =
        AppFacade::Instance().GetManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    if (!manager) throw std::runtime_error("SocketClient: no \"NetworkManager\" is registered");
    std::shared_ptr<SocketClient> self(new SocketClient());
    self->client = std::make_shared<AsynchronousClient>();
    self->networkMgr = manager;
    // Registered last, so the manager receives an object that already has its client and its
    // manager reference.
    manager->SetSocketClient(self);
    return self;
}

// Turns a missing client into an error that names the script's call, such as
// "SocketClient.SendConnect: ...". The reference stays good only as long as something still owns
// that client.
AsynchronousClient& SocketClient::RequireClient(const char* operation) const {
    if (!client)
        throw std::runtime_error(std::string("SocketClient.") + operation +
                                 ": the client is closed; call RebuildSocket");
    return *client;
}

bool SocketClient::SendConnect(const std::string& host, int port) {
    Log::Instance().debugFormat("[cs]start SendConnect.{0},{1}", {host, port});
    return RequireClient("SendConnect").StartConnection(host, port);
}

bool SocketClient::SendMessage(const RPCRequest& request) {
    return client && client->CallMethod(request);
}

void SocketClient::Update() {
    // Held for the tick: a script called from it may drop or replace the client.
    if (std::shared_ptr<AsynchronousClient> current = client) current->Tick();
}

void SocketClient::CloseSocket() {
    if (!client) {
        Log::Instance().info("[cs]CloseSocket Fail");
        return;
    }
    Log::Instance().info("[cs]CloseSocket");
    // The second reference keeps the client alive until its close has returned, even if the member
    // is cleared during the call.
    std::shared_ptr<AsynchronousClient> closing = client;
    closing->HandleCloseConnection();
    client.reset();
    Log::Instance().info("[cs]AsyncSocketClient closed");
}

void SocketClient::OnDestroy() {
    if (!client) return;
    std::shared_ptr<AsynchronousClient> closing = client;
    closing->CloseConnection();
    client.reset();
}

void SocketClient::SetNet(const NetProfile& profile) {
    // Stored even without a client, because RebuildSocket applies net_ to the next one.
    net_ = profile;
    if (client) client->Net().Set(profile);
}

bool SocketClient::RebuildSocket(const std::string& host, int port) {
    client = std::make_shared<AsynchronousClient>();
    // The profile and the functions go in before SendConnect, so they are in place when the
    // connection starts.
    client->Net().Set(net_);
    RebindLuaFunctions();
    return SendConnect(host, port);
}

void SocketClient::RebindLuaFunctions() {
    if (!client) return;
    // A function that is unset, or whose script state has closed, is skipped; the client then
    // keeps whatever it had for that slot.
    if (onSocketFunc.IsValid()) client->SetOnSocketCallFunc(onSocketFunc);
    if (exceptionFunc.IsValid()) client->SetExceptionCallFunc(exceptionFunc);
    if (onPushFunc.IsValid()) client->SetOnPushCallFunc(onPushFunc);
    if (unAskedCloseFunc.IsValid()) client->SetSocketUnaskedCloseCallFunc(unAskedCloseFunc);
}

void SocketClient::SetOnSocketCallFunc(ReplyCallback f) {
    // Storing comes first because RequireClient may throw; the function is then still there for
    // the next rebuild. It is copied here since the next line moves it away.
    onSocketFunc = f;
    RequireClient("SetOnSocketCallFunc").SetOnSocketCallFunc(std::move(f));
}

void SocketClient::SetExceptionCallFunc(ExceptionCallback f) {
    exceptionFunc = f;
    RequireClient("SetExceptionCallFunc").SetExceptionCallFunc(std::move(f));
}

void SocketClient::SetSocketUnaskedCloseCallFunc(CloseCallback f) {
    unAskedCloseFunc = f;
    RequireClient("SetSocketUnaskedCloseCallFunc").SetSocketUnaskedCloseCallFunc(std::move(f));
}

void SocketClient::RegPushCallback(const std::string& /*JsonParams*/, ReplyCallback f) {
    onPushFunc = f;
    RequireClient("RegPushCallback").SetOnPushCallFunc(std::move(f));
}

}  // namespace ZebFramework
