// Placeholder until this endpoint is written: the option is known, serving is not.
#include <iostream>

#include "ServerPart.h"

namespace zebserver {
namespace {
class KcpGamePart : public ServerPart {
public:
    void AddOptions(CLI::App& app) override { app.add_option("--kcp", port_, "Port (0: system-chosen)"); }
    bool Enabled() const override { return port_ >= 0; }
    bool Start(asio::io_context&) override {
        std::cerr << "zeb-server: --kcp is not available yet\n";
        return false;
    }

private:
    int port_ = -1;
};
}  // namespace

std::unique_ptr<ServerPart> MakeKcpGamePart() { return std::make_unique<KcpGamePart>(); }
}  // namespace zebserver
