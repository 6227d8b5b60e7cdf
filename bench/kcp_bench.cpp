// KCP request/reply round trips over 127.0.0.1: KCPClient against
// zeb-server --kcp through the lossy relay, loss applied in both directions.
// One benchmark per loss level (0, 10, 30 %) and requests in flight (1, 16);
// one iteration is one completed round trip. The client's Update() is polled
// continuously, so the times leave out the wait for a game frame. Counters:
//   round_trips_per_s     completed request/reply pairs per second
//   rtt_p50_ms, rtt_p99_ms  SendMessage to the reply function
//   wire_bytes_per_byte   UDP payload bytes both ends sent (data, resends,
//                         acks, KCP headers) per message byte delivered
//   udp_round_trips_per_s the baseline: the same exchange as bare datagrams
//                         through a relay without loss, same requests in
//                         flight, measured in the same run (the link's floor)
//   ratio_vs_udp          round_trips_per_s / udp_round_trips_per_s
//   rtt_p50_ms_vs_udp     rtt_p50_ms minus the bare datagrams' p50 (ms)
//   rtt_p99_ms_vs_loss0   rtt_p99_ms minus that of 0 % loss, same requests
//                         in flight, measured earlier in the run (ms)
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <poll.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Facade.h"
#include "core/Names.h"
#include "net/KCPClient.h"
#include "net/NetworkManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/system/Application.h"
#include "support/LossyRelay.h"
#include "support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;
using ZebFramework::KCPClient;
using ZebFramework::RPCRequest;

constexpr std::size_t kWarmup = 20;
// A movement update, the kind of traffic that goes over KCP.
const std::string kParams = R"({"x":12.5,"y":-3.25,"action":"move","seq":1})";

std::string ServerPath() {
    if (const char* path = std::getenv("ZEB_SERVER")) return path;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);  // build/bench/kcp_bench
    return (self.parent_path().parent_path() / "bin" / "zeb-server").string();
}

// A NetworkManager on "GameManager", as the client needs one to register with.
ScriptKit::NetworkManager& Manager() {
    static ScriptKit::NetworkManager* manager = [] {
        engine::ApplicationSettings settings;
        settings.persistentDataPath = (fs::temp_directory_path() / "zeb-kcp-bench").string();
        fs::create_directories(settings.persistentDataPath);
        engine::Application::Configure(settings);
        engine::World::Instance().Reset();
        engine::GameObject::Create("GameManager");
        AppFacade::Instance().AddManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
        return AppFacade::Instance().GetManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    }();
    return *manager;
}

unsigned short ServerPort() {
    static zeb::test::ServerProcess server(ServerPath(), {"--kcp", "0"});
    static unsigned short port = static_cast<unsigned short>(server.WaitReady("kcp"));
    return port;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::size_t rank = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

bool Readable(udp::socket& socket, int timeoutMs) {
    pollfd fd{socket.native_handle(), POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0;
}

struct UdpFloor {
    double perSecond = 0;
    double p50Ms = 0;
};

// Bare datagrams of `bytes` bytes echoed back through a relay without loss,
// `inflight` outstanding, for half a second.
UdpFloor MeasureUdpRoundTrips(std::size_t inflight, std::size_t bytes) {
    asio::io_context io;
    udp::socket echo(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    const udp::endpoint echoEndpoint = echo.local_endpoint();  // read before the thread owns the socket
    std::thread echoer([&echo] {
        std::vector<char> buffer(65536);
        udp::endpoint from;
        std::error_code ec;
        // An empty datagram is the signal to stop.
        while (std::size_t n = echo.receive_from(asio::buffer(buffer), from, 0, ec)) {
            if (ec) break;
            echo.send_to(asio::buffer(buffer.data(), n), from, 0, ec);
        }
    });
    zebtest::LossyRelay relay(echoEndpoint);
    relay.Start();
    udp::socket client(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    client.connect(relay.Endpoint());
    const std::string payload(bytes, 'x');
    std::vector<char> buffer(65536);
    // Send times in order; echoes come back in order on the loopback.
    std::deque<Clock::time_point> sent;
    std::vector<double> rttMs;
    for (std::size_t i = 0; i < inflight; ++i) {
        sent.push_back(Clock::now());
        client.send(asio::buffer(payload));
    }
    std::size_t done = 0;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
        if (Readable(client, 1000)) {
            client.receive(asio::buffer(buffer));
            rttMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent.front()).count());
            ++done;
        }  // else lost on the loopback: send another in its place
        sent.pop_front();
        sent.push_back(Clock::now());
        client.send(asio::buffer(payload));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.send_to(asio::buffer(payload.data(), 0), echoEndpoint);
    echoer.join();
    return {static_cast<double>(done) / seconds, Percentile(rttMs, 0.50)};
}

UdpFloor UdpBaseline(std::size_t inflight, std::size_t bytes) {
    static std::map<std::size_t, UdpFloor> measured;
    auto found = measured.find(inflight);
    if (found == measured.end())
        found = measured.emplace(inflight, MeasureUdpRoundTrips(inflight, bytes)).first;
    return found->second;
}

// One client through one relay, keeping `inflight` echo requests outstanding.
class RoundTrips {
  public:
    RoundTrips(double loss, std::size_t inflight, std::uint32_t conv)
        : relay_(udp::endpoint(asio::ip::address_v4::loopback(), ServerPort()), {.drop = loss}, 42),
          client_(KCPClient::New(conv)) {
        relay_.Start();
        client_->SetOnSocketCallFunc(ZebFramework::ReplyCallback(
            [this](std::uint32_t id, const std::optional<std::string>&) { OnReply(id); }));
        client_->Connect("127.0.0.1", relay_.Port());
        for (std::size_t i = 0; i < inflight; ++i) Send();
    }
    ~RoundTrips() {
        Manager().SetKCPClient(nullptr);
        client_.reset();  // stops the loops quietly
    }

    // Polls the client until `n` round trips have completed; false after 30 s.
    bool AwaitCompleted(std::size_t n) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        while (completed_ < n) {
            Manager().Update();
            if (Clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::size_t Completed() const { return completed_; }
    // Round-trip times are kept from now on.
    void StartRecording() { recording_ = true; }
    const std::vector<double>& RttMs() const { return rttMs_; }
    const zebtest::LossyRelay& Relay() const { return relay_; }
    const KCPClient& Client() const { return *client_; }

  private:
    void Send() {
        sentAt_.push_back(Clock::now());
        client_->SendMessage(
            RPCRequest(static_cast<std::uint32_t>(sentAt_.size()), "ClientRPC.Echo", kParams));
    }
    void OnReply(std::uint32_t id) {
        if (id == 0 || id > sentAt_.size()) return;  // not one of ours
        if (recording_)
            rttMs_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt_[id - 1]).count());
        ++completed_;
        Send();
    }

    zebtest::LossyRelay relay_;
    std::shared_ptr<KCPClient> client_;
    std::vector<Clock::time_point> sentAt_;  // by id - 1
    std::vector<double> rttMs_;
    std::size_t completed_ = 0;
    bool recording_ = false;
};

std::uint64_t WireBytes(const zebtest::LossyRelay& relay) {
    using Direction = zebtest::LossyRelay::Direction;
    return relay.Stats(Direction::kToTarget).receivedBytes + relay.Stats(Direction::kToClient).receivedBytes;
}

void BM_KcpRoundTrips(benchmark::State& state, double loss, std::size_t inflight) {
    static std::uint32_t conv = 1;
    Manager();
    if (ServerPort() == 0) {
        state.SkipWithError(("zeb-server did not start: " + ServerPath()).c_str());
        return;
    }
    RoundTrips trips(loss, inflight, conv++);
    if (!trips.AwaitCompleted(kWarmup)) {
        state.SkipWithError("no replies during the warm-up");
        return;
    }
    trips.StartRecording();
    const std::uint64_t wireBefore = WireBytes(trips.Relay());
    const ZebFramework::KcpTraffic trafficBefore = trips.Client().Traffic();
    const Clock::time_point start = Clock::now();
    // One iteration per reply: a frame may deliver several at once.
    std::size_t counted = trips.Completed();
    for (auto _ : state) {
        if (counted == trips.Completed() && !trips.AwaitCompleted(counted + 1)) {
            state.SkipWithError("a reply did not come within 30 s");
            return;
        }
        ++counted;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const ZebFramework::KcpTraffic& traffic = trips.Client().Traffic();
    const double delivered = static_cast<double>(traffic.bytesSent - trafficBefore.bytesSent +
                                                 traffic.bytesReceived - trafficBefore.bytesReceived);
    const double perSecond = static_cast<double>(state.iterations()) / seconds;
    const UdpFloor udp = UdpBaseline(inflight, RPCRequest(1000, "ClientRPC.Echo", kParams).Envelope().size());
    const double p50 = Percentile(trips.RttMs(), 0.50);
    const double p99 = Percentile(trips.RttMs(), 0.99);
    static std::map<std::size_t, double> p99WithoutLoss;  // the 0 % runs come first
    if (loss == 0) p99WithoutLoss[inflight] = p99;
    state.counters["round_trips_per_s"] = perSecond;
    state.counters["rtt_p50_ms"] = p50;
    state.counters["rtt_p99_ms"] = p99;
    state.counters["rtt_p50_ms_vs_udp"] = p50 - udp.p50Ms;
    if (loss > 0 && p99WithoutLoss.count(inflight))
        state.counters["rtt_p99_ms_vs_loss0"] = p99 - p99WithoutLoss[inflight];
    state.counters["wire_bytes_per_byte"] =
        static_cast<double>(WireBytes(trips.Relay()) - wireBefore) / delivered;
    state.counters["udp_round_trips_per_s"] = udp.perSecond;
    state.counters["ratio_vs_udp"] = perSecond / udp.perSecond;
}

}  // namespace

int main(int argc, char** argv) {
    for (double loss : {0.0, 0.1, 0.3}) {
        for (std::size_t inflight : {std::size_t{1}, std::size_t{16}}) {
            std::string name = "KcpRoundTrips/loss:" + std::to_string(static_cast<int>(loss * 100)) +
                               "%/inflight:" + std::to_string(inflight);
            benchmark::RegisterBenchmark(name.c_str(), BM_KcpRoundTrips, loss, inflight)
                // Enough replies for a p99; at 30 % loss these take about 15 s.
                ->Iterations(inflight == 1 ? 300 : 4000)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
