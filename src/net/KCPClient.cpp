#include "net/KCPClient.h"
#include "net/NetStats.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/BuildConstants.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "core/TextFormat.h"
#include "log/Log.h"
#include "net/KcpUdpLink.h"
#include "net/NetworkManager.h"
#include "net/TextDecoding.h"
#include "net/kcp/Kcp.h"
#include "platform/core/Context.h"

namespace ZebFramework {

std::atomic<std::int32_t> KCPClient::responseHeaderLen{8};
std::atomic<std::int64_t> KCPClient::connectTimeoutMs{10000};
std::atomic<std::int64_t> KCPClient::maxFrameLength{ReplyDecoder::kDefaultMaxFrame};
std::atomic<std::int64_t> KCPClient::maxInflatedSize{ReplyDecoder::kDefaultMaxInflated};
std::atomic<bool> KCPClient::tickOnly{false};

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr int kWindow = 128;  // send and receive windows, in segments
// The least retransmission timeout: the tick, where fast mode's own floor is
// 30 ms. The timeout formula keeps it at or above srtt + one interval, so on
// a slow link this changes nothing; tickOnly restores fast mode's 30 ms.
constexpr std::uint32_t kMinRtoMs = 10;
constexpr std::uint32_t kFastModeMinRtoMs = 30;

// The session's clock. A monotonic one: a wall clock set back would push
// every retransmission timer into the future and stall the link.
std::uint32_t NowMs() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// One reply message cut into header and body. Lengths count characters
// (UTF-16 code units), as the servers count them.
struct ReplyCut {
    std::string_view body;
    std::int64_t messageLength = 0;
    std::int64_t framedLength = -1;  // header + announced body; -1 when the header is unreadable
};

// False with `error` when the message cannot be cut; the lengths are set
// as far as they could be read.
bool CutReply(std::string_view text, std::int32_t headerLen, ReplyCut& cut, std::string& error) {
    cut.messageLength = static_cast<std::int64_t>(TextDecoding::Utf16Length(text));
    if (headerLen <= 0) {
        error = TextFormat::Format("the reply header length {0} is not positive", {headerLen});
        return false;
    }
    std::size_t headerBytes = TextDecoding::Utf16Prefix(text, static_cast<std::size_t>(headerLen));
    if (headerBytes == TextDecoding::kShort || headerBytes == TextDecoding::kSplitsCharacter) {
        error = TextFormat::Format("the message of {0} characters has no header of {1}",
                                   {cut.messageLength, headerLen});
        return false;
    }
    std::optional<std::int32_t> length = ReplyDecoder::ParseLength(text.substr(0, headerBytes));
    if (!length) {
        error = "the reply header \"" + std::string(text.substr(0, headerBytes)) + "\" is not hexadecimal";
        return false;
    }
    cut.framedLength = std::int64_t{headerLen} + *length;
    if (*length < 0) {
        error = TextFormat::Format("the reply header announces a negative length {0}", {*length});
        return false;
    }
    std::string_view rest = text.substr(headerBytes);
    std::size_t bodyBytes = TextDecoding::Utf16Prefix(rest, static_cast<std::size_t>(*length));
    if (bodyBytes == TextDecoding::kShort || bodyBytes == TextDecoding::kSplitsCharacter) {
        error = TextFormat::Format("the reply body is shorter than the {0} characters its header announces",
                                   {*length});
        return false;
    }
    cut.body = rest.substr(0, bodyBytes);
    return true;
}

}  // namespace

std::shared_ptr<KCPClient> KCPClient::New(std::uint32_t conv) {
    auto* manager =
        AppFacade::Instance().GetManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    if (!manager) throw std::runtime_error("KCPClient: no \"NetworkManager\" is registered");
    std::shared_ptr<KCPClient> self(new KCPClient(conv));
    self->networkMgr = manager;
    manager->SetKCPClient(self);
    return self;
}

KCPClient::KCPClient(std::uint32_t conversation) : conv(conversation) {}

KCPClient::~KCPClient() {
    Release();
}

void KCPClient::Connect(const std::string& host, int port) {
    if (kcp) throw std::logic_error("KCPClient.Connect: the client is connected; call Close first");
    auto link = std::make_unique<KcpUdpLink>(host, port);
    link->SetConditioner(net_);
    auto session = std::make_unique<::kcp::Kcp>(
        conv, [this](std::span<const std::uint8_t> datagram) { Output(datagram, datagram.size()); });
    // Fast mode: nodelay, 10 ms ticks, fast resend after 2 skipping acks,
    // no congestion window; windows of 128 segments.
    session->SetNodelay(1, static_cast<int>(kTick.count()), 2, 1);
    session->SetWindowSize(kWindow, kWindow);
    session->SetMinRto(tickOnly.load() ? kFastModeMinRtoMs : kMinRtoMs);
    udpClient = std::move(link);
    kcp = std::move(session);
    stopping_ = false;
    asleep_ = false;
    host_ = host;
    port_ = port;
    heard_ = false;
    firstSendMs_ = -1;
    datagramsOut_ = 0;
    {
        std::lock_guard lock(failureMutex_);
        failure_.reset();
        failureReported_ = false;
    }
    timer_ = std::make_unique<asio::steady_timer>(udpClient->Lane().executor());
    udpClient->Start([this](std::span<const std::uint8_t> datagram) { Input(datagram); },
                     [this](const std::string& reason) { Fail(reason); });
    udpClient->Lane().Post([this] { TimerTick(); });
}

void KCPClient::SendMessage(const RPCRequest& request) {
    if (!kcp) return;
    std::string text = request.Envelope();
    int queued = 0;
    bool wake = false;
    {
        std::lock_guard lock(kcpMutex_);
        queued = kcp->Send(text);
        // Past the window the data waits for acks anyway, and they flush it.
        if (queued >= 0 && kcp->WaitSnd() <= kWindow && !tickOnly.load()) FlushNow();
        wake = TakeWake();  // what is in flight needs its resend timer
    }
    if (wake) udpClient->Lane().Post([this] { TimerTick(); });
    if (queued < 0) {
        Log::Instance().errorFormat("[kcp]SendMessage: a request of {0} bytes does not fit one KCP message",
                                    {text.size()});
        NetStats::Current().Failed(NetProtocol::Kcp);
        return;
    }
    NetStats::Current().Sent(NetProtocol::Kcp, request.Id);
    ++traffic_.messagesSent;
    traffic_.bytesSent += text.size();
}

void KCPClient::Output(std::span<const std::uint8_t> buffer, std::size_t avalidLength) {
    if (!udpClient) return;
    if (firstSendMs_.load() < 0) firstSendMs_ = NowMs();
    ++datagramsOut_;
    udpClient->Send(buffer.first(std::min(avalidLength, buffer.size())));
}

// Timer loop: UDP has no connect, so a server that never answers is one
// that is not there (a refused port only says so sooner).
void KCPClient::WatchConnect(std::uint32_t now) {
    const std::int64_t sent = firstSendMs_.load();
    if (heard_.load() || sent < 0) return;
    // Signed: the first send may come after `now` was read on this thread.
    const std::int64_t waited = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(sent));
    if (waited <= connectTimeoutMs.load()) return;
    if (udpClient && udpClient->ReceiveErrors() > 0)
        Fail(TextFormat::Format("refused: the port is unreachable (no answer within {0} ms)",
                                {connectTimeoutMs.load()}));
    else
        Fail(TextFormat::Format("timed out: no answer within {0} ms", {connectTimeoutMs.load()}));
}

void KCPClient::Fail(const std::string& reason) {
    std::lock_guard lock(failureMutex_);
    if (!failure_ && !failureReported_) failure_ = reason;
}

void KCPClient::ReportFailure() {
    std::string reason;
    {
        std::lock_guard lock(failureMutex_);
        if (!failure_ || failureReported_) return;
        reason = *failure_;
        failureReported_ = true;
    }
    Log::Instance().errorFormat("[kcp]Connect to {0}:{1} failed: {2}", {host_, port_, reason});
    NetStats::Current().Failed(NetProtocol::Kcp);
    if (!onFailureFunc.IsSet()) return;
    try {
        onFailureFunc(reason);
    } catch (const std::exception& e) {
        Log::Instance().errorFormat("[kcp]failure function error:{0}", {e.what()});
    }
}

void KCPClient::FlushNow() {
    // Update sets the clock the segments are stamped with (and flushes when
    // a tick is due); the Flush after it writes what is pending now.
    kcp->Update(NowMs());
    kcp->Flush();
}

void KCPClient::ScheduleTick(std::chrono::milliseconds after) {
    timer_->expires_after(after);
    timer_->async_wait(udpClient->Lane().Wrap([this](const std::error_code& ec) {
        if (!ec) TimerTick();
    }));
}

// A tick of an idle session writes nothing (Kcp::Idle), so the loop skips
// them: 1,000 idle clients would otherwise wake 100,000 times a second.
std::optional<std::chrono::milliseconds> KCPClient::IdleWait(std::uint32_t now) const {
    const std::int64_t sent = firstSendMs_.load();
    if (heard_.load() || sent < 0) return std::nullopt;
    const std::int64_t waited = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(sent));
    const std::int64_t left = connectTimeoutMs.load() - waited;
    if (left < 0) return std::nullopt;  // WatchConnect fails it on this pass
    // Capped, so a huge setting cannot overflow the timer; a pass re-arms it.
    return std::chrono::milliseconds(std::min<std::int64_t>(left + 1, 60000));
}

bool KCPClient::TakeWake() {
    if (!asleep_ || kcp->Idle()) return false;
    asleep_ = false;
    return true;
}

bool KCPClient::TimerAsleep() const {
    std::lock_guard lock(kcpMutex_);
    return asleep_;
}

void KCPClient::TimerTick() {
    if (stopping_.load()) return;
    ++timerPasses_;
    std::optional<std::chrono::milliseconds> wait = kTick;
    try {
        const std::uint32_t now = NowMs();
        {
            std::lock_guard lock(kcpMutex_);
            const bool ticks = tickOnly.load();
            kcp->SetMinRto(ticks ? kFastModeMinRtoMs : kMinRtoMs);
            kcp->Update(now);
            asleep_ = false;
            if (!ticks) {
                // Update flushes on the ticks only: a resend due between
                // two of them goes out now, not up to 10 ms late.
                if (kcp->Check(now) == now) kcp->Flush();
                if (kcp->Idle()) {
                    // Send, Input and Recv wake the loop when they leave work.
                    asleep_ = true;
                    wait = IdleWait(now);
                } else {
                    // Wake when the next resend is due rather than at the next tick.
                    wait = std::min(
                        std::chrono::milliseconds(std::max<std::uint32_t>(kcp->Check(now) - now, 1)), kTick);
                }
            }
        }
        WatchConnect(now);
    } catch (const std::exception&) {
        return;  // an error ends the loop, quietly
    }
    if (wait)
        ScheduleTick(*wait);
    else
        timer_->cancel();  // a tick armed before a wake would find nothing to do
}

void KCPClient::Input(std::span<const std::uint8_t> datagram) {
    heard_ = true;  // the connected socket only takes the server's datagrams
    // Datagrams the session refuses (another conversation, garbage) leave it untouched.
    bool wake = false;
    {
        std::lock_guard lock(kcpMutex_);
        if (tickOnly.load()) {
            kcp->Input(datagram);
        } else {
            // The clock first: acks are timed against the session's clock, and one
            // left at the last tick would make the round-trip samples up to 10 ms
            // short and spread (the timeout grows with the spread).
            kcp->Update(NowMs());
            kcp->Input(datagram);
            // Segments applied before a refused one still want their acks.
            kcp->Flush();
        }
        wake = TakeWake();  // e.g. the peer's window closed: it wants probes
    }
    if (wake) TimerTick();  // on the lane already
}

void KCPClient::Update() {
    if (kcp) ReportFailure();
    std::size_t size = 0;
    // kcp is tested each turn: the script may close the client from its reply function.
    while (kcp && TakeMessage(message_, size)) {
        ++traffic_.messagesReceived;
        traffic_.bytesReceived += size;
        std::string_view bytes(message_.data(), size);
        bool delivered = false;
        if (TextDecoding::IsValidUtf8(bytes)) {
            delivered = Deliver(bytes, message_.size());
        } else {
            std::string text = TextDecoding::SanitizeUtf8(bytes);
            std::size_t length = text.size();
            text.resize(length + ReplyDecoder::kPadding);
            delivered = Deliver(std::string_view(text.data(), length), text.size());
        }
        if (!delivered) return;  // the rest wait for the next frame
    }
}

bool KCPClient::TakeMessage(std::string& message, std::size_t& size) {
    bool wake = false;
    {
        std::lock_guard lock(kcpMutex_);
        int n = kcp->PeekSize();
        if (n < 0) return false;
        size = static_cast<std::size_t>(n);
        if (message.size() < size + ReplyDecoder::kPadding) message.resize(size + ReplyDecoder::kPadding);
        kcp->Recv(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(message.data()), size));
        // Emptying a full receive queue leaves a window report to send.
        wake = TakeWake();
    }
    if (wake) udpClient->Lane().Post([this] { TimerTick(); });
    return true;
}

// Nothing reads `message` once the script runs: a script that calls
// Update() from its reply function reuses the buffer.
bool KCPClient::Deliver(std::string_view message, std::size_t readable) {
    Log& log = Log::Instance();
    ReplyCut cut;
    std::string error;
    bool ok = CutReply(message, responseHeaderLen.load(), cut, error);
    if (cut.framedLength >= 0 && cut.framedLength != cut.messageLength)
        log.errorFormat("[kcp]包的大小异常：{0}!={1}", {cut.messageLength, cut.framedLength});
    const std::int64_t maxFrame = maxFrameLength.load();
    if (ok && cut.framedLength - responseHeaderLen.load() > maxFrame) {
        error = TextFormat::Format("the reply length {0} exceeds the limit of {1}",
                                   {cut.framedLength - responseHeaderLen.load(), maxFrame});
        ok = false;
    }
    std::optional<ResponseMsg> reply;
    if (ok) {
        std::size_t offset = static_cast<std::size_t>(cut.body.data() - message.data());
        ReplyDecoder::Settings settings;
        settings.gzip = ZebConst::GZipCompress;
        settings.maxInflated = static_cast<std::size_t>(maxInflatedSize.load());
        ok = decoder_.DecodeBody(cut.body, readable - offset, settings, reply, error);
    }
    if (!ok) {
        log.errorFormat("[kcp]reply dropped:{0}", {error});
        return false;
    }
    if (!reply) {
        log.error("[kcp]无法将回包json格式化：" + std::string(message));
        return true;
    }
    if (!reply->IdAsInt32()) {
        log.errorFormat("[kcp]response id is not a 32-bit integer:{0},result:{1}",
                        {reply->id.value_or(""), reply->result.value_or("")});
        return false;
    }
    CallScript(*reply);
    return true;
}

void KCPClient::CallScript(const ResponseMsg& reply) {
    NetStats::Current().Replied(NetProtocol::Kcp, static_cast<std::uint32_t>(*reply.IdAsInt32()));
    try {
        onSocketFunc(static_cast<std::uint32_t>(*reply.IdAsInt32()), reply.result);
    } catch (const std::exception& e) {
        Log::Instance().errorFormat("[kcp]response error:{0},result:{1}",
                                    {e.what(), reply.result.value_or("")});
    }
}

void KCPClient::Close() {
    if (!kcp) {
        Log::Instance().info("[kcp]CloseSocket Fail");
        return;
    }
    Log::Instance().info("[kcp]CloseSocket");
    Release();
    Log::Instance().info("[kcp]KCPClient closed");
}

void KCPClient::StopLoops() {
    stopping_ = true;
    if (!udpClient) return;
    udpClient->Lane().RunAndWait([this] {
        if (timer_) timer_->cancel();
    });
    udpClient->Stop();  // waits for the lane's last handler, the timer's included
}

void KCPClient::Release() {
    StopLoops();
    {
        std::lock_guard lock(kcpMutex_);
        kcp.reset();
    }
    if (udpClient) {
        udpClient->Close();
        timer_.reset();
        udpClient.reset();
    }
}

std::size_t KCPClient::WaitingSegments() const {
    if (!kcp) return 0;
    std::lock_guard lock(kcpMutex_);
    return kcp->GetStats().rcvQueue;
}

unsigned short KCPClient::LocalPort() const {
    return udpClient ? udpClient->LocalEndpoint().port() : 0;
}

}  // namespace ZebFramework
