// The worker and completion-thread side of AsynchronousClient: sending,
// connecting, receiving and cutting the reply stream.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/BuildConstants.h"
#include "core/TextFormat.h"
#include "log/Log.h"
#include "net/AsynchronousClient.h"
#include "net/TcpConnection.h"

namespace ZebFramework {
namespace {

constexpr auto kSendCadence = std::chrono::milliseconds(50);

Log& log() {
    return Log::Instance();
}

std::string EndPointText(const asio::ip::tcp::endpoint& endpoint) {
    std::ostringstream out;
    out << endpoint;
    return out.str();
}

}  // namespace

void AsynchronousClient::ScheduleSendPass(std::chrono::milliseconds after) {
    socket->sendTimer().expires_after(after);
    socket->sendTimer().async_wait(socket->lane().Wrap([this](const std::error_code& ec) {
        if (ec || bClose) return EndSending();
        SendPass();
    }));
}

void AsynchronousClient::EndSending() {
    socket->sendTimer().cancel();
    sendBatch_.clear();
    sendNext_ = 0;
    WorkerThreadSendDone();
}

// Takes the queue as a batch, so the main thread never waits on a slow
// socket to queue the next request; requests queued meanwhile go next pass.
void AsynchronousClient::SendPass() {
    if (bClose) return EndSending();
    // Requests wait while the connect is under way, and stay unsent when it
    // failed: a send on the unconnected socket would report the loss again.
    if (socketState.load() != ESocketState::GOSS_Connected) return ScheduleSendPass(kSendCadence);
    {
        std::lock_guard lock(requestMutex);
        sendBatch_.swap(toSendRequests);
    }
    sendNext_ = 0;
    SendNext();
}

// The requests of a pass in order, each once the one before has completed
// or failed; the next pass a cadence after the last.
void AsynchronousClient::SendNext() {
    for (;;) {
        if (bClose) return EndSending();
        if (sendNext_ == sendBatch_.size()) {
            sendBatch_.clear();
            return ScheduleSendPass(kSendCadence);
        }
        if (!SendText(sendBatch_[sendNext_++].Envelope())) return;  // its completion goes on
    }
}

bool AsynchronousClient::SendText(std::string text) {
    if (!connected_) {
        log().error(std::error_code(asio::error::not_connected).message());
        log().debug("设置Socket关闭 when send");
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return true;
    }
    // The bytes stay alive until the write completes.
    auto bytes = std::make_shared<std::string>(std::move(text));
    if (net_->Active()) {
        // Held back by the conditioner: the pass goes on at once, and the
        // write happens in order at its moment.
        auto at = net_->Stream(NetConditioner::Direction::Up, bytes->size(), NetConditioner::Clock::now());
        socket->delays().Push(at, [this, bytes] { QueueHeldWrite(bytes); });
        return true;
    }
    asio::async_write(socket->socket(), asio::buffer(*bytes),
                      socket->lane().Wrap([this, bytes](const std::error_code& ec, std::size_t) {
                          if (ec && !bClose) std::cout << ec.message() << std::endl;
                          SendNext();
                      }));
    return false;
}

// The conditioner's writes, each at its moment, one at a time and in order;
// asynchronous, so a full socket never holds up the shared I/O thread.
void AsynchronousClient::QueueHeldWrite(std::shared_ptr<std::string> bytes) {
    if (!connected_ || bClose) return;
    heldWrites_.push_back(std::move(bytes));
    if (heldWrites_.size() == 1) WriteHeld();
}

void AsynchronousClient::WriteHeld() {
    asio::async_write(socket->socket(), asio::buffer(*heldWrites_.front()),
                      socket->lane().Wrap([this](const std::error_code& ec, std::size_t) {
                          if (ec && !bClose) std::cout << ec.message() << std::endl;
                          heldWrites_.pop_front();
                          if (ec || !connected_ || bClose)
                              heldWrites_.clear();
                          else if (!heldWrites_.empty())
                              WriteHeld();
                      }));
}

void AsynchronousClient::ArmFirstReceive() {
    try {
        socket->Post([this] { ArmReceive(); });
    } catch (const std::exception& e) {
        log().error(e.what());
        log().debug("设置Socket关闭when Receive");
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
    }
    WorkerThreadReceiveDone();
}

// The first receive waits for the connect: issued before it, a receive
// would end the loop, and what the server sends first would be lost.
void AsynchronousClient::ArmReceive() {
    if (bClose) return;
    if (!connectFinished_) {
        receiveArmed_ = true;
        return;
    }
    if (connected_) IssueReceive();  // a failed connect was reported already
}

// Completion thread: the lookup, then the connect to each address found in
// turn, both under one deadline.
void AsynchronousClient::BeginConnect() {
    if (bClose) return;
    socket->deadline().expires_after(std::chrono::milliseconds(connectTimeoutMs.load()));
    socket->deadline().async_wait(socket->lane().Wrap([this](const std::error_code& ec) {
        if (ec || connectFinished_) return;
        timedOut_ = true;
        socket->Abort();  // the pending lookup or connect completes as aborted
    }));
    socket->resolver().async_resolve(
        host_, std::to_string(port_), asio::ip::resolver_base::numeric_service,
        socket->lane().Wrap([this](const std::error_code& ec, asio::ip::tcp::resolver::results_type results) {
            if (bClose) return;
            if (ec)
                return ConnectFailed(timedOut_ ? "timed out" : "cannot resolve the host: " + ec.message());
            asio::async_connect(
                socket->socket(), results,
                socket->lane().Wrap(
                    [this](const std::error_code& e, const asio::ip::tcp::endpoint&) { OnConnected(e); }));
        }));
}

void AsynchronousClient::ConnectFailed(const std::string& reason) {
    connectFinished_ = true;
    socket->deadline().cancel();
    log().debug("not connected");
    std::string why = reason;
    if (timedOut_) why = TextFormat::Format("timed out after {0} ms", {connectTimeoutMs.load()});
    log().errorFormat("Connect to {0}:{1} failed: {2}", {host_, port_, why});
    SetStateUnlessClosing(ESocketState::GOSS_Closed);
}

void AsynchronousClient::OnConnected(const std::error_code& ec) {
    log().debug("ConnectCallback");
    if (bClose) {
        connectFinished_ = true;
        return;
    }
    if (ec) return ConnectFailed(ec.message());
    connectFinished_ = true;
    socket->deadline().cancel();
    try {
        socket->SetNoDelay();
        std::string remote = EndPointText(socket->socket().remote_endpoint());
        std::cout << TextFormat::Format("Socket connected to {0}", {remote}) << std::endl;
        connected_ = true;
        {
            std::lock_guard lock(socketInfoMutex_);
            socketInfo_ = {true, remote};
        }
        SetStateUnlessClosing(ESocketState::GOSS_Connected);
        log().info("连接成功");
    } catch (const std::exception& e) {
        log().error(e.what());
        log().info("连接失败");
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return;
    }
    if (receiveArmed_) IssueReceive();
}

void AsynchronousClient::IssueReceive() {
    if (!stateObject_) stateObject_ = std::make_unique<StateObject>(this);
    socket->socket().async_read_some(
        asio::buffer(stateObject_->buffer.data(), StateObject::BufferSize),
        socket->lane().Wrap([this](const std::error_code& ec, std::size_t n) { OnReceive(ec, n); }));
}

void AsynchronousClient::OnReceive(const std::error_code& ec, std::size_t n) {
    if (bClose || socketState.load() != ESocketState::GOSS_Connected) return;
    if (ec == asio::error::operation_aborted) return;
    if (net_->Active()) {
        // The chunk (or the end of the stream) reaches the decoder at the
        // conditioner's moment; the socket is read on meanwhile.
        auto copy = std::make_shared<std::string>(stateObject_->buffer.data(), n);
        copy->resize(n + ReplyDecoder::kPadding);
        auto at = net_->Stream(NetConditioner::Direction::Down, n, NetConditioner::Clock::now());
        socket->delays().Push(at, [this, ec, copy, n] { Received(ec, copy->data(), n); });
        if (!ec) IssueReceive();
        return;
    }
    if (Received(ec, stateObject_->buffer.data(), n)) IssueReceive();
}

bool AsynchronousClient::Received(const std::error_code& ec, const char* chunk, std::size_t n) {
    if (bClose || socketState.load() != ESocketState::GOSS_Connected) return false;
    if (ec == asio::error::eof) {
        log().error("设置Socket关闭 when socket not connected");
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return false;
    }
    if (ec) {
        connected_ = false;
        if (ec == asio::error::connection_reset)
            log().debugFormat("caught exception   es.ErrorCode == 10054 catch  {0}", {ec.message()});
        else
            log().errorFormat("ReceiveCallback  SocketException catch  {0}", {ec.message()});
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return false;
    }
    std::string error;
    bool ok = false;
    try {
        ok = ConsumeChunk(chunk, n, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!ok) {
        log().error(error);
        SetStateUnlessClosing(ESocketState::GOSS_Closed);
        return false;
    }
    return true;
}

// Cuts the frames of one received chunk. With nothing carried over, the
// frames are decoded straight from the receive buffer and only an
// incomplete tail is kept; otherwise the chunk joins the remainder first.
bool AsynchronousClient::ConsumeChunk(const char* chunk, std::size_t n, std::string& error) {
    ReplyDecoder::Settings settings{responseHeaderLen.load(), ZebConst::GZipCompress,
                                    static_cast<std::size_t>(maxFrameLength.load()),
                                    static_cast<std::size_t>(maxInflatedSize.load())};
    decoded_.clear();
    DecodeResult result;
    {
        std::lock_guard lock(remainderMutex_);
        received_ = true;
        if (pendingLen_ == 0) {
            result = decoder_.Decode({chunk, n}, n + ReplyDecoder::kPadding, settings, decoded_);
            KeepPending(chunk + result.consumed, n - result.consumed, false);
        } else {
            KeepPending(chunk, n, true);
            result = decoder_.Decode({pending_.data(), pendingLen_}, pending_.size(), settings, decoded_);
            DropPending(result.consumed);
        }
    }
    MarkActive();
    StoreReplies(decoded_);
    if (result.ok()) return true;
    error = result.error;
    return false;
}

void AsynchronousClient::KeepPending(const char* data, std::size_t size, bool append) {
    std::size_t at = append ? pendingLen_ : 0;
    std::size_t need = at + size + ReplyDecoder::kPadding;
    if (pending_.size() < need) pending_.resize(std::max(need, pending_.size() * 2));
    std::memcpy(pending_.data() + at, data, size);
    pendingLen_ = at + size;
}

void AsynchronousClient::DropPending(std::size_t consumed) {
    if (consumed == 0) return;
    std::memmove(pending_.data(), pending_.data() + consumed, pendingLen_ - consumed);
    pendingLen_ -= consumed;
}

void AsynchronousClient::StoreReplies(std::vector<ResponseMsg>& replies) {
    if (replies.empty()) return;
    std::lock_guard lock(incomingMutex_);
    for (ResponseMsg& reply : replies) incoming_.push_back(std::move(reply));
    replies.clear();
}

}  // namespace ZebFramework
