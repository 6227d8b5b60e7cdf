#pragma once
// AsynchronousClient: one TCP connection to a game server carrying JSON-RPC
// requests and framed replies.
//
// Threads: the main thread makes every script-facing call and runs Tick.
// Everything else runs on the connection's lane of the process's shared I/O
// service (net/IoService.h), one handler at a time: the connect, the send
// passes that write the queued requests every 50 ms (the "send worker"), the
// first receive (the "receive worker") and the receive and send completions
// (cutting and decoding frames there). A connection owns no thread. Replies
// reach the main thread only through the reply queue that Tick drains.
//
// A client serves one connection: after a close, make a new one.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ESocketState.h"
#include "net/ManualResetEvent.h"
#include "net/NetConditioner.h"
#include "net/RPCRequest.h"
#include "net/ReplyDecoder.h"
#include "net/ResponseMsg.h"
#include "net/ScriptCallback.h"

namespace ZebFramework {

class AsynchronousClient;
class TcpConnection;

// (id, result): result absent for a null or missing "result".
using ReplyCallback = ScriptCallback<std::uint32_t, const std::optional<std::string>&>;
using CloseCallback = ScriptCallback<>;
using ExceptionCallback = ScriptCallback<const std::string&>;

// State of the outstanding receive of one connection, reused for each one.
class StateObject {
  public:
    static constexpr std::size_t BufferSize = 8192;
    explicit StateObject(AsynchronousClient* client) : Client(client) {}

    // BufferSize bytes of data, then room the decoder may read past them.
    std::array<char, BufferSize + ReplyDecoder::kPadding> buffer{};
    AsynchronousClient* Client;
};

// What scripts see of the socket.
struct TcpSocketInfo {
    bool Connected = false;
    std::string RemoteEndPoint;  // "127.0.0.1:4000" once connected
};

class AsynchronousClient {
  public:
    AsynchronousClient();
    // Stops the threads of a connection that was never closed, quietly.
    ~AsynchronousClient();
    AsynchronousClient(const AsynchronousClient&) = delete;
    AsynchronousClient& operator=(const AsynchronousClient&) = delete;

    // Starts the workers and the connect to `host` (a name or a literal
    // IPv4 or IPv6 address) and `port`. The name is looked up on the I/O
    // thread, and the connect fails after connectTimeoutMs. A failed connect
    // (no such name, refused, timed out) is logged with its reason and
    // reported as a loss at the next tick. False, when the client already
    // had a connection (nothing else happens), or when the host is empty,
    // the port outside 1..65535 or the socket unusable (reported as a loss
    // too).
    bool StartConnection(const std::string& host, int port);
    // Queues the request whatever the state; false only if queueing failed.
    bool CallMethod(const RPCRequest& request);
    // Once per frame: reports a loss, or delivers the queued replies.
    void Tick();
    void CloseConnection();
    // The requested close: stops the workers, drops queued requests and
    // replies, closes the socket. Never reported as a loss.
    void HandleCloseConnection();

    void SetOnSocketCallFunc(ReplyCallback f) { onSocketCallFunc = std::move(f); }
    void SetSocketUnaskedCloseCallFunc(CloseCallback f) { onUnaskedCloseFunc = std::move(f); }
    void SetExceptionCallFunc(ExceptionCallback f) { onExceptionCallFunc = std::move(f); }
    void SetOnPushCallFunc(ReplyCallback f) { onPushCallFunc = std::move(f); }

    void AddResponseMsg(ResponseMsg msg);
    // Removes the first queued reply equal to msg.
    void RemoveResponseMsg(const ResponseMsg& msg);

    static std::string ReadGzip(std::string_view gzipstr, std::string_view encoding) {
        return ReplyDecoder::ReadGzip(gzipstr, encoding);
    }

    bool IsClosed() const { return bClose.load(); }
    // Nothing before StartConnection made the socket and after the close.
    std::optional<TcpSocketInfo> MySocket() const;
    ESocketState SocketState() const { return socketState.load(); }
    void SetSocketState(ESocketState state) { socketState.store(state); }

    void WorkerThreadSendDone() { workerThreadSendDone.Set(); }
    void WorkerThreadReceiveDone() { workerThreadReceiveDone.Set(); }
    // Waits for both workers (one never started counts as finished).
    void StopWorkerThread();

    // The simulated network of this connection (docs/network-conditioner.md);
    // it starts with the process's default profile.
    NetConditioner& Net() { return *net_; }
    const NetConditioner& Net() const { return *net_; }

    std::size_t PendingRequestCount() const;
    std::size_t ReceivedResponseCount() const;

    // Characters of the length header of each frame, for every client.
    static std::atomic<std::int32_t> responseHeaderLen;
    // How long a connect (lookup included) may take, for every client.
    static std::atomic<std::int64_t> connectTimeoutMs;
    // The largest body a frame header may announce and the largest JSON text
    // a body may inflate to (bytes), for every client: a reply beyond either
    // is a malformed frame, which closes the connection.
    static std::atomic<std::int64_t> maxFrameLength;
    static std::atomic<std::int64_t> maxInflatedSize;
    // The undecoded remainder (an incomplete frame). Each connection keeps
    // its own; the class-wide value that scripts know reads the remainder of
    // the connection that received last (absent before any received), and
    // writing it replaces that connection's remainder.
    static std::optional<std::string> GetBeforeBuffStr();
    static void SetBeforeBuffStr(std::optional<std::string> value);
    // This connection's remainder; absent before its first receive.
    std::optional<std::string> Remainder() const;

  private:
    // The send worker, on the lane: a pass, then the next one a cadence later.
    void ScheduleSendPass(std::chrono::milliseconds after);
    void SendPass();
    void SendNext();
    // True when the request is done with (written later or failed), false
    // while its write is under way.
    bool SendText(std::string text);
    void EndSending();
    void QueueHeldWrite(std::shared_ptr<std::string> bytes);
    void WriteHeld();
    // The receive worker: hands the first receive to the lane.
    void ArmFirstReceive();
    void ArmReceive();
    void IssueReceive();
    void BeginConnect();
    void OnConnected(const std::error_code& ec);
    void ConnectFailed(const std::string& reason);
    void OnReceive(const std::error_code& ec, std::size_t n);
    // Handles one receive's outcome; false when the connection ended.
    bool Received(const std::error_code& ec, const char* chunk, std::size_t n);
    // `chunk` has ReplyDecoder::kPadding readable bytes behind its n.
    bool ConsumeChunk(const char* chunk, std::size_t n, std::string& error);
    void KeepPending(const char* data, std::size_t size, bool append);
    void DropPending(std::size_t consumed);
    void StoreReplies(std::vector<ResponseMsg>& replies);
    void DeliverReplies();
    void ReportLoss();
    void CloseSocket();
    void Shutdown();
    // A state change made by a completion, unless a close was requested.
    void SetStateUnlessClosing(ESocketState state);
    // Sets the stop flag so that no waiting worker misses it.
    void RaiseStop();
    void MarkActive();

    std::unique_ptr<NetConditioner> net_ = std::make_unique<NetConditioner>();
    std::unique_ptr<TcpConnection> socket;  // present from StartConnection to the close
    std::atomic<ESocketState> socketState{ESocketState::GOSS_None};
    std::atomic<bool> bClose{false};
    std::mutex stateMutex_;  // pairs a close with completions' state changes

    std::vector<RPCRequest> toSendRequests;
    mutable std::recursive_mutex requestMutex;
    std::vector<ResponseMsg> receivedResponseMsgs;
    mutable std::recursive_mutex responseMsgMutex;
    // Replies decoded on the completion thread wait here until Tick takes
    // them, so that thread never waits for the main thread's delivery.
    std::vector<ResponseMsg> incoming_;
    mutable std::mutex incomingMutex_;

    // Set when the send passes have ended and when the first receive was
    // handed to the lane; a worker never started counts as finished.
    ManualResetEvent workerThreadSendDone, workerThreadReceiveDone;
    bool workersStarted_ = false;  // main thread
    // The pass under way, on the lane: each request is written once the
    // write before it has completed.
    std::vector<RPCRequest> sendBatch_;
    std::size_t sendNext_ = 0;
    // The conditioner's writes due, the first one under way (on the lane).
    std::deque<std::shared_ptr<std::string>> heldWrites_;

    // Completion-thread state.
    bool connectFinished_ = false, connected_ = false, receiveArmed_ = false, timedOut_ = false;
    std::string host_;  // what StartConnection was given, for the log
    int port_ = 0;
    std::unique_ptr<StateObject> stateObject_;
    ReplyDecoder decoder_;
    std::vector<ResponseMsg> decoded_;
    // The remainder of this connection: pendingLen_ bytes at the front of a
    // buffer that keeps decoder padding behind them.
    std::vector<char> pending_;
    std::size_t pendingLen_ = 0;
    bool received_ = false;
    mutable std::mutex remainderMutex_;
    TcpSocketInfo socketInfo_;  // what MySocket shows, kept by the completion thread
    mutable std::mutex socketInfoMutex_;

    ReplyCallback onSocketCallFunc;
    CloseCallback onUnaskedCloseFunc;
    ExceptionCallback onExceptionCallFunc;
    ReplyCallback onPushCallFunc;
};

}  // namespace ZebFramework
