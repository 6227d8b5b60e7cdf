// zeb-server: the reference game server used by the demo and the tests.
#include <csignal>
#include <iostream>

#include "Faults.h"
#include "ServerPart.h"
#include "cli/CommandLine.h"

// Runs the server on one thread: the parts add their options, the command line is parsed, enabled
// parts start on a shared io_context, and SIGINT or SIGTERM ends the run. Exit code 1 means a part
// failed to start, 2 that none was enabled.
int main(int argc, char** argv) {
    CLI::App app{"zeb-server: content hosting over HTTP and the game endpoints over TCP and KCP",
                 "zeb-server"};
    zeb::cli::AddVersionFlag(app);
    // Before the parts: their sockets and timers must go before the context.
    asio::io_context io;
    std::vector<std::unique_ptr<zebserver::ServerPart>> parts;
    parts.push_back(zebserver::MakeHttpContentPart());
    parts.push_back(zebserver::MakeTcpGamePart());
    parts.push_back(zebserver::MakeKcpGamePart());
    for (auto& p : parts) p->AddOptions(app);
    std::string faults;
    app.add_option("--faults", faults,
                   "Inject faults: split, stall=D, reset=N, corrupt, drop, dup, cut-body, wrong-length, "
                   "slow=D, each with an optional @P% chance, and seed=N (docs/server.md)")
        ->check(zeb::cli::ParserCheck([](const std::string& text) { zebserver::FaultPlan::Parse(text); },
                                      "FAULTS"));
    if (auto code = zeb::cli::ParseCommandLine(app, argc, argv)) return *code;

    // The option check only validates and drops its result, so the text is parsed again here,
    // before any part starts.
    zebserver::Faults() = zebserver::FaultPlan::Parse(faults);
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
    // This pending wait also keeps io.run() from running out of work. Capturing locals by
    // reference works because main stays blocked in run().
    signals.async_wait([&](const std::error_code&, int) {
        for (auto& p : parts) p->Stop();
        if (std::string summary = zebserver::Faults().Summary(); !summary.empty())
            std::cout << summary << std::endl;
        // Makes run() return without waiting for handlers still queued.
        io.stop();
    });
    io.run();
    return 0;
}
