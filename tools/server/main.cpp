// zeb-server: the reference game server used by the demo and the tests.
#include <csignal>
#include <iostream>

#include "ServerPart.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    CLI::App app{"zeb-server: content hosting over HTTP and the game endpoints over TCP and KCP",
                 "zeb-server"};
    zeb::cli::AddVersionFlag(app);
    std::vector<std::unique_ptr<zebserver::ServerPart>> parts;
    parts.push_back(zebserver::MakeHttpContentPart());
    parts.push_back(zebserver::MakeTcpGamePart());
    parts.push_back(zebserver::MakeKcpGamePart());
    for (auto& p : parts) p->AddOptions(app);
    if (auto code = zeb::cli::ParseCommandLine(app, argc, argv)) return *code;

    asio::io_context io;
    bool any = false;
    for (auto& p : parts) {
        if (!p->Enabled()) continue;
        if (!p->Start(io)) return 1;
        any = true;
    }
    if (!any) {
        std::cerr << "zeb-server: nothing to serve (give --http, --tcp or --kcp)\n";
        return 2;
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const std::error_code&, int) {
        for (auto& p : parts) p->Stop();
        io.stop();
    });
    io.run();
    return 0;
}
