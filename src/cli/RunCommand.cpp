#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/DownloadProgressView.h"
#include "cli/GameSettings.h"
#include "cli/RunSupport.h"
#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/Names.h"
#include "log/Log.h"
#include "net/NetConditioner.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/draw/Renderer.h"
#include "platform/draw/Window.h"
#include "platform/lua/Binder.h"
#include "platform/system/Application.h"
#include "platform/system/FileRead.h"
#include "platform/system/Input.h"
#include "platform/system/PlayerPrefs.h"
#include "platform/system/Screen.h"
#include "script/LuaManager.h"
#include "script/ScriptReloader.h"
#include "script/Util.h"
#include "startup/Bindings.h"
#include "startup/Boot.h"
#include "startup/GameManager.h"

namespace fs = std::filesystem;

namespace zeb::cli {

namespace {

struct RunOptions {
    std::string content;
    int frames = -1;
    double seconds = -1;
    float fps = 0;
    std::string platform = "desktop";
    std::string dataDir;
    long long seed = -1;
    std::vector<std::string> execFiles;
    std::string logLevel;
    bool allowExecuteCommand = false;
    std::string server;
    std::string kcp;
    std::string net;
    bool watch = false;
    bool failFast = false;
    std::string screen = "1280x720";
    std::string inputFile;
    std::string safeArea;
    std::string snapshot;
    std::vector<std::string> snapshotEvery;  // N DIR
    bool window = false;
};

// "WIDTHxHEIGHT", each 1..16384 pixels.
bool ParseScreenSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t usedW = 0, usedH = 0;
        std::string w = text.substr(0, x), h = text.substr(x + 1);
        width = std::stoi(w, &usedW);
        height = std::stoi(h, &usedH);
        return usedW == w.size() && usedH == h.size() && width > 0 && height > 0 && width <= 16384 &&
               height <= 16384;
    } catch (const std::exception&) {
        return false;
    }
}

// Queues the recorded input events of a file; false after saying why.
bool QueueInputFile(const std::string& file) {
    std::string why;
    auto text = engine::ReadWholeFile(file, &why);
    std::vector<engine::InputEvent> events;
    if (!text || !engine::ParseInputEvents(*text, events, &why)) {
        std::cerr << "zeb run: --input " << file << ": " << why << "\n";
        return false;
    }
    engine::Input::Install();
    for (auto& e : events) engine::Input::Enqueue(std::move(e));
    return true;
}

}  // namespace

// "debug".."fatal", or the level's number (-1: everything).
std::optional<int> ParseLogLevel(const std::string& text) {
    const char* names[] = {"debug", "info", "warn", "error", "fatal"};
    for (int i = 0; i < 5; ++i)
        if (text == names[i]) return i;
    try {
        std::size_t used = 0;
        int level = std::stoi(text, &used);
        if (used == text.size() && level >= -1 && level <= 4) return level;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The log facade may only be made once the dispatcher is registered (its
// file writer is a task of the dispatcher), so the level is applied the
// moment start-up announces that registration, before any other manager.
engine::LogStream::HandlerId ApplyLogLevelAtStartUp(int level) {
    return engine::LogStream::Instance().Subscribe(
        [level](const std::string& m, const std::string&, engine::LogType) {
            if (m == std::string("Manager registered: ") + ScriptKit::ManagerName::MultiThread)
                ZebFramework::Log::Instance().LogLevel = level;
        });
}

// The console shows warnings, errors and the game's own output; the
// engine's and the framework's detail lines only from "info" down.
engine::LogType ConsoleMinimum(std::optional<int> level) {
    if (!level || *level == ZebFramework::Log::WARNING) return engine::LogType::Warning;
    return *level < ZebFramework::Log::WARNING ? engine::LogType::Log : engine::LogType::Error;
}

namespace {

// Runs the files in the host's state, in order. False (after logging the
// error) when one fails or cannot be read.
bool RunExecFiles(const std::vector<std::string>& files) {
    auto* host = AppFacade::Instance().GetManager<ScriptKit::LuaManager>(ScriptKit::ManagerName::Lua);
    engine::lua::LuaState* lua = host ? host->GetLuaState() : nullptr;
    if (!lua || !lua->IsOpen()) {
        engine::Debug::LogError("zeb run: no Lua state to run --exec files in");
        return false;
    }
    InstallCrashTestHook(*lua);
    for (const std::string& file : files) {
        std::string why;
        auto text = engine::ReadWholeFile(file, &why);
        if (!text) {
            engine::Debug::LogError("zeb run: --exec file: " + why);
            return false;
        }
        try {
            lua->DoString(*text, "@" + file);
        } catch (const engine::lua::ScriptError& e) {
            engine::Debug::LogScriptError(e.what(), e.traceback());
            return false;
        }
    }
    return true;
}

// The exit code of a start-up that ended without running "Main": 2 when
// the content lacks a start script, 1 when a script or a native step
// failed; 0 while it is under way or done.
int StartUpFailure(const ErrorTally& errors) {
    using ScriptKit::StartUpOutcome;
    switch (ScriptKit::GameManager::startUpOutcome) {
        case StartUpOutcome::ContentMissing:
            return 2;
        case StartUpOutcome::ScriptFailed:
            return 1;
        case StartUpOutcome::Started:
            return 0;
        case StartUpOutcome::Pending:
            return errors.count() > 0 ? 1 : 0;  // an earlier step failed: "Main" never comes
    }
    return 0;
}

std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

int Run(const RunOptions& o) {
    engine::ApplicationSettings settings;
    if (!engine::ParsePlatformName(o.platform, settings.platform)) {
        std::cerr << "zeb run: unknown platform \"" << o.platform << "\" (android, ios, desktop, editor)\n";
        return 2;
    }
    std::error_code ec;
    fs::path content = fs::absolute(o.content.empty() ? DefaultContentFolder() : o.content, ec);
    if (!fs::is_directory(content, ec)) {
        std::cerr << "zeb run: no content folder at " << content.string() << "\n";
        return 2;
    }
    // Each game its own identity (game.json's, else its folder's) and, by
    // default, its own data folder.
    settings.identifier = engine::Application::FolderIdentifier(content.string());
    if (auto error = ApplyGameSettings(content, settings)) {
        std::cerr << "zeb run: " << *error << "\n";
        return 2;
    }
    settings.dataPath = content.string();
    settings.streamingAssetsPath = (content / "StreamingAssets").string();
    settings.persistentDataPath = o.dataDir.empty() ? engine::Application::GameDataPath(settings.identifier)
                                                    : fs::absolute(o.dataDir, ec).string();
    if (!o.server.empty()) settings.launchOptions["server"] = o.server;
    if (!o.kcp.empty()) settings.launchOptions["kcp"] = o.kcp;
    engine::Application::Configure(settings);
    ZebFramework::NetConditioner::SetDefaultSpec(
        ZebFramework::NetSpec::Parse(o.net));  // checked by the option
    fs::create_directories(engine::Application::persistentDataPath(), ec);
    engine::PlayerPrefs::Open(engine::PlayerPrefs::DefaultPath());

    std::optional<int> logLevel;
    if (!o.logLevel.empty() && !(logLevel = ParseLogLevel(o.logLevel))) {
        std::cerr << "zeb run: unknown log level \"" << o.logLevel
                  << "\" (debug, info, warn, error, fatal or -1..4)\n";
        return 2;
    }
    int screenWidth = 0, screenHeight = 0;
    if (!ParseScreenSize(o.screen, screenWidth, screenHeight)) {
        std::cerr << "zeb run: --screen wants WIDTHxHEIGHT in pixels (1..16384), got \"" << o.screen
                  << "\"\n";
        return 2;
    }
    engine::Screen::SetResolution(screenWidth, screenHeight);
    if (std::string why; !o.safeArea.empty() && !engine::Screen::ApplySafeAreaOption(o.safeArea, why)) {
        std::cerr << "zeb run: --safe-area: " << why << "\n";
        return 2;
    }
    // Drawing holds the frame in memory: keep it under 256 MiB.
    bool draws = o.window || !o.snapshot.empty() || !o.snapshotEvery.empty();
    if (draws && static_cast<long long>(screenWidth) * screenHeight > 8192LL * 8192) {
        std::cerr << "zeb run: --screen " << o.screen
                  << " is too large to draw (--snapshot, --window: at most 8192x8192 pixels)\n";
        return 2;
    }
    int snapshotStep = 0;
    fs::path snapshotDir;
    if (!o.snapshotEvery.empty()) {
        try {
            snapshotStep = std::stoi(o.snapshotEvery[0]);
        } catch (const std::exception&) {
            snapshotStep = 0;
        }
        snapshotDir = o.snapshotEvery[1];
        fs::create_directories(snapshotDir, ec);
        if (snapshotStep < 1 || !fs::is_directory(snapshotDir, ec)) {
            std::cerr
                << "zeb run: --snapshot-every wants N DIR (N >= 1, DIR a folder that can be made), got \""
                << o.snapshotEvery[0] << " " << o.snapshotEvery[1] << "\"\n";
            return 2;
        }
    }
    if (!o.snapshot.empty()) {
        fs::path parent = fs::absolute(o.snapshot, ec).parent_path();
        if (!fs::is_directory(parent, ec)) {
            std::cerr << "zeb run: --snapshot " << o.snapshot << ": no folder " << parent.string() << "\n";
            return 2;
        }
    }
    if (!o.inputFile.empty() && !QueueInputFile(o.inputFile)) return 2;
    std::unique_ptr<engine::DesktopWindow> window;
    if (o.window) {
        std::string error;
        window = engine::DesktopWindow::Open("zeb - " + content.filename().string(), screenWidth,
                                             screenHeight, &error);
        if (!window) {
            std::cerr << "zeb run: --window: " << error << " (is DISPLAY set?)\n";
            return 2;
        }
    }
    engine::LogStream::HandlerId levelHook = logLevel ? ApplyLogLevelAtStartUp(*logLevel) : 0;
    engine::LogStream::Instance().SetConsoleMinimum(ConsoleMinimum(logLevel));
    ErrorTally errors;
    ScriptKit::Util::executeCommandEnabled = o.allowExecuteCommand;

    engine::World& world = engine::World::Instance();
    if (o.seed >= 0) world.Seed(static_cast<std::uint32_t>(o.seed));
    world.SetClock({o.fps});
    ScriptKit::InstallFramework();
    world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
    world.scenes().LoadScene("Main");

    engine::Debug::Log("zeb run: content " + content.string() + ", platform " + o.platform);
    auto reloader = o.watch ? ScriptKit::ScriptReloader::ForContent() : nullptr;
    engine::Debug::Log("zeb run: data folder " + engine::Application::persistentDataPath() + ", log file " +
                       (fs::path(engine::Application::persistentDataPath()) / "Log" / "game.log").string());
    ScriptKit::GameManager::startUpOutcome = ScriptKit::StartUpOutcome::Pending;
    auto downloads = DownloadProgressView::Install(std::cout, ::isatty(STDOUT_FILENO) == 1);
    bool execPending = !o.execFiles.empty();
    int exitCode = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int frame = 0;; ++frame) {
        if (o.frames >= 0 && frame >= o.frames) break;
        if (o.seconds >= 0 && engine::Time::timeAsDouble() >= o.seconds) break;
        // Closing the window quits like Application.Quit(0).
        if (window && !window->Pump()) break;
        world.Frame();
        if (window) {
            engine::Renderer::Shared().Render();
            window->Present(engine::Renderer::Shared());
            // A fixed step is shown at its own pace, not as fast as it computes.
            if (o.fps > 0)
                std::this_thread::sleep_until(started +
                                              std::chrono::duration<double>((frame + 1) / double(o.fps)));
        }
        if (snapshotStep > 0 && frame % snapshotStep == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", frame);
            std::string error;
            if (!engine::Renderer::Capture((snapshotDir / name).string(), &error)) {
                std::cerr << "zeb run: " << error << "\n";
                exitCode = 2;
                break;
            }
        }
        if (engine::Application::isQuitRequested()) break;
        // A start-up that failed ends the run, with or without --frames.
        if (ScriptKit::GameManager::startUpOutcome != ScriptKit::StartUpOutcome::Started &&
            (exitCode = StartUpFailure(errors)) != 0)
            break;
        if (reloader) reloader->Poll();
        if (execPending && ScriptKit::GameManager::initialize) {
            execPending = false;
            if (!RunExecFiles(o.execFiles)) exitCode = 1;
        }
        if (o.failFast && errors.count() > 0) {
            engine::Debug::LogError("zeb run: stopped at the first uncaught error (--fail-fast)");
            exitCode = 1;
        }
        if (exitCode != 0 || engine::Application::isQuitRequested()) break;
        // Real-time runs yield the core between frames.
        if (!world.IsFixedClock()) ::usleep(1000);
    }
    if (!o.snapshot.empty()) {
        std::string error;
        if (!engine::Renderer::Capture(o.snapshot, &error)) {
            std::cerr << "zeb run: " << error << "\n";
            if (exitCode == 0) exitCode = 2;
        }
    }
    world.SendApplicationQuit();
    world.Reset();  // destroys "GameManager": the dispatcher closes its tasks
    // The log writer is such a task: let it write the log's tail.
    ZebFramework::MultiThreadManager::WaitForTasks(std::chrono::seconds(2));
    downloads->Uninstall();
    engine::PlayerPrefs::Close();
    if (levelHook) engine::LogStream::Instance().Unsubscribe(levelHook);
    if (exitCode != 0) return exitCode;
    int quitCode = engine::Application::exitCode();
    // Errors in callbacks let the game run on, but the run did fail.
    return quitCode == 0 && errors.count() > 0 ? 1 : quitCode;
}

// The framework's script surface as markdown, on-demand classes included.
// A state of its own with the framework's registrations only: the engine's
// classes are documented with the engine.
int WriteScriptApi(const std::string& file) {
    engine::lua::LuaState state;
    ScriptKit::RegisterFrameworkBindings(state.binder());
    state.binder().OpenAllOnDemand();
    if (file.empty()) {
        state.binder().WriteApiReference(std::cout);
        return 0;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    state.binder().WriteApiReference(out);
    if (!out) {
        std::cerr << "zeb docs: cannot write " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

CLI::Validator NetSpecCheck() {
    return ParserCheck([](const std::string& text) { ZebFramework::NetSpec::Parse(text); }, "SPEC");
}

std::string DefaultContentFolder() {
    std::error_code ec;
    for (fs::path dir = ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::is_directory(dir / "content" / "sample", ec)) return (dir / "content" / "sample").string();
    return std::string(ZEB_SOURCE_DIR) + "/content/sample";
}

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Run content headless: start-up, \"Main\", then frames");
    run->add_option("content", options->content, "Content folder (default: the sample game)");
    run->add_option("--frames", options->frames, "Stop after N frames");
    run->add_option("--seconds", options->seconds, "Stop after S seconds of game time");
    run->add_option("--fps", options->fps, "Fixed step of 1/F seconds per frame (default: real time)");
    run->add_option("--platform", options->platform, "android, ios, desktop or editor")
        ->check(CLI::IsMember({"android", "ios", "desktop", "editor"}));
    run->add_option("--data-dir", options->dataDir,
                    "Persistent data folder (default: one per game under ~/.local/share/zeb/games)");
    run->add_option("--seed", options->seed, "Seed of the engine's random source");
    run->add_option("--server", options->server, "HOST:PORT of a game server (TCP) for the content to use");
    run->add_option("--kcp", options->kcp, "HOST:PORT of a game server (KCP) for the content to use");
    run->add_option("--net", options->net,
                    "Simulate a network on every connection: latency=80ms,jitter=20ms,loss=3%,dup=1%,"
                    "reorder=2%,bandwidth=256kbit (docs/network-conditioner.md)")
        ->check(NetSpecCheck());
    run->add_option("--exec", options->execFiles,
                    "After \"Main\", run this Lua file from the file system in the same state (repeatable)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    run->add_option("--log-level", options->logLevel,
                    "Lowest log facade level: debug, info, warn, error, fatal (info and debug also show "
                    "the start-up detail on the console)")
        ->check(
            [](const std::string& t) { return ParseLogLevel(t) ? "" : "debug, info, warn, error or fatal"; });
    run->add_flag("--fail-fast", options->failFast,
                  "Stop at the first uncaught error (exit code 1) instead of running on");
    run->add_option("--screen", options->screen, "Screen size WIDTHxHEIGHT in pixels (default 1280x720)");
    run->add_option(
        "--safe-area", options->safeArea,
        "Safe area as insets L,B,R,T in pixels, or a device profile that also sets the screen size");
    run->add_option("--snapshot", options->snapshot, "Write the last frame as a PNG of the screen's size");
    run->add_option("--snapshot-every", options->snapshotEvery,
                    "N DIR: write every Nth frame as DIR/frame_NNNNNN.png")
        ->expected(2);
    run->add_flag("--window", options->window,
                  "Show the game in a desktop window (the screen's size; mouse and keys are input)");
    run->add_option("--input", options->inputFile,
                    "Feed touches, scroll and keys from a file of JSON lines (docs/toolkit.md)");
    run->add_flag("--allow-execute-command", options->allowExecuteCommand,
                  "Let scripts run programs with Util.ExecuteCommand (a development aid)");
    run->add_flag("--watch", options->watch,
                  "Reload changed Lua modules of a plain content folder in place, between frames");
    run->callback([options, &exitCode] { exitCode = Run(*options); });

    // Also regenerates docs/lua-api-reference.md.
    auto docsFile = std::make_shared<std::string>();
    auto* docs = app.add_subcommand("docs", "Write the framework's script API reference (markdown)");
    docs->add_option("file", *docsFile, "Output file (default: standard output)");
    docs->callback([docsFile, &exitCode] { exitCode = WriteScriptApi(*docsFile); });
}

}  // namespace zeb::cli
