/*
 * Starts and tears down one TCP connection, queues its requests and hands decoded replies to
 * callbacks, all from the main thread. CallMethod fills toSendRequests, which the lane drains; the
 * lane puts replies into incoming_, and Tick moves them to receivedResponseMsgs and calls out. The
 * lane also sets socketState, which Tick turns into deliveries or a loss report. A close raises
 * bClose first, waits for both worker events, and only then clears the queues and closes the
 * socket. Where locks nest, responseMsgMutex comes before incomingMutex_ and activeMutex before
 * remainderMutex_.
 */
#include "net/AsynchronousClient.h"
#include "net/NetStats.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "log/Log.h"
#include "net/TcpConnection.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"

namespace ZebFramework {

// These limits are loaded on the lane when used, the connect timeout at each connect and the other
// three for each received chunk, so a change also reaches connections already open.
std::atomic<std::int32_t> AsynchronousClient::responseHeaderLen{8};
std::atomic<std::int64_t> AsynchronousClient::connectTimeoutMs{10000};
std::atomic<std::int64_t> AsynchronousClient::maxFrameLength{ReplyDecoder::kDefaultMaxFrame};
std::atomic<std::int64_t> AsynchronousClient::maxInflatedSize{ReplyDecoder::kDefaultMaxInflated};

namespace {
// The connection that received last, for the class-wide remainder, and the
// value scripts see when no connection is around.
std::mutex activeMutex;
AsynchronousClient* lastActive = nullptr;
std::optional<std::string> orphanRemainder;

Log& log() {
    return Log::Instance();
}
}  // namespace

AsynchronousClient::AsynchronousClient() = default;

AsynchronousClient::~AsynchronousClient() {
    // Done before activeMutex is taken: completions lock it in MarkActive, so holding it while
    // waiting for the lane could deadlock.
    if (socket) Shutdown();
    std::lock_guard lock(activeMutex);
    if (lastActive == this) {
        // Keeps the class-wide remainder readable after its connection is gone, and clears the raw
        // pointer before it dangles.
        orphanRemainder = Remainder();
        lastActive = nullptr;
    }
}

bool AsynchronousClient::StartConnection(const std::string& host, int port) {
    log().infoFormat("连接开始 {0}", {host});
    std::string refused;
    if (socket || bClose)
        refused = "a client serves one connection: make a new one";
    else if (host.empty())
        refused = "no host given";
    else if (port < 1 || port > 65535)
        refused = "port " + std::to_string(port) + " is out of range";
    if (!refused.empty()) {
        std::cout << refused << std::endl;
        log().error("连接失败");
        // A second connection is a caller's mistake; anything else is a
        // failed connect, which the script learns of as a loss like any other.
        if (!socket && !bClose) {
            // Port 70000 on a fresh client ends here: the state becomes Closed and the next Tick
            // runs the loss callback. No socket was made, so StartConnection may be called again.
            log().errorFormat("Connect to {0}:{1} failed: {2}", {host, port, refused});
            socketState = ESocketState::GOSS_Closed;
        }
        return false;
    }
    try {
        socket = std::make_unique<TcpConnection>();
        // State, host_ and port_ are set before the first Post, because the lane may run
        // BeginConnect at once and reads them there.
        socketState = ESocketState::GOSS_Connecting;
        host_ = host;
        port_ = port;
        socket->Post([this] { BeginConnect(); });
        workersStarted_ = true;
        socket->Post([this] { SendPass(); });
        ArmFirstReceive();
        return true;
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        log().error("连接失败");
        log().errorFormat("Connect to {0}:{1} failed: {2}", {host, port, e.what()});
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return false;
    }
}

bool AsynchronousClient::CallMethod(const RPCRequest& request) {
    try {
        std::lock_guard lock(requestMutex);
        toSendRequests.push_back(request);
        // Counted when queued, not when written, so a request that a close later drops has still
        // been counted as sent.
        NetStats::Current().Sent(NetProtocol::Tcp, request.Id);
        return true;
    } catch (const std::exception& e) {
        log().errorFormat("CallMethod error:{0}", {e.what()});
        return false;
    }
}

void AsynchronousClient::AddResponseMsg(ResponseMsg msg) {
    std::lock_guard lock(responseMsgMutex);
    receivedResponseMsgs.push_back(std::move(msg));
}

void AsynchronousClient::RemoveResponseMsg(const ResponseMsg& msg) {
    std::lock_guard lock(responseMsgMutex);
    auto it = std::find(receivedResponseMsgs.begin(), receivedResponseMsgs.end(), msg);
    if (it != receivedResponseMsgs.end()) receivedResponseMsgs.erase(it);
}

// Leaves out requests that a send pass has already swapped into sendBatch_.
std::size_t AsynchronousClient::PendingRequestCount() const {
    std::lock_guard lock(requestMutex);
    return toSendRequests.size();
}

std::size_t AsynchronousClient::ReceivedResponseCount() const {
    // Both locks are held because DeliverReplies moves replies between the two lists under both;
    // with one lock, a moving reply could be missed or counted twice. With 2 in one list and 3 in
    // the other the result is 5.
    std::scoped_lock lock(responseMsgMutex, incomingMutex_);
    return receivedResponseMsgs.size() + incoming_.size();
}

std::optional<TcpSocketInfo> AsynchronousClient::MySocket() const {
    if (!socket) return std::nullopt;
    std::lock_guard lock(socketInfoMutex_);
    return socketInfo_;
}

void AsynchronousClient::Tick() {
    switch (socketState.load()) {
        case ESocketState::GOSS_Closed:
            // What arrived before the loss (a server's last word before it
            // hangs up) is delivered first; the loss is reported after it.
            DeliverReplies();
            // The state is read again because a reply callback may have closed the client, which
            // sets GOSS_None, and a requested close must not be reported.
            if (socketState.load() == ESocketState::GOSS_Closed) ReportLoss();
            break;
        case ESocketState::GOSS_Connected:
            DeliverReplies();
            break;
        default:
            break;
    }
}

void AsynchronousClient::ReportLoss() {
    log().info("Tick中检测到socketstate关闭");
    NetStats::Current().Failed(NetProtocol::Tcp);
    try {
        onUnaskedCloseFunc();
        socketState = ESocketState::GOSS_None;
    } catch (const std::exception& e) {
        log().error(e.what());  // stays closed: called again next tick
    }
}

void AsynchronousClient::DeliverReplies() {
    // Stays locked during the callbacks; the mutex is recursive so that they can call
    // AddResponseMsg or RemoveResponseMsg. The lane needs only incomingMutex_, which is released
    // before the first callback.
    std::lock_guard lock(responseMsgMutex);
    {
        std::lock_guard in(incomingMutex_);
        std::move(incoming_.begin(), incoming_.end(), std::back_inserter(receivedResponseMsgs));
        incoming_.clear();
    }
    // The count is read again before each reply: a script may add or remove
    // replies, or close the client, from inside the call.
    for (std::size_t i = 0; i < receivedResponseMsgs.size(); ++i) {
        // Moved into a local, since a callback that adds, removes or closes can reallocate or
        // clear the vector while msg.result is still in use.
        ResponseMsg msg = std::move(receivedResponseMsgs[i]);
        std::optional<std::int32_t> id = msg.IdAsInt32();
        if (!id) {
            log().errorFormat("response id is not a 32-bit integer:{0},result:{1}",
                              {msg.id.value_or(""), msg.result.value_or("")});
            continue;
        }
        // The cast keeps the bits, so an id of -1 reaches the statistics and the script as
        // 4294967295.
        NetStats::Current().Replied(NetProtocol::Tcp, static_cast<std::uint32_t>(*id));
        try {
            onSocketCallFunc(static_cast<std::uint32_t>(*id), msg.result);
        } catch (const std::exception& e) {
            // Caught for each reply, so one failing callback does not keep the rest from being
            // delivered.
            log().errorFormat("response error:{0},result:{1}", {e.what(), msg.result.value_or("")});
        }
    }
    receivedResponseMsgs.clear();
}

void AsynchronousClient::CloseConnection() {
    log().debug("设置Socket关闭");
    HandleCloseConnection();
}

void AsynchronousClient::HandleCloseConnection() {
    if (!socket) {
        log().error("HandleCloseConnection fail 1.0");
        engine::Debug::Log("HandleCloseConnection fail");
        return;
    }
    log().info("[cs]CloseConnection 1.0");
    {
        // Setting the state and bClose under stateMutex_ is one step for SetStateUnlessClosing: a
        // completion's change lands before it and is overwritten, or comes after it and is
        // ignored.
        std::lock_guard lock(stateMutex_);
        socketState = ESocketState::GOSS_None;  // a requested close is no loss
        RaiseStop();
    }
    StopWorkerThread();
    {
        std::lock_guard lock(requestMutex);
        toSendRequests.clear();
    }
    {
        std::lock_guard lock(responseMsgMutex);
        receivedResponseMsgs.clear();
        std::lock_guard in(incomingMutex_);
        incoming_.clear();
    }
    log().info("[cs]try this.socket.Close();");
    CloseSocket();
    socket->Stop();
    socket.reset();
}

void AsynchronousClient::CloseSocket() {
    std::string failure;
    // Runs on the lane so that no completion handler uses the socket at the same time. Waiting for
    // it also keeps the captured reference to failure valid.
    socket->RunAndWait([&] {
        try {
            // Shutting down a socket that never connected would throw and skip the close, hence
            // the test.
            if (connected_) socket->socket().shutdown(asio::ip::tcp::socket::shutdown_both);
            socket->resolver().cancel();
            socket->deadline().cancel();
            socket->socket().close();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        connected_ = false;
    });
    if (failure.empty())
        log().debug("[cs]socket closed");
    else
        log().errorFormat("Exception caught when close connection:{0}", {failure});
    std::lock_guard lock(socketInfoMutex_);
    socketInfo_.Connected = false;
}

// The close of a client dropped without one: the same teardown, silent.
void AsynchronousClient::Shutdown() {
    {
        std::lock_guard lock(stateMutex_);
        RaiseStop();
    }
    StopWorkerThread();
    // Abort runs on the lane like the other socket work, and the wait ends before Stop and reset
    // take away the object it uses.
    socket->RunAndWait([this] { socket->Abort(); });
    socket->Stop();
    socket.reset();
}

void AsynchronousClient::StopWorkerThread() {
    // At exit the shared service stops with the lane's work still queued.
    if (!workersStarted_ || IoService::Stopped()) return;
    workerThreadSendDone.Wait();
    workerThreadReceiveDone.Wait();
}

// The send passes end at once: the cadence's wait and a write still under
// way are not waited for (the close cancels them).
void AsynchronousClient::RaiseStop() {
    // Set before the Post, so that a send pass running in between sees the flag and does not
    // schedule another one.
    bClose = true;
    if (socket && workersStarted_) socket->Post([this] { EndSending(); });
}

void AsynchronousClient::SetStateUnlessClosing(ESocketState state) {
    std::lock_guard lock(stateMutex_);
    if (!bClose) socketState = state;
}

std::optional<std::string> AsynchronousClient::Remainder() const {
    std::lock_guard lock(remainderMutex_);
    // Absent means nothing was received yet; an empty string means that data came and no
    // incomplete frame is left.
    if (!received_) return std::nullopt;
    return std::string(pending_.data(), pendingLen_);
}

void AsynchronousClient::MarkActive() {
    std::lock_guard lock(activeMutex);
    lastActive = this;
}

std::optional<std::string> AsynchronousClient::GetBeforeBuffStr() {
    std::lock_guard lock(activeMutex);
    return lastActive ? lastActive->Remainder() : orphanRemainder;
}

void AsynchronousClient::SetBeforeBuffStr(std::optional<std::string> value) {
    std::lock_guard lock(activeMutex);
    if (!lastActive) {
        orphanRemainder = std::move(value);
        return;
    }
    AsynchronousClient& c = *lastActive;
    std::lock_guard remainder(c.remainderMutex_);
    // A value of "abc" gives pendingLen_ 3 in a buffer of at least 3 + kPadding bytes, so the
    // decoder may read past the text. An absent value gives length 0 and makes the connection look
    // as if it had received nothing. The buffer grows but never shrinks here.
    c.received_ = value.has_value();
    c.pendingLen_ = value ? value->size() : 0;
    if (c.pending_.size() < c.pendingLen_ + ReplyDecoder::kPadding)
        c.pending_.resize(c.pendingLen_ + ReplyDecoder::kPadding);
    if (value) value->copy(c.pending_.data(), value->size());
}

}  // namespace ZebFramework
